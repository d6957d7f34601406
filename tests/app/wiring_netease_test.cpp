// The Netease cards and the lyric check through the program's own wiring:
// playing a card replaces the player's queue (libmpv with null output), a
// card without tracks leaves it alone, and a playing Netease track's lyric
// lands in the real lyric cache through the real Netease lyric client. The
// host is a loopback https server.

#include "app/wiring.h"

#include "database/database_service.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "playback/play_service.h"
#include "sources/online/netease_service.h"
#include "sources/playback_clients.h"
#include "ui/kit/material/button.h"
#include "ui/screens/netease/nete_tiles.h"
#include "ui/shared/routers/router_view.h"

#include "support/http_fixture.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using lumo::test::HttpFixture;
using lumo::test::runTask;
using lumo::test::waitUntil;

namespace {

// Builds one entry of an album's "songs" array. Both album 5 tracks come from here and differ in
// id and name alone, so the tests can tell them apart by title.
QJsonObject song(qint64 id, const QString& name) {
  return {{"id", id},
          {"name", name},
          {"artists", QJsonArray{QJsonObject{{"name", "歌手"}}}},
          {"album", QJsonObject{{"id", 5}, {"name", "专辑"}, {"picUrl", ""}}},
          {"duration", 1000}};
}

// A track without a title gives an empty string instead of being skipped, so the result has one
// entry per track and comparing it also checks the queue's length and order.
QStringList titles(const QList<Audio>& tracks) {
  QStringList out;
  for (const auto& t : tracks) out << t.title.value_or(QString());
  return out;
}

class WiringNetease : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so the folder with the settings file outlives this function: the tests and each
    // SetUp still write settings after it returns.
    static QTemporaryDir settings;
    Shared::init(settings.filePath(QStringLiteral("settings.ini")));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    play_service::configurePlayer({QStringLiteral("null")});
  }
  void SetUp() override {
    server.route("/api/album/5", [](const HttpFixture::Request&) {
      const QJsonObject album{{"id", 5}, {"name", "专辑"}, {"songs", QJsonArray{song(51, "第一首"), song(52, "第二首")}}};
      return HttpFixture::Response::json(QJsonDocument(QJsonObject{{"code", 200}, {"album", album}}).toJson());
    });
    // A successful answer with an empty song list: the card has nothing to play, which is a
    // different case from a failed request.
    server.route("/api/album/6", [](const HttpFixture::Request&) {
      const QJsonObject album{{"id", 6}, {"name", "空"}, {"songs", QJsonArray()}};
      return HttpFixture::Response::json(QJsonDocument(QJsonObject{{"code", 200}, {"album", album}}).toJson());
    });
    // The first lyric request fails, the next ones answer with a lyric.
    server.route("/api/linux/forward", [this](const HttpFixture::Request&) {
      // The old count is compared before it is raised: request 1 sees 0 and gets the 500, requests
      // 2 and 3 see 1 and 2 and get the lyric. Failed requests are counted too. The handler writes
      // to the fixture, so the count starts at 0 for each test.
      if (lyricRequests++ == 0) return HttpFixture::Response::error(500, "busy");
      const QJsonObject answer{{"code", 200}, {"lrc", QJsonObject{{"lyric", "[00:01.00]第一句"}}}};
      return HttpFixture::Response::json(QJsonDocument(answer).toJson());
    });
    // The clients read their host when the wiring builds them.
    sNeteaseHost().set(server.url());
    // A fresh folder per test, so a lyric file found here was written by this test.
    sLyricPath().set(lyrics.path());
    wiring.emplace();
  }
  void TearDown() override {
    // The player belongs to the process and outlives the test, so it is stopped while the wiring
    // it plays through still exists.
    play_service::stop();
    wiring.reset();
  }

  HttpFixture server{nullptr, HttpFixture::Scheme::https};
  QTemporaryDir lyrics;
  int lyricRequests = 0;
  // Optional, because the wiring may not be built with the fixture's other members: SetUp has to
  // set the routes, host and lyric folder first. As the last member it would also be destroyed
  // before the server.
  std::optional<App::Wiring> wiring;
};

TEST_F(WiringNetease, ACardReplacesTheQueueAndACardWithoutTracksLeavesIt) {
  // The leading 5 is the album id, which selects the /api/album/5 route; the card below uses 6 to
  // reach the empty album.
  runTask(netease_service::playNete(NeteAlbum{5, 3, 0, "歌手", "专辑", "", ""}));
  ASSERT_TRUE(waitUntil([] { return titles(lumo::playListProvider().read()) == QStringList{"第一首", "第二首"}; }));
  ASSERT_TRUE(waitUntil([] { return lumo::playProvider().read().title == QStringLiteral("第一首"); }));

  runTask(netease_service::playNete(NeteAlbum{6, 3, 1, "歌手", "空", "", ""}));
  // An unchanged queue gives no event to wait for, so a fixed pause leaves time for a wrong
  // replacement to show.
  QTest::qWait(100);
  EXPECT_EQ(titles(lumo::playListProvider().read()), (QStringList{"第一首", "第二首"}));
  EXPECT_EQ(lumo::playProvider().read().title, QStringLiteral("第一首"));
}

TEST_F(WiringNetease, APlayingTracksLyricLandsInTheLyricCacheOnlyFromAGoodAnswer) {
  const auto& client = *source::playbackClients().netease;
  ASSERT_TRUE(client);
  // The order of these two calls decides the outcome: 111 takes the failing first answer, 222 the
  // good second one.
  runTask(client->checkNeteItem(1, QStringLiteral("111")));
  runTask(client->checkNeteItem(2, QStringLiteral("222")));
  const QString good = QDir(lyrics.path()).filePath(QStringLiteral("222.lrc"));
  // Waiting for 222 first means the check that 111.lrc is absent runs after a later request has
  // already produced its file.
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(good); }));
  QFile file(good);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("[00:01.00]第一句"));
  EXPECT_FALSE(QFile::exists(QDir(lyrics.path()).filePath(QStringLiteral("111.lrc"))));
  // The failed one is asked for again at its next play.
  runTask(client->checkNeteItem(1, QStringLiteral("111")));
  EXPECT_TRUE(waitUntil([&] { return QFile::exists(QDir(lyrics.path()).filePath(QStringLiteral("111.lrc"))); }));
  // Three requests: 111 failed, 222 answered, 111 answered. Two would mean the failure was
  // remembered as a result, four that something was fetched once too often.
  EXPECT_EQ(lyricRequests, 3);
}

TEST_F(WiringNetease, StartUpRegistersTheNeteasePagesAndATilesButtonPlaysThroughThePlayer) {
  // With the switch text set the pages ask nothing while they are made.
  sNetePermission().set(QStringLiteral("暂不可用"));
  for (const QString& name : {QStringLiteral("PopularPage"), QStringLiteral("ToplistPage"), QStringLiteral("LightSidePage"),
                             QStringLiteral("DarkSidePage"), QStringLiteral("NeteAlbumDetail")}) {
    // Checked before the builder is called, since value() for an unknown name would return a
    // default one.
    ASSERT_TRUE(pageRegistry().contains(name)) << name.toStdString();
    RouteState state;
    state.name = QStringLiteral("toplistnete_ablum_detail");
    state.page = name;
    std::unique_ptr<QWidget> page(pageRegistry().value(name)(state));
    // Compares the class of the built widget with the registered name, so a name that leads to
    // some other page fails here.
    EXPECT_EQ(QString::fromLatin1(page->metaObject()->className()), name);
  }
  sNetePermission().set(QString());

  NeteAlbumWidget tile(NeteAlbum{5, 3, 0, "歌手", "专辑", "", ""}, QStringLiteral("light_side"));
  tile.playButton()->click();
  ASSERT_TRUE(waitUntil([] { return titles(lumo::playListProvider().read()) == QStringList{"第一首", "第二首"}; }));
}

}  // namespace
