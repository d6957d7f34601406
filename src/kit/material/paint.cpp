/*
 * Painting helpers for widgets that follow the theme: rounded outlines, soft shadows, colour
 * mixing and a repaint when the theme changes. They keep no state; a shadow is painted from an
 * outline the caller supplies.
 */
#include "kit/material/paint.h"

#include "common/utils/theme.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kit {

QPainterPath shapePath(const QRectF& rect, std::optional<double> radius) {
  QPainterPath path;
  // A radius is capped at half the shorter side, so 30 on a 100x40 rectangle becomes 20.
  const double r = radius ? std::min({*radius, rect.width() / 2, rect.height() / 2})
                          : std::min(rect.width(), rect.height()) / 2;
  if (r <= 0) path.addRect(rect);
  else path.addRoundedRect(rect, r, r);
  return path;
}

void paintShadow(QPainter& p, const QPainterPath& shape, double elevation, const QColor& shadow) {
  if (elevation <= 0) return;
  // A few widening, fading copies of the shape below it stand in for a blur.
  p.save();
  p.setPen(Qt::NoPen);
  const int steps = 4;
  for (int i = steps; i >= 1; --i) {
    // Widest and faintest first: elevation 4 spreads by 4, 3, 2, 1 at opacities 0.05, 0.07, 0.09,
    // 0.11.
    const double spread = elevation * i / steps;
    QPainterPathStroker stroker;
    // The stroke is centred on the outline, so half its width lies outside.
    stroker.setWidth(spread * 2);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath grown = shape.united(stroker.createStroke(shape)).translated(0, elevation * 0.5);
    p.setBrush(withOpacity(shadow, 0.05 + 0.02 * (steps - i)));
    p.drawPath(grown);
  }
  p.restore();
}

QColor withOpacity(QColor c, double opacity) {
  // Scales the alpha the colour already has: 0.5 at opacity 0.5 gives 0.25.
  c.setAlphaF(std::clamp(c.alphaF() * opacity, 0.0, 1.0));
  return c;
}

QColor tinted(const QColor& surface, const QColor& tint, double elevation) {
  // The Material 3 surface-tint opacities at elevations 0, 1, 3, 6, 8, 12.
  double a = 0;
  if (elevation >= 12) a = 0.14;
  else if (elevation >= 8) a = 0.12;
  else if (elevation >= 6) a = 0.11;
  else if (elevation >= 3) a = 0.08;
  else if (elevation >= 1) a = 0.05;
  auto mix = [a](int s, int t) { return int(std::lround(s + (t - s) * a)); };
  return QColor(mix(surface.red(), tint.red()), mix(surface.green(), tint.green()), mix(surface.blue(), tint.blue()),
                surface.alpha());
}

void followTheme(QWidget* w) {
  // Passing the widget as context ends the connection when it is destroyed.
  QObject::connect(&Theme::instance(), &Theme::changed, w, [w] { w->update(); });
}

}  // namespace kit
