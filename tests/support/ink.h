#pragma once

// How well the text a widget paints stands out from what lies under it:
// the picture of `top` with the widget hidden (only what is under it) and
// with it shown, compared pixel by pixel inside `area` (in `top`'s
// coordinates). Antialiasing softens the edges of glyphs, never their
// cores: the best-contrasting pixel is the ink's own.

#include "ui/kit/material/paint.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

namespace lumo::test {

inline double inkContrast(QWidget* top, QWidget* widget, const QRect& area) {
  widget->hide();
  QCoreApplication::processEvents();
  const QImage under = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
  widget->show();
  QCoreApplication::processEvents();
  const QImage over = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
  double best = 1;
  const QRect box = area.intersected(under.rect());
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      best = std::max(best, kit::contrastRatio(under.pixelColor(x, y), over.pixelColor(x, y)));
  return best;
}

}  // namespace lumo::test
