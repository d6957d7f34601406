#include "ui/kit/control_kit/hsv_color.h"

#include <QHashFunctions>

#include <cmath>

namespace {

// The red, green and blue parts by the hue's sector (bounds tested in order).
struct Parts {
  double r, g, b;
};

Parts colorFromHue(double hue, double chroma, double secondary) {
  if (hue < 60) return {chroma, secondary, 0};
  if (hue < 120) return {secondary, chroma, 0};
  if (hue < 180) return {0, chroma, secondary};
  if (hue < 240) return {0, secondary, chroma};
  if (hue < 300) return {secondary, 0, chroma};
  return {chroma, 0, secondary};
}

// std::round rounds halves away from zero, as the conversion needs.
unsigned channel(double v) { return static_cast<unsigned>(static_cast<long long>(std::round(v * 255))) & 0xFF; }

QString decimal(double v) {
  // At least one digit after the point: 1 -> "1.0", 0.5 -> "0.5".
  QString s = QString::number(v, 'g', 17);
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1String("inf")) &&
      !s.contains(QLatin1String("nan")))
    s += QLatin1String(".0");
  return s;
}

}  // namespace

QRgb HSVColor::toColor() const {
  const double chroma = saturation * value;
  const double h = hue / 60.0;
  const double floored = h - 2.0 * std::floor(h / 2.0);  // floored remainder: never negative
  const double secondary = chroma * (1.0 - std::abs(floored - 1.0));
  const double match = value - chroma;
  const Parts p = colorFromHue(hue, chroma, secondary);
  return (channel(alpha) << 24) | (channel(p.r + match) << 16) | (channel(p.g + match) << 8) | channel(p.b + match);
}

QString HSVColor::toString() const {
  return QStringLiteral("HSVColor(%1, %2, %3, %4)").arg(decimal(alpha), decimal(hue), decimal(saturation), decimal(value));
}

size_t qHash(const HSVColor& c, size_t seed) {
  QtPrivate::QHashCombine combine;
  seed = combine(seed, c.alpha);
  seed = combine(seed, c.hue);
  seed = combine(seed, c.saturation);
  return combine(seed, c.value);
}
