#pragma once

// Questions the window shell asks about the window's place on the screens.

#include "platform/screens.h"

#include <QRect>

namespace window_tool {

// The strip along the window's top edge (full width) where the window is
// dragged, maximised, minimised, pinned and closed by mouse gestures.
inline constexpr double kTopStripHeight = 56.4;

// Whether the cursor lies in the top strip of a window with `bounds`
// (left and top edges included, right and bottom excluded).
bool calcCursorPosition(const platform::Screens& screens, const QRect& bounds);

// Whether the display that holds the window's centre (the primary one when
// none does) is the primary display.
bool isPrimaryDisplay(const platform::Screens& screens, const QRect& bounds);

}  // namespace window_tool
