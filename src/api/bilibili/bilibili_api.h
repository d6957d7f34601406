#pragma once

// The video site's request layer: device identifiers, video search, video
// detail and the play-URL answer; their readers are in bilibili_answers.h.
// It holds no state: the service (sources/online/bilibili_service) keeps the
// device identifiers and picks the addresses from the settings.
//
// Every request goes through the program's `Http` with the site's own
// headers (it names its encodings, so `Http` decodes gzip, deflate and br)
// and fails with `Http::HttpError`; an answer whose shape is not the
// expected one fails with `BadAnswer`, naming what is missing.
//
// Safe forms kept here: every query value is percent-encoded (the bvid too);
// only http and https stream addresses are accepted; texts are plain text
// (a title's HTML tags are removed, nothing is rendered as HTML).

#include "api/bilibili/bilibili_answers.h"
#include "foundation/http.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>

namespace bilibili_api {

// The three addresses, with scheme and without a trailing "/".
struct Sites {
  QString apiHost;     // "/x/..." requests
  QString videoSite;   // Origin of the streams, Referer of the download
  QString searchSite;  // Origin and Referer of the search
};

// GET "/x/frontend/finger/spi": the answer's "data" object, none without one.
QCoro::Task<std::optional<QVariantMap>> fetchDeviceIds(QString apiHost);

// The search request's parameters, in the order the site expects, and its headers.
Http::Params searchParams(const QString& keyword);
Http::Headers searchHeaders(const Sites& sites, const QString& cookie);
// GET "/x/web-interface/search/type": the first page ("data"."result").
QCoro::Task<QList<BilibiliItem>> search(Sites sites, QString keyword, QString cookie);

// The headers of the detail and play-URL requests (no cookie).
Http::Headers detailHeaders();
// GET "/x/web-interface/view" with {"bvid": bvid}, or {"aid": aid} for an
// empty bvid: the answer's "data" object.
QCoro::Task<QVariantMap> view(QString apiHost, QString bvid, qint64 aid);

// GET "/x/player/playurl" with `params`, "cid" and "fnval" = 16: the answer's "data".
QCoro::Task<QVariantMap> playUrl(QString apiHost, Http::Params params);

// The headers the stream addresses need. `videoPath` is "/video/<bvid>"
// (or "/video/av<aid>").
QMap<QString, QString> streamHeaders(const Sites& sites, const QString& audioUrl, const QString& videoPath,
                                     const QString& cookie);

}  // namespace bilibili_api
