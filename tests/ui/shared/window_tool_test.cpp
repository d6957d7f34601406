#include "ui/shared/window_tool.h"

#include "support/platform_fakes.h"

#include <gtest/gtest.h>

namespace {

using lumo::test::FakeScreens;

TEST(WindowTool, TopStripIncludesLeftAndTopEdgesAndExcludesRightAndBottom) {
  FakeScreens screens;
  const QRect bounds(100, 200, 1124, 760);
  struct Case {
    QPoint cursor;
    bool inStrip;
  } cases[] = {
      {{100, 200}, true},        // top-left corner
      {{1223, 200}, true},       // last pixel column
      {{1224, 200}, false},      // right edge
      {{100, 256}, true},        // 56 < 56.4
      {{100, 257}, false},       // 57 is below the strip
      {{99, 210}, false},        // left of the window
      {{500, 199}, false},       // above the window
      {{500, 600}, false},       // the page area
  };
  for (const auto& c : cases) {
    screens.cursor = c.cursor;
    EXPECT_EQ(window_tool::calcCursorPosition(screens, bounds), c.inStrip) << c.cursor.x() << "," << c.cursor.y();
  }
}

TEST(WindowTool, PrimaryDisplayIsTheOneHoldingTheWindowCentre) {
  FakeScreens screens;
  screens.displays = {{QStringLiteral("left"), QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080)},
                      {QStringLiteral("right"), QRect(1920, 0, 2560, 1400), QRect(1920, 0, 2560, 1440)}};
  screens.primary = 0;
  EXPECT_TRUE(window_tool::isPrimaryDisplay(screens, QRect(100, 100, 1124, 760)));
  EXPECT_FALSE(window_tool::isPrimaryDisplay(screens, QRect(2000, 100, 1124, 760)));
  // Mostly on the left display but centred on the right one.
  EXPECT_FALSE(window_tool::isPrimaryDisplay(screens, QRect(1400, 100, 1124, 760)));
  // Centre in the strip under the visible area (full height counts).
  EXPECT_TRUE(window_tool::isPrimaryDisplay(screens, QRect(100, 680, 1124, 760)));
  // Nowhere: the primary display is taken.
  EXPECT_TRUE(window_tool::isPrimaryDisplay(screens, QRect(-5000, -5000, 1124, 760)));
  screens.primary = 1;
  EXPECT_TRUE(window_tool::isPrimaryDisplay(screens, QRect(-5000, -5000, 1124, 760)));
}

}  // namespace
