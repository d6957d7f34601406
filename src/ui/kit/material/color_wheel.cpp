#include "ui/kit/material/color_wheel.h"

#include "ui/kit/control_kit/hsv_color.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace kit {

ColorWheel::ColorWheel(QWidget* parent) : QWidget(parent) {}

void ColorWheel::paint(QPainter& p, QSizeF size) {
  const QRectF r(QPointF(0, 0), size);
  QPainterPath shape;
  shape.addRoundedRect(r, 8, 8);

  // Red at the right, then clockwise (screen y grows downward) magenta,
  // blue, cyan, green, yellow, red. Qt's conical gradient runs
  // counter-clockwise from 0 degrees, so the stops are laid out mirrored.
  const double hues[] = {360, 300, 240, 180, 120, 60, 0};
  QConicalGradient sweep(r.center(), 0);
  for (int k = 0; k < 7; ++k) {
    const QColor c = QColor::fromRgba(HSVColor(1, hues[k], 1, 1).toColor());
    sweep.setColorAt(1.0 - k / 6.0, c);
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(shape, sweep);

  QRadialGradient glow(r.center(), std::min(r.width(), r.height()) * 0.5);
  glow.setColorAt(0, QColor::fromRgba(0xFFFFFFFF));
  glow.setColorAt(1, QColor::fromRgba(0x00FFFFFF));
  glow.setSpread(QGradient::PadSpread);
  p.fillPath(shape, glow);
  p.restore();
}

void ColorWheel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(p, QSizeF(size()));
}

}  // namespace kit
