// HSVColor's conversion and text form, and the colour-wheel swatch.

#include "ui/kit/control_kit/hsv_color.h"
#include "ui/kit/material/color_wheel.h"
#include "kit_fixture.h"

#include <QPainter>

namespace {

TEST(HSVColorTest, HuesConvertToTheirArgbColours) {
  struct Case {
    double hue;
    QRgb argb;
  };
  const Case cases[] = {
      {0, 0xFFFF0000}, {360, 0xFFFF0000}, {120, 0xFF00FF00}, {240, 0xFF0000FF},
      {60, 0xFFFFFF00}, {30, 0xFFFF8000},  // secondary 0.5: 127.5 rounds up to 128
      {180, 0xFF00FFFF}, {300, 0xFFFF00FF},
  };
  for (const Case& c : cases) EXPECT_EQ(HSVColor(1, c.hue, 1, 1).toColor(), c.argb) << c.hue;
  EXPECT_EQ(HSVColor(0.5, 0, 0, 1).toColor(), 0x80FFFFFFu);
  EXPECT_EQ(HSVColor(1, 0, 0, 0).toColor(), 0xFF000000u);
}

TEST(HSVColorTest, TextFormWritesEveryComponentAsAReal) {
  EXPECT_EQ(HSVColor(1, 300, 1, 1).toString(), QStringLiteral("HSVColor(1.0, 300.0, 1.0, 1.0)"));
  EXPECT_EQ(HSVColor(0.5, 30, 0.25, 1).toString(), QStringLiteral("HSVColor(0.5, 30.0, 0.25, 1.0)"));
}

TEST(HSVColorTest, EqualComponentsAreEqualAndHashAlike) {
  EXPECT_EQ(HSVColor(1, 60, 1, 1), HSVColor(1, 60, 1, 1));
  EXPECT_FALSE(HSVColor(1, 60, 1, 1) == HSVColor(1, 61, 1, 1));
  EXPECT_EQ(qHash(HSVColor(1, 60, 1, 1)), qHash(HSVColor(1, 60, 1, 1)));
}

using kit_test::KitTest;

TEST_F(KitTest, WheelIsWhiteInTheMiddleAndPureHuesAtTheEdge) {
  QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    kit::ColorWheel::paint(p, QSizeF(40, 40));
  }
  const QColor centre = img.pixelColor(20, 20);
  EXPECT_GT(centre.red(), 240);
  EXPECT_GT(centre.green(), 240);
  EXPECT_GT(centre.blue(), 240);
  // On the edge of the inscribed circle, clockwise from the right: red, then blue
  // at the lower left, green at the upper left.
  auto dominant = [](QColor c) { return c.red() > c.green() && c.red() > c.blue() ? 'r' : c.green() > c.blue() ? 'g' : 'b'; };
  EXPECT_EQ(dominant(img.pixelColor(39, 20)), 'r');
  EXPECT_EQ(dominant(img.pixelColor(11, 36)), 'b');
  EXPECT_EQ(dominant(img.pixelColor(11, 4)), 'g');
  // The corners are cut round.
  EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
}

}  // namespace
