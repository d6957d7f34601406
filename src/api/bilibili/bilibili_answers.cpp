/*
 * Turns the video site's decoded JSON into typed values, and refuses with BadAnswer what later
 * steps could not use. The required... helpers check presence first and type second, and the
 * readers for search results, details and streams build on them. A search answer runs through
 * searchResultsOf, fromJsons and fromJson; a play-URL answer runs through dataOf and then
 * pickStreams, which sorts the streams and checks the chosen addresses. Nothing here keeps state
 * between calls.
 */
#include "api/bilibili/bilibili_answers.h"

#include "foundation/whole_number.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QtNumeric>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace bilibili_api {
namespace {

// A key that is present with a JSON null passes here; it is the type check in the callers that
// refuses it.
QVariant required(const QVariantMap& json, const QString& key) {
  if (!json.contains(key)) throw BadAnswer(QStringLiteral("the answer lacks \"%1\"").arg(key));
  return json.value(key);
}

QVariantMap requiredMap(const QVariantMap& json, const QString& key) {
  const QVariant value = required(json, key);
  if (value.typeId() != QMetaType::QVariantMap) throw BadAnswer(QStringLiteral("\"%1\" is not an object").arg(key));
  return value.toMap();
}

QVariantList requiredList(const QVariantMap& json, const QString& key) {
  const QVariant value = required(json, key);
  if (value.typeId() != QMetaType::QVariantList) throw BadAnswer(QStringLiteral("\"%1\" is not a list").arg(key));
  return value.toList();
}

// Takes the integer types and also a double with a whole value, since a JSON number may arrive as
// either: 12 and 12.0 both give 12, while 12.5 and the text "12" throw.
qint64 requiredInteger(const QVariantMap& json, const QString& key) {
  const QVariant value = required(json, key);
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return value.toLongLong();
    case QMetaType::Double: {
      const double d = value.toDouble();
      // The bound 9.0e15 lies just below 2^53 (about 9.007e15), up to which a double holds every
      // whole number exactly. It also keeps the cast within the range of qint64, outside which the
      // conversion is undefined.
      if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15) return static_cast<qint64>(d);
      break;
    }
    default:
      break;
  }
  throw BadAnswer(QStringLiteral("\"%1\" is not an integer").arg(key));
}

// JSON text only: a number or an object where a text belongs is a bad answer.
QString requiredText(const QVariantMap& json, const QString& key) {
  const QVariant value = required(json, key);
  if (value.typeId() != QMetaType::QString) throw BadAnswer(QStringLiteral("\"%1\" is not a text").arg(key));
  return value.toString();
}

// An address without a scheme, such as "//host/a", is refused here; only the cover address in
// fromJson gets "https:" put in front.
bool isWebAddress(const QString& address) {
  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QList<QVariantMap> byBandwidthHighestFirst(const QVariantList& streams) {
  QList<QVariantMap> sorted;
  for (const QVariant& s : streams) {
    if (s.typeId() != QMetaType::QVariantMap) throw BadAnswer(QStringLiteral("a stream entry is not an object"));
    sorted.append(s.toMap());
  }
  // A bandwidth that is no whole number in range counts as none.
  const auto bandwidth = [](const QVariantMap& m) { return lumo::wholeNumber(m.value(QStringLiteral("bandwidth"))).value_or(0); };
  // The stable sort keeps the site's order among equal bandwidths, so entries without a usable
  // bandwidth, which count as 0, end up last in the order they came.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const QVariantMap& a, const QVariantMap& b) { return bandwidth(a) > bandwidth(b); });
  return sorted;
}

QString checkedUrl(const QVariantMap& stream) {
  const QString url = getUrl(stream);
  if (!isWebAddress(url)) throw BadAnswer(QStringLiteral("a stream address is not an http or https address"));
  return url;
}

}  // namespace

// The first missing or mistyped key ends the reading with its name in the BadAnswer; no
// half-filled item is returned. An empty "tag" text still gives a list of one empty tag, because
// split keeps empty parts.
BilibiliItem BilibiliItem::fromJson(const QVariantMap& json) {
  BilibiliItem item;
  item.aid = requiredInteger(json, QStringLiteral("aid"));
  item.bvid = requiredText(json, QStringLiteral("bvid"));
  item.title = removeHtmlTags(requiredText(json, QStringLiteral("title")));
  item.play = requiredInteger(json, QStringLiteral("play"));
  item.description = requiredText(json, QStringLiteral("description"));
  item.author = requiredText(json, QStringLiteral("author"));
  const QString pic = requiredText(json, QStringLiteral("pic"));
  item.pic = pic.startsWith(QLatin1String("//")) ? QStringLiteral("https:") + pic : pic;
  item.tags = requiredText(json, QStringLiteral("tag")).split(QLatin1Char(','));
  item.duration = parseDuration(requiredText(json, QStringLiteral("duration")));
  return item;
}

// One bad element fails the whole list; results are not skipped one by one.
QList<BilibiliItem> BilibiliItem::fromJsons(const QVariantList& json) {
  QList<BilibiliItem> items;
  for (const QVariant& element : json) {
    if (element.typeId() != QMetaType::QVariantMap) throw BadAnswer(QStringLiteral("a result is not an object"));
    items.append(fromJson(element.toMap()));
  }
  return items;
}

// Only a "<" with a later ">" counts as a tag: "<em>a</em>b" becomes "ab", while "1 < 2" stays as
// it is.
QString removeHtmlTags(const QString& text) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  return QString(text).remove(tag);
}

// "3:25" gives 3 * 60 + 25 = 205 seconds and "90:05" gives 5405, as minutes may pass 59. "1:02:03"
// has three pieces and gives zero without its pieces being read.
std::chrono::seconds parseDuration(const QString& text) {
  const QStringList pieces = text.split(QLatin1Char(':'));
  if (pieces.size() != 2) return std::chrono::seconds(0);
  bool minutesOk = false, secondsOk = false;
  const qint64 minutes = pieces[0].toLongLong(&minutesOk);
  const qint64 seconds = pieces[1].toLongLong(&secondsOk);
  if (!minutesOk || !secondsOk) throw BadAnswer(QStringLiteral("the duration \"%1\" is not minutes:seconds").arg(text));
  // Pieces that fit alone may not fit together.
  qint64 total = 0;
  // The product is checked before the sum, and the sum runs only when the product fitted, so
  // `total` is not used after an overflow.
  if (qMulOverflow(minutes, qint64(60), &total) || qAddOverflow(total, seconds, &total))
    throw BadAnswer(QStringLiteral("the duration \"%1\" is out of range").arg(text));
  return std::chrono::seconds(total);
}

QString cookieOf(const QVariantMap& deviceIds) {
  // Both values go into one arg call, so a "%2" inside the first is not taken for a placeholder. A
  // missing identifier leaves its place empty.
  return QStringLiteral("buvid3=%1; buvid4=%2")
      .arg(deviceIds.value(QStringLiteral("b_3")).toString(), deviceIds.value(QStringLiteral("b_4")).toString());
}

std::optional<QVariantMap> deviceIdsOf(const QVariantMap& answer) {
  const QVariant data = answer.value(QStringLiteral("data"));
  // isNull holds both for a missing "data" and for a JSON null, so either gives none; another type
  // that is not an object throws.
  if (data.isNull()) return std::nullopt;
  if (data.typeId() != QMetaType::QVariantMap) throw BadAnswer(QStringLiteral("\"data\" is not an object"));
  return data.toMap();
}

QList<BilibiliItem> searchResultsOf(const QVariantMap& answer) {
  const QVariantMap data = requiredMap(answer, QStringLiteral("data"));
  return BilibiliItem::fromJsons(requiredList(data, QStringLiteral("result")));
}

QVariantMap dataOf(const QVariantMap& answer) { return requiredMap(answer, QStringLiteral("data")); }

VideoPages videoPagesOf(const QVariantMap& data) {
  const QJsonObject json = QJsonObject::fromVariantMap(data);
  // toArray would turn a missing or mistyped "pages" into an empty array, so the type is checked
  // first to keep that apart from a video without pages.
  if (!json.value(QStringLiteral("pages")).isArray()) throw BadAnswer(QStringLiteral("\"pages\" is not a list"));
  VideoPages out;
  out.pages = json.value(QStringLiteral("pages")).toArray();
  if (json.value(QStringLiteral("cid")).isDouble()) out.cid = json.value(QStringLiteral("cid")).toInteger();
  out.pic = json.value(QStringLiteral("pic")).toString();
  return out;
}

QString getUrl(const QVariantMap& stream) {
  // toList gives an empty list when "backupUrl" is missing or no list, which leads on to
  // "baseUrl".
  const QVariantList backups = stream.value(QStringLiteral("backupUrl")).toList();
  if (!backups.isEmpty()) return backups.first().toString();
  return stream.value(QStringLiteral("baseUrl")).toString();
}

Streams pickStreams(const QVariantMap& data, int quality) {
  const QVariantMap dash = requiredMap(data, QStringLiteral("dash"));
  const QList<QVariantMap> audio = byBandwidthHighestFirst(requiredList(dash, QStringLiteral("audio")));
  if (audio.isEmpty()) throw BadAnswer(QStringLiteral("the answer has no audio stream"));
  // The list is sorted from high to low. With 4 audio streams quality 0 takes index 0, quality 1
  // index 2 and quality 2 index 3; with a single stream each of them takes index 0.
  qsizetype index = 0;
  if (quality == 1) index = audio.size() / 2;
  else if (quality == 2) index = audio.size() - 1;
  Streams streams{checkedUrl(audio[index]), std::nullopt};
  // Video is optional, so this does not use requiredList: a missing "video" gives an empty list
  // and leaves streams.video unset. Last in the sorted list is the lowest bandwidth.
  const QList<QVariantMap> video = byBandwidthHighestFirst(dash.value(QStringLiteral("video")).toList());
  if (!video.isEmpty()) streams.video = checkedUrl(video.last());
  return streams;
}

}  // namespace bilibili_api
