#pragma once

// The window host over a top-level QWidget. A frameless window has no system
// border to drag, so while resizable this host turns presses on the window's
// outer 6 px into the system's interactive resize.

#include "platform/window_host.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform {

class QtWindowHost final : public QObject, public WindowHost {
 public:
  explicit QtWindowHost(QWidget* window);
  ~QtWindowHost() override;

  void whenReadyToShow(std::function<void()> action) override;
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
  void show() override;
  void focus() override;
  bool isVisible() const override;
  void close() override;

  QWidget* window() const { return window_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Qt::Edges edgesAt(const QPoint& globalPos) const;

  QPointer<QWidget> window_;
  bool resizable_ = true;
  bool cursorSet_ = false;
};

}  // namespace platform
