#include "foundation/material_color/scheme.h"

#include <cmath>

namespace material_color {

TonalPalette TonalPalette::fromArgb(Argb argb) {
  const Hct h = Hct::fromArgb(argb);
  return {h.hue(), h.chroma()};
}

Palettes Palettes::tonalSpot(Argb seed) {
  const Hct s = Hct::fromArgb(seed);
  const double hue = s.hue();
  Palettes p;
  p.primary = {hue, 36.0};
  p.secondary = {hue, 16.0};
  p.tertiary = {std::fmod(hue + 60.0, 360.0), 24.0};
  p.neutral = {hue, 6.0};
  p.neutralVariant = {hue, 8.0};
  p.error = {25.0, 84.0};
  return p;
}

ColorScheme schemeFromPalettes(const Palettes& p, bool dark) {
  auto c = [](Argb argb) { return QColor::fromRgba(argb); };
  // Tone of each role: light first, dark second.
  auto t = [dark](double light, double darkTone) { return dark ? darkTone : light; };
  ColorScheme s;
  s.dark = dark;
  s.primary = c(p.primary.tone(t(40, 80)));
  s.onPrimary = c(p.primary.tone(t(100, 20)));
  s.primaryContainer = c(p.primary.tone(t(90, 30)));
  s.onPrimaryContainer = c(p.primary.tone(t(10, 90)));
  s.secondary = c(p.secondary.tone(t(40, 80)));
  s.onSecondary = c(p.secondary.tone(t(100, 20)));
  s.secondaryContainer = c(p.secondary.tone(t(90, 30)));
  s.onSecondaryContainer = c(p.secondary.tone(t(10, 90)));
  s.tertiary = c(p.tertiary.tone(t(40, 80)));
  s.onTertiary = c(p.tertiary.tone(t(100, 20)));
  s.tertiaryContainer = c(p.tertiary.tone(t(90, 30)));
  s.onTertiaryContainer = c(p.tertiary.tone(t(10, 90)));
  s.error = c(p.error.tone(t(40, 80)));
  s.onError = c(p.error.tone(t(100, 20)));
  s.errorContainer = c(p.error.tone(t(90, 30)));
  s.onErrorContainer = c(p.error.tone(t(10, 90)));
  s.surface = c(p.neutral.tone(t(98, 6)));
  s.onSurface = c(p.neutral.tone(t(10, 90)));
  s.surfaceDim = c(p.neutral.tone(t(87, 6)));
  s.surfaceBright = c(p.neutral.tone(t(98, 24)));
  s.surfaceContainerLowest = c(p.neutral.tone(t(100, 4)));
  s.surfaceContainerLow = c(p.neutral.tone(t(96, 10)));
  s.surfaceContainer = c(p.neutral.tone(t(94, 12)));
  s.surfaceContainerHigh = c(p.neutral.tone(t(92, 17)));
  s.surfaceContainerHighest = c(p.neutral.tone(t(90, 22)));
  s.surfaceVariant = s.surfaceContainerHighest;
  s.onSurfaceVariant = c(p.neutralVariant.tone(t(30, 80)));
  s.outline = c(p.neutralVariant.tone(t(50, 60)));
  s.outlineVariant = c(p.neutralVariant.tone(t(80, 30)));
  s.shadow = c(p.neutral.tone(0));
  s.scrim = c(p.neutral.tone(0));
  s.inverseSurface = c(p.neutral.tone(t(20, 90)));
  s.onInverseSurface = c(p.neutral.tone(t(95, 20)));
  s.inversePrimary = c(p.primary.tone(t(80, 40)));
  s.surfaceTint = s.primary;
  s.background = s.surface;
  s.onBackground = s.onSurface;
  return s;
}

ColorScheme ColorScheme::lerp(const ColorScheme& a, const ColorScheme& b, double t) {
  auto mix = [t](const QColor& x, const QColor& y) {
    auto ch = [t](int p, int q) { return int(std::lround(p + (q - p) * t)); };
    return QColor(ch(x.red(), y.red()), ch(x.green(), y.green()), ch(x.blue(), y.blue()),
                  ch(x.alpha(), y.alpha()));
  };
  ColorScheme s;
  s.dark = t < 0.5 ? a.dark : b.dark;
#define LUMO_MIX(f) s.f = mix(a.f, b.f);
  LUMO_MIX(primary) LUMO_MIX(onPrimary) LUMO_MIX(primaryContainer) LUMO_MIX(onPrimaryContainer)
  LUMO_MIX(secondary) LUMO_MIX(onSecondary) LUMO_MIX(secondaryContainer) LUMO_MIX(onSecondaryContainer)
  LUMO_MIX(tertiary) LUMO_MIX(onTertiary) LUMO_MIX(tertiaryContainer) LUMO_MIX(onTertiaryContainer)
  LUMO_MIX(error) LUMO_MIX(onError) LUMO_MIX(errorContainer) LUMO_MIX(onErrorContainer)
  LUMO_MIX(surface) LUMO_MIX(onSurface) LUMO_MIX(surfaceVariant) LUMO_MIX(onSurfaceVariant)
  LUMO_MIX(surfaceDim) LUMO_MIX(surfaceBright)
  LUMO_MIX(surfaceContainerLowest) LUMO_MIX(surfaceContainerLow) LUMO_MIX(surfaceContainer)
  LUMO_MIX(surfaceContainerHigh) LUMO_MIX(surfaceContainerHighest)
  LUMO_MIX(outline) LUMO_MIX(outlineVariant) LUMO_MIX(shadow) LUMO_MIX(scrim)
  LUMO_MIX(inverseSurface) LUMO_MIX(onInverseSurface) LUMO_MIX(inversePrimary) LUMO_MIX(surfaceTint)
  LUMO_MIX(background) LUMO_MIX(onBackground)
#undef LUMO_MIX
  return s;
}

}  // namespace material_color
