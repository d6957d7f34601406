// The real widget window with the Qt host, offscreen.

#include "app/startup.h"
#include "foundation/storage.h"
#include "app/global.h"
#include "ui/platform/qt_window_host.h"

#include "support/large_screen.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using lumo::test::runTask;
using lumo::test::waitUntil;

// Runs App::start on a QtWindowHost around a real QWidget, then checks size, flags and visibility
// on the widget itself. SetUp points the settings step at a file in a temporary folder and empties
// the cookie and permission steps. Each test calls openWindow, which returns once the widget is
// visible, before it looks at or changes the window.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    settingsFile = dir.filePath(QStringLiteral("settings.ini"));
    Global::steps().sharedInit = [this] { Shared::init(settingsFile); };
    Global::steps().getCookie = [] {};
    Global::steps().checkPermission = [] {};
  }
  void openWindow() {
    App::Host h;
    h.window = &host;
    runTask(App::start(h));
    ASSERT_TRUE(waitUntil([&] { return widget.isVisible(); }));
  }

  QTemporaryDir dir;
  QString settingsFile;
  // Declared before the host, which takes its address, so the host is destroyed first.
  QWidget widget;
  platform::QtWindowHost host{&widget};
};

TEST_F(Window, OpensFramelessAtTheStoredSize) {
  Shared::init(settingsFile);
  sDisplaySize().set(QStringLiteral("1300.0x820.0"));
  // Start-up's sharedInit step opens this same file again, so the stored size is synced before it.
  Shared::sync();
  openWindow();
  EXPECT_EQ(widget.size(), QSize(1300, 820));
  EXPECT_TRUE(widget.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(Window, CannotBeMadeSmallerThanTheMinimum) {
  openWindow();
  EXPECT_EQ(widget.size(), QSize(1124, 760));
  widget.resize(800, 600);
  EXPECT_EQ(widget.size(), QSize(1124, 760));
  // Width and height are bounded separately: 1000 is raised to 1124, while 900 is above 760 and
  // stays.
  host.setSize(QSize(1000, 900));
  EXPECT_EQ(widget.size(), QSize(1124, 900));
  widget.resize(1600, 1000);  // and it stays resizable upwards
  EXPECT_EQ(widget.size(), QSize(1600, 1000));
}

TEST_F(Window, ShowRestoresAMinimisedWindowAndCloseHidesIt) {
  openWindow();
  widget.showMinimized();
  ASSERT_TRUE(waitUntil([&] { return widget.isMinimized(); }));
  host.show();
  EXPECT_TRUE(waitUntil([&] { return !widget.isMinimized() && widget.isVisible(); }));
  host.close();
  EXPECT_FALSE(widget.isVisible());
}

}  // namespace
