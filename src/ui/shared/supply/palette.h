#pragma once

// Colour palette of a picture: its dominant colours and six named swatches
// (light/normal/dark vibrant and muted), found the way the common Android
// palette does it, written afresh here.
//
// The picture is scaled to at most 112 x 112 pixels' area, its colours
// reduced to 5 bits a channel, and the colour box split at the population
// median of its longest side until there are 16 boxes; each box's mean
// colour is a swatch. Near-black, near-white and the skin-tone line are left
// out. Each named target then takes the unused swatch that best fits its
// saturation and lightness ranges (weights 0.24 saturation, 0.52 lightness,
// 0.24 population), vibrant targets first.

#include <QColor>
#include <QImage>
#include <QList>

#include <optional>

struct PaletteSwatch {
  QColor color;
  int population = 0;
};

struct Palette {
  QList<PaletteSwatch> swatches;  // most populous first
  std::optional<QColor> lightVibrant, vibrant, darkVibrant, lightMuted, muted, darkMuted;

  QList<QColor> colors() const;
  static Palette fromImage(const QImage& image, int maxColors = 16);
};
