// The video site's request layer against a loopback stand-in shaped like
// its API: what each request sends, and how each answer is read.

#include "api/bilibili/bilibili_api.h"

#include "support/bilibili_site.h"
#include "support/run_task.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using bilibili_api::BadAnswer;
using bilibili_api::BilibiliItem;
using lumo::test::BilibiliSite;
using lumo::test::Packing;
using lumo::test::runTask;

namespace {

QVariantMap itemJson() {
  return QJsonDocument::fromJson(R"({"aid":170001,"bvid":"BV1xx411c7mD","title":"<em class=\"keyword\">周杰伦</em> 晴天 &amp; 雨","play":12345,
    "description":"描述","author":"UP主","pic":"//i0.hdslb.com/bfs/archive/a.jpg","tag":"音乐,翻唱","duration":"4:05"})")
      .object()
      .toVariantMap();
}

bilibili_api::Sites sitesOf(const BilibiliSite& site) {
  return {site.host(), QStringLiteral("https://video.example"), QStringLiteral("https://search.example")};
}

TEST(BilibiliApi, ASearchResultIsReadFieldByField) {
  const BilibiliItem item = BilibiliItem::fromJson(itemJson());
  EXPECT_EQ(item.aid, 170001);
  EXPECT_EQ(item.bvid, QStringLiteral("BV1xx411c7mD"));
  EXPECT_EQ(item.title, QStringLiteral("周杰伦 晴天 &amp; 雨"));
  EXPECT_EQ(item.play, 12345);
  EXPECT_EQ(item.description, QStringLiteral("描述"));
  EXPECT_EQ(item.author, QStringLiteral("UP主"));
  EXPECT_EQ(item.pic, QStringLiteral("https://i0.hdslb.com/bfs/archive/a.jpg"));
  EXPECT_EQ(item.tags, (QStringList{QStringLiteral("音乐"), QStringLiteral("翻唱")}));
  EXPECT_EQ(item.duration, std::chrono::seconds(245));
}

TEST(BilibiliApi, ItemFieldsTable) {
  struct Case {
    const char* key;
    QVariant value;
    std::function<void(const BilibiliItem&)> check;
  };
  const Case cases[] = {
      {"title", QStringLiteral("a<b>c</b>d<br/>"), [](const auto& i) { EXPECT_EQ(i.title, QStringLiteral("acd")); }},
      {"pic", QStringLiteral("//h/p.jpg"), [](const auto& i) { EXPECT_EQ(i.pic, QStringLiteral("https://h/p.jpg")); }},
      {"pic", QStringLiteral("http://h/p.jpg"), [](const auto& i) { EXPECT_EQ(i.pic, QStringLiteral("http://h/p.jpg")); }},
      {"tag", QStringLiteral("a"), [](const auto& i) { EXPECT_EQ(i.tags, QStringList{QStringLiteral("a")}); }},
      {"tag", QString(""), [](const auto& i) { EXPECT_EQ(i.tags, QStringList{QString()}); }},
      {"duration", QStringLiteral("4:05"), [](const auto& i) { EXPECT_EQ(i.duration.count(), 245); }},
      {"duration", QStringLiteral("123:45"), [](const auto& i) { EXPECT_EQ(i.duration.count(), 7425); }},
      {"duration", QStringLiteral("1:02:03"), [](const auto& i) { EXPECT_EQ(i.duration.count(), 0); }},
      {"duration", QStringLiteral("5"), [](const auto& i) { EXPECT_EQ(i.duration.count(), 0); }},
      {"aid", 7.0, [](const auto& i) { EXPECT_EQ(i.aid, 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value.toString().toStdString());
    QVariantMap json = itemJson();
    json.insert(QString::fromLatin1(c.key), c.value);
    c.check(BilibiliItem::fromJson(json));
  }
}

TEST(BilibiliApi, ABadResultFailsTheWholeList) {
  struct Case {
    const char* key;
    QVariant value;  // invalid: the key is left out
  };
  const Case cases[] = {{"duration", QStringLiteral("a:b")}, {"aid", QStringLiteral("170001")}, {"aid", 1.5},
                        {"play", QStringLiteral("--")},      {"play", QVariant()},              {"bvid", QVariant()},
                        {"title", 3},
                        // Pieces that fit, a number of seconds that does not (overflowed a qint64).
                        {"duration", QStringLiteral("999999999999999999:0")},
                        {"duration", QStringLiteral("1:9223372036854775807")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value.toString().toStdString());
    QVariantMap bad = itemJson();
    if (c.value.isValid()) bad.insert(QString::fromLatin1(c.key), c.value);
    else bad.remove(QString::fromLatin1(c.key));
    EXPECT_THROW(BilibiliItem::fromJsons({itemJson(), bad}), BadAnswer);
  }
}

// The search request: the parameters in the site's order, every value
// percent-encoded, the ten headers with the cookie; the answer arrives in
// any of the encodings the request names.
TEST(BilibiliApi, TheSearchSendsItsParametersInOrderWithItsHeaders) {
  BilibiliSite site;
  site.searchAnswer = R"({"code":0,"data":{"result":[)" + QJsonDocument(QJsonObject::fromVariantMap(itemJson())).toJson() + "]}}";
  for (std::optional<Packing> packing : {std::optional<Packing>(), std::optional(Packing::gzip),
                                         std::optional(Packing::zlibDeflate), std::optional(Packing::brotli)}) {
    SCOPED_TRACE(packing ? int(*packing) : -1);
    site.packing = packing;
    site.server.clearRequests();
    const auto items = runTask(bilibili_api::search(sitesOf(site), QStringLiteral("周杰伦 & 晴天"), QStringLiteral("buvid3=x; buvid4=y")));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, QStringLiteral("周杰伦 晴天 &amp; 雨"));
    ASSERT_EQ(site.server.requests().size(), 1);
    const auto& r = site.server.requests()[0];
    EXPECT_EQ(r.path, QStringLiteral("/x/web-interface/search/type"));
    EXPECT_EQ(r.rawTarget,
              "/x/web-interface/search/type?page=1&page_size=36&keyword=%E5%91%A8%E6%9D%B0%E4%BC%A6%20%26%20%E6%99%B4%E5%A4%A9"
              "&tids=3&__refresh__=true&highlight=1&single_column=0&order=click&platform=pc&search_type=video&dynamic_offset=0");
    EXPECT_EQ(r.header("cookie"), "buvid3=x; buvid4=y");
    EXPECT_EQ(r.header("referer"), "https://search.example/");
    EXPECT_EQ(r.header("origin"), "https://search.example");
    EXPECT_EQ(r.header("accept-encoding"), "gzip, deflate,br");
    EXPECT_EQ(r.header("accept"), "application/json, text/plain, */*");
    EXPECT_EQ(r.header("sec-fetch-site"), "same-site");
    EXPECT_EQ(r.header("sec-fetch-dest"), "empty");
    EXPECT_EQ(r.header("sec-fetch-mode"), "cors");
    EXPECT_TRUE(r.header("user-agent").contains("Chrome/91.0.4472.124"));
    EXPECT_TRUE(r.header("accept-language").startsWith("zh-CN"));
  }
}

TEST(BilibiliApi, ASearchAnswerWithoutDataOrResultFails) {
  BilibiliSite site;
  for (const QByteArray& answer : {QByteArray(R"({"code":-412})"), QByteArray(R"({"data":{}})"),
                                   QByteArray(R"({"data":{"result":{}}})"), QByteArray(R"({"data":[1]})")}) {
    SCOPED_TRACE(answer.toStdString());
    site.searchAnswer = answer;
    EXPECT_THROW(runTask(bilibili_api::search(sitesOf(site), QStringLiteral("x"), QString())), BadAnswer);
  }
}

// The detail request sends the bvid encoded (the site's own client appends
// it raw), the detail headers and no cookie.
TEST(BilibiliApi, TheDetailRequestEncodesTheBvidAndSendsNoCookie) {
  BilibiliSite site;
  const auto data = runTask(bilibili_api::view(site.host(), QStringLiteral("BV1&x=1"), 5));
  EXPECT_EQ(data.value("cid").toInt(), 1);
  const auto& r = site.server.requests().last();
  EXPECT_EQ(r.rawTarget, "/x/web-interface/view?bvid=BV1%26x%3D1");
  EXPECT_FALSE(r.headers.contains("cookie"));
  EXPECT_EQ(r.header("accept"), "*/*");
  EXPECT_EQ(r.header("accept-encoding"), "gzip, deflate, br");
  EXPECT_TRUE(r.header("user-agent").contains("Chrome/89.0.4389.90"));
  runTask(bilibili_api::view(site.host(), QString(), 170001));
  EXPECT_EQ(site.server.requests().last().rawTarget, "/x/web-interface/view?aid=170001");
}

QVariantMap playData(const QByteArray& dash) {
  return QJsonDocument::fromJson(R"({"dash":)" + dash + "}").object().toVariantMap();
}

QByteArray entries(std::initializer_list<int> bandwidths) {
  QStringList list;
  for (int b : bandwidths) list << QStringLiteral(R"({"bandwidth":%1,"baseUrl":"http://s/%1"})").arg(b);
  return "[" + list.join(QLatin1Char(',')).toUtf8() + "]";
}

TEST(BilibiliApi, StreamTable) {
  struct Case {
    std::initializer_list<int> audio;
    int quality;
    const char* expected;
  };
  const Case cases[] = {
      {{200, 300, 100}, 0, "http://s/300"}, {{200, 300, 100}, 1, "http://s/200"}, {{200, 300, 100}, 2, "http://s/100"},
      {{100, 300}, 1, "http://s/100"},      {{500}, 1, "http://s/500"},           {{200, 300, 100}, 7, "http://s/300"},
      {{500}, 2, "http://s/500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected + std::string(" q") + std::to_string(c.quality));
    const auto streams = bilibili_api::pickStreams(
        playData(R"({"audio":)" + entries(c.audio) + R"(,"video":)" + entries({900, 50, 400}) + "}"), c.quality);
    EXPECT_EQ(streams.audio, QString::fromLatin1(c.expected));
    // The video is always the lowest, whatever the quality.
    EXPECT_EQ(streams.video, QStringLiteral("http://s/50"));
  }
}

TEST(BilibiliApi, ABackupAddressBeatsTheBaseOne) {
  const auto streams = bilibili_api::pickStreams(
      playData(R"({"audio":[{"bandwidth":1,"baseUrl":"http://base/a","backupUrl":["http://backup/a","http://backup/b"]}]})"), 0);
  EXPECT_EQ(streams.audio, QStringLiteral("http://backup/a"));
  EXPECT_EQ(streams.video, std::nullopt);
  EXPECT_EQ(bilibili_api::getUrl({{"baseUrl", "http://base"}, {"backupUrl", QVariant()}}), QStringLiteral("http://base"));
}

// No dash, no audio, or a stream address that is not http(s): the resolution fails.
TEST(BilibiliApi, AnAnswerWithoutAPlayableAudioStreamFails) {
  for (const QByteArray& dash : {QByteArray("null"), QByteArray(R"({"video":[]})"), QByteArray(R"({"audio":[]})"),
                                 QByteArray(R"({"audio":[{"baseUrl":"file:///etc/passwd"}]})"),
                                 QByteArray(R"({"audio":[{"baseUrl":"http://a/x"}],"video":[{"baseUrl":"rtmp://v/x"}]})")}) {
    SCOPED_TRACE(dash.toStdString());
    EXPECT_THROW(bilibili_api::pickStreams(playData(dash), 0), BadAnswer);
  }
  EXPECT_THROW(bilibili_api::pickStreams({}, 0), BadAnswer);
}

TEST(BilibiliApi, TheStreamHeadersCarryTheCookieTheRefererAndTheAudioHost) {
  const bilibili_api::Sites sites{QString(), QStringLiteral("https://video.example"), QString()};
  const auto h = bilibili_api::streamHeaders(sites, QStringLiteral("https://upos-sz.example:8080/a/b.m4s?x=1"),
                                             QStringLiteral("/video/BV1"), QStringLiteral("buvid3=1; buvid4=2"));
  EXPECT_EQ(h.value("host"), QStringLiteral("upos-sz.example:8080"));
  EXPECT_EQ(h.value("referer"), QStringLiteral("https://video.example/video/BV1"));
  EXPECT_EQ(h.value("origin"), QStringLiteral("https://video.example"));
  EXPECT_EQ(h.value("cookie"), QStringLiteral("buvid3=1; buvid4=2"));
  EXPECT_EQ(h.value("accept-encoding"), QStringLiteral("identity"));
  EXPECT_EQ(h.value("accept-charset"), QStringLiteral("*"));
  EXPECT_EQ(h.value("connection"), QStringLiteral("keep-alive"));
  EXPECT_EQ(h.size(), 10);
}

TEST(BilibiliApi, TheDeviceAnswerIsItsDataOrNothing) {
  BilibiliSite site;
  const auto ids = runTask(bilibili_api::fetchDeviceIds(site.host()));
  ASSERT_TRUE(ids);
  EXPECT_EQ(bilibili_api::cookieOf(*ids), QStringLiteral("buvid3=B3-ID; buvid4=B4-ID"));
  const auto& r = site.server.requests().last();
  EXPECT_EQ(r.rawTarget, "/x/frontend/finger/spi");
  EXPECT_TRUE(r.header("user-agent").startsWith("Mozilla/5.0 (iPhone; CPU iPhone OS 13_2_3"));
  site.deviceAnswer = R"({"code":0})";
  EXPECT_EQ(runTask(bilibili_api::fetchDeviceIds(site.host())), std::nullopt);
  site.deviceAnswer = R"({"data":"text"})";
  EXPECT_THROW(runTask(bilibili_api::fetchDeviceIds(site.host())), BadAnswer);
}

}  // namespace
