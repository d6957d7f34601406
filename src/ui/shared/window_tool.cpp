/*
 * Answers window placement questions from the bounds and screens passed in, and starts a drag
 * using the shared host. dragFromTopStrip needs both host pointers set and the cursor in the strip
 * before it touches the window.
 */
#include "ui/shared/window_tool.h"

#include <QRectF>

namespace window_tool {

lumo::Seam<Host>& host() {
  static lumo::Seam<Host> h;
  return h;
}

bool dragFromTopStrip() {
  const Host h = *host();
  if (!h.window || !h.screens || !calcCursorPosition(*h.screens, h.window->bounds())) return false;
  h.window->startDragging();
  return true;
}

bool calcCursorPosition(const platform::Screens& screens, const QRect& bounds) {
  const QPointF p = QPointF(screens.cursorPosition()) - QPointF(bounds.topLeft());
  return p.x() >= 0 && p.y() >= 0 && p.x() < bounds.width() && p.y() < kTopStripHeight;
}

bool isPrimaryDisplay(const platform::Screens& screens, const QRect& bounds) {
  const platform::Display primary = screens.primaryDisplay();
  // Converted first because QRect::center() rounds to whole pixels.
  const QPointF centre = QRectF(bounds).center();
  platform::Display picked = primary;
  for (const platform::Display& d : screens.allDisplays()) {
    // The visible area's position with the display's full size.
    const QRectF area(QPointF(d.visible.topLeft()), QSizeF(d.full.size()));
    if (area.contains(centre)) {
      picked = d;
      break;
    }
  }
  // Displays are told apart by name alone, so two sharing a name count as the same one.
  return picked.name == primary.name;
}

}  // namespace window_tool
