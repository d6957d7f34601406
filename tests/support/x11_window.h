#pragma once

// A few direct X11 calls for real-window tests (kept out of test files:
// Xlib's macros clash with GoogleTest's names).

#include <QSize>
#include <QString>

namespace lumo::test {

// The window's size as the X server has it (empty when it cannot tell).
QSize x11WindowSize(const QString& display, unsigned long window);

// Sends WM_DELETE_WINDOW, as a window manager's close button does.
bool x11AskToClose(const QString& display, unsigned long window);

}  // namespace lumo::test

namespace lumo::test {
// Whether a system tray (its manager selection) exists on the display.
bool x11HasTray(const QString& display);
}  // namespace lumo::test

namespace lumo::test {
// Whether a client can open the display.
bool x11CanConnect(const QString& display);
}  // namespace lumo::test
