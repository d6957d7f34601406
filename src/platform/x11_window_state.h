#pragma once

// Window states Qt has no call for, set through the X11 window manager
// protocol (_NET_WM_STATE). Elsewhere (Wayland, macOS, offscreen) the calls
// log once and do nothing.

class QWidget;

namespace x11_state {

// Asks the window manager to leave the window out of the task bar.
void setSkipTaskbar(QWidget* window, bool skip);

}  // namespace x11_state
