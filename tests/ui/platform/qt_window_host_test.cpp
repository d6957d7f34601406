// The Qt window host's events and states on an offscreen window.

#include "ui/platform/qt_window_host.h"

#include "support/wait_until.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using lumo::test::waitUntil;

// Counts the calls by kind: a resize step, the end of a resize, and a move.
struct Counting : platform::WindowListener {
  int resize = 0, resized = 0, moved = 0;
  void onWindowResize() override { ++resize; }
  void onWindowResized() override { ++resized; }
  void onWindowMoved() override { ++moved; }
};

TEST(QtWindowHost, ResizeStepsAreReportedAtOnceAndTheEndOnceTheWindowKeepsStill) {
  QWidget window;
  platform::QtWindowHost host(&window);
  window.resize(1200, 800);
  window.show();
  // Listening starts after the window is shown, so its first sizing is not counted.
  Counting l;
  host.addListener(&l);
  host.addListener(&l);  // a listener is added once
  window.resize(1300, 800);
  window.resize(1400, 800);
  // Both steps arrived inside the resize() calls, before the event loop ran. A listener held twice
  // would have counted 4.
  EXPECT_EQ(l.resize, 2);
  EXPECT_EQ(l.resized, 0);
  // The end is reported only once the loop runs and no further step comes.
  EXPECT_TRUE(waitUntil([&] { return l.resized == 1; }));
  window.move(50, 60);
  EXPECT_TRUE(waitUntil([&] { return l.moved >= 1; }));
  host.removeListener(&l);
  window.resize(1500, 800);
  EXPECT_EQ(l.resize, 2);
}

TEST(QtWindowHost, PinningSetsAndClearsStayOnTopOnTheSameNativeWindow) {
  QWidget window;
  platform::QtWindowHost host(&window);
  window.show();
  const WId id = window.winId();
  QWindow* native = window.windowHandle();
  host.setAlwaysOnTop(true);
  EXPECT_TRUE(host.isAlwaysOnTop());
  // QWidget::setWindowFlags() hides a shown window, so the pin must be set in a way that keeps it
  // visible and keeps its native window, whose id and handle are compared below.
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.winId(), id) << "pinning made a new native window";
  EXPECT_EQ(window.windowHandle(), native);
  EXPECT_TRUE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
  host.setSkipTaskbar(true);
  EXPECT_TRUE(host.skipsTaskbar());
  host.setAlwaysOnTop(false);
  EXPECT_FALSE(host.isAlwaysOnTop());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.winId(), id) << "unpinning made a new native window";
  EXPECT_FALSE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
  // The bounds include the window's frame, not only its contents.
  EXPECT_EQ(host.bounds(), window.frameGeometry());
}

}  // namespace

namespace {

// Work that waits for the first frame runs after the window painted, once;
// asked for later, it runs on the next turn of the loop.
TEST(QtWindowHost, AfterFirstFrameRunsOncePaintedAndAtOnceLater) {
  QWidget window;
  platform::QtWindowHost host(&window);
  int early = 0, late = 0;
  host.afterFirstFrame([&] { ++early; });
  // A turn of the loop alone must not start the work; it waits for the painting.
  QCoreApplication::processEvents();
  EXPECT_EQ(early, 0) << "ran before the window was shown";
  window.show();
  ASSERT_TRUE(waitUntil([&] { return early == 1; }));
  host.afterFirstFrame([&] { ++late; });
  ASSERT_TRUE(waitUntil([&] { return late == 1; }));
  // Paints once more: the early work must not run a second time.
  window.update();
  QTest::qWait(20);
  EXPECT_EQ(early, 1);
  EXPECT_TRUE(host.availableArea().isValid());
}

}  // namespace
