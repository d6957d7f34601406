// Failures the user must hear about, through the program's own wiring: a
// full disk stops an import with one toast and the import goes on once
// writes go through again; a settings file that cannot be written is told
// once.

#include "app/wiring.h"

#include "database/database_service.h"
#include "foundation/storage.h"
#include "foundation/toast.h"
#include "library/audio_service.h"

#include "support/platform_fakes.h"
#include "support/run_task.h"
#include "support/tagged_audio.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumo::test;

namespace {

struct Toasts {
  QStringList texts;
  QMetaObject::Connection connection;
  Toasts() {
    connection = QObject::connect(&Toast::hub(), &Toast::Hub::message,
                                  [this](const Toast::Message& m) { texts << m.text; });
  }
  ~Toasts() { QObject::disconnect(connection); }
};

bool fails(QCoro::Task<> task) {
  try {
    runTask(std::move(task));
  } catch (const DatabaseError&) {
    return true;
  }
  return false;
}

// The library file may grow no more and its pages are full, as on a full
// disk: writes that need room fail with SQLite's "database or disk is full".
// A write that needs none follows the filling's own failures.
void fillUp(AppDatabase& db) {
  const qint64 pages = runTask(db.customSelect("PRAGMA page_count")).value(0).begin()->toLongLong();
  runTask(db.customSelect(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
  // The tracks' table too: an empty one has a page with room for a few rows.
  // The filler goes to a list no test reads.
  int n = 0;
  for (const int size : {3000, 300, 30}) {
    for (;;) {
      Audio filler;
      filler.title = QStringLiteral("filler %1").arg(++n);
      filler.hash = n;
      filler.genre = QString(size, QLatin1Char('g'));
      if (fails(db.insertItems(ListNumber::userListFirst + 50, {filler}))) break;
    }
    while (!fails(db.insertSearchHistoryItem(QString(size, QLatin1Char('f')) + QString::number(++n)))) {
    }
  }
  runTask(db.customStatement(
      "UPDATE search_historys SET keyword = keyword WHERE id = (SELECT MAX(id) FROM search_historys)", {}, {}));
}

class WiredFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath("settings.ini"));
    sImagePath().set(dir.filePath("covers"));
    sLyricPath().set(dir.filePath("lyrics"));
  }
  QTemporaryDir dir;
  QStringList journal;
  FakeWindowHost host{&journal};
  FakeScreens screens;
};

TEST_F(WiredFailures, AFullDiskStopsAnImportWithOneToastAndItGoesOnWhenWritesGoThrough) {
  const App::Wiring wiring({&host, &screens});
  const QString music = dir.filePath("music");
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(makeTrack(music + QStringLiteral("/%1.flac").arg(i), AudioKind::flac, {.title = QString::number(i)}));
  AppDatabase& db = Database::instance();
  runTask(db.insertSearchHistoryItem("first"));
  fillUp(db);
  const auto rows = [&] {
    return runTask(db.selectAudios(QStringLiteral("\"category\" = 0 AND \"file\" LIKE ?"), {music + "/%"})).size();
  };

  Toasts toasts;
  runTask(audio_service::scanAudios(music));
  runTask(audio_service::scanAudios(music));  // a second try while the disk is still full
  ASSERT_TRUE(waitUntil([&] { return !toasts.texts.isEmpty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(toasts.texts, QStringList{"磁盘空间不足，音乐库未能写入"});
  EXPECT_EQ(rows(), 0);

  // Space comes back; the next write that goes through (a track played
  // goes to the recent list, say) lets the import finish.
  runTask(db.customSelect("PRAGMA max_page_count = 1073741823"));
  runTask(db.cleanSearchHistory());
  EXPECT_TRUE(waitUntil([&] { return rows() == 8; }, 60000));
  EXPECT_EQ(toasts.texts, QStringList{"磁盘空间不足，音乐库未能写入"});
}

TEST_F(WiredFailures, ASettingsFileThatCannotBeWrittenIsToldOnce) {
  const App::Wiring wiring({&host, &screens});
  const QString blocker = dir.filePath("a-file");
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  Shared::init(blocker + "/settings.ini");
  Toasts toasts;
  sVolume().set(21.0);
  sThemeMode().set(1);
  ASSERT_TRUE(waitUntil([&] { return !toasts.texts.isEmpty(); }));
  sVolume().set(22.0);
  Shared::sync();
  EXPECT_EQ(toasts.texts, QStringList{"设置未能保存：无法写入 " + blocker + "/settings.ini"});
}

}  // namespace
