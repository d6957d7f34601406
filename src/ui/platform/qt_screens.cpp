/*
 * Copies what Qt knows of a screen into Display values, so a caller holds no QScreen pointer that
 * unplugging a monitor would leave dangling.
 */
#include "ui/platform/qt_screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {
// A null screen becomes a default Display.
Display displayOf(const QScreen* s) {
  if (!s) return {};
  return {s->name(), s->availableGeometry(), s->geometry()};
}
}  // namespace

QPoint QtScreens::cursorPosition() const { return QCursor::pos(); }

Display QtScreens::primaryDisplay() const { return displayOf(QGuiApplication::primaryScreen()); }

QList<Display> QtScreens::allDisplays() const {
  QList<Display> all;
  for (const QScreen* s : QGuiApplication::screens()) all << displayOf(s);
  return all;
}

}  // namespace platform
