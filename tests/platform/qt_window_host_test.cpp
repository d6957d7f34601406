// The Qt window host's events and states on an offscreen window.

#include "platform/qt_window_host.h"

#include "support/wait_until.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using lumo::test::waitUntil;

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
  Counting l;
  host.addListener(&l);
  host.addListener(&l);  // a listener is added once
  window.resize(1300, 800);
  window.resize(1400, 800);
  // Both steps are counted before the test waits for anything, so they are reported from within
  // resize() itself, while the end is still to come.
  EXPECT_EQ(l.resize, 2);
  EXPECT_EQ(l.resized, 0);
  EXPECT_TRUE(waitUntil([&] { return l.resized == 1; }));
  window.move(50, 60);
  EXPECT_TRUE(waitUntil([&] { return l.moved >= 1; }));
  host.removeListener(&l);
  window.resize(1500, 800);
  // Still 2: the step to 1500 came after the listener was removed. Had the second addListener
  // counted, it would have been 4 before.
  EXPECT_EQ(l.resize, 2);
}

TEST(QtWindowHost, PinningSetsAndClearsStayOnTopAndKeepsTheWindowShown) {
  QWidget window;
  platform::QtWindowHost host(&window);
  window.show();
  host.setAlwaysOnTop(true);
  EXPECT_TRUE(host.isAlwaysOnTop());
  // Qt hides a widget when its window flags are changed with setWindowFlag, hence the look at
  // visibility after switching on and again after switching off.
  EXPECT_TRUE(window.isVisible());
  host.setSkipTaskbar(true);
  EXPECT_TRUE(host.skipsTaskbar());
  host.setAlwaysOnTop(false);
  EXPECT_FALSE(host.isAlwaysOnTop());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(host.bounds(), window.frameGeometry());
}

}  // namespace
