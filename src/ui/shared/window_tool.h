#pragma once

// The window and the screens it stands on, and the questions the window
// shell and the full-window pages ask about the window's place on them.

#include "foundation/seam.h"
#include "platform/screens.h"
#include "platform/window_host.h"

#include <QRect>

namespace window_tool {

// The program's window and screens, filled by the wiring; empty (no window)
// where nothing filled it, and then nothing is dragged or placed.
struct Host {
  platform::WindowHost* window = nullptr;
  platform::Screens* screens = nullptr;
};
lumo::Seam<Host>& host();

// The strip along the window's top edge (full width) where the window is
// dragged, maximised, minimised, pinned and closed by mouse gestures.
inline constexpr double kTopStripHeight = 56.4;

// Whether the cursor lies in the top strip of a window with `bounds`
// (left and top edges included, right and bottom excluded).
bool calcCursorPosition(const platform::Screens& screens, const QRect& bounds);

// Whether the display that holds the window's centre (the primary one when
// none does) is the primary display.
bool isPrimaryDisplay(const platform::Screens& screens, const QRect& bounds);

// Starts moving the window when the pointer lies in its top strip; false
// when it does not, or there is no window.
bool dragFromTopStrip();

}  // namespace window_tool
