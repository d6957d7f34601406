#pragma once

// The video site's request layer: device identifiers, video search, video
// detail and the play-URL answer, with the readers of those answers. It
// holds no state: the service (sources/online/bilibili_service) keeps the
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

#include "foundation/http.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace bilibili_api {

// The three addresses, with scheme and without a trailing "/".
struct Sites {
  QString apiHost;     // "/x/..." requests
  QString videoSite;   // Origin of the streams, Referer of the download
  QString searchSite;  // Origin and Referer of the search
};

class BadAnswer : public std::runtime_error {
 public:
  explicit BadAnswer(const QString& why) : std::runtime_error(why.toStdString()) {}
};

// One video of a search answer.
struct BilibiliItem {
  qint64 aid = 0;
  QString bvid;
  QString title;  // plain text: HTML tags removed, entities kept
  qint64 play = 0;
  QString description;
  QString author;
  QString pic;  // "//host/path" gains "https:"
  QStringList tags;
  std::chrono::seconds duration{0};

  // Throws BadAnswer for a missing key, a non-integer "aid" or "play", or
  // a duration with a non-numeric piece.
  static BilibiliItem fromJson(const QVariantMap& json);
  static QList<BilibiliItem> fromJsons(const QVariantList& json);
};

// Every match of "<[^>]*>" removed.
QString removeHtmlTags(const QString& text);
// "m:s" with whole minutes (any number) and seconds; zero unless there are
// exactly two pieces; throws BadAnswer for a non-numeric piece.
std::chrono::seconds parseDuration(const QString& text);

// "buvid3=<b_3>; buvid4=<b_4>".
QString cookieOf(const QVariantMap& deviceIds);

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

// One stream entry's address: "backupUrl"[0] when present, else "baseUrl".
QString getUrl(const QVariantMap& stream);

struct Streams {
  QString audio;
  std::optional<QString> video;
};
// From a play-URL "data": the audio stream by `quality` (0 the highest
// bandwidth, 1 the one at length / 2, 2 the lowest, other values the
// highest) and the lowest-bandwidth video. Throws BadAnswer without "dash",
// without audio, or for an address that is not http or https.
Streams pickStreams(const QVariantMap& data, int quality);

// The headers the stream addresses need. `videoPath` is "/video/<bvid>"
// (or "/video/av<aid>").
QMap<QString, QString> streamHeaders(const Sites& sites, const QString& audioUrl, const QString& videoPath,
                                     const QString& cookie);

}  // namespace bilibili_api

Q_DECLARE_METATYPE(bilibili_api::BilibiliItem)
