#pragma once

// A text style: the attributes of a run of text, each of which may be unset.
//
// Unset attributes are inherited from the surrounding style (`merge`). Sizes
// and letter spacing are logical pixels; `height` is the line height as a
// multiple of the size. `font()` makes the QFont to draw with.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

struct TextStyle {
  std::optional<QString> family;
  std::optional<double> size;
  std::optional<int> weight;           // 100..900, as in CSS
  std::optional<double> letterSpacing;
  std::optional<double> height;
  std::optional<QColor> color;
  QStringList fontFeatures;            // e.g. "tnum" for tabular figures

  // This style's set attributes over `base`.
  TextStyle mergedOnto(const TextStyle& base) const;
  // A copy with `other`'s set attributes over this one.
  TextStyle merge(const TextStyle& other) const { return other.mergedOnto(*this); }

  TextStyle withSize(double s) const { auto c = *this; c.size = s; return c; }
  TextStyle withWeight(int w) const { auto c = *this; c.weight = w; return c; }
  TextStyle withColor(const QColor& col) const { auto c = *this; c.color = col; return c; }

  QFont font() const;
  // Line height in pixels: size x height, or the font's own line spacing when unset.
  double lineHeight() const;

  bool operator==(const TextStyle&) const = default;
};

// `font` at `factor` times its size, whether it is sized in pixels (as every
// font made from a TextStyle and the application font are) or in points.
// Pixel sizes round down, so a font shrunk to fit a width does fit; never
// below one pixel.
QFont scaledFont(QFont font, double factor);
