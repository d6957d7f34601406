/*
 * Builds swatches of ten shades, either from fixed tables of colours or by mixing one colour
 * towards black and white. Each named accessor builds its table through `make` on its first call
 * and keeps it in a function-local static, so later callers share one object by reference.
 * `material` instead computes its shades through `towards` on each call and returns them by value.
 */
#include "foundation/material_color/swatch.h"

#include <cmath>
#include <initializer_list>

namespace material_color {
namespace {

// Values pair with keys by position, so a list must run from shade 50 to shade 900 and hold no
// more than ten entries, or `keys` is read past its end. The sixth value lands on 500 and becomes
// the primary.
MaterialSwatch make(std::initializer_list<QRgb> values) {
  static const int keys[] = {50, 100, 200, 300, 400, 500, 600, 700, 800, 900};
  MaterialSwatch s;
  int i = 0;
  // `fromRgba` keeps the alpha byte, so each literal needs its leading FF to be opaque.
  for (QRgb v : values) s.shades.insert(keys[i++], QColor::fromRgba(v));
  s.primary = s.shades.value(500);
  return s;
}

}  // namespace

namespace Swatches {
// The published Material Design (2014) colour palette.
const MaterialSwatch& red() {
  static const auto s = make({0xFFFFEBEE, 0xFFFFCDD2, 0xFFEF9A9A, 0xFFE57373, 0xFFEF5350, 0xFFF44336, 0xFFE53935,
                              0xFFD32F2F, 0xFFC62828, 0xFFB71C1C});
  return s;
}
const MaterialSwatch& orange() {
  static const auto s = make({0xFFFFF3E0, 0xFFFFE0B2, 0xFFFFCC80, 0xFFFFB74D, 0xFFFFA726, 0xFFFF9800, 0xFFFB8C00,
                              0xFFF57C00, 0xFFEF6C00, 0xFFE65100});
  return s;
}
const MaterialSwatch& yellow() {
  static const auto s = make({0xFFFFFDE7, 0xFFFFF9C4, 0xFFFFF59D, 0xFFFFF176, 0xFFFFEE58, 0xFFFFEB3B, 0xFFFDD835,
                              0xFFFBC02D, 0xFFF9A825, 0xFFF57F17});
  return s;
}
const MaterialSwatch& green() {
  static const auto s = make({0xFFE8F5E9, 0xFFC8E6C9, 0xFFA5D6A7, 0xFF81C784, 0xFF66BB6A, 0xFF4CAF50, 0xFF43A047,
                              0xFF388E3C, 0xFF2E7D32, 0xFF1B5E20});
  return s;
}
const MaterialSwatch& blue() {
  static const auto s = make({0xFFE3F2FD, 0xFFBBDEFB, 0xFF90CAF9, 0xFF64B5F6, 0xFF42A5F5, 0xFF2196F3, 0xFF1E88E5,
                              0xFF1976D2, 0xFF1565C0, 0xFF0D47A1});
  return s;
}
const MaterialSwatch& purple() {
  static const auto s = make({0xFFF3E5F5, 0xFFE1BEE7, 0xFFCE93D8, 0xFFBA68C8, 0xFFAB47BC, 0xFF9C27B0, 0xFF8E24AA,
                              0xFF7B1FA2, 0xFF6A1B9A, 0xFF4A148C});
  return s;
}
const MaterialSwatch& pink() {
  static const auto s = make({0xFFFCE4EC, 0xFFF8BBD0, 0xFFF48FB1, 0xFFF06292, 0xFFEC407A, 0xFFE91E63, 0xFFD81B60,
                              0xFFC2185B, 0xFFAD1457, 0xFF880E4F});
  return s;
}
const MaterialSwatch& brown() {
  static const auto s = make({0xFFEFEBE9, 0xFFD7CCC8, 0xFFBCAAA4, 0xFFA1887F, 0xFF8D6E63, 0xFF795548, 0xFF6D4C41,
                              0xFF5D4037, 0xFF4E342E, 0xFF3E2723});
  return s;
}
const MaterialSwatch& grey() {
  static const auto s = make({0xFFFAFAFA, 0xFFF5F5F5, 0xFFEEEEEE, 0xFFE0E0E0, 0xFFBDBDBD, 0xFF9E9E9E, 0xFF757575,
                              0xFF616161, 0xFF424242, 0xFF212121});
  return s;
}
const MaterialSwatch& indigo() {
  static const auto s = make({0xFFE8EAF6, 0xFFC5CAE9, 0xFF9FA8DA, 0xFF7986CB, 0xFF5C6BC0, 0xFF3F51B5, 0xFF3949AB,
                              0xFF303F9F, 0xFF283593, 0xFF1A237E});
  return s;
}
}  // namespace Swatches

}  // namespace material_color

namespace ColorEx {
namespace {
// Expects t within 0..1, which keeps each channel within 0..255. A channel of 100 at t 0.2 becomes
// 131 towards 255 and 80 towards 0.
QColor towards(const QColor& c, double t, int target) {
  auto ch = [t, target](int v) { return int(std::lround(v + (target - v) * t)); };
  // Alpha heads for 255 whichever target is given, so darkening a translucent colour also makes it
  // more opaque: alpha 100 at t 0.5 becomes 178.
  return QColor(ch(c.red()), ch(c.green()), ch(c.blue()), int(std::lround(c.alpha() + (255 - c.alpha()) * t)));
}
}  // namespace

QColor lighterWith(const QColor& c, double t) { return towards(c, t, 255); }
QColor darkerWith(const QColor& c, double t) { return towards(c, t, 0); }

material_color::MaterialSwatch material(const QColor& c) {
  material_color::MaterialSwatch s;
  s.primary = c;
  // A channel of 200 gives 100 at shade 50, 180 at 400, 211 at 700 and 222 at 900. Shade 500 is
  // `c` itself, with its alpha untouched.
  s.shades = {{50, darkerWith(c, 0.5)},  {100, darkerWith(c, 0.4)}, {200, darkerWith(c, 0.3)},
              {300, darkerWith(c, 0.2)}, {400, darkerWith(c, 0.1)}, {500, c},
              {600, lighterWith(c, 0.1)}, {700, lighterWith(c, 0.2)}, {800, lighterWith(c, 0.3)},
              {900, lighterWith(c, 0.4)}};
  return s;
}
}  // namespace ColorEx
