#pragma once

// Tonal palettes and the Material 3 colour scheme made from a seed colour.
//
// `Scheme::tonalSpot(seed, dark)` is the scheme the toolkit builds for a seed
// by default: a primary palette at the seed's hue with chroma 36, secondary
// at chroma 16, tertiary 60 degrees further round at chroma 24, neutral 6,
// neutral-variant 8, and the fixed error palette (hue 25, chroma 84). Each
// role takes one tone of one palette; light and dark schemes differ only in
// the tones (the role table is in scheme.cpp).

#include "foundation/material_color/hct.h"

#include <QColor>

namespace material_color {

class TonalPalette {
 public:
  TonalPalette() = default;
  TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
  static TonalPalette fromArgb(Argb argb);

  Argb tone(double tone) const { return solveToArgb(hue_, chroma_, tone); }
  double hue() const { return hue_; }
  double chroma() const { return chroma_; }

 private:
  double hue_ = 0, chroma_ = 0;
};

struct ColorScheme {
  bool dark = false;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
  QColor surfaceDim, surfaceBright;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest;
  QColor outline, outlineVariant, shadow, scrim;
  QColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;
  QColor background, onBackground;

  // Every role mixed the fraction t of the way from a to b (the theme animation).
  static ColorScheme lerp(const ColorScheme& a, const ColorScheme& b, double t);
  bool operator==(const ColorScheme&) const = default;
};

struct Palettes {
  TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
  static Palettes tonalSpot(Argb seed);
};

ColorScheme schemeFromPalettes(const Palettes& p, bool dark);
inline ColorScheme tonalSpotScheme(Argb seed, bool dark) { return schemeFromPalettes(Palettes::tonalSpot(seed), dark); }

}  // namespace material_color
