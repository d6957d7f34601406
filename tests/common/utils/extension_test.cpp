/*
 * Checks the colour helpers, the list builder and the toast hub, each without a window. Colours
 * are mixed channel by channel and the fractions cut off, so the expected values are exact. The
 * toast signal is caught on the hub itself, with no layer there to show it.
 */
#include "common/utils/extension.h"
#include "common/utils/toast.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TEST(ColorEx, LighterAndDarkerInterpolateEveryChannelIncludingAlpha) {
  const QColor c(200, 100, 50, 128);
  EXPECT_EQ(ColorEx::darkerWith(c, 0.5), QColor(100, 50, 25, 191));    // alpha 128 -> 255 half-way: 191.5 truncated
  EXPECT_EQ(ColorEx::lighterWith(c, 0.5), QColor(227, 177, 152, 191));  // 227.5, 177.5, 152.5 truncated
  EXPECT_EQ(ColorEx::darkerWith(c, 0.0), c);
  EXPECT_EQ(ColorEx::lighterWith(c, 1.0), QColor(255, 255, 255, 255));
}

TEST(ColorEx, MaterialSwatchHasTheColorAt500AndDarkLowShades) {
  const QColor blue(33, 150, 243);
  const MaterialSwatch s = ColorEx::material(blue);
  EXPECT_EQ(s.primary, blue);
  EXPECT_EQ(s[500], blue);
  EXPECT_EQ(s[50], QColor(16, 75, 121));  // half-way to black
  // Shades move a tenth for each hundred away from 500: 400 is 0.1 darker and 900 is 0.4 lighter.
  EXPECT_EQ(s[400], ColorEx::darkerWith(blue, 0.1));
  EXPECT_EQ(s[900], ColorEx::lighterWith(blue, 0.4));
  EXPECT_EQ(s.shades.size(), 10u);
  EXPECT_LT(s[100].lightness(), s[300].lightness());
  EXPECT_GT(s[800].lightness(), s[600].lightness());
}

TEST(ForIn, DropsNothingResultsAndKeepsOrder) {
  const auto out = forIn(3, [](int i) -> std::optional<QString> {
    if (i == 1) return std::nullopt;
    return QString::number(i);
  });
  EXPECT_EQ(out, (QList<QString>{"0", "2"}));
  EXPECT_TRUE(forIn(0, [](int i) { return i; }).isEmpty());
  EXPECT_TRUE(forIn(-2, [](int i) { return i; }).isEmpty());
  EXPECT_EQ(forIn(3, [](int i) { return i * i; }), (QList<int>{0, 1, 4}));
  QObject a, b;
  QObject* objs[] = {&a, nullptr, &b};
  // A null pointer counts as nothing, just as an empty optional does.
  EXPECT_EQ(forIn(3, [&](int i) { return objs[i]; }), (QList<QObject*>{&a, &b}));
}

TEST(Toast, ShowEmitsOnTheHubForTheLayer) {
  // No layer is attached, yet the message below must still be sent.
  EXPECT_FALSE(Toast::hub().hasLayer());
  QSignalSpy spy(&Toast::hub(), &Toast::Hub::message);
  Toast::show(QStringLiteral("已复制"));
  ASSERT_EQ(spy.size(), 1);
  const auto m = spy[0][0].value<Toast::Message>();
  EXPECT_EQ(m.text, QStringLiteral("已复制"));
  // The duration used when the caller gives none.
  EXPECT_EQ(m.durationMs, 2000);
}

}  // namespace
