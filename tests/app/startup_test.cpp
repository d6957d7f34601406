#include "app/startup.h"

#include "foundation/language.h"

#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "app/global.h"
#include "platform/documents_folder.h"
#include "database/track_identity.h"
#include "sources/plugin_service.h"
#include "playback/play_link.h"

#include "support/platform_fakes.h"
#include "support/run_task.h"
#include "support/fresh_profile.h"
#include "support/wait_until.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using lumo::test::FakeTray;
using lumo::test::FakeWindowHost;
using lumo::test::runTask;

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    settingsFile = dir.filePath(QStringLiteral("settings.ini"));
    // The tray's texts are checked in Chinese, whatever the machine's locale.
    lumo::test::pinInterfaceLanguage(settingsFile);
    auto& s = Global::steps();
    s.httpInit = [this] { journal << "global.http"; };
    s.sharedInit = [this] {
      journal << "global.shared";
      Shared::init(settingsFile);
    };
    s.getCookie = [this] { journal << "global.cookie"; };
    s.checkPermission = [this] { journal << "global.permission"; };
    s.textTheme = [this] { journal << "global.textTheme"; };
  }

  App::Host host() {
    App::Host h;
    h.window = &window;
    h.tray = &tray;
    h.prepareAudio = [this] { journal << "audio.prepare"; };
    h.prepareTitleLetters = [this] { journal << "letters.prepare"; };
    h.prepareLibraryPages = [this] { journal << "pages.prepare"; };
    h.sourceInit = [this]() -> QCoro::Task<> {
      journal << "plugin.sourceInit";
      co_return;
    };
    h.windowShown = [this] { journal << "app.windowShown"; };
    h.wireServices = [this] { journal << "services.wire"; };
    h.startInterface = [this] { journal << "ui.start"; };
    return h;
  }

  QTemporaryDir dir;
  QString settingsFile;
  QStringList journal;
  FakeWindowHost window{&journal};
  FakeTray tray{&journal, true};
};

TEST_F(StartUp, RunsItsStepsInOrder) {
  runTask(App::start(host()));
  EXPECT_EQ(journal, (QStringList{"global.http", "global.shared", "global.textTheme", "window.whenReadyToShow",
                                  "window.afterFirstFrame", "services.wire", "plugin.sourceInit", "ui.start"}));
  // The tray is no part of the window: it is set up after the first frame.
  // So are the background requests: their first HTTPS request loads OpenSSL.
  journal.clear();
  window.paintFirstFrame();
  EXPECT_EQ(journal, (QStringList{"tray.setIcon :/assets/system/logo_mac.png", "tray.setToolTip 露默音乐",
                                  "tray.setMenu 居中显示|播放/暂停|退出应用", "tray.addIconClickListener",
                                  "global.cookie", "global.permission"}));
}

// The tray is no part of the tree the root rebuilds: a new interface
// language relabels its menu and tooltip at once, keyed as before.
TEST_F(StartUp, TheTrayFollowsTheInterfaceLanguage) {
  runTask(App::start(host()));
  window.paintFirstFrame();
  const auto labels = [this] {
    QStringList out;
    for (const auto& e : tray.entries) out << e.label;
    return out.join(QLatin1Char('|'));
  };
  EXPECT_EQ(labels(), "居中显示|播放/暂停|退出应用");
  language::choose(language::kEnglish);
  EXPECT_EQ(labels(), "Show window|Play/Pause|Quit");
  EXPECT_EQ(tray.toolTip, "Lumo Music");
  language::choose(language::kChinese);
  EXPECT_EQ(labels(), "居中显示|播放/暂停|退出应用");
  QStringList keys;
  for (const auto& e : tray.entries) keys << e.key;
  EXPECT_EQ(keys, (QStringList{"居中显示", "播放/暂停", "退出应用"}));
}

// The music folders' listings and scans (and the caches' clean-up) wait
// for the first frame: they would compete with it for the disk and the
// database.
TEST_F(StartUp, TheLibraryStartsOnceTheFirstFrameIsOnTheScreen) {
  App::Host h = host();
  h.startLibrary = [this] { journal << "library.start"; };
  runTask(App::start(std::move(h)));
  EXPECT_FALSE(journal.contains("library.start")) << journal.join(", ").toStdString();
  journal.clear();
  window.paintFirstFrame();
  EXPECT_EQ(journal.count("library.start"), 1);
  EXPECT_EQ(journal.last(), "library.start");
}

// Nothing the first frame does not need loads before it: the audio engine
// and the title letters are prepared once start-up has settled after the
// first frame (the first input, or the delay), each once.
TEST_F(StartUp, HeavyPartsArePreparedOnceStartUpHasSettledAfterTheFirstFrame) {
  QWidget target;
  struct Case {
    const char* what;
    int delayMs;
    std::function<void()> input;
  };
  const Case cases[] = {
      {"the delay", 50, [] {}},
      {"a key", 60'000, [&target] { QTest::keyClick(&target, Qt::Key_A); }},
      {"a press", 60'000, [&target] { QTest::mousePress(&target, Qt::LeftButton); }},
      {"the wheel", 60'000,
       [&target] {
         QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
         QCoreApplication::sendEvent(&target, &wheel);
       }},
  };
  for (const Case& c : cases) {
    journal.clear();
    App::Host h = host();
    h.warmUpDelayMs = c.delayMs;
    runTask(App::start(h));
    window.becomeReady();
    ASSERT_TRUE(journal.contains("window.afterFirstFrame")) << c.what;
    EXPECT_LT(journal.indexOf("window.afterFirstFrame"), journal.indexOf("window.show")) << c.what;
    c.input();  // before the first frame: not yet
    QTest::qWait(10);
    EXPECT_FALSE(journal.contains("audio.prepare")) << c.what;
    EXPECT_FALSE(journal.contains("pages.prepare")) << c.what;
    window.paintFirstFrame();
    QTest::qWait(10);
    if (c.delayMs > 1000) {
      EXPECT_FALSE(journal.contains("audio.prepare")) << c.what << ": prepared with no input";
      EXPECT_FALSE(journal.contains("pages.prepare")) << c.what << ": prepared with no input";
      c.input();
    }
    EXPECT_TRUE(lumo::test::waitUntil([&] { return journal.contains("letters.prepare"); }, 5000)) << c.what;
    c.input();  // later input prepares nothing again
    QTest::qWait(80);
    EXPECT_EQ(journal.count("audio.prepare"), 1) << c.what;
    EXPECT_EQ(journal.count("letters.prepare"), 1) << c.what;
    EXPECT_EQ(journal.count("pages.prepare"), 1) << c.what;
    EXPECT_LT(journal.indexOf("letters.prepare"), journal.indexOf("pages.prepare")) << c.what;
    EXPECT_LT(journal.indexOf("audio.prepare"), journal.indexOf("letters.prepare")) << c.what;
  }
}

TEST_F(StartUp, ReadyWindowLeavesSpecialStatesThenTakesStoredSizeAndMinimum) {
  Shared::init(settingsFile);
  sDisplaySize().set(QStringLiteral("1300.5x800.0"));
  window.fullScreen = true;
  window.maximized = true;
  window.minimized = true;
  runTask(App::start(host()));
  journal.clear();
  window.becomeReady();
  EXPECT_EQ(journal, (QStringList{"window.setTitleBarHidden 1", "window.setFullScreen 0", "window.unmaximize",
                                  "window.restore", "window.setSize 1301x800", "window.setMinimumSize 1124x760",
                                  "window.setBackground " + Theme::scheme().surface.name(), "window.afterFirstFrame",
                                  "window.show", "window.focus", "window.setResizable 1",
                                  "window.setIgnoreMouseEvents 0", "app.windowShown"}));
}

TEST_F(StartUp, WithoutStoredSizeTheWindowOpensAtTheMinimum) {
  runTask(App::start(host()));
  window.becomeReady();
  EXPECT_EQ(window.size(), QSize(1124, 760));
  EXPECT_EQ(window.minimum, QSize(1124, 760));
  EXPECT_TRUE(window.titleBarHidden);
}

TEST_F(StartUp, TrayEntriesDoTheirOwnActions) {
  int playOrPause = 0;
  const auto controls = play_service::controls().scoped({.playOrPause = [&] { ++playOrPause; }});
  runTask(App::start(host()));
  EXPECT_TRUE(tray.entries.isEmpty()) << "before the first frame";
  window.paintFirstFrame();
  window.becomeReady();
  ASSERT_EQ(tray.entries.size(), 3);
  for (const auto& e : tray.entries) EXPECT_EQ(e.key, e.label);

  tray.clickEntry(QStringLiteral("退出应用"));
  EXPECT_FALSE(window.visible);
  tray.clickEntry(QStringLiteral("居中显示"));
  EXPECT_TRUE(window.visible);
  window.visible = false;
  tray.clickIcon();
  EXPECT_TRUE(window.visible);
  tray.clickEntry(QStringLiteral("播放/暂停"));
  EXPECT_EQ(playOrPause, 1);
}

// A stored size is bounded by the screen's available area and a damaged one
// falls back to the default; the window never opens below the minimum unless
// the screen is smaller, and never with its frame outside the area.
TEST_F(StartUp, WindowOpensInsideTheAvailableAreaWhateverSizeIsStored) {
  struct Case {
    const char* stored;
    QRect available;
    QPoint hostPlaces;
    QSize size;
    QSize minimum;
  } cases[] = {
      {"1300.5x800.0", {0, 0, 1920, 1040}, {100, 100}, {1301, 800}, {1124, 760}},
      {"4000.0x3000.0", {0, 0, 1920, 1040}, {0, 0}, {1920, 1040}, {1124, 760}},
      {"99999.0x99999.0", {0, 0, 1920, 1040}, {0, 0}, {1124, 760}, {1124, 760}},
      {"abc", {0, 0, 1920, 1040}, {0, 0}, {1124, 760}, {1124, 760}},
      {"-500.0x800.0", {0, 0, 1920, 1040}, {0, 0}, {1124, 760}, {1124, 760}},
      {"1300.0x-2.0", {0, 0, 1920, 1040}, {0, 0}, {1124, 760}, {1124, 760}},
      {"nanxinf", {0, 0, 1920, 1040}, {0, 0}, {1124, 760}, {1124, 760}},
      {"1124.0x760.0", {0, 0, 1024, 700}, {0, 0}, {1024, 700}, {1024, 700}},
      {"1124.0x760.0", {1920, 30, 1920, 1050}, {3500, 900}, {1124, 760}, {1124, 760}},
  };
  Shared::init(settingsFile);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " on " + std::to_string(c.available.width()) + "x" +
                 std::to_string(c.available.height()));
    sDisplaySize().set(QString::fromLatin1(c.stored));
    window.available = c.available;
    window.position = c.hostPlaces;
    runTask(App::start(host()));
    window.becomeReady();
    EXPECT_EQ(window.size(), c.size);
    EXPECT_EQ(window.minimum, c.minimum);
    EXPECT_TRUE(c.available.contains(window.bounds()))
        << window.bounds().x() << "," << window.bounds().y() << " " << window.bounds().width() << "x"
        << window.bounds().height();
  }
}

TEST_F(StartUp, WindowKeepsThePlaceTheHostGivesItWhenItFits) {
  window.position = QPoint(300, 200);
  runTask(App::start(host()));
  window.becomeReady();
  EXPECT_EQ(window.position, QPoint(300, 200));
  EXPECT_FALSE(journal.join(",").contains("moveTo"));
}

TEST_F(StartUp, GoesOnWithoutTray) {
  FakeTray none(&journal, false);
  App::Host h = host();
  h.tray = &none;
  runTask(App::start(h));
  EXPECT_EQ(journal.last(), QStringLiteral("ui.start"));
  window.paintFirstFrame();
  EXPECT_FALSE(journal.join(",").contains("tray."));
}

// What main gives as `prepareTitleLetters`: the transliterator (some 6 MiB
// once built) only for a signed-in media server, whose songs take their
// letters on the UI thread. Each test is a process of its own, so nothing
// has built it before.
TEST_F(StartUp, TheTitleLetterTransliteratorWaitsForAMediaServerSignIn) {
  App::prepareTitleLettersForServers();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_FALSE(titleLettersReady()) << "built with no media server signed in";

  User user;
  user.type = static_cast<int>(PluginType::navidrome);
  user.serverUrl = QStringLiteral("http://127.0.0.1:4533");
  user.username = QStringLiteral("listener");
  navidromeUserProvider().set(user);
  EXPECT_TRUE(lumo::test::waitUntil([] { return titleLettersReady(); }, 10000));
  EXPECT_EQ(getLetterFromTitle(QStringLiteral("重庆森林")), QStringLiteral("C"));
}

TEST_F(StartUp, TheTitleLetterTransliteratorIsBuiltAtOnceForAServerSignedInBefore) {
  User user;
  user.type = static_cast<int>(PluginType::emby);
  user.serverUrl = QStringLiteral("http://127.0.0.1:8096");
  user.username = QStringLiteral("listener");
  embyUserProvider().set(user);
  App::prepareTitleLettersForServers();
  EXPECT_TRUE(lumo::test::waitUntil([] { return titleLettersReady(); }, 10000));
}

}  // namespace
