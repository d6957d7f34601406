#pragma once

// A colour as hue, saturation and value, and its conversion to 32-bit ARGB.
//
// The components are taken as they are (no checks, no clamping). The colour
// wheel builds its hue stops from these; hue 360 gives the same red as 0.

#include <QRgb>
#include <QString>

#include <cstddef>

class HSVColor final {
 public:
  constexpr HSVColor(double alpha, double hue, double saturation, double value)
      : alpha(alpha), hue(hue), saturation(saturation), value(value) {}

  const double alpha, hue, saturation, value;

  // 0xAARRGGBB; channels round halves away from zero.
  QRgb toColor() const;
  // "HSVColor(1.0, 300.0, 1.0, 1.0)"
  QString toString() const;

  bool operator==(const HSVColor& o) const {
    return alpha == o.alpha && hue == o.hue && saturation == o.saturation && value == o.value;
  }
};

size_t qHash(const HSVColor& c, size_t seed = 0);
