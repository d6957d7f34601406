// The built program and its music folders, for real, on a private X server:
// at every start each listed folder is brought up to date (files added or
// removed while it was closed, an empty library after 清理, a file copied in
// while it starts, tracks the user deleted staying deleted), the temporary
// files of a killed cache write are removed, and it quits at once on SIGTERM
// even while a huge folder is being listed and scanned.

#include "database/database_service.h"
#include "platform/key_store.h"

#include "support/run_task.h"
#include "support/tagged_audio.h"
#include "support/wait_until.h"
#include "support/xvfb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

namespace {

using namespace lumo::test;

QString program() { return QStringLiteral(LUMO_APP_PATH); }

bool windowShown(const QProcessEnvironment& env) {
  QProcess search;
  search.setProcessEnvironment(env);
  search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--class"), QStringLiteral("lumo-music")});
  search.waitForFinished(10000);
  return !search.readAllStandardOutput().trimmed().isEmpty();
}

// The id of a process that has ended.
qint64 endedProcess() {
  QProcess child;
  child.start(QStringLiteral("true"), {});
  if (!child.waitForStarted(10000)) return 0;
  const qint64 id = child.processId();  // QProcess forgets it once the child ends
  child.waitForFinished(10000);
  return id;
}

class LibraryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it): real-run test skipped";
    x = Xvfb::start();
    if (!x) GTEST_SKIP() << Xvfb::missingReason().toStdString();
    env = x->freshHomeEnvironment(home.path());
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
  }

  void TearDown() override {
    if (app.state() != QProcess::NotRunning) {
      app.kill();
      app.waitForFinished(5000);
    }
  }

  // The music folders as the folder screen stores them.
  void listFolders(const QStringList& folders) {
    QStringList entries;
    for (const QString& f : folders) {
      const QString name = f == QStringLiteral("/") ? f : QFileInfo(f).fileName();
      entries << QStringLiteral("{\"path\":\"%1\",\"name\":\"%2\",\"show\":true}").arg(f, name);
    }
    QSettings settings(home.path() + QStringLiteral("/.config/lumo-music/settings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("localPaths"), entries.join(QStringLiteral("*oongosfdy*")));
  }

  QString databaseFolder() const { return home.path() + QStringLiteral("/Documents/database"); }

  // Titles of the library's tracks below `folder`, read from the file the
  // program writes (while it runs, too: the file is in WAL mode).
  QStringList titlesBelow(const QString& folder) {
    QStringList out;
    const QByteArray file = (databaseFolder() + QStringLiteral("/db.sqlite")).toUtf8();
    if (!QFileInfo::exists(QString::fromUtf8(file))) return out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      const QByteArray pattern = (folder + QStringLiteral("/%")).toUtf8();
      if (sqlite3_prepare_v2(db, "SELECT title FROM audios WHERE category = 0 AND file LIKE ? ORDER BY title", -1, &st,
                             nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, pattern.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
          out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }

  void startProgram(const QString& path = program()) {
    app.start(path, {});
    ASSERT_TRUE(app.waitForStarted(10000));
  }
  void waitForWindow() {
    ASSERT_TRUE(waitUntil([&] { return windowShown(env) || app.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(app.state(), QProcess::Running) << app.readAll().toStdString();
  }
  void expectCleanExit(int waitMs = 30000) {
    ASSERT_TRUE(app.waitForFinished(waitMs)) << "the program did not end";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAll().toStdString();
  }

  std::unique_ptr<Xvfb> x;
  QTemporaryDir home;
  QProcessEnvironment env;
  QProcess app;
};

TEST_F(LibraryRun, TheLibraryFollowsItsFoldersAcrossRuns) {
  const QString music = home.path() + QStringLiteral("/Music");
  for (const char* name : {"a", "b", "c"})
    ASSERT_TRUE(makeTrack(music + "/" + name + ".mp3", AudioKind::mp3, {.title = name}));
  listFolders({music});
  // A lyric write killed before its rename, in an earlier run.
  const QString lyrics = home.path() + QStringLiteral("/Documents/lyrics");
  QDir().mkpath(lyrics);
  const QString leftover = lyrics + QStringLiteral("/42.lrc.part-%1-0").arg(endedProcess());
  ASSERT_TRUE(writeFile(leftover, "[00:01.00]half"));
  ASSERT_TRUE(writeFile(lyrics + "/42.lrc", "[00:01.00]whole"));

  // An empty library (a first run, or one after 清理) fills from the folder.
  startProgram();
  waitForWindow();
  EXPECT_TRUE(waitUntil([&] { return titlesBelow(music) == QStringList{"a", "b", "c"}; }, 60000))
      << titlesBelow(music).join(", ").toStdString();
  EXPECT_TRUE(waitUntil([&] { return !QFile::exists(leftover); })) << "the leftover of a killed write stays";
  EXPECT_TRUE(QFile::exists(lyrics + "/42.lrc"));
  app.terminate();
  expectCleanExit();

  // While it was closed: a's file went, d's came, and the user had deleted c
  // from the library (the track menu's delete).
  ASSERT_TRUE(QFile::remove(music + "/a.mp3"));
  ASSERT_TRUE(makeTrack(music + "/more/d.mp3", AudioKind::mp3, {.title = "d"}));
  {
    AppDatabase db(databaseFolder());
    auto reading = db.selectAudios(QStringLiteral("\"category\" = 0 AND \"file\" = ?"), {music + "/c.mp3"});
    const QList<Audio> c = runTask(std::move(reading));
    ASSERT_EQ(c.size(), 1);
    runTask(db.deleteFromLibrary(c));
    runTask(db.close());
  }
  const QString staged = home.path() + QStringLiteral("/staged.mp3");
  ASSERT_TRUE(makeTrack(staged, AudioKind::mp3, {.title = "e"}));

  // And a file copied into the folder just as the program starts.
  startProgram();
  ASSERT_TRUE(QFile::copy(staged, music + "/e.mp3"));
  waitForWindow();
  EXPECT_TRUE(waitUntil([&] { return titlesBelow(music) == QStringList{"b", "d", "e"}; }, 60000))
      << titlesBelow(music).join(", ").toStdString();
  app.terminate();
  expectCleanExit();
}

// Installed as a desktop program would be (`cmake --install` into a
// prefix): the player, its tag module where the player finds it, and a
// desktop entry with its icon. Started from the prefix, it reads the tags
// of a music folder, which only the module can.
TEST_F(LibraryRun, TheInstalledPlayerFindsItsTagModuleAndHasADesktopEntry) {
  const QString prefix = home.path() + QStringLiteral("/prefix");
  QProcess install;
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start(QStringLiteral(LUMO_CMAKE_COMMAND),
                {QStringLiteral("--install"), QString::fromUtf8(qgetenv("LUMO_BUILD_DIR")), QStringLiteral("--prefix"), prefix});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

  const QString player = prefix + QStringLiteral("/bin/lumo-music");
  ASSERT_TRUE(QFileInfo(player).isExecutable());
  const QString entry = prefix + QStringLiteral("/share/applications/lumo-music.desktop");
  ASSERT_TRUE(QFileInfo::exists(entry));
  EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/lumo-music.svg")));
  {
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(desktop.value(QStringLiteral("Exec")).toString(), QStringLiteral("lumo-music"));
    EXPECT_EQ(desktop.value(QStringLiteral("Icon")).toString(), QStringLiteral("lumo-music"));
    EXPECT_EQ(desktop.value(QStringLiteral("StartupWMClass")).toString(), QStringLiteral("lumo-music"));
  }
  const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  if (!validator.isEmpty()) {
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {entry});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
  }

  const QString music = home.path() + QStringLiteral("/Music");
  ASSERT_TRUE(makeTrack(music + "/tagged.mp3", AudioKind::mp3, {.title = "由标签而来"}));
  listFolders({music});
  startProgram(player);
  waitForWindow();
  EXPECT_TRUE(waitUntil([&] { return titlesBelow(music) == QStringList{"由标签而来"}; }, 60000))
      << titlesBelow(music).join(", ").toStdString() << app.readAll().toStdString();
  app.terminate();
  expectCleanExit();
}

// A library file as a user has it: a track list, two favourites, an account
// (its password stored in the clear, as an older version did: the program
// seals it) and three thousand tracks after them. Its bytes, closed.
QByteArray userLibrary(const QString& folder) {
  const auto keys = platform::makeMemoryKeyStore();
  {
    AppDatabase db(folder, keys.get());
    auto track = [](const QString& title, qint64 hash, bool favorite = false) {
      Audio a;
      a.title = title;
      a.hash = hash;
      a.sourceType = 0;
      a.favorite = favorite;
      return a;
    };
    runTask(db.insertItems(0, {track("loved", 7), track("also loved", 8), track("listed", 9)}));
    runTask(db.updateFavoriteItem(track("loved", 7, true)));
    runTask(db.updateFavoriteItem(track("also loved", 8, true)));
    runTask(db.insertCategory(QStringLiteral("mine"), {track("listed", 9)}));
    runTask(db.customStatement(QStringLiteral("INSERT INTO users (type, server_url, username, password, music_path, "
                                              "last_login) VALUES (2, 'http://127.0.0.1:4533', 'amy', 'hunter2', "
                                              "'/', 1700000000)"),
                               {}, {}));
    QList<Audio> many;
    for (int i = 0; i < 3000; ++i) {
      Audio a = track(QStringLiteral("old %1").arg(i), 1000 + i);
      a.genre = QString(200, QLatin1Char('g'));
      many << a;
    }
    runTask(db.insertItems(0, many));
    runTask(db.close());
  }
  QFile in(folder + QStringLiteral("/db.sqlite"));
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A damaged library file, cut short or garbage: the program keeps it beside
// a new one, brings over what can still be read (of a file cut short: the
// list, the favourites, the account), tells the user once what it kept and
// what was lost, and the music folder's tracks come back by its scan.
TEST_F(LibraryRun, ADamagedLibraryFileIsKeptBesideAndWhatCanBeReadComesBack) {
#ifdef NDEBUG
  GTEST_SKIP() << "the toast is read from the program's log, which a Release build does not print";
#endif
  const QString music = home.path() + QStringLiteral("/Music");
  for (const char* name : {"a", "b"})
    ASSERT_TRUE(makeTrack(music + "/" + name + ".mp3", AudioKind::mp3, {.title = name}));
  listFolders({music});
  const QByteArray whole = userLibrary(home.path() + QStringLiteral("/whole"));
  ASSERT_GT(whole.size(), 400000);

  struct Case {
    const char* what;
    QByteArray bytes;
    QString told;  // after the kept file's name
    qint64 lists, favourites, accounts;
  };
  for (const Case& c : {Case{"cut short", whole.left(whole.size() / 2),
                             QStringLiteral("。已找回：歌单 1 个，收藏 2 首，账号 1 个。部分歌单、收藏无法读取，已丢失。"
                                            "正在重新扫描音乐文件夹。"),
                             1, 2, 1},
                        Case{"garbage", QByteArray("not a library file\n").repeated(5000),
                             QStringLiteral("。其中的内容都无法读取。正在重新扫描音乐文件夹。"), 0, 0, 0}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(QDir(databaseFolder()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(databaseFolder()));
    ASSERT_TRUE(writeFile(databaseFolder() + QStringLiteral("/db.sqlite"), c.bytes));
    startProgram();
    waitForWindow();
    const QByteArray toast = QStringLiteral("toast: 音乐库文件已损坏，原文件保留为 db.sqlite.damaged-").toUtf8();
    QByteArray output;
    EXPECT_TRUE(waitUntil([&] {
      output += app.readAll();
      return output.contains(toast);
    }, 30000)) << output.toStdString();
    EXPECT_TRUE(waitUntil([&] { return titlesBelow(music) == QStringList{"a", "b"}; }, 60000))
        << titlesBelow(music).join(", ").toStdString();
    output += app.readAll();
    app.terminate();
    expectCleanExit();
    output += app.readAll();
    EXPECT_EQ(output.count(toast), 1) << output.toStdString();
    const qsizetype at = output.indexOf(toast);
    EXPECT_TRUE(at >= 0 && output.mid(at, output.indexOf('\n', at) - at).endsWith(c.told.toUtf8()))
        << output.toStdString();

    const QStringList kept = QDir(databaseFolder()).entryList({QStringLiteral("db.sqlite.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    QFile in(databaseFolder() + QLatin1Char('/') + kept.first());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), c.bytes) << "the damaged file was changed";
    const QString file = databaseFolder() + QStringLiteral("/db.sqlite");
    auto count = [&file](const char* sql) {
      qint64 n = -1;
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
          n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
      }
      sqlite3_close(db);
      return n;
    };
    EXPECT_EQ(count("SELECT count(*) FROM categorys WHERE name = 'mine'"), c.lists);
    EXPECT_EQ(count("SELECT count(*) FROM audios WHERE favorite = 1 AND category = 0"), c.favourites);
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE username = 'amy'"), c.accounts);
    // Sealed at start-up, as every stored secret is.
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE password = 'hunter2'"), 0);
  }
}

// The whole disk chosen as a music folder: its watcher's listing and its
// scan run for minutes. SIGTERM ends the program all the same, at once.
TEST_F(LibraryRun, QuitsAtOnceWhileAHugeFolderIsListedAndScanned) {
  listFolders({QStringLiteral("/")});
  startProgram();
  waitForWindow();
  QTest::qWait(1500);  // well into the listings
  app.terminate();
  expectCleanExit(5000);
}

}  // namespace
