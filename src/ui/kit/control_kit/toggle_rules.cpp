/*
 * Resolves the colours, sizes and thumb position of a switch and a radio, and evaluates the easing
 * curves that shape the thumb's change of size. Everything here is stateless. The colour functions
 * are ordered tests in which the first match returns, so a test for combined states has to stay
 * above the single states it contains. thumbSize runs its phases through Cubic::transform and
 * flipped, and thumbOrigin places a thumb of whatever size it is given.
 */
#include "ui/kit/control_kit/toggle_rules.h"

#include <algorithm>
#include <cmath>

namespace {

// Scales the alpha the colour already has, so a translucent scheme colour stays proportionally
// translucent and a factor of 1.0 changes nothing.
QColor opacity(QColor c, double o) {
  c.setAlphaF(c.alphaF() * o);
  return c;
}

QSizeF lerpSize(QSizeF a, QSizeF b, double t) {
  return {a.width() + (b.width() - a.width()) * t, a.height() + (b.height() - a.height()) * t};
}

}  // namespace

// The curve is parametric, so the parameter whose x equals t is searched for first and y is read
// there. The search needs x to rise steadily, which holds while x1 and x2 lie in 0..1; y1 and y2
// may leave that range, as in easeOutBack. For standardEasing, parameter 0.5 gives x = 0.2 and y =
// 0.5, so transform(0.2) is 0.5.
double Cubic::transform(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // One coordinate of the Bezier; the start point is 0 and adds no term, and the end point is 1
  // and leaves m cubed.
  auto at = [](double a, double b, double m) {
    return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
  };
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {  // bisection on x: converges far below a pixel
    const double mid = (lo + hi) / 2;
    if (at(x1, x2, mid) < t) lo = mid;
    else hi = mid;
  }
  return at(y1, y2, (lo + hi) / 2);
}

// Mirrors the curve about its centre: flipped(standardEasing, 0.8) is 1 - transform(0.2) = 0.5.
double flipped(const Cubic& c, double t) { return 1.0 - c.transform(1.0 - t); }

namespace switch_rules {

QSizeF switchSize(TapTargetSize target) {
  return {kSwitchWidth, target == TapTargetSize::padded ? 48.0 : 40.0};
}

QColor thumbColor(WidgetStates s, const material_color::ColorScheme& c) {
  using S = WidgetState;
  if (s.has(S::disabled) && s.has(S::selected)) return opacity(c.surface, 1.0);
  if (s.has(S::disabled)) return opacity(c.onSurface, 0.38);
  if (s.has(S::selected) && (s.has(S::pressed) || s.has(S::hovered) || s.has(S::focused))) return c.primaryContainer;
  if (s.has(S::selected)) return c.onPrimary;
  return c.outline;
}

QColor trackColor(WidgetStates s, const material_color::ColorScheme& c) {
  using S = WidgetState;
  if (s.has(S::disabled) && s.has(S::selected)) return opacity(c.onSurface, 0.12);
  if (s.has(S::disabled)) return opacity(c.surfaceContainerHighest, 0.12);
  if (s.has(S::selected)) return c.primary;
  return c.surfaceContainerHighest;
}

// Selected is tested before disabled, so a disabled switch that is on has a transparent outline
// too.
std::optional<QColor> trackOutlineColor(WidgetStates s, const material_color::ColorScheme& c) {
  using S = WidgetState;
  if (s.has(S::selected)) return QColor(Qt::transparent);
  if (s.has(S::disabled)) return opacity(c.onSurface, 0.12);
  return c.outline;
}

std::optional<QColor> overlayColor(WidgetStates s, const material_color::ColorScheme& c) {
  using S = WidgetState;
  const QColor base = s.has(S::selected) ? c.primary : c.onSurface;
  // Pressed comes before hovered because a pressed control is usually hovered as well, and the
  // stronger tint has to win.
  if (s.has(S::pressed)) return opacity(base, 0.12);
  if (s.has(S::hovered)) return opacity(base, 0.08);
  if (s.has(S::focused)) return opacity(base, 0.12);
  return std::nullopt;
}

QColor iconColor(WidgetStates s, const material_color::ColorScheme& c) {
  using S = WidgetState;
  if (s.has(S::disabled) && s.has(S::selected)) return opacity(c.onSurface, 0.38);
  if (s.has(S::disabled)) return opacity(c.surfaceContainerHighest, 0.38);
  if (s.has(S::selected)) return c.onPrimaryContainer;
  return c.surfaceContainerHighest;
}

// Going forward, the thumb stretches to the transitional size by t = 0.11, settles to the on size
// by 0.83 and then holds. The backward branch is read with t falling from 1: on size to
// transitional at 0.89, to off size at 0.17, then hold. Both branches agree at t = 0 and t = 1, so
// changing direction at either end causes no jump.
QSizeF thumbSize(double t, bool forward, QSizeF offSize, QSizeF onSize) {
  t = std::clamp(t, 0.0, 1.0);
  const QSizeF mid = kTransitionalThumbSize;
  if (forward) {
    // Weights 11, 72, 17.
    const double a = 0.11, b = 0.83;
    if (t < a) return lerpSize(offSize, mid, curves::switchThumbIn.transform(t / a));
    if (t < b) return lerpSize(mid, onSize, curves::standardEasing.transform((t - a) / (b - a)));
    return onSize;
  }
  // Weights 17, 72, 11.
  const double a = 0.17, b = 0.89;
  if (t < a) return offSize;
  // The flipped curve makes the motion ease as it does forward when t runs downwards.
  if (t < b) return lerpSize(offSize, mid, flipped(curves::standardEasing, (t - a) / (b - a)));
  return lerpSize(mid, onSize, flipped(curves::switchThumbIn, (t - b) / (1 - b)));
}

QPointF trackOrigin(QSizeF control) {
  return {(control.width() - kTrackWidth) / 2, (control.height() - kTrackHeight) / 2};
}

// The terms reduce to a thumb centred at track x + 13 + 16p in a 56-wide control, whatever its
// width, so stretching never shifts the centre. In a 56 x 40 control the track starts at (7, 7),
// and an 18 x 18 thumb at p = 0 goes to (11, 11).
QPointF thumbOrigin(QSizeF control, QSizeF thumb, double p) {
  const QPointF t = trackOrigin(control);
  const double w = thumb.width(), h = thumb.height();
  const double x = t.x() - (h / 2 - kTrackRadius) - (w - h) / 2 + p * trackInnerLength(control.width());
  const double y = t.y() - (h / 2 - kTrackRadius);
  return {x, y};
}

}  // namespace switch_rules

namespace radio_rules {

QSizeF radioSize(TapTargetSize target) {
  const double side = target == TapTargetSize::padded ? 48.0 : 40.0;
  return {side, side};
}

// A disabled radio gets the same faded colour whether or not it is selected.
QColor fillColor(WidgetStates s, const material_color::ColorScheme& c) {
  using S = WidgetState;
  if (s.has(S::selected) && !s.has(S::disabled)) return c.primary;
  if (s.has(S::disabled)) return opacity(c.onSurface, 0.38);
  if (s.has(S::pressed) || s.has(S::hovered) || s.has(S::focused)) return c.onSurface;
  // A scheme may leave this colour unset; a default QColor is invalid, so onSurface stands in.
  return c.onSurfaceVariant.isValid() ? c.onSurfaceVariant : c.onSurface;
}

// Hover and focus tint with primary when selected and onSurface when not; pressing swaps the two.
QColor overlayColor(WidgetStates s, const material_color::ColorScheme& c) {
  using S = WidgetState;
  if (s.has(S::selected)) {
    if (s.has(S::pressed)) return opacity(c.onSurface, 0.12);
    if (s.has(S::hovered)) return opacity(c.primary, 0.08);
    if (s.has(S::focused)) return opacity(c.primary, 0.12);
    return QColor(Qt::transparent);
  }
  if (s.has(S::pressed)) return opacity(c.primary, 0.12);
  if (s.has(S::hovered)) return opacity(c.onSurface, 0.08);
  if (s.has(S::focused)) return opacity(c.onSurface, 0.12);
  return QColor(Qt::transparent);
}

}  // namespace radio_rules
