#pragma once

// Loopback stand-ins for QQ music, Kugou and Netease cloud music, shaped
// like the services' replies, and the real clients pointed at them. The
// lyrics they serve are enciphered by the tests' own encoders (QRC: zlib,
// the cipher passes, hex; KRC: "krc1", zlib XORed with the key, Base64).
//
//   OnlineFixtures f;
//   f.qqSongs({{1, "m1"}});  f.qqLyric(1, "[0,1000]你(0,500)好(500,500)");
//   f.search()  // an OnlineLyricSearch through the three clients

#include "api/kugou/kugou_client.h"
#include "api/netease/netease_client.h"
#include "api/qq/qq_client.h"
#include "lyrics/lyric_decode.h"
#include "lyrics/online_lyric_search.h"

#include "support/http_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace lumo::test {

inline QByteArray jsonText(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// The QRC lyric XML the QQ lyric endpoint wraps, around `content`.
inline QString qrcXml(const QString& content) {
  QString escaped = content.toHtmlEscaped();
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><QrcInfos><LyricInfo LyricCount=\"1\"><Lyric_1 "
             "LyricType=\"1\" LyricContent=\"%1\"/></LyricInfo></QrcInfos>")
      .arg(escaped);
}

// What QQ serves: the zlib stream zero-padded to whole blocks, enciphered,
// as upper-case hex.
inline QByteArray qrcHex(const QString& text) {
  QByteArray zlib = qCompress(text.toUtf8()).mid(4);
  zlib += QByteArray((8 - zlib.size() % 8) % 8, '\0');
  return lumo::encipherQrcBytes(zlib, lumo::publicQrcKeys()).toHex().toUpper();
}

// What Kugou serves: "krc1", the zlib stream XORed with the key, Base64.
inline QByteArray krcBase64(const QString& text) {
  QByteArray zlib = qCompress(text.toUtf8()).mid(4);
  const auto key = lumo::publicKrcKey();
  for (qsizetype i = 0; i < zlib.size(); ++i) zlib[i] = char(std::uint8_t(zlib[i]) ^ key[std::size_t(i & 15)]);
  return ("krc1" + zlib).toBase64();
}

struct OnlineFixtures {
  using Response = HttpFixture::Response;
  using Request = HttpFixture::Request;

  HttpFixture qq, kugou, netease;

  // QQ: the search answers these songs; each lyric by its numeric id.
  void qqSongs(const QJsonArray& songs) {
    qq.route(QStringLiteral("/cgi-bin/musicu.fcg"), [songs, this](const Request& r) {
      const auto data = QJsonDocument::fromJson(r.query.queryItemValue("data", QUrl::FullyDecoded).toUtf8());
      if (data["req"].isObject()) return withDelay(qqSearchDelayMs, Response::json(jsonText(
                                                       {{"req", QJsonObject{{"data", QJsonObject{{"body", QJsonObject{{"item_song", songs}}}}}}}})));
      if (data["songInfo"].isObject()) {
        const qint64 id = data["songInfo"]["param"]["song_id"].toInteger();
        return withDelay(0, Response::json(jsonText({{"songInfo", QJsonObject{{"data", qqDetails.value(id)}}}})));
      }
      const QString mid = data["albumInfo"]["param"]["albumMid"].toString();
      ++qqAlbumRequests[mid];
      return withDelay(0, Response::json(jsonText(qqAlbums.value(mid))));
    });
    qq.route(QStringLiteral("/qqmusic/fcgi-bin/lyric_download.fcg"), [this](const Request& r) {
      const qint64 id = r.query.queryItemValue(QStringLiteral("musicid")).toLongLong();
      if (!qqLyrics.contains(id)) return Response::error(500, "no such lyric");
      QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!--<QrcInfos><lyric><content><![CDATA[" +
                       qrcHex(qrcXml(qqLyrics[id])) + "]]></content></lyric></QrcInfos>-->";
      return withDelay(qqLyricDelayMs, Response::text(xml, "text/xml"));
    });
  }
  static QJsonObject qqSong(qint64 id, const QString& mid, const QString& albumName = {}, const QString& albumMid = {},
                            qint64 albumId = 0) {
    return {{"id", id}, {"mid", mid}, {"album", QJsonObject{{"id", albumId}, {"mid", albumMid}, {"name", albumName}}}};
  }
  QHash<qint64, QString> qqLyrics;        // QRC lyric text by song id
  QHash<qint64, QJsonObject> qqDetails;   // "songInfo"."data" by song id
  QHash<QString, QJsonObject> qqAlbums;   // the whole album answer by album mid
  std::map<QString, int> qqAlbumRequests;

  // Kugou: the search answers these songs; a song's lyric by its hash.
  void kugouSongs(const QJsonArray& songs) {
    kugou.route(QStringLiteral("/api/v3/search/song"), [songs, this](const Request&) {
      return withDelay(kugouSearchDelayMs, Response::json(jsonText({{"data", QJsonObject{{"info", songs}}}})));
    });
    kugou.route(QStringLiteral("/search"), [this](const Request& r) {
      const QString hash = r.query.queryItemValue(QStringLiteral("hash"));
      return withDelay(0, Response::json(jsonText(
                              {{"candidates", QJsonArray{QJsonObject{{"id", hash}, {"accesskey", "k" + hash}}}}})));
    });
    kugou.route(QStringLiteral("/download"), [this](const Request& r) {
      const QString hash = r.query.queryItemValue(QStringLiteral("id"));
      if (!kugouLyrics.contains(hash)) return Response::error(500, "no such lyric");
      return withDelay(0, Response::json(jsonText({{"content", QString::fromLatin1(krcBase64(kugouLyrics[hash]))}})));
    });
    kugou.route(QStringLiteral("/api/v1/album/info"), [this](const Request& r) {
      return withDelay(
          0, Response::json(jsonText({{"data", kugouAlbums.value(r.query.queryItemValue(QStringLiteral("albumid")))}})));
    });
  }
  QHash<QString, QString> kugouLyrics;     // KRC lyric text by hash
  QHash<QString, QJsonObject> kugouAlbums; // "data" by album id

  // Netease: the search answers these songs; the lyric requests (enciphered,
  // one song after another) get these replies in order.
  void neteaseSongs(const QJsonArray& songs) {
    netease.route(QStringLiteral("/weapi/search/get"), [songs, this](const Request&) {
      return withDelay(neteaseSearchDelayMs,
                       Response::json(jsonText({{"code", 200}, {"result", QJsonObject{{"songs", songs}}}})));
    });
    netease.route(QStringLiteral("/api/linux/forward"), [this](const Request&) {
      const qsizetype n = netease.requestsTo(QStringLiteral("/api/linux/forward")).size() - 1;
      if (n >= neteaseLyrics.size()) return Response::json(R"({"code":404})");
      return withDelay(0, Response::json(jsonText(neteaseLyrics[n])));
    });
  }
  // One lyric reply of Netease: {"code":200,"lrc":{"lyric"},"tlyric":{"lyric"}}.
  static QJsonObject neteaseLyric(const QString& lyric, const std::optional<QString>& trans = std::nullopt) {
    QJsonObject reply{{"code", 200}, {"lrc", QJsonObject{{"lyric", lyric}}}};
    if (trans) reply["tlyric"] = QJsonObject{{"lyric", *trans}};
    return reply;
  }
  QList<QJsonObject> neteaseLyrics;

  int qqSearchDelayMs = 0, qqLyricDelayMs = 0, kugouSearchDelayMs = 0, neteaseSearchDelayMs = 0;
  int everyReplyDelayMs = 0;  // at least this long for every reply

  std::shared_ptr<music_api::QQ> qqClient() const {
    return std::make_shared<music_api::QQ>(
        music_api::QqConfig{qq.url(), qq.url(), QStringLiteral("127.0.0.1"), 5381},
        [](const QString& hex) { return lumo::decodeQrc(hex, lumo::publicQrcKeys()).text; });
  }
  std::shared_ptr<music_api::KuGou> kugouClient() const {
    music_api::KugouConfig config;
    config.searchHost = config.lyricHost = config.albumHost = kugou.url();
    config.mid = "0123456789abcdef0123456789abcdef";
    config.dfid = "abcdefghijklmnopqrstuvwx";
    return std::make_shared<music_api::KuGou>(config, &lumo::decodeKrcText);
  }
  std::shared_ptr<music_api::Netease> neteaseClient() const {
    music_api::NeteaseConfig config;
    config.webHost = netease.url();
    return std::make_shared<music_api::Netease>(config);
  }

  lyric_service::OnlineCalls calls() const {
    return lyric_service::onlineCalls(qqClient(), kugouClient(), neteaseClient(), QStringLiteral("http://covers.test"));
  }
  std::shared_ptr<lyric_service::OnlineLyricSearch> search() const {
    return std::make_shared<lyric_service::OnlineLyricSearch>(calls());
  }

  // Every request that reached any of the three.
  qsizetype requestCount() const { return qq.requests().size() + kugou.requests().size() + netease.requests().size(); }

 private:
  Response withDelay(int ms, Response r) const {
    r.delayMs = std::max(ms, everyReplyDelayMs);
    return r;
  }
};

}  // namespace lumo::test
