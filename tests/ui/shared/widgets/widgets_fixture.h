/*
 * Gives each test a fresh window and settings, and drives Qt by hand. Events are sent straight to
 * a widget and handled before the helper returns, while timers, animations and deferred deletions
 * need waitUntil to run the event loop.
 */
#pragma once

// Shared set-up of the common controls' tests: settings of their own, the
// light theme without animation, a window to put controls in, and a
// synthetic pointer.

#include "foundation/storage.h"
#include "ui/kit/theme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace widgets_test {

// A derived fixture that overrides SetUp has to call this one first. The directory is declared
// before the window, so it is removed after the window is gone.
class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    Typography::init();
    Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);
    window = std::make_unique<QWidget>();
    window->resize(1200, 800);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
  }
  QTemporaryDir dir;
  std::unique_ptr<QWidget> window;
};

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // deleteLater from the test's own level
  }
  // Asked once more, so a condition met in the last round still counts after the time is up.
  return done();
}

inline void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
  // Qt reports the buttons still held after the event: none after a release, the given one during
  // a move.
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

inline void enter(QWidget* w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QCoreApplication::sendEvent(w, &e);
}

inline void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace widgets_test
