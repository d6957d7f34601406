// Emby and Jellyfin through the program's own wiring: start-up registers
// their services, the plugin layer logs in and out through them, the merged
// all-tracks view lists them after the local tracks and before Subsonic
// (skipping one that fails), and their tracks play through libmpv (null
// output) with the token in a header, while no row and no log line holds it.

#include "app/wiring.h"

#include "database/database_service.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "platform/key_store.h"
#include "playback/play_service.h"
#include "sources/media_server/media_browser_service.h"
#include "sources/media_server/subsonic_family_service.h"
#include "sources/plugin_service.h"
#include "ui/kit/control_kit/image_cache.h"

#include "library/audio_files.h"
#include "support/filled_seams.h"
#include "support/log_capture.h"
#include "support/media_browser_fixture.h"
#include "support/media_server_test.h"
#include "support/run_task.h"
#include "support/subsonic_fixture.h"
#include "support/tagged_audio.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::HttpFixture;
using lumo::test::LogCapture;
using lumo::test::MediaBrowserFixture;
using lumo::test::runTask;
using lumo::test::SubsonicFixture;
using lumo::test::waitUntil;

namespace {

constexpr int kWait = 30000;  // generous: nothing here is timed

// The last list a view showed, once it has ended.
QList<Audio> finalList(lumo::Stream<QList<Audio>> stream) {
  // Declared with the other locals because the callbacks write to them by reference; the
  // subscription is cancelled before they go out of scope.
  QObject context;
  QList<Audio> last;
  bool done = false;
  // Each event overwrites the last, so what remains is the list shown just before the stream
  // ended. Errors are ignored here: a caller sees their effect only in the rows. If the stream
  // does not end within kWait, the expectation fails and the latest list so far is returned.
  auto sub = stream.listen(
      &context, [&](const QList<Audio>& v) { last = v; }, [](const QString&) {}, [&] { done = true; });
  EXPECT_TRUE(waitUntil([&] { return done; }, kWait));
  sub.cancel();
  return last;
}

// One local track, two tracks on each of Emby and Jellyfin and one on Subsonic, all behind local
// fixtures. The services are connected once for the suite, while the servers, database and
// temporary folder are new for each test, so TearDown has to log out of the shared services.
class MediaBrowserWiringTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lumo::test::useTestSettings();
    play_service::configurePlayer({QStringLiteral("null")});
    App::connectServices();
  }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(lumo::test::makeSine(dir.filePath("tone.mp3"), 2.0));
    const QByteArray tone = lumo::test::readAll(dir.filePath("tone.mp3"));
    // The database borrows the key store as a raw pointer, so keys is declared before db and is
    // destroyed after it.
    db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("database")), keys.get());
    // Library code reaches the database through this seam, which holds a plain pointer. TearDown
    // therefore clears the seam before it closes the database.
    seams.fill(library::installedDatabase(), db.get());
    Audio local;
    local.title = QStringLiteral("Local One");
    local.hash = 1;
    runTask(db->insertItem(ListNumber::library, local));
    for (MediaBrowserFixture* server : {&emby, &jellyfin}) {
      server->setAccount(QStringLiteral("alice"), password);
      server->addGeneratedTracks(2);
      server->streamBytes = tone;
      server->coverBytes = lumo::test::pngImage(2);
    }
    // Both servers generate the same titles, so Jellyfin's are renamed to let the title check tell
    // the two apart.
    jellyfin.tracks[0].name = QStringLiteral("Jelly One");
    jellyfin.tracks[1].name = QStringLiteral("Jelly Two");
    subsonic.setAccount(QStringLiteral("alice"), password);
    subsonic.addGeneratedSongs(1);
    subsonic.streamBytes = tone;
  }
  void TearDown() override {
    // Playback stops first, while the accounts its streams depend on are still logged in.
    play_service::player().stop();
    for (PluginType type : {PluginType::emby, PluginType::jellyfin}) plugin_service::logout(type);
    runTask(subsonicService().logout());
    seams.clear();
    runTask(db->close());
  }

  // Each login runs to its end before the next starts. Logging in is not all the merged view
  // needs: the three "used" settings are turned on here as well.
  void logInAll() {
    runTask(plugin_service::loginAndWait(PluginType::emby, emby.url(), QStringLiteral("alice"), password, {}));
    runTask(plugin_service::loginAndWait(PluginType::jellyfin, jellyfin.url(), QStringLiteral("alice"), password, {}));
    runTask(subsonicService().login(lumo::test::loginForm(subsonic.url(), QStringLiteral("alice"), password)));
    sEmbyUsed().set(true);
    sJellyfinUsed().set(true);
    sSubsonicUsed().set(true);
  }

  void playAndWaitUntilReady(const Audio& track) {
    // Stops the previous track first, so that its "ready" state is not taken for that of the new
    // one. The assertion below leaves only this helper, not the test that called it.
    play_service::player().stop();
    play_service::updatePlayList({track}, 0);
    ASSERT_TRUE(waitUntil([] { return play_service::player().processingState() == lumo::ProcessingState::ready; }, kWait))
        << "the player never reached \"ready\": " << track.title.value_or("").toStdString();
  }

  // The space, "&" and "#" have a meaning in addresses and forms, so a login that failed to encode
  // them would send a different password.
  const QString password = QStringLiteral("pw & #1");
  QTemporaryDir dir;
  std::unique_ptr<platform::KeyStore> keys = platform::makeMemoryKeyStore();
  std::unique_ptr<AppDatabase> db;
  lumo::test::FilledSeams seams;
  MediaBrowserFixture emby{MediaBrowserFixture::Flavour::emby};
  MediaBrowserFixture jellyfin{MediaBrowserFixture::Flavour::jellyfin};
  SubsonicFixture subsonic;
};

TEST_F(MediaBrowserWiringTest, LoginListPlayAndLogoutGoThroughTheRegisteredServices) {
  EXPECT_EQ(source_service::currentService(toIndex(SourceType::emby)), &embyService());
  EXPECT_EQ(source_service::currentService(toIndex(SourceType::jellyfin)), &jellyfinService());
  // Starts before the logins, so that the search for secrets at the end covers their log lines
  // too.
  LogCapture log;
  logInAll();
  ASSERT_TRUE(embyUserProvider().read());
  ASSERT_TRUE(jellyfinUserProvider().read());

  // Local, then Emby, Jellyfin and Subsonic.
  const QList<Audio> all = finalList(library::watchAudiosProvider(MusicType::all));
  QList<int> types;
  QStringList titles;
  for (const Audio& a : all) {
    types << a.sourceType;
    titles << a.title.value_or(QString());
  }
  // Source type 0 is the local track, 11 Emby, 9 Jellyfin and 12 Subsonic: 1 + 2 + 2 + 1 = 6 rows.
  // The play checks below pick rows by index, so they rely on this order: 1 is the first Emby
  // track, 3 the first Jellyfin one and 5 the Subsonic one.
  EXPECT_EQ(types, (QList<int>{0, 11, 11, 9, 9, 12})) << titles.join(", ").toStdString();
  EXPECT_EQ(titles.mid(0, 5), (QStringList{"Local One", "Sunny Day 1", QStringLiteral("晴天 2"), "Jelly One", "Jelly Two"}));

  // An Emby and a Jellyfin track play with their token header, no token in an address.
  playAndWaitUntilReady(all[1]);
  const auto embyStreams = emby.requestsTo(QStringLiteral("/emby/Audio/tr-1/universal"));
  ASSERT_FALSE(embyStreams.isEmpty());
  // The player may ask for one stream more than once, so every request has to carry the header.
  for (const auto& r : embyStreams) {
    EXPECT_EQ(r.header("X-Emby-Token"), emby.token().toUtf8());
    EXPECT_FALSE(r.rawTarget.contains("api_key")) << r.rawTarget.toStdString();
  }
  playAndWaitUntilReady(all[3]);
  // Jellyfin's path has no "/emby" prefix and ends in "stream" instead of "universal", and its
  // token travels under another header name.
  const auto jellyfinStreams = jellyfin.requestsTo(QStringLiteral("/Audio/tr-1/stream"));
  ASSERT_FALSE(jellyfinStreams.isEmpty());
  for (const auto& r : jellyfinStreams) EXPECT_EQ(r.header("x-mediabrowser-token"), jellyfin.token().toUtf8());
  // The Subsonic one goes out signed.
  playAndWaitUntilReady(all[5]);
  const auto subsonicStreams = subsonic.requestsOf(QStringLiteral("stream"));
  ASSERT_FALSE(subsonicStreams.isEmpty());
  // Subsonic's signature t is the MD5 of the password followed by the salt s, in hex. The test
  // takes the salt from the request itself and works out the value that must go with it.
  const QString salt = subsonicStreams[0].query.queryItemValue(QStringLiteral("s"), QUrl::FullyDecoded);
  EXPECT_EQ(subsonicStreams[0].query.queryItemValue(QStringLiteral("t")),
            QCryptographicHash::hash((password + salt).toUtf8(), QCryptographicHash::Md5).toHex());
  play_service::player().stop();

  // Covers load the same way: the token header, to the cover's own server.
  ASSERT_TRUE(all[1].cover);
  EXPECT_FALSE(all[1].cover->contains(emby.token()));
  // The cover goes through the image cache and not the player, so this checks a second route by
  // which the header is added.
  QFuture<QImage> cover = ImageCache::instance().load(*all[1].cover, {}, QSize(32, 32));
  ASSERT_TRUE(waitUntil([&] { return cover.isFinished(); }, kWait));
  EXPECT_FALSE(cover.result().isNull());
  const auto coverRequests = emby.requestsTo(QStringLiteral("/emby/Items/tr-1/Images/Primary"));
  ASSERT_EQ(coverRequests.size(), 1);
  EXPECT_EQ(coverRequests[0].header("X-Emby-Token"), emby.token().toUtf8());

  // No row, file or log line holds a token or the password.
  for (const Audio& a : runTask(db->getAudios(MusicType::recent)))
    EXPECT_FALSE(a.url.value_or("").contains(emby.token()) || a.url.value_or("").contains(jellyfin.token()));
  // Reads the raw bytes of each file under the temporary folder, which holds the database, so a
  // token would be found wherever in a file it was stored.
  for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    EXPECT_FALSE(raw.contains(emby.token().toUtf8())) << f.fileName().toStdString();
    EXPECT_FALSE(raw.contains(jellyfin.token().toUtf8())) << f.fileName().toStdString();
  }
  const QString lines = log.all();
  EXPECT_FALSE(lines.contains(emby.token())) << lines.toStdString();
  EXPECT_FALSE(lines.contains(jellyfin.token())) << lines.toStdString();
  EXPECT_FALSE(lines.contains(password)) << lines.toStdString();

  // Logout through the plugin layer: nothing sent, the views read without Emby.
  const qsizetype sent = emby.http().requests().size();
  plugin_service::logout(PluginType::emby);
  // plugin_service::logout is not awaited, so the test polls until the service has dropped its
  // client before it reads the provider and the setting.
  ASSERT_TRUE(waitUntil([] { return !embyService().hasClient(); }, kWait));
  EXPECT_FALSE(embyUserProvider().read());
  EXPECT_FALSE(sEmbyUsed().get());
  EXPECT_EQ(emby.http().requests().size(), sent);
  QList<int> after;
  for (const Audio& a : finalList(library::watchAudiosProvider(MusicType::all))) after << a.sourceType;
  // The six rows less Emby's two; the others keep their order.
  EXPECT_EQ(after, (QList<int>{0, 9, 9, 12}));
}

TEST_F(MediaBrowserWiringTest, AFailingServerIsSkippedByTheMergedView) {
  // The logins come first because they need working servers; the routes are broken only
  // afterwards.
  logInAll();
  // Two kinds of failure: Emby answers with status 502 and an HTML page, Jellyfin with well-formed
  // JSON whose only item has a number as its Id and no other field.
  emby.http().route("/emby/Users/" + emby.userId() + "/Items",
                    [](const HttpFixture::Request&) { return HttpFixture::Response::text("<html>gateway</html>", "text/html", 502); });
  jellyfin.http().route("/Users/" + jellyfin.userId() + "/Items",
                        [](const HttpFixture::Request&) { return HttpFixture::Response::json(R"({"Items":[{"Id":3}]})"); });
  QList<int> types;
  for (const Audio& a : finalList(library::watchAudiosProvider(MusicType::all))) types << a.sourceType;
  // The stream still has to end, and only the local and Subsonic rows remain: 1 + 1 = 2.
  EXPECT_EQ(types, (QList<int>{0, 12}));
}

}  // namespace
