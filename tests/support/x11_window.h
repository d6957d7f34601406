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

namespace lumo::test {

// Hears every top-level window being mapped on a display, from its making
// on: the moment a window appears, without polling.
class X11MapWatch {
 public:
  explicit X11MapWatch(const QString& display);
  ~X11MapWatch();
  X11MapWatch(const X11MapWatch&) = delete;
  X11MapWatch& operator=(const X11MapWatch&) = delete;

  bool isOpen() const { return display_ != nullptr; }
  // Forgets the maps heard so far.
  void drain();
  // Waits up to `timeoutMs` for the next map; the window's id, or 0.
  unsigned long waitForMap(int timeoutMs);

 private:
  void* display_ = nullptr;
};

}  // namespace lumo::test
