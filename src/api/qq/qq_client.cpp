#include "api/qq/qq_client.h"

#include "api/online/api_http_client.h"
#include "api/online/ordered_json.h"
#include "api/qq/qq_lyric_reader.h"
#include "foundation/log.h"
#include "foundation/storage.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QUrl>
#include <QXmlStreamReader>

namespace music_api {

namespace {

const QByteArray kUserAgent =
    "Mozilla/5.0 (Linux; U; Android 11.0.0; zh-cn; MI 11 Build/OPR1.170623.032) AppleWebKit/534.30 (KHTML, like "
    "Gecko) Version/4.0 Mobile Safari/534.30";

Answer withMsg(const QString& msg) {
  return {500, MusicSite::QQ, QVariantMap{{"code", 500}, {"msg", "server error"}}, msg, {}};
}

std::optional<QList<QNetworkCookie>> cookiesOf(const Reply& reply) {
  QList<QNetworkCookie> cookies;
  for (const auto& value : reply.headerValues("set-cookie")) {
    const auto parsed = QNetworkCookie::parseCookies(value);
    if (parsed.isEmpty()) return std::nullopt;
    cookies += parsed;
  }
  return cookies;
}

QString textOf(const QVariant& data) {
  if (data.typeId() == QMetaType::QVariantMap || data.typeId() == QMetaType::QVariantList)
    return QString::fromUtf8(QJsonDocument::fromVariant(data).toJson(QJsonDocument::Compact));
  return data.toString();
}

[[noreturn]] void failUnreadable(const QString& why) {
  Log::e(QStringLiteral("QQ 歌词无法读取：%1").arg(why));
  throw AnswerError(QQ::unreadableAnswer());
}

}  // namespace

namespace {

// A host with its scheme and nothing after it: "https://u.y.qq.com".
bool isHostUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty() &&
         (url.path().isEmpty() || url.path() == u"/") && !url.hasQuery() && !url.hasFragment() &&
         url.userInfo().isEmpty();
}

}  // namespace

QString QqConfig::fault() const {
  if (!isHostUrl(unifiedHost)) return QCoreApplication::translate("Online", "设置 qqUnifiedHost 不是 http(s) 主机地址");
  if (!isHostUrl(lyricHost)) return QCoreApplication::translate("Online", "设置 qqLyricHost 不是 http(s) 主机地址");
  if (siteHost.isEmpty() || !QUrl(QStringLiteral("https://") + siteHost, QUrl::StrictMode).isValid() ||
      siteHost.contains(QLatin1Char('/')))
    return QCoreApplication::translate("Online", "设置 qqSiteHost 不是主机名");
  if (gTk <= 0) return QCoreApplication::translate("Online", "设置 qqGTk 不是正整数");
  return {};
}

QqConfig qqConfigFromSettings() {
  auto trimmedHost = [](const QString& host) { return host.endsWith(QLatin1Char('/')) ? host.chopped(1) : host; };
  return {trimmedHost(sQQUnifiedHost().get()), trimmedHost(sQQLyricHost().get()), sQQSiteHost().get(), sQQGTk().get()};
}

QQ::QQ(QqConfig config, QrcDecode decode) : config_(std::move(config)), decode_(std::move(decode)) {}

Answer QQ::templateAnswer() { return withMsg(QCoreApplication::translate("Online", "操作成功")).copy({.code = 200}); }
Answer QQ::badStatusAnswer() { return withMsg(QCoreApplication::translate("Online", "服务异常")); }
Answer QQ::unreadableAnswer() { return withMsg(QCoreApplication::translate("Online", "QQ对象转换异常")); }

QString QQ::searchData(const QString& keyword, int page, int size) const {
  const OrderedObject param{{"search_type", 0}, {"query", keyword}, {"page_num", page}, {"num_per_page", size}};
  const OrderedObject req{{"method", "DoSearchForQQMusicMobile"},
                          {"module", "music.search.SearchBrokerCgiServer"},
                          {"param", nested(param)}};
  return orderedJsonText({{"comm", nested({{"mina", 1}, {"ct", 25}})}, {"req", nested(req)}});
}

QString QQ::songInfoData(qint64 songId) const {
  const OrderedObject param{{"song_type", 0}, {"song_mid", QVariant::fromValue(nullptr)}, {"song_id", songId}};
  const OrderedObject songInfo{{"module", "music.pf_song_detail_svr"},
                               {"method", "get_song_detail_yqq"},
                               {"param", nested(param)}};
  return orderedJsonText({{"comm", nested({{"ct", 24}, {"cv", 0}})}, {"songInfo", nested(songInfo)}});
}

QString QQ::albumInfoData(const QString& albumMid, int page, int size) const {
  const int begin = (page - 1) * size;
  const auto part = [](const char* module, const char* method, const OrderedObject& param) {
    return nested({{"module", module}, {"method", method}, {"param", nested(param)}});
  };
  const OrderedObject comm{{"g_tk", config_.gTk}, {"uin", "0"},  {"format", "json"},
                           {"ct", 20},            {"cv", 1803}, {"platform", "wk_v17"}};
  return orderedJsonText({
      {"otherAlbum", part("music.musichallAlbum.OtherAlbumList", "OtherAlbumList",
                          {{"albumMid", albumMid}, {"order", 0}, {"num", 6}})},
      {"albumInfo", part("music.musichallAlbum.AlbumInfoServer", "GetAlbumDetail", {{"albumMid", albumMid}})},
      {"albumSong", part("music.musichallAlbum.AlbumSongList", "GetAlbumSongList",
                         {{"albumMid", albumMid}, {"begin", begin}, {"num", size}, {"order", 2}})},
      {"collect", part("music.musicasset.AlbumFavRead", "IsAlbumFan", {{"v_albumMid", QVariantList{albumMid}}})},
      {"comm", nested(comm)},
  });
}

QString QQ::lyricUrl(qint64 songId) const {
  // Written out by hand: the service wants these exact bytes, unencoded.
  return config_.lyricHost + QStringLiteral("/qqmusic/fcgi-bin/lyric_download.fcg?version=15&miniversion=82&lrctype=4&musicid=%1").arg(songId);
}

QCoro::Task<Answer> QQ::search(QString keyword, int page, int size) {
  auto call = get(config_.unifiedHost + QStringLiteral("/cgi-bin/musicu.fcg"), searchData(keyword, page, size));
  co_return co_await std::move(call);
}

QCoro::Task<Answer> QQ::songInfo(qint64 songId) {
  auto call = get(config_.unifiedHost + QStringLiteral("/cgi-bin/musicu.fcg"), songInfoData(songId));
  co_return co_await std::move(call);
}

QCoro::Task<Answer> QQ::albumInfo(QString albumMid, int page, int size) {
  auto call = get(config_.unifiedHost + QStringLiteral("/cgi-bin/musicu.fcg"), albumInfoData(albumMid, page, size));
  co_return co_await std::move(call);
}

QCoro::Task<Answer> QQ::get(QString url, QString data) {
  Headers headers{{"user-agent", kUserAgent}, {"cookie", ""}};
  if (url.contains(config_.siteHost)) headers.append({"Referer", ("https://" + config_.siteHost + "/").toUtf8()});
  Http::Params params;
  params.add(QStringLiteral("data"), data);
  auto request = ApiHttpClient::instance().get(url, headers, params);
  const Reply reply = co_await std::move(request);
  if (reply.status != 200) throw AnswerError(badStatusAnswer());
  const auto cookies = cookiesOf(reply);
  if (!cookies) throw AnswerError(unreadableAnswer());
  QVariant payload = reply.data;
  if (payload.typeId() != QMetaType::QVariantMap && payload.typeId() != QMetaType::QVariantList) {
    const QString text = payload.isNull() ? QStringLiteral("{}") : payload.toString();
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) throw AnswerError(unreadableAnswer());
    payload = doc.toVariant();
  }
  co_return templateAnswer().copy({.code = 200, .cookie = *cookies, .data = payload});
}

QCoro::Task<Answer> QQ::getString(QString url) {
  Headers headers{{"user-agent", kUserAgent}, {"cookie", ""}};
  if (url.contains(config_.siteHost)) headers.append({"Referer", ("https://" + config_.siteHost + "/").toUtf8()});
  auto request = ApiHttpClient::instance().get(url, headers);
  const Reply reply = co_await std::move(request);
  if (reply.status != 200) throw AnswerError(badStatusAnswer());
  const auto cookies = cookiesOf(reply);
  if (!cookies) throw AnswerError(unreadableAnswer());
  const QVariant data = reply.data.isNull() ? QVariant() : QVariant(textOf(reply.data));
  co_return templateAnswer().copy({.code = 200, .cookie = *cookies, .data = QVariantMap{{"data", data}}});
}

QCoro::Task<Answer> QQ::songLyric3(qint64 songId, QString songMid) {
  Q_UNUSED(songMid);  // the download endpoint asks by the numeric id only
  auto request = getString(lyricUrl(songId));
  const Answer answer = co_await std::move(request);
  const QqLyricReading reading = readQqLyric(answer.data.toMap().value("data").toString(), decode_);
  if (!reading.ok()) failUnreadable(reading.error);
  co_return answer.copy({.data = QVariantMap{{"lyric", reading.lyric}, {"trans", reading.trans}}});
}

}  // namespace music_api
