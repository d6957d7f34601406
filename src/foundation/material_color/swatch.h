#pragma once

// Colour swatches: a primary colour with ten shades (50, 100 ... 900).
//
// `Swatches` are the standard Material Design colour swatches the theme
// chooses from; `ColorEx` turns any colour into a swatch the way the player's
// cover colours are turned into swatches (its low shades are the darker ones).

#include <QColor>
#include <QList>
#include <QMap>

namespace material_color {

struct MaterialSwatch {
  QColor primary;            // the 500 shade
  QMap<int, QColor> shades;  // 50, 100, 200, ... 900
  QColor shade(int s) const { return shades.value(s, primary); }
  bool operator==(const MaterialSwatch& o) const { return primary == o.primary && shades == o.shades; }
};

namespace Swatches {
const MaterialSwatch& red();
const MaterialSwatch& orange();
const MaterialSwatch& yellow();
const MaterialSwatch& green();
const MaterialSwatch& blue();
const MaterialSwatch& purple();
const MaterialSwatch& pink();
const MaterialSwatch& brown();
const MaterialSwatch& grey();
const MaterialSwatch& indigo();
}  // namespace Swatches

}  // namespace material_color

namespace ColorEx {
// The colour moved the fraction t towards opaque white / black, each 8-bit
// channel (alpha included) interpolated linearly.
QColor lighterWith(const QColor& c, double t);
QColor darkerWith(const QColor& c, double t);
// 50..400 darkerWith(0.5..0.1), 500 the colour, 600..900 lighterWith(0.1..0.4).
material_color::MaterialSwatch material(const QColor& c);
}  // namespace ColorEx
