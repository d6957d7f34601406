// The Bilibili service against a loopback stand-in of the video site: the
// device identifiers held for the run, the search, the parts as tracks, the
// stream resolution and the video download.

#include "sources/online/bilibili_service.h"

#include "database/enums.h"
#include "foundation/storage.h"
#include "foundation/unattended.h"

#include "support/bilibili_site.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using bilibili_service::BilibiliItem;
using lumo::test::BilibiliSite;
using lumo::test::runTask;

namespace {

// These tests drive the Bilibili functions against a loopback site whose answers each test can
// replace. SetUp points the settings at that site and at a temporary video folder. The device
// identifiers are shared by the whole process: the first call that needs them fetches them, and
// searches and stream resolutions then pass them on as a cookie. Tests therefore check the
// recorded requests as much as the results, and the identifiers are forgotten before and after
// each test.
class BilibiliServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The settings file has to be set up first, because the lines below already write to it.
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    sBilibiliApiHost().set(site.host());
    // The two site settings appear in the tests as referer text; the requests themselves go to the
    // loopback host set above.
    sBilibiliVideoSite().set(QStringLiteral("https://video.example"));
    sBilibiliSearchSite().set(QStringLiteral("https://search.example"));
    sVideoPath().set(dir.filePath(QStringLiteral("videos")));
    sMusicQuality().set(0);
    // Identifiers left by an earlier test would suppress the device request, and the request
    // counts would then depend on the order of the tests.
    bilibili_service::forgetDeviceIds();
  }
  void TearDown() override { bilibili_service::forgetDeviceIds(); }

  int requestsTo(const char* path) const { return int(site.server.requestsTo(QString::fromLatin1(path)).size()); }
  QString videoFile(const QString& id) const { return sVideoPath().get() + QLatin1Char('/') + id + QStringLiteral(".mp4"); }

  QTemporaryDir dir;
  BilibiliSite site;
};

TEST_F(BilibiliServiceTest, TheDeviceIdentifiersAreAskedOncePerRun) {
  runTask(bilibili_service::getCookie());
  runTask(bilibili_service::getCookie());
  EXPECT_EQ(requestsTo("/x/frontend/finger/spi"), 1);
  ASSERT_TRUE(bilibili_service::deviceIds());
  // The answer's fields keep their own names here; b_3 becomes buvid3 when the cookie is written.
  EXPECT_EQ(bilibili_service::deviceIds()->value("b_3").toString(), QStringLiteral("B3-ID"));
}

// An answer without "data" holds nothing, so the next call asks again.
TEST_F(BilibiliServiceTest, ADeviceAnswerWithoutDataHoldsNothing) {
  site.deviceAnswer = R"({"code":-1})";
  runTask(bilibili_service::getCookie());
  EXPECT_FALSE(bilibili_service::deviceIds());
  runTask(bilibili_service::getCookie());
  EXPECT_EQ(requestsTo("/x/frontend/finger/spi"), 2);
}

TEST_F(BilibiliServiceTest, WithoutAnApiHostNothingIsAsked) {
  sBilibiliApiHost().set(QString());
  runTask(bilibili_service::getCookie());
  EXPECT_TRUE(runTask(bilibili_service::search(QStringLiteral("晴天"))).isEmpty());
  // The cookie call and the search end quietly without a host, but a resolution has no address to
  // return, so it throws.
  EXPECT_THROW(runTask(bilibili_service::getMediaSource(R"({"params":{"bvid":"BV1"},"cid":1})")), bilibili_api::BadAnswer);
  EXPECT_TRUE(site.server.requests().isEmpty());
}

TEST_F(BilibiliServiceTest, TheFirstSearchAsksForTheIdentifiersAndSendsThemAsItsCookie) {
  runTask(bilibili_service::search(QStringLiteral("晴天")));
  // Exactly two requests, in this order: the identifiers first, because the search has to carry
  // them.
  ASSERT_EQ(site.server.requests().size(), 2);
  EXPECT_EQ(site.server.requests()[0].path, QStringLiteral("/x/frontend/finger/spi"));
  EXPECT_EQ(site.server.requests()[1].header("cookie"), "buvid3=B3-ID; buvid4=B4-ID");
  runTask(bilibili_service::search(QStringLiteral("晴天")));
  EXPECT_EQ(requestsTo("/x/frontend/finger/spi"), 1);
}

// Start-up's device request is still out when the first Bilibili track
// resolves: the resolution asks on its own, waits, and its headers carry
// the identifiers.
TEST_F(BilibiliServiceTest, AResolutionDuringStartUpsPendingDeviceRequestSendsItsOwnAndWaits) {
  // One device request is left hanging; the next one gets its answer, which is what lets the
  // resolution below finish.
  site.hangDevice = 1;
  // Shared ownership keeps the flag alive for the coroutine even if a failed assertion ends the
  // test early.
  auto ended = std::make_shared<bool>(false);
  // The flag is passed as a parameter and not captured: parameters are copied into the coroutine's
  // frame, whereas captures live in the lambda object, which may be gone when the coroutine
  // resumes.
  auto startUp = [](std::shared_ptr<bool> ended) -> QCoro::Task<> {
    try {
      auto asking = bilibili_service::getCookie();
      co_await std::move(asking);
    } catch (const std::exception&) {
      // the cut connection below
    }
    *ended = true;
  };
  lumo::unattended(startUp(ended), QStringLiteral("start-up's device request"));
  // The hanging request must have arrived before the resolution starts, or the resolution's own
  // request could be the one that hangs.
  ASSERT_TRUE(lumo::test::waitUntil([&] { return requestsTo("/x/frontend/finger/spi") == 1; }, 10000));
  const auto source = runTask(bilibili_service::getMediaSource(R"({"params":{"bvid":"BV1"},"cid":77})"));
  EXPECT_EQ(requestsTo("/x/frontend/finger/spi"), 2);
  ASSERT_TRUE(source.headers);
  EXPECT_EQ(source.headers->value("cookie"), QStringLiteral("buvid3=B3-ID; buvid4=B4-ID"));
  // The hanging request ends here, not after the test (a task still
  // waiting at exit is a leak).
  site.server.dropConnections();
  EXPECT_TRUE(lumo::test::waitUntil([&] { return *ended; }, 10000));
}

TEST_F(BilibiliServiceTest, AResolutionAsksForTheStoredVideoAndPartAndNamesTheVideoPage) {
  struct Case {
    QByteArray stored;
    QByteArray target;
    QString referer;
  };
  // A stored video is named either by bvid or by aid. The query repeats whichever is stored, while
  // the page address puts "av" before an aid: 170001 becomes av170001.
  const Case cases[] = {
      {R"({"params":{"bvid":"BV1xx"},"cid":77})", "/x/player/playurl?bvid=BV1xx&cid=77&fnval=16",
       QStringLiteral("https://video.example/video/BV1xx")},
      {R"({"params":{"aid":170001},"cid":78})", "/x/player/playurl?aid=170001&cid=78&fnval=16",
       QStringLiteral("https://video.example/video/av170001")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    const auto source = runTask(bilibili_service::getMediaSource(QString::fromUtf8(c.stored)));
    EXPECT_EQ(site.server.requestsTo(QStringLiteral("/x/player/playurl")).last().rawTarget, c.target);
    // The identifiers belong in the headers returned for fetching the stream; the playurl request
    // itself goes out without them.
    EXPECT_FALSE(site.server.requestsTo(QStringLiteral("/x/player/playurl")).last().headers.contains("cookie"));
    EXPECT_EQ(source.address, site.streamUrl(QStringLiteral("/audio.wav")));
    EXPECT_EQ(source.videoAddress, site.streamUrl(QStringLiteral("/video.mp4")));
    ASSERT_TRUE(source.headers);
    EXPECT_EQ(source.headers->value("referer"), c.referer);
    // The host header names the server of the stream, port included.
    EXPECT_EQ(source.headers->value("host"), QStringLiteral("127.0.0.1:%1").arg(site.server.port()));
  }
}

TEST_F(BilibiliServiceTest, AResolutionWithoutAudioOrWithABadStoredTextFails) {
  // The three failures differ in kind: an empty audio list, an answer without a dash part, and
  // stored text that is not JSON. All end in the same exception type, so a caller has one case to
  // handle.
  site.playData = R"({"dash":{"audio":[]}})";
  EXPECT_THROW(runTask(bilibili_service::getMediaSource(R"({"params":{"bvid":"BV1"},"cid":1})")), bilibili_api::BadAnswer);
  site.playData = R"({"durl":[]})";
  EXPECT_THROW(runTask(bilibili_service::getMediaSource(R"({"params":{"bvid":"BV1"},"cid":1})")), bilibili_api::BadAnswer);
  EXPECT_THROW(runTask(bilibili_service::getMediaSource(QStringLiteral("not json"))), bilibili_api::BadAnswer);
}

TEST_F(BilibiliServiceTest, AVideosPartsBecomeTracksInPartOrder) {
  // The third part has no cid of its own, so it falls back to the video's cid, 10. That is why the
  // expected list below reads 11, 12, 10.
  site.viewAnswer = R"({"data":{"cid":10,"pic":"https://127.0.0.1:1/cover.jpg","pages":[
      {"cid":11,"part":"第一P","duration":61,"first_frame":"https://127.0.0.1:1/f1.jpg"},
      {"cid":12,"part":"第二P","duration":62},
      {"part":"第三P","duration":63}]}})";
  BilibiliItem item;
  item.bvid = QStringLiteral("BV1three");
  item.author = QStringLiteral("UP主");
  const auto tracks = runTask(bilibili_service::getBilibiliItems(item));
  ASSERT_EQ(tracks.size(), 3);
  const char* titles[] = {"第一P", "第二P", "第三P"};
  const int cids[] = {11, 12, 10};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tracks[i].title, QString::fromUtf8(titles[i]));
    EXPECT_EQ(tracks[i].artist, QStringLiteral("UP主"));
    EXPECT_EQ(tracks[i].sourceType, int(SourceType::bilibili));
    // A track's url is not an address but a small JSON text with the video's id and the part's
    // cid, in the shape getMediaSource takes to find the stream at play time.
    const QJsonObject stored = QJsonDocument::fromJson(tracks[i].url.value_or(QString()).toUtf8()).object();
    EXPECT_EQ(stored.value("params").toObject().value("bvid").toString(), QStringLiteral("BV1three"));
    EXPECT_EQ(stored.value("cid").toInteger(), cids[i]);
  }
  EXPECT_EQ(site.server.requests().last().rawTarget, "/x/web-interface/view?bvid=BV1three");
}

TEST_F(BilibiliServiceTest, TheVideoIsDownloadedWholeIntoTheVideoFolder) {
  site.files.insert(QStringLiteral("/video.mp4"), QByteArray(100 * 1024, 'v'));
  // A negative number is a valid id, so the leading minus must pass the check that refuses other
  // text.
  const QString path = runTask(bilibili_service::download(site.streamUrl(QStringLiteral("/video.mp4")), QStringLiteral("-42")));
  EXPECT_EQ(path, videoFile(QStringLiteral("-42")));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The size shows that the file was written to its end: 100 * 1024 bytes, as served.
  EXPECT_EQ(f.readAll().size(), 100 * 1024);
  EXPECT_EQ(site.server.requests().last().header("referer"), "https://video.example");
}

// Set twice while its video downloads, a track downloads it once.
TEST_F(BilibiliServiceTest, TwoAsksForOneVideoDownloadItOnce) {
  site.files.insert(QStringLiteral("/video.mp4"), QByteArray(64 * 1024, 'v'));
  const QString url = site.streamUrl(QStringLiteral("/video.mp4"));
  QStringList paths;
  // The lambda captures nothing and takes the list by pointer, so nothing the coroutine needs lies
  // in the lambda object. The list must outlive both calls, which the wait below ensures when it
  // succeeds.
  auto ask = [](QString url, QStringList* paths) -> QCoro::Task<> {
    auto task = bilibili_service::download(url, QStringLiteral("7"));
    paths->append(co_await std::move(task));
  };
  // Each call runs up to its first wait before it returns, so the second ask comes while the first
  // download is still under way.
  ask(url, &paths);
  ask(url, &paths);
  ASSERT_TRUE(lumo::test::waitUntil([&] { return paths.size() == 2; }, 10000));
  EXPECT_EQ(paths, QStringList({videoFile(QStringLiteral("7")), videoFile(QStringLiteral("7"))}));
  // Both callers got the path, yet the server saw one request: the second ask joined the running
  // download.
  EXPECT_EQ(site.server.requestsTo(QStringLiteral("/video.mp4")).size(), 1);
  // Once it is done, a new ask downloads again (the player asks only for a missing file).
  runTask(bilibili_service::download(url, QStringLiteral("7")));
  EXPECT_EQ(site.server.requestsTo(QStringLiteral("/video.mp4")).size(), 2);
}

TEST_F(BilibiliServiceTest, AFailedDownloadLeavesNoFile) {
  site.files.insert(QStringLiteral("/missing.mp4"), QByteArray(10, 'v'));
  site.fileStatus.insert(QStringLiteral("/missing.mp4"), 404);
  site.files.insert(QStringLiteral("/cut.mp4"), QByteArray(200 * 1024, 'v'));
  // The server breaks off after 1000 of 204800 bytes. The status was fine, so the failure has to
  // be noticed from the missing rest.
  site.truncateFiles.insert(QStringLiteral("/cut.mp4"), 1000);
  for (const char* path : {"/missing.mp4", "/cut.mp4"}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(runTask(bilibili_service::download(site.streamUrl(QString::fromLatin1(path)), QStringLiteral("9"))),
                 std::exception);
    EXPECT_FALSE(QFile::exists(videoFile(QStringLiteral("9"))));
  }
  // The whole folder is checked, not just the final name, so a partial file left under another
  // name would be found too.
  EXPECT_TRUE(QDir(sVideoPath().get()).entryList(QDir::Files).isEmpty());
}

// The id names the file: anything but a number would let it write elsewhere.
TEST_F(BilibiliServiceTest, AnIdThatIsNotANumberIsRefused) {
  // The video does exist on the site, so a refusal can come only from the id. "12a" is in the list
  // because a lenient parser could stop at 12 and accept it.
  site.files.insert(QStringLiteral("/video.mp4"), QByteArray(10, 'v'));
  for (const char* id : {"../../x", "", "1/2", "12a"}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(runTask(bilibili_service::download(site.streamUrl(QStringLiteral("/video.mp4")), QString::fromLatin1(id))),
                 bilibili_api::BadAnswer);
  }
  // The id is checked before anything is sent, so a refused download costs no request.
  EXPECT_TRUE(site.server.requests().isEmpty());
}

TEST_F(BilibiliServiceTest, TheSearchStreamYieldsOnceAndEnds) {
  site.searchAnswer = R"({"data":{"result":[{"aid":1,"bvid":"BV1","title":"<em>a</em>","play":2,"description":"",
      "author":"u","pic":"//127.0.0.1:1/p.jpg","tag":"","duration":"1:00"}]}})";
  QObject context;
  QList<QList<BilibiliItem>> got;
  QStringList errors;
  bool done = false;
  auto stream = bilibili_service::watchBilibiliItems(QStringLiteral("a"));
  // Creating the stream does nothing by itself; the search goes out once listen is called.
  EXPECT_TRUE(site.server.requests().isEmpty()) << "asked before anyone listened";
  stream.listen(&context, [&](const auto& items) { got << items; }, [&](const QString& e) { errors << e; },
                [&] { done = true; });
  ASSERT_TRUE(lumo::test::waitUntil([&] { return done; }, 10000));
  ASSERT_EQ(got.size(), 1);
  // The site marks the matched words with em tags, which are removed from the title: "<em>a</em>"
  // becomes "a".
  EXPECT_EQ(got[0][0].title, QStringLiteral("a"));
  EXPECT_TRUE(errors.isEmpty());

  // The aid is text where a number belongs, so converting the result fails although the request
  // itself succeeded.
  site.searchAnswer = R"({"data":{"result":[{"aid":"x"}]}})";
  // The flag is still true from the first stream; without the reset the wait would return at once.
  done = false;
  auto failing = bilibili_service::watchBilibiliItems(QStringLiteral("b"));
  failing.listen(&context, [&](const auto& items) { got << items; }, [&](const QString& e) { errors << e; },
                 [&] { done = true; });
  ASSERT_TRUE(lumo::test::waitUntil([&] { return done; }, 10000));
  ASSERT_EQ(errors.size(), 1);
  // The listener gets a sentence meant for the user, and the next check keeps raw exception
  // wording out of it.
  EXPECT_TRUE(errors[0].startsWith(QStringLiteral("无法连接 Bilibili："))) << errors[0].toStdString();
  EXPECT_FALSE(errors[0].contains(QStringLiteral("exception"))) << errors[0].toStdString();
  // The count is still that of the first stream: a failing one reports its error and ends without
  // yielding an empty list.
  EXPECT_EQ(got.size(), 1);
}

}  // namespace
