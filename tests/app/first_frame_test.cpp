// The window as start-up shows it, in a real (offscreen) window over the real
// window host: what its first frame and later frames put on the screen for a
// stored theme, a tab click and a theme flip, and that the audio engine's
// library and OpenSSL are loaded only after that first frame.
//
// Pixels come from the window's backing store (what was painted and flushed),
// not from a fresh render, so a painter that missed a theme step shows.

#include "app/root.h"
#include "app/wiring.h"
#include "app/startup.h"

#include "ui/shared/routers/router.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "app/global.h"
#include "ui/screens/shell/desk_app.h"
#include "ui/screens/shell/desktop.h"
#include "ui/platform/qt_window_host.h"
#include "playback/play_service.h"

#include "support/large_screen.h"
#include "support/platform_fakes.h"
#include "support/private_display.h"
#include "support/manual_animation_clock.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

using lumo::test::waitUntil;



bool mapped(const QByteArray& library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

bool libmpvMapped() { return mapped("libmpv.so"); }

// Libraries that nothing on the first screen uses, each costing the window's
// thread milliseconds of mapping and relocation if it came before the first
// frame: OpenSSL (the Netease client's key, HTTPS requests, stored secrets).
const QByteArray kNotBeforeFirstFrame[] = {"libcrypto.so", "libssl.so"};

QStringList laterLibrariesMapped() {
  QStringList found;
  for (const QByteArray& library : kNotBeforeFirstFrame)
    if (mapped(library)) found << QString::fromLatin1(library);
  return found;
}

int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class FirstFrame : public ::testing::Test {
 protected:
  // Starts the program's start-up with `settings` stored beforehand.
  void start(const std::function<void()>& settings) {
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    Shared::init(file);
    sAnimateSpeed().set(0);
    // The home page's Netease feeds ask a loopback port where nothing
    // listens: the test sends nothing off the machine, and no request of
    // theirs is still open when the test ends.
    sNeteaseHost().set(QStringLiteral("http://127.0.0.1:1"));
    settings();
    auto& steps = Global::steps();
    steps.sharedInit = [file] { Shared::init(file); };
    steps.getCookie = [] {};
    steps.checkPermission = [] {};
    play_service::configurePlayer({QStringLiteral("null")});
    router().reset();
    rootRouter().reset();
    tabProvider().set(TabType::home);
    // Before the wiring, which is part of the way to the first frame.
    laterLibrariesBeforeStart = laterLibrariesMapped();
    wiring.emplace(App::Ports{&host, &screens});
    host.afterFirstFrame([this] {
      mappedAtFirstFrame = libmpvMapped();
      laterLibrariesAtFirstFrame = laterLibrariesMapped();
      firstFrame = painted();
    });
    App::Host h;
    h.window = &host;
    h.tray = &tray;
    h.prepareAudio = &play_service::prepareEngine;
    h.sourceInit = []() -> QCoro::Task<> { co_return; };
    h.startInterface = [this] { Root::startInterface(&window); };
    mappedBeforeStart = libmpvMapped();
    starting = App::start(h);
    ASSERT_TRUE(waitUntil([&] { return !firstFrame.isNull(); }));
    ASSERT_EQ(window.size(), QSize(1124, 760));
  }

  void followsTheStoredThemeThroughATabClickAndAFlip(const std::function<void()>& settings);

  void TearDown() override {
    // The shell leaves the window host as it goes: before the host does.
    qDeleteAll(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    wiring.reset();
    play_service::disposePlayer();
  }

  // What the window last put on the screen.
  QImage painted() {
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage();
  }

  DesktopWidget* desktop() { return window.findChild<DesktopWidget*>(); }

  // Points of the four areas, each given by the scheme role it must show.
  struct Sample {
    const char* area;
    QPoint at;
  };
  static constexpr Sample kSurfaces[] = {
      {"top bar, right of the buttons", {700, 30}},
      {"top bar, left end", {60, 4}},
      {"rail between its tabs", {18, 100}},
      {"page area, under the banner", {300, 224}},
      {"page area, bottom", {900, 700}},
      {"queue strip", {1100, 400}},
  };

  void expectScheme(const QImage& image, const material_color::ColorScheme& s, const char* moment) {
    ASSERT_FALSE(image.isNull()) << moment;
    for (const auto& sample : kSurfaces)
      EXPECT_LE(distance(image.pixelColor(sample.at), s.surface), 6)
          << moment << ": " << sample.area << " shows " << image.pixelColor(sample.at).name().toStdString()
          << " for surface " << s.surface.name().toStdString();
    // The marked tab and the rail's title are drawn in primary.
    const QRect title = QRect(desktop()->findChild<RailTitle*>()->mapTo(&window, QPoint()),
                              desktop()->findChild<RailTitle*>()->size());
    EXPECT_LE(nearest(image, title, s.primary), 60) << moment << ": the rail title is not in primary";
    QWidget* home = desktop()->findChild<QWidget*>(QStringLiteral("tab_home"));
    EXPECT_LE(nearest(image, QRect(home->mapTo(&window, QPoint()), home->size()), s.primary), 60)
        << moment << ": the marked tab is not in primary";
  }

  // How close the pixel of `area` nearest to `colour` comes.
  static int nearest(const QImage& image, const QRect& area, const QColor& colour) {
    int best = 1000;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) best = std::min(best, distance(image.pixelColor(x, y), colour));
    return best;
  }

  QTemporaryDir dir;
  QWidget window;
  platform::QtWindowHost host{&window};
  lumo::test::FakeScreens screens;
  lumo::test::FakeTray tray{nullptr, false};
  std::optional<App::Wiring> wiring;
  QCoro::Task<> starting;
  QImage firstFrame;
  bool mappedBeforeStart = true, mappedAtFirstFrame = true;
  QStringList laterLibrariesBeforeStart, laterLibrariesAtFirstFrame{QStringLiteral("(no first frame)")};
};


// Each start is its own test: the theme and the window belong to the
// application, and ctest runs every test in a process of its own.
void FirstFrame::followsTheStoredThemeThroughATabClickAndAFlip(const std::function<void()>& settings) {
  start(settings);
  const AppTheme stored = mainTheme();
  EXPECT_EQ(Theme::current(), stored) << "the first theme is in place at once, not animated";
  expectScheme(firstFrame, stored.scheme, "first frame");

  QTest::mouseClick(desktop()->findChild<QWidget*>(QStringLiteral("tab_popular")), Qt::LeftButton);
  ASSERT_EQ(router().currentLocation(), "/popular");
  ASSERT_TRUE(waitUntil([&] { return desktop() && desktop()->findChild<QWidget*>(QStringLiteral("PopularPage")); }));
  // The marked tab is now "popular": check the areas, then the mark.
  QImage afterTab = painted();
  for (const auto& sample : kSurfaces)
    EXPECT_LE(distance(afterTab.pixelColor(sample.at), stored.scheme.surface), 6) << "after a tab click: " << sample.area;

  // Flip the brightness: the theme moves over 200 ms and the screens repaint.
  lumo::test::ManualAnimationClock clock;
  const bool wasDark = stored.brightness == Brightness::dark;
  brightnessProvider().set(wasDark ? Brightness::light : Brightness::dark);
  const AppTheme flipped = mainTheme();
  ASSERT_NE(flipped.scheme.surface, stored.scheme.surface);
  // Mid-animation the step reaches the screen: what is painted mid-move is
  // the scheme of that step. The animation clock is driven by hand so that a
  // loaded machine cannot finish the move between two looks at the screen.
  ASSERT_NE(Theme::current(), flipped) << "the flip is animated";
  // Small steps until the move is under way (its timers start through queued
  // calls), then one look at the screen.
  auto between = [&] {
    const QColor c = Theme::scheme().surface;
    return c != stored.scheme.surface && c != flipped.scheme.surface;
  };
  for (qint64 ms = 10; ms <= 10 * Theme::animationMs && !between(); ms += 10) clock.advanceTo(ms);
  const QColor step = Theme::scheme().surface;
  ASSERT_TRUE(between()) << "the move never started";
  const QColor shown = painted().pixelColor(kSurfaces[0].at);
  EXPECT_LE(distance(shown, step), 6) << "mid-move the screen shows " << shown.name().toStdString()
                                      << " for the step's " << step.name().toStdString();
  clock.advanceTo(clock.elapsed() + 2 * Theme::animationMs);
  clock.uninstall();
  ASSERT_EQ(Theme::current(), flipped);
  tabProvider().set(TabType::home);
  ASSERT_TRUE(waitUntil([&] { return desktop() && desktop()->findChild<RailTitle*>()->tab() == TabType::home; }));
  expectScheme(painted(), flipped.scheme, "after a theme flip");
}

TEST_F(FirstFrame, DarkThemeModeIsPaintedFromTheFirstFrameThroughTabsAndFlips) {
  followsTheStoredThemeThroughATabClickAndAFlip([] { sThemeMode().set(2); });
}

TEST_F(FirstFrame, RedColourModeIsPaintedFromTheFirstFrameThroughTabsAndFlips) {
  followsTheStoredThemeThroughATabClickAndAFlip([] {
    sColorMode().set(0);
    sThemeMode().set(1);
  });
}

TEST_F(FirstFrame, TheAudioEngineLoadsAfterTheFirstFrameAndIsReadyBeforeAnythingPlays) {
  // What is mapped is the process's: a test before this one may have loaded it.
  if (!lumo::test::aloneInProcess()) return lumo::test::rerunAlone();
  start([] {});
  EXPECT_FALSE(mappedBeforeStart);
  EXPECT_FALSE(mappedAtFirstFrame) << "libmpv was loaded before the window's first frame";
  ASSERT_TRUE(waitUntil([] { return play_service::player().hasEngine(); }, 30000));
  EXPECT_TRUE(libmpvMapped());
}

TEST_F(FirstFrame, OpenSslIsNotLoadedBeforeTheFirstFrame) {
  // What is mapped is the process's: a test before this one may have loaded it.
  if (!lumo::test::aloneInProcess()) return lumo::test::rerunAlone();
  start([] {});
  ASSERT_EQ(laterLibrariesBeforeStart.join(u' ').toStdString(), "") << "the test itself loaded them: it cannot tell";
  EXPECT_EQ(laterLibrariesAtFirstFrame.join(u' ').toStdString(), "") << "loaded before the window's first frame";
}

TEST_F(FirstFrame, PlainWidgetsTakeTheKitsFontAndTheSchemesPalette) {
  start([] { sThemeMode().set(2); });
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(palette.color(QPalette::Window), Theme::scheme().surface);
  EXPECT_EQ(palette.color(QPalette::WindowText), Theme::scheme().onSurface);
  EXPECT_EQ(QApplication::font().family(), QStringLiteral("Noto Sans CJK SC"));
}

}  // namespace
