// The type scale, the family by locale and the text theme.

#include "ui/kit/control_kit/typography.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

struct ScaleCase {
  const char* name;
  // The accessor itself, not its result: the style is fetched when the loop calls it, and the name
  // labels a failure.
  const TextStyle& (*style)();
  double size;
  int weight;
  double spacing, height;
};

TEST(Typography, EveryStyleHasItsSizeWeightSpacingAndHeight) {
  const ScaleCase cases[] = {
      {"displayLarge", Typography::displayLarge, 57, 400, -0.25, 1.12},
      {"displayMedium", Typography::displayMedium, 45, 400, 0, 1.16},
      {"displaySmall", Typography::displaySmall, 36, 400, 0, 1.22},
      {"headlineLarge", Typography::headlineLarge, 32, 400, 0, 1.25},
      {"headlineMedium", Typography::headlineMedium, 28, 400, 0, 1.29},
      {"headlineSmall", Typography::headlineSmall, 24, 400, 0, 1.33},
      {"titleLarge", Typography::titleLarge, 22, 400, 0, 1.27},
      {"titleMedium", Typography::titleMedium, 16, 500, 0.15, 1.5},
      {"titleSmall", Typography::titleSmall, 14, 500, 0.1, 1.43},
      {"bodyLarge", Typography::bodyLarge, 16, 400, 0.5, 1.5},
      {"bodyMedium", Typography::bodyMedium, 14, 400, 0.25, 1.43},
      {"bodySmall", Typography::bodySmall, 12, 400, 0.4, 1.33},
      {"labelLarge", Typography::labelLarge, 14, 500, 0.1, 1.43},
      {"labelMedium", Typography::labelMedium, 12, 500, 0.5, 1.33},
      {"labelSmall", Typography::labelSmall, 11, 500, 0.5, 1.45},
      {"light", Typography::light, 12, 300, 0.4, 1.33},
      {"regular", Typography::regular, 14, 400, 0.25, 1.43},
      {"medium", Typography::medium, 16, 500, 0.15, 1.5},
      {"bold", Typography::bold, 20, 700, 0, 1.29},
      {"black", Typography::black, 24, 900, 0, 1.25},
  };
  for (const auto& c : cases) {
    const TextStyle& s = c.style();
    EXPECT_EQ(*s.size, c.size) << c.name;
    EXPECT_EQ(*s.weight, c.weight) << c.name;
    EXPECT_DOUBLE_EQ(*s.letterSpacing, c.spacing) << c.name;
    EXPECT_DOUBLE_EQ(*s.height, c.height) << c.name;
    // The styles take their family from the locale in force at their first use, so this holds
    // while nothing has set another locale before them.
    EXPECT_EQ(*s.family, QStringLiteral("Noto Sans CJK SC")) << c.name;
    // The scale leaves the colour open; whoever draws the text adds one, for example with
    // withColor().
    EXPECT_FALSE(s.color.has_value()) << c.name;
  }
}

TEST(Typography, NamedWeightsEqualTheirScaleTwins) {
  // Whole styles are compared, so a change to one of a pair must be made to its twin too. Regular
  // and bodyMedium, for instance, are both 14 pixels, weight 400, spacing 0.25 and height 1.43.
  EXPECT_EQ(Typography::regular(), Typography::bodyMedium());
  EXPECT_EQ(Typography::medium(), Typography::titleMedium());
  EXPECT_EQ(Typography::labelLarge(), Typography::titleSmall());
}

TEST(Typography, FamilyFollowsTheLocale) {
  EXPECT_EQ(Typography::fontFamilyFor(QStringLiteral("zh_CN")), QStringLiteral("Noto Sans CJK SC"));
  EXPECT_EQ(Typography::fontFamilyFor(QStringLiteral("zh_TW")), QStringLiteral("Noto Sans CJK TC"));
  EXPECT_EQ(Typography::fontFamilyFor(QStringLiteral("ar_EG")), QStringLiteral("Noto Naskh Arabic"));
  EXPECT_EQ(Typography::fontFamilyFor(QStringLiteral("en_US")), QStringLiteral("Noto Sans"));
  // The match minds the case: "zh_cn" is not "zh_CN" and gets the general family.
  EXPECT_EQ(Typography::fontFamilyFor(QStringLiteral("zh_cn")), QStringLiteral("Noto Sans"));
}

TEST(Typography, StylesKeepTheLocaleOfTheirFirstUse) {
  // This call makes the style if nothing has yet, and so fixes its family. The change to zh_TW
  // below must then leave it alone, although fontFamilyFor() gives another family for that locale.
  EXPECT_EQ(*Typography::bold().family, QStringLiteral("Noto Sans CJK SC"));
  Typography::setLocale(QStringLiteral("zh_TW"));
  EXPECT_EQ(*Typography::bold().family, QStringLiteral("Noto Sans CJK SC"));
  // The locale is shared by the whole process. Left at zh_TW, it would give its family to styles
  // that a later test is the first to use.
  Typography::setLocale(QStringLiteral("zh_CN"));
}

TEST(Typography, ThemeIsEmptyUntilInitThenHoldsTheFifteenScaleStyles) {
  // Holds only in a process where nothing has called init() yet, so a test that calls it must not
  // run before this one in the same process.
  EXPECT_EQ(Typography::theme().count(), 0);
  Typography::init();
  const TextTheme& t = Typography::theme();
  EXPECT_EQ(t.count(), 15);
  EXPECT_EQ(*t.displayLarge, Typography::displayLarge());
  EXPECT_EQ(*t.labelSmall, Typography::labelSmall());
  EXPECT_EQ(*t.bodyMedium, Typography::regular());
}

TEST(Typography, TheChineseFaceIsInstalledAndUsed) {
  // QFontInfo tells which font Qt really found, not the one asked for, so this needs the family
  // installed on the machine that runs the test.
  const QFontInfo info(Typography::regular().font());
  EXPECT_TRUE(info.family().startsWith(QStringLiteral("Noto Sans CJK"))) << info.family().toStdString();
  EXPECT_EQ(info.pixelSize(), 14);
}

// Every font made here is sized in pixels, where QFont::pointSizeF() is -1: a
// shrink through the point size asked Qt for a negative size and left the
// text as wide as before.
TEST(Typography, AFontScalesInPixelsOrPointsAndNeverBelowOnePixel) {
  // A font sized in points reports a pixelSize() of -1, which is what the "points" case expects;
  // its own size goes from 10 to 8.
  QFont points;
  points.setPointSizeF(10);
  // Goes through TextStyle::font(), so these fonts are sized the way the program's own are.
  const auto sized = [](double px) {
    TextStyle style;
    style.size = px;
    return style.font();
  };
  struct Case {
    const char* name;
    QFont font;
    double factor;
    int pixels;      // expected pixel size, or -1 when sized in points
    double points;   // expected point size when sized in points
  };
  // Pixel sizes are whole and rounded down: 15 × 0.7 = 10.5 gives 10. An exact product must not
  // lose a pixel to the inexact binary form of 0.7, so 20 × 0.7 stays 14. 12 × 0.01 = 0.12 would
  // round to 0 and is raised to 1.
  const Case cases[] = {
      {"pixels shrunk", sized(20), 0.8, 16, 0},
      {"pixels shrunk, rounded down to fit", sized(15), 0.7, 10, 0},
      {"pixels, an exact product", sized(20), 0.7, 14, 0},
      {"pixels grown", sized(14), 1.5, 21, 0},
      {"pixels, never below one", sized(12), 0.01, 1, 0},
      {"points", points, 0.8, -1, 8},
  };
  for (const Case& c : cases) {
    const QFont f = scaledFont(c.font, c.factor);
    EXPECT_EQ(f.pixelSize(), c.pixels) << c.name;
    // In the pixel cases `points` is a filler and is not compared.
    if (c.pixels < 0) {
      EXPECT_DOUBLE_EQ(f.pointSizeF(), c.points) << c.name;
    }
  }
  const QFont wide = sized(16);
  const QString text = QStringLiteral(" 99999");
  const double width = QFontMetricsF(wide).horizontalAdvance(text);
  // The factor 30 / width asks for exactly 30 pixels. Rounding the size down keeps the text within
  // them, where rounding up could make it wider than its room.
  EXPECT_LE(QFontMetricsF(scaledFont(wide, 30 / width)).horizontalAdvance(text), 30.0) << "shrunk to fit fits";
}

}  // namespace
