#include "tools/tour/pointer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QWindow>

namespace tour::pointer {
namespace {

// Lets queued work and timers of about `ms` run (a hover card opens after
// the pointer rests on its entry).
void rest(int ms) {
  QElapsedTimer t;
  t.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (t.elapsed() < ms);
}

bool shown(const QWidget* w) { return w && w->isVisible() && w->window()->windowHandle(); }

QPoint inWindow(QWidget* target, QPoint at) {
  if (at.isNull()) at = target->rect().center();
  return target->mapTo(target->window(), at);
}

void moveInWindow(QWidget& window, QPoint pos) {
  QTest::mouseMove(window.windowHandle(), pos);
  QCoreApplication::processEvents();
}

}  // namespace

void moveOnto(QWidget* target, QPoint at) {
  if (!shown(target)) return;
  moveInWindow(*target->window(), inWindow(target, at));
}

void leaveWindow(QWidget& window) {
  if (!window.windowHandle()) return;
  // The window's leave, which its widget window hands on to the widgets
  // under the pointer, as when the pointer leaves it on the screen.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(window.windowHandle(), &leave);
  QCoreApplication::processEvents();
}

void click(QWidget* target, Qt::MouseButton button, QPoint at) {
  if (!shown(target)) return;
  QWidget& window = *target->window();
  const QPoint pos = inWindow(target, at);
  moveInWindow(window, pos);
  QTest::mouseClick(window.windowHandle(), button, Qt::NoModifier, pos);
  QCoreApplication::processEvents();
}

void key(QWidget& window, Qt::Key key) {
  if (!window.windowHandle()) return;
  QTest::keyClick(window.windowHandle(), key);
  QCoreApplication::processEvents();
}

void visit(QWidget& window, QWidget* target) {
  QPointer<QWidget> t(target);
  if (!shown(t)) return;
  const QRect r = t->rect();
  moveOnto(t);
  rest(150);
  const int in = 4;
  for (QPoint corner : {QPoint(r.left() + in, r.top() + in), QPoint(r.right() - in, r.top() + in),
                        QPoint(r.right() - in, r.bottom() - in), QPoint(r.left() + in, r.bottom() - in)}) {
    if (!shown(t)) return;
    moveOnto(t, corner);
  }
  if (!shown(t)) return;
  // Off it: beside it in the window, or out of the window when it fills it.
  const QRect inside = QRect(t->mapTo(&window, QPoint(0, 0)), t->size());
  const QRect all = window.rect();
  QPoint off;
  if (inside.left() > 8) off = QPoint(inside.left() - 6, inside.center().y());
  else if (inside.right() < all.right() - 8) off = QPoint(inside.right() + 6, inside.center().y());
  else if (inside.top() > 8) off = QPoint(inside.center().x(), inside.top() - 6);
  else if (inside.bottom() < all.bottom() - 8) off = QPoint(inside.center().x(), inside.bottom() + 6);
  if (off.isNull()) leaveWindow(window);
  else moveInWindow(window, off);
  rest(50);
}

void sweep(QWidget& window) {
  if (!window.windowHandle()) return;
  const int columns = 8, rows = 6;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x)
      moveInWindow(window, QPoint((2 * x + 1) * window.width() / (2 * columns),
                                  (2 * y + 1) * window.height() / (2 * rows)));
  leaveWindow(window);
}

}  // namespace tour::pointer
