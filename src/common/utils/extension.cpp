/*
 * Derives lighter and darker shades of a colour by moving its RGB and alpha channels towards
 * opaque white or black, and builds a ten-shade swatch from them.
 */
#include "common/utils/extension.h"

#include <algorithm>
#include <cmath>

namespace ColorEx {
namespace {

// Going from 200 to 255 at 0.1 gives 205.5, cut to 205. The clamp keeps the channel valid for
// QColor when t lies outside 0..1.
int lerpChannel(int from, int to, double t) {
  // Truncation, as an integer conversion of the interpolated value would do.
  return std::clamp(static_cast<int>(std::trunc(from + (to - from) * t)), 0, 255);
}

QColor lerp(const QColor& from, const QColor& to, double t) {
  const QColor a = from.toRgb();
  return QColor(lerpChannel(a.red(), to.red(), t), lerpChannel(a.green(), to.green(), t),
                lerpChannel(a.blue(), to.blue(), t), lerpChannel(a.alpha(), to.alpha(), t));
}

}  // namespace

QColor lighterWith(const QColor& color, double t) { return lerp(color, QColor(255, 255, 255, 255), t); }
QColor darkerWith(const QColor& color, double t) { return lerp(color, QColor(0, 0, 0, 255), t); }

MaterialSwatch material(const QColor& color) {
  MaterialSwatch s;
  // The same conversion as for shade 500, so the two compare equal.
  s.primary = color.toRgb();
  s.shades = {
      {50, darkerWith(color, 0.5)},   {100, darkerWith(color, 0.4)},  {200, darkerWith(color, 0.3)},
      {300, darkerWith(color, 0.2)},  {400, darkerWith(color, 0.1)},  {500, color.toRgb()},
      {600, lighterWith(color, 0.1)}, {700, lighterWith(color, 0.2)}, {800, lighterWith(color, 0.3)},
      {900, lighterWith(color, 0.4)},
  };
  return s;
}

}  // namespace ColorEx
