// A media-server track through the program's own wiring: log in, list, play
// it with libmpv (null output) and show its cover, against the loopback
// Subsonic server and against Debian's supysonic.

#include "app/wiring.h"

#include "foundation/storage.h"
#include "ui/kit/control_kit/image_cache.h"
#include "platform/key_store.h"
#include "playback/audio_player.h"
#include "database/database_service.h"
#include "playback/play_service.h"
#include "sources/media_server/subsonic_family_service.h"

#include "library/audio_files.h"
#include "support/run_task.h"
#include "support/subsonic_fixture.h"
#include "support/supysonic_peer.h"
#include "support/tagged_audio.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::runTask;
using lumo::test::SubsonicFixture;
using lumo::test::SupysonicPeer;
using lumo::test::waitUntil;

namespace {

constexpr int kWait = 30000;  // generous: nothing here is timed

// Waits for the load. On a timeout the expectation fails and a null image comes back, because
// result() would block on a future that has not finished.
QImage awaitImage(QFuture<QImage> future) {
  EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, kWait));
  return future.isFinished() ? future.result() : QImage();
}

// Every file of the image disk cache, read whole.
QList<QByteArray> diskCacheFiles() {
  QList<QByteArray> out;
  // This folder belongs to the process, not to one test, so files written by an earlier test are
  // returned as well.
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
  for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    QFile f(it.next());
    // A file that cannot be opened is skipped without a word, so callers check that the list is
    // not empty before they trust an absence.
    if (f.open(QIODevice::ReadOnly)) out << f.readAll();
  }
  return out;
}

// A text as the disk cache might hold it: UTF-8 or QDataStream's UTF-16.
bool holds(const QByteArray& file, const QString& text) {
  // These are the code units in the machine's own byte order. On a little-endian machine "t" is 74
  // 00 here, and the loop below builds 00 74, the order QDataStream writes by default.
  const QByteArray utf16be(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  QByteArray swapped;
  for (QChar c : text) swapped.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
  // An empty text is found in every file, so a request that came without a token fails the "not on
  // disk" checks instead of passing them.
  return file.contains(text.toUtf8()) || file.contains(utf16be) || file.contains(swapped);
}

// Settings, key store, player and service connections are set up once and shared by the tests
// here. TearDown therefore stops the player and logs out, so that the next test starts from
// neither a playing track nor a login.
class WiringTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so that the folder holding the settings file outlives this function and lasts for
    // all the tests.
    static QTemporaryDir settings;
    Shared::init(settings.filePath(QStringLiteral("settings.ini")));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    play_service::configurePlayer({QStringLiteral("null")});
    App::connectServices();
  }
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  void TearDown() override {
    play_service::player().stop();
    // This also runs after a test that logged out itself, and after a skipped one that never
    // logged in, so logout has to cope with nobody being logged in.
    runTask(subsonicService().logout());
  }

  // The ASSERT leaves only this helper. The test that called it goes on, with the failure
  // recorded.
  void playAndWaitUntilReady(const Audio& track) {
    // Without the stop, a second play of the same track could find the "ready" of the first one
    // and return before a new stream was asked for.
    play_service::player().stop();
    play_service::updatePlayList({track}, 0);
    ASSERT_TRUE(waitUntil([] { return play_service::player().processingState() == lumo::ProcessingState::ready; }, kWait))
        << "the player never reached \"ready\"";
  }

  QTemporaryDir dir;
};

TEST_F(WiringTest, AServerTrackPlaysSignedAndItsCoverLoadsWithoutATokenOnDisk) {
  ASSERT_TRUE(lumo::test::makeSine(dir.filePath("tone.mp3"), 2.0));
  SubsonicFixture server;
  // The space, "&" and "#" have a meaning in a link. They show that the token is made from the
  // password as typed, not from an encoded form.
  const QString password = QStringLiteral("pw & #1");
  server.setAccount(QStringLiteral("alice"), password);
  server.addGeneratedSongs(3);
  server.streamBytes = lumo::test::readAll(dir.filePath("tone.mp3"));
  server.coverBytes = lumo::test::pngImage(2);
  runTask(subsonicService().login(
      {{QStringLiteral("url"), server.url()}, {QStringLiteral("username"), QStringLiteral("alice")}, {QStringLiteral("password"), password}}));
  const QList<Audio> tracks = runTask(subsonicService().audios(MusicType::all));
  ASSERT_EQ(tracks.size(), 3);
  const Audio track = tracks.first();
  ASSERT_TRUE(track.url && track.cover);
  // The link kept in the track has no token. It is added on the way out, as the recorded requests
  // show.
  EXPECT_FALSE(track.url->contains(QStringLiteral("t=")));

  // Two plays: each stream request carries a valid token, salted anew.
  playAndWaitUntilReady(track);
  playAndWaitUntilReady(track);
  const auto streams = server.requestsOf(QStringLiteral("stream"));
  // At least two, since a player may open the same stream more than once for one play.
  ASSERT_GE(streams.size(), 2);
  // Equal salts fall together in the set, so two plays signed with one salt would leave a size of
  // 1.
  QSet<QString> salts;
  for (const auto& r : streams) {
    const QString salt = r.query.queryItemValue(QStringLiteral("s"), QUrl::FullyDecoded);
    salts.insert(salt);
    // The token is the hex MD5 of password and salt joined, so the salt has to be decoded before
    // it is hashed here.
    EXPECT_EQ(r.query.queryItemValue(QStringLiteral("t")),
              QCryptographicHash::hash((password + salt).toUtf8(), QCryptographicHash::Md5).toHex());
  }
  EXPECT_GE(salts.size(), 2) << "every play signs with a new salt";

  // The cover loads signed; memory and disk keep it under the unsigned link.
  const QImage cover = awaitImage(ImageCache::instance().load(*track.cover, {}, QSize(64, 64)));
  EXPECT_FALSE(cover.isNull());
  const auto coverRequests = server.requestsOf(QStringLiteral("getCoverArt"));
  // With exactly one request, its token and salt are the ones that could have reached the disk
  // with this cover.
  ASSERT_EQ(coverRequests.size(), 1);
  const QString token = coverRequests[0].query.queryItemValue(QStringLiteral("t"));
  const QList<QByteArray> files = diskCacheFiles();
  ASSERT_FALSE(files.isEmpty());
  bool found = false;
  for (const QByteArray& f : files) {
    EXPECT_FALSE(holds(f, token));
    EXPECT_FALSE(holds(f, coverRequests[0].query.queryItemValue(QStringLiteral("s"))));
    EXPECT_FALSE(holds(f, QStringLiteral("&t=")));
    // One file with the link is enough, while the absence checks above hold for every file in the
    // folder.
    found = found || holds(f, *track.cover);
  }
  EXPECT_TRUE(found) << "the disk entry is kept under the unsigned link";

  // Out of memory, the cover comes back from the disk without a request.
  ImageCache::instance().clear();
  EXPECT_FALSE(awaitImage(ImageCache::instance().load(*track.cover, {}, QSize(64, 64))).isNull());
  EXPECT_EQ(server.requestsOf(QStringLiteral("getCoverArt")).size(), 1);
}

TEST_F(WiringTest, ATrackOfALoggedOutServerIsNeverAskedForUnsigned) {
  SubsonicFixture server;
  server.addGeneratedSongs(1);
  runTask(subsonicService().login(
      {{QStringLiteral("url"), server.url()}, {QStringLiteral("username"), QStringLiteral("alice")}, {QStringLiteral("password"), QStringLiteral("secret")}}));
  // The track is a value of its own and keeps its link after the logout, which is what lets the
  // player be given it below.
  const Audio track = runTask(subsonicService().audios(MusicType::all)).first();
  runTask(subsonicService().logout());
  play_service::updatePlayList({track}, 0);
  EXPECT_TRUE(waitUntil([] { return play_service::player().processingState() == lumo::ProcessingState::idle; }, kWait));
  EXPECT_TRUE(server.requestsOf(QStringLiteral("stream")).isEmpty());
}

TEST_F(WiringTest, ATrackOfTheRealServerPlaysThroughTheTokenShim) {
  if (!SupysonicPeer::available()) GTEST_SKIP() << SupysonicPeer::missingMessage().toStdString();
  SupysonicPeer peer;
  ASSERT_TRUE(peer.start()) << peer.error().toStdString();
  runTask(subsonicService().login(
      {{QStringLiteral("url"), peer.url()}, {QStringLiteral("username"), peer.username()}, {QStringLiteral("password"), peer.password()}}));
  ASSERT_TRUE(subsonicService().hasClient());
  const QList<Audio> tracks = runTask(subsonicService().audios(MusicType::all));
  ASSERT_EQ(tracks.size(), peer.tracks().size());
  // Stays without a link if no title matches, which the ASSERT after the loop catches. The search
  // is by title, so the order in which the server lists its tracks does not matter.
  Audio withArt;
  for (const Audio& a : tracks)
    if (a.title == peer.tracks().first().title) withArt = a;
  ASSERT_TRUE(withArt.url);

  playAndWaitUntilReady(withArt);
  QStringList streams;
  for (const QString& line : peer.journal())
    if (line.startsWith(QStringLiteral("/rest/stream.view"))) streams << line;
  // Needed because the loop below would pass on an empty list.
  ASSERT_FALSE(streams.isEmpty());
  for (const QString& line : streams) EXPECT_TRUE(line.contains(QStringLiteral(" token=ok "))) << line.toStdString();

  ASSERT_TRUE(withArt.cover) << "a track with embedded art has a cover id";
  EXPECT_FALSE(awaitImage(ImageCache::instance().load(*withArt.cover, {}, QSize(64, 64))).isNull());
  for (const QByteArray& f : diskCacheFiles()) EXPECT_FALSE(holds(f, QStringLiteral("&t=")));
}

}  // namespace
