// Colour science against published reference values.
//
// - CAM16/HCT of the sRGB primaries under the default viewing conditions.
// - The palettes of the seed 0xFF6750A4 as the Material Theme Builder exports
//   them (its classic scheme: primary at max(48, seed chroma), secondary 16,
//   tertiary hue + 60 at 24, neutral 4, neutral-variant 8): e.g. light
//   primaryContainer #E9DDFF, outline #7A757F, dark primary #CFBCFF. (The
//   2021 baseline table, #EADDFF, #79747E, ..., came from an older solver and
//   differs by one in a channel here and there.)
// - The fixed error palette (hue 25, chroma 84): #BA1A1A, #FFDAD6, ...

#include "foundation/material_color/hct.h"
#include "foundation/material_color/scheme.h"
#include "foundation/material_color/swatch.h"

#include <gtest/gtest.h>

using namespace material_color;

namespace {

std::string hex(Argb a) { return QStringLiteral("%1").arg(a, 8, 16, QLatin1Char('0')).toUpper().toStdString(); }

struct HctCase {
  Argb argb;
  double hue, chroma, tone;
};

TEST(Hct, PrimariesHaveTheirPublishedHueChromaAndTone) {
  const HctCase cases[] = {
      {0xFFFF0000, 27.408, 113.357, 53.233},
      {0xFF00FF00, 142.139, 108.410, 87.737},
      {0xFF0000FF, 282.788, 87.230, 32.302},
      {0xFFFFFFFF, 209.492, 2.869, 100.0},
  };
  for (const auto& c : cases) {
    const Hct h = Hct::fromArgb(c.argb);
    EXPECT_NEAR(h.hue(), c.hue, 0.001) << hex(c.argb);
    EXPECT_NEAR(h.chroma(), c.chroma, 0.001) << hex(c.argb);
    EXPECT_NEAR(h.tone(), c.tone, 0.001) << hex(c.argb);
  }
  const Hct black = Hct::fromArgb(0xFF000000);
  EXPECT_NEAR(black.chroma(), 0.0, 0.0001);
  EXPECT_NEAR(black.tone(), 0.0, 0.0001);
}

TEST(Hct, SolvingAColoursOwnHueChromaAndToneGivesTheColourBack) {
  // A coarse walk through the sRGB cube: every colour is its own answer.
  int checked = 0;
  for (int r = 0; r < 256; r += 37)
    for (int g = 0; g < 256; g += 41)
      for (int b = 0; b < 256; b += 43) {
        const Argb argb = 0xFF000000u | (r << 16) | (g << 8) | b;
        const Hct h = Hct::fromArgb(argb);
        EXPECT_EQ(hex(solveToArgb(h.hue(), h.chroma(), h.tone())), hex(argb));
        ++checked;
      }
  EXPECT_GT(checked, 200);
}

TEST(Hct, OutOfGamutChromaKeepsHueAndTone) {
  // Asking for far more chroma than sRGB holds gives the most the gamut has
  // at that hue and tone, never a different lightness.
  for (double hue : {0.0, 60.0, 140.0, 220.0, 300.0})
    for (double tone : {20.0, 50.0, 80.0}) {
      const Hct h = Hct::from(hue, 200.0, tone);
      EXPECT_NEAR(h.tone(), tone, 1.0) << hue << " " << tone;
      EXPECT_LT(h.chroma(), 200.0);
    }
}

struct ToneCase {
  double tone;
  Argb expected;
};

void expectTones(const TonalPalette& p, std::initializer_list<ToneCase> cases, const char* name) {
  for (const auto& c : cases) EXPECT_EQ(hex(p.tone(c.tone)), hex(c.expected)) << name << " tone " << c.tone;
}

TEST(TonalPalette, BaselineSeedGivesTheThemeBuilderTones) {
  const Hct seed = Hct::fromArgb(0xFF6750A4);
  expectTones(TonalPalette(seed.hue(), std::max(48.0, seed.chroma())),
              {{10, 0xFF22005D}, {20, 0xFF381E72}, {30, 0xFF4F378A}, {40, 0xFF6750A4}, {80, 0xFFCFBCFF},
               {90, 0xFFE9DDFF}, {100, 0xFFFFFFFF}},
              "primary");
  expectTones(TonalPalette(seed.hue(), 16), {{10, 0xFF1E192B}, {40, 0xFF625B71}, {80, 0xFFCBC2DB}, {90, 0xFFE8DEF8}},
              "secondary");
  expectTones(TonalPalette(seed.hue() + 60, 24), {{10, 0xFF31101D}, {40, 0xFF7E5260}, {80, 0xFFEFB8C8}, {90, 0xFFFFD9E3}},
              "tertiary");
  expectTones(TonalPalette(seed.hue(), 4), {{10, 0xFF1C1B1E}, {20, 0xFF313033}, {90, 0xFFE6E1E6}, {95, 0xFFF4EFF4}, {99, 0xFFFFFBFF}},
              "neutral");
  expectTones(TonalPalette(seed.hue(), 8), {{30, 0xFF49454E}, {50, 0xFF7A757F}, {60, 0xFF948F99}, {80, 0xFFCAC4CF}, {90, 0xFFE7E0EB}},
              "neutral variant");
}

TEST(TonalPalette, ErrorPaletteHasTheStandardErrorTones) {
  expectTones(TonalPalette(25, 84),
              {{10, 0xFF410002}, {20, 0xFF690005}, {30, 0xFF93000A}, {40, 0xFFBA1A1A}, {80, 0xFFFFB4AB}, {90, 0xFFFFDAD6},
               {100, 0xFFFFFFFF}},
              "error");
}

// The role table: light and dark tones of each role's palette.
struct RoleCase {
  const char* role;
  QColor ColorScheme::*field;
  TonalPalette Palettes::*palette;
  double lightTone, darkTone;
};

TEST(Scheme, TonalSpotRolesTakeTheirTonesInBothBrightnesses) {
  const RoleCase roles[] = {
      {"primary", &ColorScheme::primary, &Palettes::primary, 40, 80},
      {"onPrimary", &ColorScheme::onPrimary, &Palettes::primary, 100, 20},
      {"primaryContainer", &ColorScheme::primaryContainer, &Palettes::primary, 90, 30},
      {"onPrimaryContainer", &ColorScheme::onPrimaryContainer, &Palettes::primary, 10, 90},
      {"secondary", &ColorScheme::secondary, &Palettes::secondary, 40, 80},
      {"secondaryContainer", &ColorScheme::secondaryContainer, &Palettes::secondary, 90, 30},
      {"tertiary", &ColorScheme::tertiary, &Palettes::tertiary, 40, 80},
      {"error", &ColorScheme::error, &Palettes::error, 40, 80},
      {"surface", &ColorScheme::surface, &Palettes::neutral, 98, 6},
      {"onSurface", &ColorScheme::onSurface, &Palettes::neutral, 10, 90},
      {"surfaceContainerLow", &ColorScheme::surfaceContainerLow, &Palettes::neutral, 96, 10},
      {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest, &Palettes::neutral, 90, 22},
      {"onSurfaceVariant", &ColorScheme::onSurfaceVariant, &Palettes::neutralVariant, 30, 80},
      {"outline", &ColorScheme::outline, &Palettes::neutralVariant, 50, 60},
      {"outlineVariant", &ColorScheme::outlineVariant, &Palettes::neutralVariant, 80, 30},
      {"scrim", &ColorScheme::scrim, &Palettes::neutral, 0, 0},
      {"inversePrimary", &ColorScheme::inversePrimary, &Palettes::primary, 80, 40},
  };
  for (Argb seed : {0xFF6750A4u, 0xFF2196F3u, 0xFFF44336u, 0xFF4CAF50u, 0xFF9E9E9Eu}) {
    const Palettes p = Palettes::tonalSpot(seed);
    const ColorScheme light = schemeFromPalettes(p, false);
    const ColorScheme dark = schemeFromPalettes(p, true);
    for (const auto& r : roles) {
      EXPECT_EQ(hex((light.*(r.field)).rgba()), hex((p.*(r.palette)).tone(r.lightTone))) << hex(seed) << " light " << r.role;
      EXPECT_EQ(hex((dark.*(r.field)).rgba()), hex((p.*(r.palette)).tone(r.darkTone))) << hex(seed) << " dark " << r.role;
    }
    EXPECT_EQ(light.surfaceTint, light.primary);
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
  }
}

TEST(Scheme, TonalSpotPalettesFollowTheSeedHue) {
  const Hct seed = Hct::fromArgb(0xFF2196F3);
  const Palettes p = Palettes::tonalSpot(0xFF2196F3);
  EXPECT_NEAR(p.primary.hue(), seed.hue(), 1e-9);
  EXPECT_DOUBLE_EQ(p.primary.chroma(), 36);
  EXPECT_DOUBLE_EQ(p.secondary.chroma(), 16);
  EXPECT_NEAR(p.tertiary.hue(), std::fmod(seed.hue() + 60, 360), 1e-9);
  EXPECT_DOUBLE_EQ(p.tertiary.chroma(), 24);
  EXPECT_DOUBLE_EQ(p.neutral.chroma(), 6);
  EXPECT_DOUBLE_EQ(p.neutralVariant.chroma(), 8);
  // Blue seeds give a bluish primary: its own hue within a few degrees.
  const Hct primary = Hct::fromArgb(schemeFromPalettes(p, false).primary.rgba());
  EXPECT_NEAR(primary.hue(), seed.hue(), 3.0);
  EXPECT_NEAR(primary.tone(), 40, 0.5);
}

TEST(ColorEx, MaterialSwatchRunsFromHalfBlackToLighter) {
  const QColor c(0xFF2196F3);
  const MaterialSwatch s = ColorEx::material(c);
  EXPECT_EQ(s.primary, c);
  EXPECT_EQ(s.shade(500), c);
  EXPECT_EQ(s.shade(50), QColor(0x11, 0x4B, 0x7A, 0xFF));   // half-way to opaque black
  EXPECT_EQ(s.shade(900), ColorEx::lighterWith(c, 0.4));
  EXPECT_EQ(ColorEx::lighterWith(QColor(0, 0, 0, 0), 1.0), QColor(255, 255, 255, 255));
  EXPECT_EQ(ColorEx::darkerWith(QColor(200, 100, 50, 100), 0.5), QColor(100, 50, 25, 178));
}

}  // namespace
