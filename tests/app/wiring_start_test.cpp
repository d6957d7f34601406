// What the program's own wiring does at start-up for the library file and
// the transport: secrets an older version stored in the clear are sealed,
// and the tray's play/pause and the kit's play button reach the player.

#include "app/startup.h"
#include "app/wiring.h"

#include "foundation/storage.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/icon_button.h"
#include "ui/shared/widgets/play_button.h"
#include "platform/documents_folder.h"
#include "platform/key_store.h"
#include "playback/audio_player.h"
#include "database/database_service.h"
#include "playback/play_service.h"

#include "library/audio_files.h"
#include "support/fixed_documents.h"
#include "support/platform_fakes.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using lumo::test::runTask;
using lumo::test::waitUntil;

namespace {

constexpr int kWait = 30000;  // generous: nothing here is timed

// Created at the first call and kept until the process ends, so the prepared library, the settings
// and the program's documents folder all share one place.
QTemporaryDir& documents() {
  static QTemporaryDir dir;
  return dir;
}

// Has to name the file that AppDatabase creates in the "/database" folder passed to it in
// writeOlderLibrary; otherwise the raw SQLite reads would look elsewhere.
QString libraryFile() { return documents().path() + QStringLiteral("/database/db.sqlite"); }

// The stored text of one column of the only account row, read beside the program.
QString storedSecret(const char* column) {
  sqlite3* handle = nullptr;
  QString value;
  // Read-only, so a look at the file neither creates it nor changes it while the program has it
  // open.
  if (sqlite3_open_v2(libraryFile().toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    // A column name cannot be bound as a parameter, so it is joined into the text; the callers
    // pass literals.
    const QByteArray sql = QByteArray("SELECT ") + column + " FROM users";
    // If a step fails, for instance because the file is locked at that moment, the value stays
    // empty. A polling caller takes that as "not yet" and asks again.
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // Finalized before the close, because sqlite3_close refuses a connection that still has an
    // open statement. A null statement is allowed.
    sqlite3_finalize(st);
  }
  sqlite3_close(handle);
  return value;
}

// A library file as an older version left it: an account whose password and
// token are stored in the clear.
void writeOlderLibrary() {
  {
    // AppDatabase makes the tables and the row. Its block ends before the file is opened directly,
    // so the two do not hold it together.
    AppDatabase older(documents().path() + QStringLiteral("/database"));
    User u;
    u.type = toIndex(PluginType::navidrome);
    u.serverUrl = QStringLiteral("http://127.0.0.1:4533");
    u.username = QStringLiteral("old");
    u.password = QStringLiteral("sealed-anyway");
    u.musicPath = QStringLiteral("/");
    u.lastLogin = QDateTime::fromSecsSinceEpoch(1700000000);
    runTask(older.insertUser(u));
    runTask(older.close());
  }
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(libraryFile().toUtf8().constData(), &handle), SQLITE_OK);
  // Written past AppDatabase, so both values land exactly as given and replace the password
  // inserted above. No WHERE is needed with a single row.
  ASSERT_EQ(sqlite3_exec(handle, "UPDATE users SET password = 'plain-pass', access_token = 'plain-token'", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(handle);
  // Proves the starting state: were the text not in the clear here, the sealing test would show
  // nothing.
  ASSERT_EQ(storedSecret("password"), QStringLiteral("plain-pass"));
}

class WiringStart : public ::testing::Test {
 protected:
  // The order matters: the folder, key store, settings and older library must be in place before
  // connectServices, which runs the start-up under test.
  static void SetUpTestSuite() {
    ASSERT_TRUE(documents().isValid());
    platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(documents().path()));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    Shared::init(documents().filePath(QStringLiteral("settings.ini")));
    writeOlderLibrary();
    play_service::configurePlayer({QStringLiteral("null")});
    App::connectServices();
  }
  static void TearDownTestSuite() { play_service::player().stop(); }
};

TEST_F(WiringStart, SecretsAnOlderVersionStoredInTheClearAreSealedAndStillRead) {
  ASSERT_TRUE(waitUntil([] { return storedSecret("access_token").startsWith(QStringLiteral("lumo-secret-v1:")); },
                        kWait));
  // Read without a wait of its own, so the password must be sealed no later than the token awaited
  // above.
  EXPECT_TRUE(storedSecret("password").startsWith(QStringLiteral("lumo-secret-v1:")));
  EXPECT_FALSE(storedSecret("password").contains(QStringLiteral("plain-pass")));
  // The same row read through the program's database gives the clear text back: sealing changes
  // the file, not what callers see.
  const auto account = runTask(Database::instance().getUser(PluginType::navidrome, QStringLiteral("old")));
  ASSERT_TRUE(account);
  EXPECT_EQ(account->password, QStringLiteral("plain-pass"));
  EXPECT_EQ(account->accessToken, QStringLiteral("plain-token"));
}

TEST_F(WiringStart, TheTrayAndTheKitPlayButtonBothReachThePlayer) {
  QTemporaryDir dir;
  // Thirty seconds of sound, so the track does not end by itself between the pauses and plays
  // below.
  ASSERT_TRUE(lumo::test::makeSine(dir.filePath(QStringLiteral("tone.mp3")), 30.0));
  Audio track;
  track.title = QStringLiteral("tone");
  track.file = dir.filePath(QStringLiteral("tone.mp3"));
  track.hash = 1;
  play_service::updatePlayList({track}, 0);
  auto& player = play_service::player();
  // Waits for a loaded, playing track, so that the first toggle is certain to mean pause.
  ASSERT_TRUE(waitUntil([&] { return player.playing() && player.processingState() == lumo::ProcessingState::ready; },
                        kWait));

  // The tray entry start-up puts in the menu.
  lumo::test::FakeWindowHost window(nullptr);
  // Stays empty if no entry has the key, and the assertion after the loop then stops the test
  // before an empty function is called.
  std::function<void()> trayPlayOrPause;
  for (const auto& entry : App::trayEntries(&window))
    if (entry.key == QStringLiteral("播放/暂停")) trayPlayOrPause = entry.action;
  ASSERT_TRUE(trayPlayOrPause);
  trayPlayOrPause();
  ASSERT_TRUE(waitUntil([&] { return !player.playing(); }, kWait)) << "the tray did not pause";

  // The kit's button follows the player and calls it.
  PlayButton button;
  // shows() names what a click will do, not the player's state: a paused player gives "play".
  ASSERT_TRUE(waitUntil([&] { return button.shows() == PlayButton::Shows::play; }, kWait));
  qobject_cast<kit::Button*>(button.current())->click();
  ASSERT_TRUE(waitUntil([&] { return player.playing(); }, kWait)) << "the play button did not play";
  // The button must have changed over before the next click, and current() is asked again because
  // it may be a different widget by then.
  ASSERT_TRUE(waitUntil([&] { return button.shows() == PlayButton::Shows::pause; }, kWait));
  qobject_cast<kit::Button*>(button.current())->click();
  ASSERT_TRUE(waitUntil([&] { return !player.playing(); }, kWait)) << "the pause button did not pause";

  trayPlayOrPause();
  EXPECT_TRUE(waitUntil([&] { return player.playing(); }, kWait)) << "the tray did not play again";
  // Stopped before the temporary folder with the playing file is removed.
  player.stop();
}

}  // namespace
