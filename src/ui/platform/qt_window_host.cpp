/*
 * Drives one top-level widget and turns its Qt events into listener calls. An event filter on the
 * widget reports each resize at once and restarts a settle timer, whose timeout reports the end;
 * moves have the timeout report only. A second, temporary filter on the native window waits for
 * the first exposure and then releases the queued first-frame actions. The widget is held weakly:
 * once it is gone, window commands do nothing and queries give false or empty values.
 */
#include "ui/platform/qt_window_host.h"

#include "ui/platform/x11_window_state.h"
#include "foundation/startup_trace.h"

#include <QApplication>
#include <QScreen>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace platform {


QtWindowHost::QtWindowHost(QWidget* window) : window_(window) {
  for (QTimer* t : {&resized_, &moved_}) {
    t->setSingleShot(true);
    t->setInterval(kSettleMs);
  }
  connect(&resized_, &QTimer::timeout, this, [this] { tell([](WindowListener* l) { l->onWindowResized(); }); });
  connect(&moved_, &QTimer::timeout, this, [this] { tell([](WindowListener* l) { l->onWindowMoved(); }); });
  if (window_) window_->installEventFilter(this);
}

QtWindowHost::~QtWindowHost() {
  if (window_) window_->removeEventFilter(this);
}

void QtWindowHost::whenReadyToShow(std::function<void()> action) {
  // A QWidget can be shown as soon as it exists: the window goes on the
  // screen now, and start-up builds what fills it after.
  action();
}

// Actions run from the event loop, never inside this call, even when the first frame is long past.
// The host is the timer's context, so destroying it drops what has not run yet.
void QtWindowHost::afterFirstFrame(std::function<void()> action) {
  if (painted_) {
    QTimer::singleShot(0, this, std::move(action));
    return;
  }
  frameActions_.push_back(std::move(action));
}

QRect QtWindowHost::availableArea() const {
  // The window's own screen comes first, then the primary one; with no screen at all the answer is
  // a null rectangle.
  QScreen* screen = window_ ? window_->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void QtWindowHost::moveTo(const QPoint& topLeft) {
  if (window_) window_->move(topLeft);  // a top-level's pos() is its frame's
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
  // Only the full-screen bit changes. A maximized window keeps its maximized bit meanwhile and is
  // maximized again on leaving full screen.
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
    // Equal limits leave a single allowed size: a window now 800x600 can be neither larger nor
    // smaller.
    window_->setMaximumSize(window_->size());
    window_->setMinimumSize(window_->size());
  }
}

void QtWindowHost::setIgnoreMouseEvents(bool ignore) {
  if (!window_) return;
  window_->setAttribute(Qt::WA_TransparentForMouseEvents, ignore);
  // The attribute works only among this program's widgets. The native flag is what lets clicks
  // through to windows beneath, and it can be set only once a native window exists.
  if (QWindow* w = window_->windowHandle()) w->setFlag(Qt::WindowTransparentForInput, ignore);
}

void QtWindowHost::setBackground(const QColor& colour) {
  if (window_) x11_state::setBackground(window_, colour);
}

void QtWindowHost::show() {
  if (!window_) return;
  // QWidget::show keeps the window state, so a minimized window would stay in the task bar unless
  // that bit is cleared first.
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

QRect QtWindowHost::bounds() const { return window_ ? window_->frameGeometry() : QRect(); }

void QtWindowHost::maximize() {
  if (window_) window_->showMaximized();
}

void QtWindowHost::minimize() {
  if (window_) window_->showMinimized();
}

bool QtWindowHost::isAlwaysOnTop() const {
  return window_ && window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void QtWindowHost::setAlwaysOnTop(bool on) {
  if (!window_ || isAlwaysOnTop() == on) return;
  Qt::WindowFlags flags = window_->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  if (QWindow* native = window_->windowHandle()) {
    // QWidget::setWindowFlags would destroy the native window and make a new
    // one (a new X id, a hidden and re-shown window); the QWindow takes the
    // flag on the window that exists.
    window_->overrideWindowFlags(flags);
    native->setFlags(flags);
  } else {
    window_->setWindowFlags(flags);
  }
  // Skip-taskbar is not among Qt's window flags, so the flags just set cannot carry it; the
  // remembered wish is sent again.
  if (skipTaskbar_) x11_state::setSkipTaskbar(window_, true);
}

void QtWindowHost::setSkipTaskbar(bool skip) {
  // Stored even without a window, since setAlwaysOnTop reads it to repeat the request.
  skipTaskbar_ = skip;
  if (window_) x11_state::setSkipTaskbar(window_, skip);
}

void QtWindowHost::startDragging() {
  if (window_ && window_->windowHandle()) window_->windowHandle()->startSystemMove();
}

void QtWindowHost::startResizing(Qt::Edges edges) {
  // The window manager does the resize itself, so the conditions are checked before handing over:
  // a pinned, maximized or full-screen window must not start one.
  if (!window_ || !resizable_ || !window_->windowHandle() || window_->isMaximized() || window_->isFullScreen()) return;
  window_->windowHandle()->startSystemResize(edges);
}

void QtWindowHost::addListener(WindowListener* listener) {
  // A listener is kept once however often it is added, so it hears each event once and a single
  // removeListener ends it.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void QtWindowHost::removeListener(WindowListener* listener) { std::erase(listeners_, listener); }

// Watches two objects: the widget for the host's whole life, the native window from a Show until
// the first exposure. It returns false on every path, so events are observed and still reach their
// targets.
bool QtWindowHost::eventFilter(QObject* watched, QEvent* event) {
  // Expose is also sent when a window stops being exposed, hence the isExposed() test.
  if (window_ && watched == window_->windowHandle() && event->type() == QEvent::Expose && !painted_ &&
      window_->windowHandle()->isExposed()) {
    // The native window paints and flushes its first frame while it handles
    // this event; what waits for that frame runs on the next turn of the loop.
    painted_ = true;
    StartupTrace::mark("window: first exposed");
    if (StartupTrace::on()) QTimer::singleShot(0, this, [] { StartupTrace::mark("window: first frame done"); });
    window_->windowHandle()->removeEventFilter(this);
    // The exchange empties the queue before the actions are handed on; each gets its own zero
    // timer, started in the order they were added.
    for (auto& action : std::exchange(frameActions_, {})) QTimer::singleShot(0, this, std::move(action));
    return false;
  }
  if (watched != window_) return false;
  // The native window may not exist when the host is constructed, but it does by the time of Show.
  // Showing again before the first exposure does no harm: Qt keeps one entry per filter object.
  if (event->type() == QEvent::Show && !painted_ && window_->windowHandle())
    window_->windowHandle()->installEventFilter(this);
  if (event->type() == QEvent::Resize) {
    tell([](WindowListener* l) { l->onWindowResize(); });
    // start() on a running timer restarts it. Resizes at 0, 100 and 250 ms give three
    // onWindowResize calls and one onWindowResized at about 550 ms.
    resized_.start();
  } else if (event->type() == QEvent::Move) {
    moved_.start();
  }
  return false;
}

}  // namespace platform
