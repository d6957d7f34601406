#include "api/bilibili/bilibili_api.h"

#include "foundation/whole_number.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace bilibili_api {
namespace {

const QByteArray kLanguages = "zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6";
const QByteArray kDetailAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/89.0.4389.90 "
    "Safari/537.36 Edg/89.0.774.63";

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
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const QVariantMap& a, const QVariantMap& b) { return bandwidth(a) > bandwidth(b); });
  return sorted;
}

QString checkedUrl(const QVariantMap& stream) {
  const QString url = getUrl(stream);
  if (!isWebAddress(url)) throw BadAnswer(QStringLiteral("a stream address is not an http or https address"));
  return url;
}

QString endpoint(const QString& apiHost, const char* path) {
  if (apiHost.isEmpty()) throw BadAnswer(QStringLiteral("no Bilibili API host is set"));
  return apiHost + QLatin1String(path);
}

}  // namespace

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

QList<BilibiliItem> BilibiliItem::fromJsons(const QVariantList& json) {
  QList<BilibiliItem> items;
  for (const QVariant& element : json) {
    if (element.typeId() != QMetaType::QVariantMap) throw BadAnswer(QStringLiteral("a result is not an object"));
    items.append(fromJson(element.toMap()));
  }
  return items;
}

QString removeHtmlTags(const QString& text) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  return QString(text).remove(tag);
}

std::chrono::seconds parseDuration(const QString& text) {
  const QStringList pieces = text.split(QLatin1Char(':'));
  if (pieces.size() != 2) return std::chrono::seconds(0);
  bool minutesOk = false, secondsOk = false;
  const qint64 minutes = pieces[0].toLongLong(&minutesOk);
  const qint64 seconds = pieces[1].toLongLong(&secondsOk);
  if (!minutesOk || !secondsOk) throw BadAnswer(QStringLiteral("the duration \"%1\" is not minutes:seconds").arg(text));
  return std::chrono::seconds(minutes * 60 + seconds);
}

QString cookieOf(const QVariantMap& deviceIds) {
  return QStringLiteral("buvid3=%1; buvid4=%2")
      .arg(deviceIds.value(QStringLiteral("b_3")).toString(), deviceIds.value(QStringLiteral("b_4")).toString());
}

QCoro::Task<std::optional<QVariantMap>> fetchDeviceIds(QString apiHost) {
  Http::Options options;
  options.headers = {{"User-Agent",
                      "Mozilla/5.0 (iPhone; CPU iPhone OS 13_2_3 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
                      "Gecko) Version/13.0.3 Mobile/15E148 Safari/604.1 Edg/114.0.0.0"}};
  const QString url = endpoint(apiHost, "/x/frontend/finger/spi");
  auto request = Http::get<QVariantMap>(url, options);
  const QVariantMap answer = co_await std::move(request);
  const QVariant data = answer.value(QStringLiteral("data"));
  if (data.isNull()) co_return std::nullopt;
  if (data.typeId() != QMetaType::QVariantMap) throw BadAnswer(QStringLiteral("\"data\" is not an object"));
  co_return data.toMap();
}

Http::Params searchParams(const QString& keyword) {
  return {{QStringLiteral("page"), 1},
          {QStringLiteral("page_size"), 36},
          {QStringLiteral("keyword"), keyword},
          {QStringLiteral("tids"), QStringLiteral("3")},
          {QStringLiteral("__refresh__"), true},
          {QStringLiteral("highlight"), 1},
          {QStringLiteral("single_column"), 0},
          {QStringLiteral("order"), QStringLiteral("click")},
          {QStringLiteral("platform"), QStringLiteral("pc")},
          {QStringLiteral("search_type"), QStringLiteral("video")},
          {QStringLiteral("dynamic_offset"), 0}};
}

Http::Headers searchHeaders(const Sites& sites, const QString& cookie) {
  return {{"user-agent",
           "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
           "Chrome/91.0.4472.124 Safari/537.36 Edg/91.0.864.64"},
          {"accept", "application/json, text/plain, */*"},
          {"accept-encoding", "gzip, deflate,br"},
          {"accept-language", kLanguages},
          {"referer", sites.searchSite.toUtf8() + "/"},
          {"origin", sites.searchSite.toUtf8()},
          {"sec-fetch-site", "same-site"},
          {"sec-fetch-dest", "empty"},
          {"sec-fetch-mode", "cors"},
          {"cookie", cookie.toUtf8()}};
}

QCoro::Task<QList<BilibiliItem>> search(Sites sites, QString keyword, QString cookie) {
  Http::Options options;
  options.headers = searchHeaders(sites, cookie);
  const QString url = endpoint(sites.apiHost, "/x/web-interface/search/type");
  auto request = Http::get<QVariantMap>(url, options, searchParams(keyword));
  const QVariantMap answer = co_await std::move(request);
  const QVariantMap data = requiredMap(answer, QStringLiteral("data"));
  co_return BilibiliItem::fromJsons(requiredList(data, QStringLiteral("result")));
}

Http::Headers detailHeaders() {
  return {{"user-agent", kDetailAgent},
          {"accept", "*/*"},
          {"accept-encoding", "gzip, deflate, br"},
          {"accept-language", kLanguages}};
}

QCoro::Task<QVariantMap> view(QString apiHost, QString bvid, qint64 aid) {
  Http::Options options;
  options.headers = detailHeaders();
  Http::Params params;
  if (bvid.isEmpty()) params.add(QStringLiteral("aid"), aid);
  else params.add(QStringLiteral("bvid"), bvid);
  const QString url = endpoint(apiHost, "/x/web-interface/view");
  auto request = Http::get<QVariantMap>(url, options, params);
  const QVariantMap answer = co_await std::move(request);
  co_return requiredMap(answer, QStringLiteral("data"));
}

QCoro::Task<QVariantMap> playUrl(QString apiHost, Http::Params params) {
  Http::Options options;
  options.headers = detailHeaders();
  const QString url = endpoint(apiHost, "/x/player/playurl");
  auto request = Http::get<QVariantMap>(url, options, params);
  const QVariantMap answer = co_await std::move(request);
  co_return requiredMap(answer, QStringLiteral("data"));
}

QString getUrl(const QVariantMap& stream) {
  const QVariantList backups = stream.value(QStringLiteral("backupUrl")).toList();
  if (!backups.isEmpty()) return backups.first().toString();
  return stream.value(QStringLiteral("baseUrl")).toString();
}

Streams pickStreams(const QVariantMap& data, int quality) {
  const QVariantMap dash = requiredMap(data, QStringLiteral("dash"));
  const QList<QVariantMap> audio = byBandwidthHighestFirst(requiredList(dash, QStringLiteral("audio")));
  if (audio.isEmpty()) throw BadAnswer(QStringLiteral("the answer has no audio stream"));
  qsizetype index = 0;
  if (quality == 1) index = audio.size() / 2;
  else if (quality == 2) index = audio.size() - 1;
  Streams streams{checkedUrl(audio[index]), std::nullopt};
  const QList<QVariantMap> video = byBandwidthHighestFirst(dash.value(QStringLiteral("video")).toList());
  if (!video.isEmpty()) streams.video = checkedUrl(video.last());
  return streams;
}

QMap<QString, QString> streamHeaders(const Sites& sites, const QString& audioUrl, const QString& videoPath,
                                     const QString& cookie) {
  // The host as the site sends it: the text after the first "//" up to the next "/".
  QString host = audioUrl.mid(audioUrl.indexOf(QLatin1String("//")) + 2);
  host.truncate(host.indexOf(QLatin1Char('/')) < 0 ? host.size() : host.indexOf(QLatin1Char('/')));
  return {{QStringLiteral("user-agent"), QString::fromLatin1(kDetailAgent)},
          {QStringLiteral("accept"), QStringLiteral("*/*")},
          {QStringLiteral("host"), host},
          {QStringLiteral("accept-encoding"), QStringLiteral("identity")},
          {QStringLiteral("accept-language"), QString::fromLatin1(kLanguages)},
          {QStringLiteral("accept-charset"), QStringLiteral("*")},
          {QStringLiteral("connection"), QStringLiteral("keep-alive")},
          {QStringLiteral("origin"), sites.videoSite},
          {QStringLiteral("referer"), sites.videoSite + videoPath},
          {QStringLiteral("cookie"), cookie}};
}

}  // namespace bilibili_api
