#pragma once

// Shared set-up of the kit's widget tests: a settings file of their own, a
// light blue theme applied without animation, and waiting on conditions.

#include "foundation/storage.h"
#include "ui/kit/theme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace kit_test {

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    Typography::init();
    useTheme(Brightness::light);
  }
  static void useTheme(Brightness b, QColor seed = QColor(0xFF2196F3)) { Theme::instance().apply(themeFor(seed, b), false); }
  static const material_color::ColorScheme& scheme() { return Theme::scheme(); }
  QTemporaryDir dir;
};

// Spins the event loop until `done` or the time-out; returns `done()`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// Lays out and paints `w` at its size hint (or `size`) into an image.
inline QImage grabAt(QWidget* w, QSize size = {}) {
  w->resize(size.isValid() ? size : w->sizeHint());
  w->ensurePolished();
  w->setAttribute(Qt::WA_DontShowOnScreen);
  w->show();
  QCoreApplication::processEvents();
  return w->grab().toImage();
}

// Colours compared with a small tolerance (antialiasing, premultiplication).
inline bool near(QColor a, QColor b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace kit_test
