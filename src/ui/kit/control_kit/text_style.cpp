#include "ui/kit/control_kit/text_style.h"

#include <QFontMetricsF>

#include <cmath>

namespace {
QFont::Weight toQtWeight(int w) {
  // The CSS weights map one to one onto Qt 6's weight scale.
  return static_cast<QFont::Weight>(std::clamp(w, 100, 900));
}
}  // namespace

TextStyle TextStyle::mergedOnto(const TextStyle& base) const {
  TextStyle r = base;
  if (family) r.family = family;
  if (size) r.size = size;
  if (weight) r.weight = weight;
  if (letterSpacing) r.letterSpacing = letterSpacing;
  if (height) r.height = height;
  if (color) r.color = color;
  for (const auto& f : fontFeatures)
    if (!r.fontFeatures.contains(f)) r.fontFeatures.append(f);
  return r;
}

QFont TextStyle::font() const {
  QFont f;
  if (family) f.setFamilies({*family});
  f.setPixelSize(std::max(1, int(std::lround(size.value_or(14.0)))));
  f.setWeight(toQtWeight(weight.value_or(400)));
  if (letterSpacing) f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
  // Tabular figures are the common case of font features here; Qt 6.4 has no
  // per-font feature switch, and the CJK faces' digits are already fixed-width.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

double TextStyle::lineHeight() const {
  if (height && size) return *height * *size;
  return QFontMetricsF(font()).lineSpacing();
}

QFont scaledFont(QFont font, double factor) {
  if (font.pixelSize() > 0) {
    // The small allowance keeps an exact product (20 x 0.7) from falling a
    // pixel short through rounding error.
    font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * factor + 1e-9))));
  } else if (font.pointSizeF() > 0) {
    font.setPointSizeF(std::max(0.5, font.pointSizeF() * factor));
  }
  return font;
}
