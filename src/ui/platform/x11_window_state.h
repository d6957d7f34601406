#pragma once

// Window states Qt has no call for, set through the X11 window manager
// protocol (_NET_WM_STATE). Elsewhere (Wayland, macOS, offscreen) the calls
// log once and do nothing.

class QColor;
class QWidget;

namespace x11_state {

// Asks the window manager to leave the window out of the task bar.
void setSkipTaskbar(QWidget* window, bool skip);

// The colour the X server fills the window with where the program has not
// painted yet: the whole window between its mapping and its first frame,
// and the strip a resize uncovers. Makes the native window when it has
// none yet.
void setBackground(QWidget* window, const QColor& colour);

}  // namespace x11_state
