#pragma once

// The answers of the video site as the request layer (bilibili_api.h)
// reads them: the device identifiers, a search's videos, the "data" of a
// detail or play-URL answer, the pages of a video, and the streams of a
// play-URL answer. Pure functions, any thread: whatever the site sent, the
// outcome is a value or a BadAnswer naming what is missing, never a crash.
// Texts are plain text (a title's HTML tags are removed, nothing is
// rendered as HTML); only http and https stream addresses are accepted.

#include <QJsonArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace bilibili_api {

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
  // a duration with a non-numeric piece or out of range.
  static BilibiliItem fromJson(const QVariantMap& json);
  static QList<BilibiliItem> fromJsons(const QVariantList& json);
};

// Every match of "<[^>]*>" removed.
QString removeHtmlTags(const QString& text);
// "m:s" with whole minutes (any number) and seconds; zero unless there are
// exactly two pieces; throws BadAnswer for a non-numeric piece or a total
// past the range of seconds.
std::chrono::seconds parseDuration(const QString& text);

// "buvid3=<b_3>; buvid4=<b_4>".
QString cookieOf(const QVariantMap& deviceIds);

// The device-identifier answer's "data" object; none when it is null.
std::optional<QVariantMap> deviceIdsOf(const QVariantMap& answer);

// The videos of a search answer ("data"."result").
QList<BilibiliItem> searchResultsOf(const QVariantMap& answer);

// The "data" object of a detail or play-URL answer.
QVariantMap dataOf(const QVariantMap& answer);

// What a detail answer's "data" tells of a video: its "pages" (a list, else
// BadAnswer), its "cid" when that is a whole number, its cover "pic".
struct VideoPages {
  QJsonArray pages;
  std::optional<qint64> cid;
  QString pic;
};
VideoPages videoPagesOf(const QVariantMap& data);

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

}  // namespace bilibili_api

Q_DECLARE_METATYPE(bilibili_api::BilibiliItem)
