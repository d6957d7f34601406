#pragma once

// Control of the one host window, as start-up and the window shell need it.
//
// UI thread only. Calls act at once on the window (no futures). The Qt
// implementation (platform/qt_window_host.h, widgets library) wraps the
// top-level QWidget; tests use a recording fake. Later screens add what
// they need here (bounds, always on top, dragging, window events).

#include <QSize>

#include <functional>

namespace platform {

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Runs `action` once the window can be shown (at once when it already can).
  virtual void whenReadyToShow(std::function<void()> action) = 0;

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

  // Shows the window activated (restored first when minimised).
  virtual void show() = 0;
  virtual void focus() = 0;
  virtual bool isVisible() const = 0;
  // Asks the window to close, as its close button would.
  virtual void close() = 0;
};

}  // namespace platform
