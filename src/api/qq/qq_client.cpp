/*
 * Builds the requests to QQ music and passes each reply to qq_answers for reading. Search, song
 * detail and album detail share one endpoint: a ...Data method writes the JSON, get sends it as
 * the "data" parameter, and the JSON reader takes the reply. The lyric goes another way, through
 * lyricUrl and getString, and its text is then decoded with the function given to the constructor.
 * The calls only read the configuration and the decoder, so they need no particular order.
 */
#include "api/qq/qq_client.h"

#include "api/online/api_http_client.h"
#include "api/online/ordered_json.h"
#include "api/qq/qq_answers.h"
#include "foundation/address.h"
#include "foundation/storage.h"

#include <QCoreApplication>
#include <QUrl>

namespace music_api {

namespace {

const QByteArray kUserAgent =
    "Mozilla/5.0 (Linux; U; Android 11.0.0; zh-cn; MI 11 Build/OPR1.170623.032) AppleWebKit/534.30 (KHTML, like "
    "Gecko) Version/4.0 Mobile Safari/534.30";

// A host with its scheme and nothing after it: "https://u.y.qq.com".
bool isHostUrl(const QString& text) {
  // Endpoint paths are appended straight to this text, so a path, query or fragment of its own
  // would corrupt the address. A port is allowed, and so is a lone final slash.
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty() &&
         (url.path().isEmpty() || url.path() == u"/") && !url.hasQuery() && !url.hasFragment() &&
         url.userInfo().isEmpty();
}

}  // namespace

// Checks in a fixed order and reports the first fault only. The QQ constructor does not call this,
// so whoever builds a configuration has to ask before using it.
QString QqConfig::fault() const {
  if (!isHostUrl(unifiedHost)) return QCoreApplication::translate("Online", "设置 qqUnifiedHost 不是 http(s) 主机地址");
  if (!isHostUrl(lyricHost)) return QCoreApplication::translate("Online", "设置 qqLyricHost 不是 http(s) 主机地址");
  // The site host is a bare name, so a scheme is put in front just to test it. An empty one must
  // be refused because every URL contains the empty text, and the Referer test in get would then
  // match everything.
  if (siteHost.isEmpty() || !QUrl(QStringLiteral("https://") + siteHost, QUrl::StrictMode).isValid() ||
      siteHost.contains(QLatin1Char('/')))
    return QCoreApplication::translate("Online", "设置 qqSiteHost 不是主机名");
  if (gTk <= 0) return QCoreApplication::translate("Online", "设置 qqGTk 不是正整数");
  return {};
}

// The two hosts lose a trailing slash because the endpoint paths start with one; otherwise the
// joined address would hold "//cgi-bin".
QqConfig qqConfigFromSettings() {
  return {withoutTrailingSlash(sQQUnifiedHost().get()), withoutTrailingSlash(sQQLyricHost().get()), sQQSiteHost().get(), sQQGTk().get()};
}

QQ::QQ(QqConfig config, QrcDecode decode) : config_(std::move(config)), decode_(std::move(decode)) {}

Answer QQ::templateAnswer() { return qqTemplateAnswer(); }
Answer QQ::badStatusAnswer() { return qqBadStatusAnswer(); }
Answer QQ::unreadableAnswer() { return qqUnreadableAnswer(); }

// The object is built from the inside out, param into req into the whole. qqSongsOf looks for the
// songs under the same key "req", so the two must change together.
QString QQ::searchData(const QString& keyword, int page, int size) const {
  const OrderedObject param{{"search_type", 0}, {"query", keyword}, {"page_num", page}, {"num_per_page", size}};
  const OrderedObject req{{"method", "DoSearchForQQMusicMobile"},
                          {"module", "music.search.SearchBrokerCgiServer"},
                          {"param", nested(param)}};
  return orderedJsonText({{"comm", nested({{"mina", 1}, {"ct", 25}})}, {"req", nested(req)}});
}

QString QQ::songInfoData(qint64 songId) const {
  // The song is asked for by its number; "song_mid" still goes along, as an explicit JSON null.
  const OrderedObject param{{"song_type", 0}, {"song_mid", QVariant::fromValue(nullptr)}, {"song_id", songId}};
  const OrderedObject songInfo{{"module", "music.pf_song_detail_svr"},
                               {"method", "get_song_detail_yqq"},
                               {"param", nested(param)}};
  return orderedJsonText({{"comm", nested({{"ct", 24}, {"cv", 0}})}, {"songInfo", nested(songInfo)}});
}

QString QQ::albumInfoData(const QString& albumMid, int page, int size) const {
  // Pages count from 1 while the service is given an offset: with size 60, page 1 begins at 0 and
  // page 2 at 60. A page below 1 would give a negative offset.
  const int begin = (page - 1) * size;
  const auto part = [](const char* module, const char* method, const OrderedObject& param) {
    return nested({{"module", module}, {"method", method}, {"param", nested(param)}});
  };
  const OrderedObject comm{{"g_tk", config_.gTk}, {"uin", "0"},  {"format", "json"},
                           {"ct", 20},            {"cv", 1803}, {"platform", "wk_v17"}};
  // Four questions travel in one request, each under its own key. Page and size affect "albumSong"
  // alone; qqAlbumOf reads that part and "albumInfo" by these same keys.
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

// The id is the only argument inserted, and as a number it needs no escaping.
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
  // The default unified host "u.y.qq.com" contains "y.qq.com" and so gets the Referer, while a
  // local test host gets none. The JSON is added as a parameter afterwards, so a search keyword
  // cannot cause a match.
  if (url.contains(config_.siteHost)) headers.append({"Referer", ("https://" + config_.siteHost + "/").toUtf8()});
  Http::Params params;
  params.add(QStringLiteral("data"), data);
  auto request = ApiHttpClient::instance().get(url, headers, params);
  const Reply reply = co_await std::move(request);
  co_return qqJsonAnswerOf(reply);
}

// Sends the same headers as get but no parameters, since the URL is already complete. The reply is
// kept as text because the lyric endpoint answers in XML, which the JSON reader would refuse.
QCoro::Task<Answer> QQ::getString(QString url) {
  Headers headers{{"user-agent", kUserAgent}, {"cookie", ""}};
  if (url.contains(config_.siteHost)) headers.append({"Referer", ("https://" + config_.siteHost + "/").toUtf8()});
  auto request = ApiHttpClient::instance().get(url, headers);
  const Reply reply = co_await std::move(request);
  co_return qqTextAnswerOf(reply);
}

QCoro::Task<Answer> QQ::songLyric3(qint64 songId, QString songMid) {
  Q_UNUSED(songMid);  // the download endpoint asks by the numeric id only
  auto request = getString(lyricUrl(songId));
  const Answer answer = co_await std::move(request);
  // decode_ is read after the wait, so this client must outlive the task.
  co_return qqLyricAnswerOf(answer, decode_);
}

}  // namespace music_api
