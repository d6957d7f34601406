#pragma once

// The video site as a music source: its device identifiers (held for the
// run, never stored), the video search, a video's parts as tracks, the
// stream resolution of such a track and the download of its video.
//
// The addresses are settings (`sBilibiliApiHost`, `sBilibiliVideoSite`,
// `sBilibiliSearchSite`); with an empty API host nothing is asked: the
// device request is skipped, a search finds nothing, and a resolution or a
// detail request fails.
//
// Nothing here catches a failure: each call fails its task (`Http::HttpError`
// for the network, `bilibili_api::BadAnswer` for an answer of the wrong
// shape), and the caller decides what the user sees.
//
// Safe forms: the download's file is "<videoPath>/<id>.mp4" for an id of
// digits (and a leading "-") only, so no id can write elsewhere; it is
// capped at `kMaxVideoBytes`, written whole or not at all (a killed run
// leaves only Qt's temporary file, never "<id>.mp4"), and one id downloads
// once at a time: a second call for it waits for the first.
//
// UI thread only.

#include "api/bilibili/bilibili_api.h"
#include "database/records.h"
#include "foundation/state.h"
#include "sources/playback_clients.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace bilibili_service {

using bilibili_api::BilibiliItem;

inline constexpr qint64 kMaxVideoBytes = qint64(1) << 30;

// The addresses from the settings.
bilibili_api::Sites sites();

// Asks for the device identifiers unless they are held. Two calls at once
// each ask; the answer that comes last is kept.
QCoro::Task<> getCookie();
// The held identifiers (the device answer's "data"), none before one arrived.
const std::optional<QVariantMap>& deviceIds();
// Tests only: a run starts without identifiers.
void forgetDeviceIds();

// The first page of videos for `keyword` (asks for the identifiers first
// while none are held).
QCoro::Task<QList<BilibiliItem>> search(QString keyword);
// `search(keyword)` once, then the end.
lumo::Stream<QList<BilibiliItem>> watchBilibiliItems(const QString& keyword);

// The video's detail answer ("data": "cid", "pic", "pages", ...).
QCoro::Task<QVariantMap> getCid(BilibiliItem item);
// The video's parts as tracks, in the order of its pages.
QCoro::Task<QList<Audio>> getBilibiliItems(BilibiliItem item);

// The stored {"params", "cid"} text of a track to its audio and video
// addresses and the headers they need.
QCoro::Task<source::MediaSource> getMediaSource(QString stored);
// Downloads `url` into "<videoPath>/<id>.mp4"; the file's path.
QCoro::Task<QString> download(QString url, QString id);

// What the player asks (source::playbackClients().bilibili): the two above.
std::shared_ptr<source::BilibiliMedia> media();

// The video last chosen on a card.
lumo::StateProvider<std::optional<BilibiliItem>>& bilibiliProvider();

}  // namespace bilibili_service
