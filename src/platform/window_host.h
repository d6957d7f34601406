#pragma once

// Control of the one host window, as start-up and the window shell need it.
//
// UI thread only. Calls act at once on the window (no futures). The Qt
// implementation (ui/platform/qt_window_host.h, widgets library) wraps the
// top-level QWidget; tests use a recording fake.
//
// Window events: a listener hears every step of a resize (`onWindowResize`)
// and, once the window has kept still for a moment, that a resize or a
// move has finished (`onWindowResized`, `onWindowMoved`). Listeners are not
// owned and must be removed before they go.

#include <QColor>
#include <QRect>
#include <QSize>

#include <functional>

namespace platform {

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void onWindowResize() {}
  virtual void onWindowResized() {}
  virtual void onWindowMoved() {}
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Runs `action` once the window can be shown (at once when it already can).
  virtual void whenReadyToShow(std::function<void()> action) = 0;
  // Runs `action` once, after the shown window has put its first frame on
  // the screen: the place for work nothing on that frame needs.
  virtual void afterFirstFrame(std::function<void()> action) = 0;
  // The part of the screen the window opens on (or is on) that windows may
  // cover: the screen without panels and docks, in global logical pixels.
  virtual QRect availableArea() const = 0;

  // No system title bar and no close/minimise/zoom buttons.
  virtual void setTitleBarHidden(bool hidden) = 0;
  virtual bool isFullScreen() const = 0;
  virtual void setFullScreen(bool on) = 0;
  virtual bool isMaximized() const = 0;
  virtual void unmaximize() = 0;
  virtual bool isMinimized() const = 0;
  virtual void restore() = 0;

  virtual QSize size() const = 0;
  virtual void setSize(const QSize& size) = 0;
  virtual void setMinimumSize(const QSize& size) = 0;
  virtual void setResizable(bool resizable) = 0;
  virtual void setIgnoreMouseEvents(bool ignore) = 0;

  // The colour the system shows where the window has not painted yet (the
  // whole window until its first frame, a strip a resize uncovers).
  virtual void setBackground(const QColor& colour) = 0;
  // Shows the window activated (restored first when minimised).
  virtual void show() = 0;
  virtual void focus() = 0;
  virtual bool isVisible() const = 0;
  // Asks the window to close, as its close button would.
  virtual void close() = 0;

  // The window's frame in global logical pixels.
  virtual QRect bounds() const = 0;
  // Moves the window's frame to `topLeft` (global logical pixels).
  virtual void moveTo(const QPoint& topLeft) = 0;
  virtual void maximize() = 0;
  virtual void minimize() = 0;
  virtual bool isAlwaysOnTop() const = 0;
  virtual void setAlwaysOnTop(bool on) = 0;
  // Whether the window has no entry in the task bar (or dock).
  virtual void setSkipTaskbar(bool skip) = 0;
  // Hands the pressed mouse to the system, which moves (or resizes at
  // `edges`) the window until the button goes up.
  virtual void startDragging() = 0;
  virtual void startResizing(Qt::Edges edges) = 0;

  virtual void addListener(WindowListener* listener) = 0;
  virtual void removeListener(WindowListener* listener) = 0;
};

}  // namespace platform
