#pragma once

// What playback needs of the media-server and online services to turn a
// stored track into a playable address (the cloud drives resolve theirs
// themselves: sources/link_resolver.h).
//
// Each client is a seam (foundation/seam.h): start-up fills them
// (app/wiring.cpp), tests fill fakes for their scope. Playback only calls them from the UI
// thread and awaits their tasks; a client reports failure by throwing
// (any std::exception), which ends that one resolution with a toast.
// A missing client means "not logged in" and fails the same way.

#include "foundation/seam.h"
#include "sources/link_resolver.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrlQuery>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace source {

// Bilibili: bilibili_service.getMediaSource and download.
class BilibiliMedia {
 public:
  virtual ~BilibiliMedia() = default;
  // (audio address, video address, headers) for the stored {"params", "cid"} text.
  virtual QCoro::Task<MediaSource> getMediaSource(QString stored) = 0;
  // Downloads the video into the "videoPath" folder as `name` + ".mp4"; the file's path.
  virtual QCoro::Task<QString> download(QString videoAddress, QString name) = 0;
};

// Netease: netease_service.checkNeteItem.
class NeteaseItems {
 public:
  virtual ~NeteaseItems() = default;
  // Makes sure the song's lyric is in the lyric cache under `hash`.
  virtual QCoro::Task<> checkNeteItem(qint64 songId, QString hash) = 0;
};

// Media servers (Jellyfin, Navidrome, Emby, Subsonic): rows keep a stream
// locator without secrets; the server's client adds its authentication at
// play time. Without a client for the type the stored address is played as is.
class MediaServerStreams {
 public:
  virtual ~MediaServerStreams() = default;
  // `sourceType`: the track's SourceType index (9 to 12).
  virtual QCoro::Task<MediaSource> stream(int sourceType, QString locator) = 0;
};

struct PlaybackClients {
  lumo::Seam<std::shared_ptr<BilibiliMedia>> bilibili;
  lumo::Seam<std::shared_ptr<NeteaseItems>> netease;
  lumo::Seam<std::shared_ptr<MediaServerStreams>> mediaServers;
};

// The process-wide set.
PlaybackClients& playbackClients();

}  // namespace source
