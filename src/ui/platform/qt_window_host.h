#pragma once

// The window host over a top-level QWidget. A frameless window has no system
// border to drag: the main window layout's resize frame calls
// `startResizing` with the edges under the mouse.
//
// Qt reports moves and resizes as they happen, never that one has ended:
// a resize or move counts as finished once the window has kept still for
// `kSettleMs`.

#include "platform/window_host.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace platform {

class QtWindowHost final : public QObject, public WindowHost {
 public:
  explicit QtWindowHost(QWidget* window);
  ~QtWindowHost() override;

  void whenReadyToShow(std::function<void()> action) override;
  void afterFirstFrame(std::function<void()> action) override;
  QRect availableArea() const override;
  void moveTo(const QPoint& topLeft) override;
  void setTitleBarHidden(bool hidden) override;
  bool isFullScreen() const override;
  void setFullScreen(bool on) override;
  bool isMaximized() const override;
  void unmaximize() override;
  bool isMinimized() const override;
  void restore() override;
  QSize size() const override;
  void setSize(const QSize& size) override;
  void setMinimumSize(const QSize& size) override;
  void setResizable(bool resizable) override;
  void setIgnoreMouseEvents(bool ignore) override;
  void setBackground(const QColor& colour) override;
  void show() override;
  void focus() override;
  bool isVisible() const override;
  void close() override;
  QRect bounds() const override;
  void maximize() override;
  void minimize() override;
  bool isAlwaysOnTop() const override;
  void setAlwaysOnTop(bool on) override;
  void setSkipTaskbar(bool skip) override;
  void startDragging() override;
  void startResizing(Qt::Edges edges) override;
  void addListener(WindowListener* listener) override;
  void removeListener(WindowListener* listener) override;

  QWidget* window() const { return window_; }
  bool isResizable() const { return resizable_; }
  bool skipsTaskbar() const { return skipTaskbar_; }

  static constexpr int kSettleMs = 300;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  template <typename F>
  void tell(F&& f) {
    const auto copy = listeners_;
    for (auto* l : copy)
      if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(l);
  }

  QPointer<QWidget> window_;
  bool resizable_ = true;
  bool skipTaskbar_ = false;
  std::vector<WindowListener*> listeners_;
  std::vector<std::function<void()>> frameActions_;
  bool painted_ = false;
  QTimer resized_, moved_;
};

}  // namespace platform
