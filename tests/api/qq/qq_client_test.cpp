#include "api/qq/qq_client.h"
#include "lyrics/lyric_decode.h"

#include "support/http_fixture.h"
#include "support/run_task.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using lumo::test::HttpFixture;
using lumo::test::runTask;
using namespace music_api;
using Response = HttpFixture::Response;

namespace {

const QString kLyricXml = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><QrcInfos><LyricInfo LyricCount=\"1\"><Lyric_1 LyricType=\"1\" "
    "LyricContent=\"[0,1000]你(0,500)好(500,500)\"/></LyricInfo></QrcInfos>");

// What the service serves: the zlib stream, zero-padded to whole blocks,
// enciphered and written as upper-case hex.
QByteArray enciphered(const QString& text) {
  QByteArray zlib = qCompress(text.toUtf8()).mid(4);
  zlib += QByteArray((8 - zlib.size() % 8) % 8, '\0');
  return lumo::encipherQrcBytes(zlib, lumo::publicQrcKeys()).toHex().toUpper();
}

QByteArray lyricReply(const QByteArray& content, const std::optional<QByteArray>& contentts) {
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!--<QrcInfos><miniversion=\"1\" /><lyric><content><![CDATA[" +
                   content + "]]></content>";
  if (contentts) xml += "<contentts><![CDATA[" + *contentts + "]]></contentts>";
  return xml + "</lyric></QrcInfos>-->";
}

struct QqFixture {
  HttpFixture server;
  QQ client{{server.url(), server.url(), QStringLiteral("127.0.0.1"), 5381},
            [](const QString& hex) { return lumo::decodeQrc(hex, lumo::publicQrcKeys()).text; }};
};

Answer failure(QCoro::Task<Answer>&& task) {
  try {
    runTask(std::move(task));
  } catch (const AnswerError& e) {
    return e.answer();
  }
  ADD_FAILURE() << "the call did not fail with an answer";
  return {};
}

}  // namespace

TEST(QqClient, SearchSendsOneDataParameterOfOrderedJson) {
  QqFixture f;
  f.server.route("/cgi-bin/musicu.fcg", [](const HttpFixture::Request&) {
    return Response::json(R"({"req":{"data":{"body":{"item_song":[{"id":1,"mid":"m1"}]}}}})");
  });
  const Answer answer = runTask(f.client.search(QStringLiteral("周杰伦 晴天")));
  EXPECT_EQ(answer.code, 200);
  EXPECT_EQ(answer.msg, QStringLiteral("操作成功"));
  const auto request = f.server.requestsTo("/cgi-bin/musicu.fcg").at(0);
  EXPECT_EQ(request.query.queryItems().size(), 1);
  EXPECT_EQ(request.query.queryItemValue("data", QUrl::FullyDecoded),
            QStringLiteral(R"({"comm":{"mina":1,"ct":25},"req":{"method":"DoSearchForQQMusicMobile","module":)"
                           R"("music.search.SearchBrokerCgiServer","param":{"search_type":0,"query":"周杰伦 晴天",)"
                           R"("page_num":1,"num_per_page":4}}})"));
  EXPECT_EQ(request.header("referer"), "https://127.0.0.1/");
  EXPECT_EQ(answer.data.toMap()["req"].toMap()["data"].toMap()["body"].toMap()["item_song"].toList().size(), 1);
}

TEST(QqClient, BadRepliesFailWithTheirAnswers) {
  QqFixture f;
  struct Case {
    const char* name;
    Response response;
    const char* msg;
  } cases[] = {
      {"204", Response::text("", "text/plain", 204), "服务异常"},
      {"html", Response::text("<html>busy</html>", "text/html"), "QQ对象转换异常"},
      {"json that is not", Response::json("{oops"), "QQ对象转换异常"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.server.route("/cgi-bin/musicu.fcg", [&](const HttpFixture::Request&) { return c.response; });
    const Answer answer = failure(f.client.search("x"));
    EXPECT_EQ(answer.code, 500);
    EXPECT_EQ(answer.msg, QString::fromUtf8(c.msg));
    EXPECT_EQ(answer.toString(),
              QStringLiteral(R"({"code":500,"msg":"%1","data":{"code":500,"msg":"server error"}})").arg(c.msg));
  }
}

TEST(QqClient, LyricUrlIsWrittenOutUnencoded) {
  QqFixture f;
  f.server.route("/qqmusic/fcgi-bin/lyric_download.fcg", [](const HttpFixture::Request&) {
    return Response::text(lyricReply(enciphered(kLyricXml), std::nullopt), "text/xml");
  });
  const Answer answer = runTask(f.client.songLyric3(123, QStringLiteral("mid")));
  EXPECT_EQ(f.server.requests().at(0).rawTarget, "/qqmusic/fcgi-bin/lyric_download.fcg?version=15&miniversion=82&lrctype=4&musicid=123");
  EXPECT_EQ(answer.data.toMap()["lyric"].toString(), QStringLiteral("[0,1000]你(0,500)好(500,500)"));
  EXPECT_TRUE(answer.data.toMap()["trans"].isNull());  // no "contentts"
}

TEST(QqClient, TranslationIsDecodedTextAndAnUndecodableOneIsNone) {
  QqFixture f;
  const QString trans = QStringLiteral("[00:00.00]hello\n");
  QByteArray transHex = enciphered(trans);
  f.server.route("/qqmusic/fcgi-bin/lyric_download.fcg", [&](const HttpFixture::Request&) {
    return Response::text(lyricReply(enciphered(kLyricXml), transHex), "text/xml");
  });
  EXPECT_EQ(runTask(f.client.songLyric3(1, "m")).data.toMap()["trans"].toString(), trans);
  transHex = "0123";
  EXPECT_TRUE(runTask(f.client.songLyric3(1, "m")).data.toMap()["trans"].isNull());
}

TEST(QqClient, UnreadableLyricRepliesFail) {
  QqFixture f;
  const QString noContent = QStringLiteral("<QrcInfos><Lyric_1 LyricType=\"1\"/></QrcInfos>");
  QByteArray body;
  f.server.route("/qqmusic/fcgi-bin/lyric_download.fcg", [&](const HttpFixture::Request&) {
    return Response::text(body, "text/xml");
  });
  struct Case {
    const char* name;
    QByteArray body;
  } cases[] = {
      {"no LyricContent", lyricReply(enciphered(noContent), std::nullopt)},
      {"content not hex", lyricReply("zz", std::nullopt)},
      {"odd hex", lyricReply("ABC", std::nullopt)},
      {"rootless", "just text"},
      {"two roots", "<a/><b/>"},
      {"dtd", "<!DOCTYPE a [<!ENTITY e \"x\">]><a><content>&e;</content></a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    body = c.body;
    EXPECT_EQ(failure(f.client.songLyric3(1, "m")).msg, QStringLiteral("QQ对象转换异常"));
  }
}

TEST(QqClient, SongInfoAsksForTheSongByItsNumericId) {
  QqFixture f;
  f.server.route("/cgi-bin/musicu.fcg", [](const HttpFixture::Request&) {
    return Response::json(R"({"songInfo":{"data":{"track_info":{"name":"晴天"}}}})");
  });
  const Answer answer = runTask(f.client.songInfo(97773));
  EXPECT_EQ(f.server.requests().at(0).query.queryItemValue("data", QUrl::FullyDecoded),
            QStringLiteral(R"({"comm":{"ct":24,"cv":0},"songInfo":{"module":"music.pf_song_detail_svr",)"
                           R"("method":"get_song_detail_yqq","param":{"song_type":0,"song_mid":null,"song_id":97773}}})"));
  EXPECT_EQ(answer.data.toMap()["songInfo"].toMap()["data"].toMap()["track_info"].toMap()["name"], QStringLiteral("晴天"));
}

// The album songs' window: begin = (page - 1) x size.
TEST(QqClient, AlbumInfoAsksForItsPageOfSongs) {
  QqFixture f;
  f.server.route("/cgi-bin/musicu.fcg", [](const HttpFixture::Request&) { return Response::json("{}"); });
  struct Case {
    int page, size, begin;
  } cases[] = {{1, 60, 0}, {2, 30, 30}, {3, 10, 20}};
  for (const auto& c : cases) {
    f.server.clearRequests();
    runTask(f.client.albumInfo(QStringLiteral("002fRO0N4FftzY"), c.page, c.size));
    const auto doc = QJsonDocument::fromJson(
        f.server.requests().at(0).query.queryItemValue("data", QUrl::FullyDecoded).toUtf8());
    const auto param = doc["albumSong"]["param"];
    EXPECT_EQ(param["begin"].toInt(), c.begin) << c.page << "/" << c.size;
    EXPECT_EQ(param["num"].toInt(), c.size);
    EXPECT_EQ(param["albumMid"].toString(), QStringLiteral("002fRO0N4FftzY"));
  }
  // Without a page or size: the first 60, with the whole document in the service's order.
  f.server.clearRequests();
  runTask(f.client.albumInfo(QStringLiteral("m")));
  EXPECT_EQ(f.server.requests().at(0).query.queryItemValue("data", QUrl::FullyDecoded),
            QStringLiteral(
                R"({"otherAlbum":{"module":"music.musichallAlbum.OtherAlbumList","method":"OtherAlbumList",)"
                R"("param":{"albumMid":"m","order":0,"num":6}},"albumInfo":{"module":"music.musichallAlbum.AlbumInfoServer",)"
                R"("method":"GetAlbumDetail","param":{"albumMid":"m"}},"albumSong":{"module":)"
                R"("music.musichallAlbum.AlbumSongList","method":"GetAlbumSongList","param":{"albumMid":"m","begin":0,)"
                R"("num":60,"order":2}},"collect":{"module":"music.musicasset.AlbumFavRead","method":"IsAlbumFan",)"
                R"("param":{"v_albumMid":["m"]}},"comm":{"g_tk":5381,"uin":"0","format":"json","ct":20,"cv":1803,)"
                R"("platform":"wk_v17"}})"));
}

// A configuration the client cannot use names the setting, never its value.
TEST(QqClient, MalformedConfigurationNamesItsSetting) {
  EXPECT_EQ(QqConfig{}.fault(), QString());
  struct Case {
    const char* name;
    QqConfig config;
    const char* setting;
  } cases[] = {
      {"no scheme", {.unifiedHost = "u.y.qq.com"}, "qqUnifiedHost"},
      {"another scheme", {.unifiedHost = "ftp://u.y.qq.com"}, "qqUnifiedHost"},
      {"a path", {.unifiedHost = "https://u.y.qq.com/cgi-bin"}, "qqUnifiedHost"},
      {"a user", {.lyricHost = "https://me:secret@c.y.qq.com"}, "qqLyricHost"},
      {"empty site host", {.siteHost = ""}, "qqSiteHost"},
      {"site host with a path", {.siteHost = "y.qq.com/x"}, "qqSiteHost"},
      {"token zero", {.gTk = 0}, "qqGTk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString fault = c.config.fault();
    EXPECT_TRUE(fault.contains(QLatin1String(c.setting))) << fault.toStdString();
    EXPECT_FALSE(fault.contains(QStringLiteral("secret")));
  }
  // A host given with a trailing slash in the settings is read without it.
  EXPECT_EQ(QqConfig{.unifiedHost = "https://u.y.qq.com/"}.fault(), QString());
}
