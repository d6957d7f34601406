/*
 * Wraps a QWidget window for showing, sizing and state changes, and gives it resizable borders
 * when it is frameless. An application-wide event filter watches the mouse, finds which edges are
 * near, sets the cursor and hands a left press to the window system's own resize. The window is
 * not owned, and calls made after it is gone do nothing or return empty values.
 */
#include "platform/qt_window_host.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

namespace platform {

namespace {
constexpr int kResizeMargin = 6;

// Corners are tested before single sides, because a corner also contains a left or right edge.
// Callers pass a non-empty set; anything left over is top or bottom.
Qt::CursorShape cursorFor(Qt::Edges e) {
  if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge)) return Qt::SizeFDiagCursor;
  if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge)) return Qt::SizeBDiagCursor;
  if (e & (Qt::LeftEdge | Qt::RightEdge)) return Qt::SizeHorCursor;
  return Qt::SizeVerCursor;
}
}  // namespace

// Installed on the application because mouse events go to the child widget under the pointer,
// where a filter on the window alone would miss them.
QtWindowHost::QtWindowHost(QWidget* window) : window_(window) { qApp->installEventFilter(this); }

QtWindowHost::~QtWindowHost() {
  if (qApp) qApp->removeEventFilter(this);
}

void QtWindowHost::whenReadyToShow(std::function<void()> action) {
  // A QWidget can be shown as soon as it exists; run on the next turn of the
  // loop so the caller goes on first, as with a host that answers later.
  QTimer::singleShot(0, this, std::move(action));
}

void QtWindowHost::setTitleBarHidden(bool hidden) {
  if (!window_) return;
  const bool wasVisible = window_->isVisible();
  window_->setWindowFlag(Qt::FramelessWindowHint, hidden);
  if (wasVisible) window_->show();  // changing flags hides a shown window
}

bool QtWindowHost::isFullScreen() const { return window_ && window_->isFullScreen(); }
void QtWindowHost::setFullScreen(bool on) {
  if (!window_) return;
  // Changes only the full-screen bit, so a maximized window is still maximized after leaving full
  // screen.
  window_->setWindowState(on ? window_->windowState() | Qt::WindowFullScreen
                             : window_->windowState() & ~Qt::WindowFullScreen);
}
bool QtWindowHost::isMaximized() const { return window_ && window_->isMaximized(); }
void QtWindowHost::unmaximize() {
  if (window_) window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
}
bool QtWindowHost::isMinimized() const { return window_ && window_->isMinimized(); }
void QtWindowHost::restore() {
  if (window_) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
}

QSize QtWindowHost::size() const { return window_ ? window_->size() : QSize(); }
void QtWindowHost::setSize(const QSize& size) {
  if (window_) window_->resize(size);
}
void QtWindowHost::setMinimumSize(const QSize& size) {
  if (window_) window_->setMinimumSize(size);
}

void QtWindowHost::setResizable(bool resizable) {
  if (!window_) return;
  resizable_ = resizable;
  if (resizable) {
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    // Equal maximum and minimum sizes pin the window at its current size.
    window_->setMaximumSize(window_->size());
    window_->setMinimumSize(window_->size());
  }
}

void QtWindowHost::setIgnoreMouseEvents(bool ignore) {
  if (!window_) return;
  window_->setAttribute(Qt::WA_TransparentForMouseEvents, ignore);
  if (QWindow* w = window_->windowHandle()) w->setFlag(Qt::WindowTransparentForInput, ignore);
}

void QtWindowHost::show() {
  if (!window_) return;
  // show() alone leaves a minimized window minimized, so that state is cleared first.
  if (window_->isMinimized()) restore();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtWindowHost::focus() {
  if (!window_) return;
  window_->activateWindow();
  window_->setFocus(Qt::ActiveWindowFocusReason);
}

bool QtWindowHost::isVisible() const { return window_ && window_->isVisible(); }

void QtWindowHost::close() {
  if (window_) window_->close();
}

// With left 100 and width 800, right() is 899: x 105 is 5 away and counts as the left edge, 106
// does not; 894 counts as the right, 893 does not. Two edges together make a corner.
Qt::Edges QtWindowHost::edgesAt(const QPoint& globalPos) const {
  const QRect r = window_->frameGeometry();
  Qt::Edges e;
  if (globalPos.x() - r.left() < kResizeMargin) e |= Qt::LeftEdge;
  if (r.right() - globalPos.x() < kResizeMargin) e |= Qt::RightEdge;
  if (globalPos.y() - r.top() < kResizeMargin) e |= Qt::TopEdge;
  if (r.bottom() - globalPos.y() < kResizeMargin) e |= Qt::BottomEdge;
  return e;
}

bool QtWindowHost::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Acts only on widgets inside this window, and only while it is frameless, resizable and neither
  // maximized nor full screen.
  if (!window_ || !widget || widget->window() != window_ || !resizable_ ||
      !window_->windowFlags().testFlag(Qt::FramelessWindowHint) || window_->isMaximized() || window_->isFullScreen())
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const Qt::Edges edges = edgesAt(mouse->globalPosition().toPoint());
  if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
    if (edges) {
      window_->setCursor(cursorFor(edges));
      // Remembers that the cursor was set here, so moving inward does not unset it on every move.
      cursorSet_ = true;
    } else if (cursorSet_) {
      window_->unsetCursor();
      cursorSet_ = false;
    }
    // The move still reaches the widget, so hovering works near the border.
    return false;
  }
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges && window_->windowHandle()) {
    // True when the system took over the resize, which swallows the press; otherwise the widget
    // receives it as usual.
    return window_->windowHandle()->startSystemResize(edges);
  }
  return false;
}

}  // namespace platform
