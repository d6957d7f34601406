// The built program, for real, on a private X server: it starts with an
// empty home, shows its window, writes its settings and data folders, and
// ends cleanly on SIGTERM and when its window is closed.

#include "support/wait_until.h"
#include "support/x11_window.h"
#include "support/xvfb.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>
#include <memory>

namespace {

using lumo::test::waitUntil;
using lumo::test::Xvfb;

QString program() { return QStringLiteral(LUMO_APP_PATH); }

// The visible windows of the program, by their class (xdotool).
QStringList visibleWindows(const QProcessEnvironment& env) {
  QProcess search;
  search.setProcessEnvironment(env);
  search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--class"), QStringLiteral("lumo-music")});
  search.waitForFinished(10000);
  return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class RealRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it): real-run test skipped";
    x = Xvfb::start();
    if (!x) GTEST_SKIP() << Xvfb::missingReason().toStdString();
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << program().toStdString();
    // An empty home and nothing else pointing anywhere.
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

  // Starts the program and waits for its window; returns the window id.
  unsigned long startAndWaitForWindow() {
    app.start(program(), {});
    EXPECT_TRUE(app.waitForStarted(10000));
    QStringList windows;
    const bool shown = waitUntil([&] {
      windows = visibleWindows(env);
      return !windows.isEmpty() || app.state() == QProcess::NotRunning;
    }, 60000);
    EXPECT_TRUE(shown && !windows.isEmpty()) << app.readAll().toStdString();
    return windows.isEmpty() ? 0 : windows.first().toULong();
  }

  void expectFilesOfAFirstStart() {
    const QString h = home.path();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(h + "/.config/lumo-music/settings.ini"); }));
    for (const char* folder : {"/Documents/covers", "/Documents/videos", "/Documents/lyrics", "/Downloads"})
      EXPECT_TRUE(QFileInfo(h + QLatin1String(folder)).isDir()) << folder;
  }

  void expectCleanExit() {
    ASSERT_TRUE(app.waitForFinished(30000)) << "the program did not end";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAll().toStdString();
    EXPECT_EQ(app.exitCode(), 0) << app.readAll().toStdString();
  }

  std::unique_ptr<Xvfb> x;
  QTemporaryDir home;
  QProcessEnvironment env;
  QProcess app;
};

TEST_F(RealRun, StartsWithAnEmptyHomeAndEndsOnSigterm) {
  const unsigned long id = startAndWaitForWindow();
  ASSERT_NE(id, 0u);
  EXPECT_EQ(lumo::test::x11WindowSize(x->display(), id), QSize(1124, 760));
  expectFilesOfAFirstStart();
  app.terminate();  // SIGTERM
  expectCleanExit();
  const QString settings = home.path() + QStringLiteral("/.config/lumo-music/settings.ini");
  QFile f(settings);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("downloadPath"));
}

// The window goes on the screen as soon as its size and theme are known,
// and the interface is built into it after: the start-up marks (stderr)
// come in that order, with the first frame after the build and the
// warm-up workers' marks after the show.
TEST_F(RealRun, ShowsItsWindowBeforeBuildingTheInterface) {
  env.insert(QStringLiteral("LUMO_STARTUP_TRACE"), QStringLiteral("1"));
  app.setProcessEnvironment(env);
  ASSERT_NE(startAndWaitForWindow(), 0u);
  QByteArray out;
  ASSERT_TRUE(waitUntil([&] {
    out += app.readAll();
    return out.contains("first frame done") && out.contains("font list ready");
  }, 30000)) << out.toStdString();
  const auto at = [&out](const char* mark) { return out.indexOf(QByteArray(" ") + mark); };
  ASSERT_GE(at("window: shown"), 0) << out.toStdString();
  EXPECT_LT(at("window: shown"), at("interface built")) << out.toStdString();
  EXPECT_LT(at("interface built"), at("window: first exposed")) << out.toStdString();
  // The warm-up workers start once the window is shown, not before.
  EXPECT_LT(at("window: shown"), at("worker: font list ready")) << out.toStdString();
  app.terminate();
  expectCleanExit();
}

// Whether the process catches SIGTERM (its handler is in place), from
// /proc: before main runs, the dynamic loader holds the process and no code
// of the program can catch anything yet.
bool catchesSigterm(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("SigCgt:")) continue;
    bool ok = false;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
    return ok && (mask & (1ull << (SIGTERM - 1)));
  }
  return false;
}

// A SIGTERM may come at any moment of start-up once main runs: before the
// application object exists, while start-up runs ahead of the event loop,
// while the sources are restored, before or after the window shows. Each
// ends the program cleanly with code 0.
TEST_F(RealRun, EndsCleanlyOnSigtermAtAnyMomentOfStartUp) {
  for (int delayMs : {0, 1, 5, 20, 50, 100, 200, 400, 800, 1500}) {
    SCOPED_TRACE(delayMs);
    app.start(program(), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return catchesSigterm(app.processId()) || app.state() == QProcess::NotRunning; },
                          60000));
    if (delayMs > 0) QTest::qWait(delayMs);
    app.terminate();
    expectCleanExit();
  }
}

TEST_F(RealRun, ALibraryFileThatIsNotADatabaseIsToldOnceAndKept) {
#ifdef NDEBUG
  GTEST_SKIP() << "the toast is read from the program's log, which a Release build does not print";
#endif
  const QString file = home.path() + QStringLiteral("/Documents/database/db.sqlite");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
  const QByteArray bytes = QByteArray("not a database\n").repeated(100);
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }
  QByteArray output;
  ASSERT_NE(startAndWaitForWindow(), 0u);
  // Set aside, a new file made in its place: told once.
  const QByteArray toast = QStringLiteral("toast: 音乐库文件已损坏，原文件保留为 db.sqlite.damaged-").toUtf8();
  EXPECT_TRUE(waitUntil([&] {
    output += app.readAll();
    return output.contains(toast);
  }, 30000)) << output.toStdString();
  QTest::qWait(500);
  output += app.readAll();
  EXPECT_EQ(output.count(toast), 1);
  app.terminate();
  expectCleanExit();
  const QStringList kept = QDir(QFileInfo(file).path()).entryList({QStringLiteral("db.sqlite.damaged-*")}, QDir::Files);
  ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
  QFile in(QFileInfo(file).path() + QLatin1Char('/') + kept.first());
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), bytes);
}

// A profile without a stored language takes the desktop's: Chinese for a
// Chinese locale, English for any other and for none at all (a container
// or CI runner sets no LANG). The choice is stored, so the next start
// keeps it whatever the locale says then.
TEST_F(RealRun, AFirstStartTakesTheDesktopsLanguage) {
  const struct {
    const char* lang;  // nullptr: not set
    const char* stored;
  } cases[] = {{nullptr, "English"}, {"C.UTF-8", "English"}, {"en_US.UTF-8", "English"}, {"zh_CN.UTF-8", "中文"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang ? c.lang : "LANG not set");
    QTemporaryDir fresh;
    QProcessEnvironment e = x->freshHomeEnvironment(fresh.path());
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) e.remove(QString::fromLatin1(name));
    if (c.lang) e.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
    const QString settings = fresh.filePath(QStringLiteral(".config/lumo-music/settings.ini"));
    QSettings(settings, QSettings::IniFormat).remove(QStringLiteral("language"));
    QProcess run;
    run.setProcessEnvironment(e);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program(), {});
    ASSERT_TRUE(run.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return !visibleWindows(e).isEmpty() || run.state() == QProcess::NotRunning; }, 60000));
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(30000)) << "the program did not end";
    // Read as bytes: a QSettings of this process would answer from its cache.
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_TRUE(written.contains(QByteArray("language=") + c.stored)) << written.toStdString();
  }
}

TEST_F(RealRun, EndsWhenItsWindowIsClosed) {
  const unsigned long id = startAndWaitForWindow();
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(lumo::test::x11AskToClose(x->display(), id));
  expectCleanExit();
}

TEST_F(RealRun, PutsItsIconIntoATrayWhenTheDesktopHasOne) {
  if (!x->startTrayHost()) GTEST_SKIP() << "trayer is not installed: tray test skipped";
  const unsigned long id = startAndWaitForWindow();
  ASSERT_NE(id, 0u);
#ifdef NDEBUG
  app.terminate();
  expectCleanExit();
  GTEST_SKIP() << "a release build logs nothing to check";
#else
  // The audio engine is prepared once the window is on the screen.
  QByteArray output;
  EXPECT_TRUE(waitUntil([&] {
    output += app.readAll();
    return output.contains("audio engine: ready");
  })) << output.toStdString();
  app.terminate();
  expectCleanExit();
  output += app.readAll();
  EXPECT_FALSE(output.contains("no system tray")) << output.toStdString();
#endif
}

// The processes that carry this run's mark in their environment: the
// program's own children inherit it, and nothing else has it.
QList<qint64> processesMarked(const QByteArray& mark) {
  QList<qint64> found;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool isPid = false;
    const qint64 pid = entry.toLongLong(&isPid);
    if (!isPid) continue;
    QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
    if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mark)) found << pid;
  }
  return found;
}

// With no session bus running, nothing the program started (a bus daemon
// that Qt's requests would launch, say) lives on after it.
TEST_F(RealRun, LeavesNoProcessOfItsOwnBehind) {
  const QByteArray mark = "LUMO_TEST_RUN=" + QByteArray::number(QCoreApplication::applicationPid()) + "-" +
                          QByteArray::number(QDateTime::currentMSecsSinceEpoch());
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  env.insert(QString::fromLatin1(mark.left(mark.indexOf('='))), QString::fromLatin1(mark.mid(mark.indexOf('=') + 1)));
  app.setProcessEnvironment(env);
  ASSERT_NE(startAndWaitForWindow(), 0u);
#ifndef NDEBUG
  // By then the tray, the accessibility bridge and the audio engine have all
  // asked for what they ask for.
  QByteArray output;
  EXPECT_TRUE(waitUntil([&] {
    output += app.readAll();
    return output.contains("audio engine: ready");
  })) << output.toStdString();
#endif
  app.terminate();
  expectCleanExit();
  const QList<qint64> left = processesMarked(mark);
  for (qint64 pid : left) {
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
    cmd.open(QIODevice::ReadOnly);
    ADD_FAILURE() << "left running: " << pid << " " << cmd.readAll().replace('\0', ' ').toStdString();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
  }
}

// A stored size no screen has (the program never writes one) opens a window
// inside the screen, which ends on SIGTERM like any other.
TEST_F(RealRun, AbsurdStoredSizeOpensAWindowInsideTheScreen) {
  QDir().mkpath(home.path() + QStringLiteral("/.config/lumo-music"));
  for (const char* stored : {"99999.0x99999.0", "4000.0x3000.0"}) {
    SCOPED_TRACE(stored);
    {
      QFile f(home.path() + QStringLiteral("/.config/lumo-music/settings.ini"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // Written whole: the empty video-site host keeps the program on this machine.
      f.write(QByteArray("[General]\nbilibiliApiHost=\ndisplaySize=") + stored + "\n");
    }
    const unsigned long id = startAndWaitForWindow();
    ASSERT_NE(id, 0u);
    const QSize size = lumo::test::x11WindowSize(x->display(), id);
    EXPECT_TRUE(size.width() <= 1920 && size.height() <= 1080) << size.width() << "x" << size.height();
    app.terminate();
    expectCleanExit();
  }
}

}  // namespace

namespace {

class ShellRealRun : public RealRun {
 protected:
  QString settingsText() {
    QFile f(home.path() + QStringLiteral("/.config/lumo-music/settings.ini"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  void xdotool(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << args.join(' ').toStdString();
  }
};

TEST_F(ShellRealRun, ResizedWindowSizeIsStoredAndOpensTheNextStart) {
  unsigned long id = startAndWaitForWindow();
  ASSERT_NE(id, 0u);
  // Start-up may still be applying the stored size: resize until it sticks.
  ASSERT_TRUE(waitUntil([&] {
    xdotool({QStringLiteral("windowsize"), QString::number(id), QStringLiteral("1300"), QStringLiteral("820")});
    QTest::qWait(100);
    return lumo::test::x11WindowSize(x->display(), id) == QSize(1300, 820);
  }));
  app.terminate();
  expectCleanExit();
  EXPECT_TRUE(settingsText().contains(QStringLiteral("displaySize=1300.0x820.0"))) << settingsText().toStdString();

  id = startAndWaitForWindow();
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(waitUntil([&] { return lumo::test::x11WindowSize(x->display(), id) == QSize(1300, 820); }));
  app.terminate();
  expectCleanExit();
}

TEST_F(ShellRealRun, SystemWideVolumeKeyWorksWhenTheSettingIsOn) {
  QDir().mkpath(home.path() + QStringLiteral("/.config/lumo-music"));
  {
    QFile f(home.path() + QStringLiteral("/.config/lumo-music/settings.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nbilibiliApiHost=\nglobalHotkey=true\nvolume=50\n");
  }
  const unsigned long id = startAndWaitForWindow();
  ASSERT_NE(id, 0u);
#ifdef NDEBUG
  GTEST_SKIP() << "a release build logs nothing to wait for";
#else
  // The grabs are in place once the shell has logged its hotkeys.
  QByteArray output;
  ASSERT_TRUE(waitUntil([&] {
    output += app.readAll();
    return output.contains("6 system-wide");
  })) << output.toStdString();
  xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+Up")});
  // QSettings writes on its own soon after a change; the volume went 50 -> 55.
  EXPECT_TRUE(waitUntil([&] { return settingsText().contains(QStringLiteral("volume=55")); }))
      << settingsText().toStdString();
  app.terminate();
  expectCleanExit();
#endif
}

}  // namespace
