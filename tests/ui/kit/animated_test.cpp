// Animation lengths, Fade and Scale, the rolling counter, and the icon buttons.

#include "foundation/log.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/material/animate_count.h"
#include "ui/kit/material/animated.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/icon_button.h"
#include "ui/kit/material/image.h"
#include "kit_fixture.h"
#include "ui/kit/text_styles.h"

#include <QElapsedTimer>

#include <memory>

namespace {

using kit_test::KitTest;

// Checks the animated widgets by reading their progress values while the event loop runs, mostly
// without looking at pixels. A test typically shows a widget through grabAt, changes it, then
// polls with waitUntil until the value reaches its end. Values read before the first poll show
// where an animation starts, and those read during it show that it passes through the middle.
class AnimatedTest : public KitTest {};

// The digits take 300 ms and the sign 150 ms, fixed here so that the timings don't depend on the
// animation speed setting.
kit::AnimateCounter::Fields counter(int value, std::optional<TextStyle> style = std::nullopt) {
  kit::AnimateCounter::Fields f;
  f.value = value;
  f.durationMs = 300;
  f.signDurationMs = 150;
  f.textStyle = std::move(style);
  return f;
}

TEST_F(AnimatedTest, AnimateSpeedChoosesTheLength) {
  const struct {
    int speed, ms;
  } cases[] = {{0, 0}, {1, 100}, {2, 300}, {3, 500}};
  for (const auto& c : cases) {
    sAnimateSpeed().set(c.speed);
    EXPECT_EQ(currentDurationValue(), c.ms) << c.speed;
    EXPECT_EQ(currentDuration().count(), c.ms) << c.speed;
  }
  // A stored speed outside 0..3 reads as the default (2); the length of any
  // other number still stays within the four.
  for (const int speed : {-4, 9}) {
    sAnimateSpeed().set(speed);
    EXPECT_EQ(currentDurationValue(), 300) << speed;
  }
  // Passed directly, the number is clamped instead of replaced: -4 counts as speed 0 and 9 as
  // speed 3.
  EXPECT_EQ(durationForAnimateSpeed(-4), 0);
  EXPECT_EQ(durationForAnimateSpeed(9), 500);
}

TEST_F(AnimatedTest, EaseInStartsSlowAndEndsAtOne) {
  const QEasingCurve c = easeInCurve();
  EXPECT_NEAR(c.valueForProgress(0), 0, 1e-9);
  EXPECT_NEAR(c.valueForProgress(1), 1, 1e-9);
  // A straight line would give exactly 0.5 halfway, so a smaller value means the slow part comes
  // first.
  EXPECT_LT(c.valueForProgress(0.5), 0.5);
}

TEST_F(AnimatedTest, FadeRunsOnceOnFirstShow) {
  auto* child = new QWidget;
  kit::Fade fade(child, 100);
  EXPECT_EQ(fade.value(), 0.0);
  kit_test::grabAt(&fade, QSize(20, 20));
  ASSERT_TRUE(kit_test::waitUntil([&] { return fade.value() == 1.0; }));
  // The effect must be gone at full opacity, since Qt renders a widget with an effect through an
  // offscreen pixmap.
  EXPECT_EQ(fade.graphicsEffect(), nullptr);
  fade.hide();
  fade.show();
  // Gives a wrongly restarted animation the chance to move the value before it is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(fade.value(), 1.0);  // no replay
}

TEST_F(AnimatedTest, ScaleGrowsItsChildFromNothing) {
  kit::Scale scale(new QWidget, 100);
  kit_test::grabAt(&scale, QSize(3, 12));
  EXPECT_LT(scale.value(), 1.0);
  ASSERT_TRUE(kit_test::waitUntil([&] { return scale.value() == 1.0; }));
}

TEST_F(AnimatedTest, LocalAnimationRunsFromZeroToOneOnce) {
  QObject owner;
  int ticks = 0;
  auto* a = new kit::LocalAnimation(100, &owner, [&] { ++ticks; });
  ASSERT_TRUE(kit_test::waitUntil([&] { return a->value() == 1.0; }));
  EXPECT_GT(ticks, 1);
  // A length of 0 is finished as soon as it is constructed, without a turn of the event loop.
  kit::LocalAnimation none(0, &owner);
  EXPECT_EQ(none.value(), 1.0);
}

TEST_F(AnimatedTest, PlaceValuesListThePrefixesHighestFirst) {
  using L = QList<qint64>;
  EXPECT_EQ(kit::AnimateCounter::placeValues(0), L{0});
  EXPECT_EQ(kit::AnimateCounter::placeValues(7), L{7});
  EXPECT_EQ(kit::AnimateCounter::placeValues(19), (L{1, 19}));
  // Each place holds the number divided by its power of ten, not the single digit: 125 / 100 = 1,
  // 125 / 10 = 12, 125 / 1 = 125.
  EXPECT_EQ(kit::AnimateCounter::placeValues(125), (L{1, 12, 125}));
  // The sign is dropped here because it is animated apart from the digits.
  EXPECT_EQ(kit::AnimateCounter::placeValues(-5), L{5});
}

TEST_F(AnimatedTest, CounterRollsTheUnitsThroughEveryValue) {
  kit::AnimateCounter c(counter(0));
  kit_test::grabAt(&c);
  c.setValue(7);
  QList<double> seen;
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(kit_test::waitUntil([&] {
    // Sampled on each poll, so the list records the course of the roll as well as its end.
    seen.append(c.placeValue(1));
    return c.placeValue(1) == 7.0;
  }));
  // Less than the full 300 ms, as the clock starts only after setValue.
  EXPECT_GE(t.elapsed(), 250);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double v) { return v > 0.5 && v < 6.5; }));
}

TEST_F(AnimatedTest, NewPlaceShowsItsTargetAtOnce) {
  kit::AnimateCounter c(counter(9));
  kit_test::grabAt(&c);
  c.setValue(10);
  EXPECT_EQ(c.placeCount(), 2);
  // Places count from the right, 1 for the units and 2 for the tens.
  EXPECT_EQ(c.placeValue(2), 1.0);  // the tens: no roll
  // The units run from 9 to the prefix 10, one step forward, where going to the bare digit 0 would
  // roll back through nine.
  EXPECT_EQ(c.placeValue(1), 9.0);  // the units start from 9 ...
  ASSERT_TRUE(kit_test::waitUntil([&] { return c.placeValue(1) == 10.0; }));  // ... and show 0
}

TEST_F(AnimatedTest, MinusSignFadesInWhileTheDigitStays) {
  kit::AnimateCounter c(counter(5));
  kit_test::grabAt(&c);
  EXPECT_EQ(c.signValue(), 0.0);
  const int narrow = c.sizeHint().width();
  c.setValue(-5);
  // 5 and -5 have the same place values, so only the sign has anything to animate.
  EXPECT_EQ(c.placeValue(1), 5.0);
  ASSERT_TRUE(kit_test::waitUntil([&] { return c.signValue() == 1.0; }));
  EXPECT_EQ(c.placeValue(1), 5.0);
  EXPECT_GT(c.sizeHint().width(), narrow);
}

TEST_F(AnimatedTest, DigitsWithoutAStyleColourAreRed) {
  kit::AnimateCounter plain(counter(3));
  EXPECT_EQ(plain.digitColor(), QColor(0xFFFF0000));
  kit::AnimateCounter styled(counter(3, TextStyle{}.withColor(QColor(0xFF123456))));
  EXPECT_EQ(styled.digitColor(), QColor(0xFF123456));
}

TEST_F(AnimatedTest, CounterBoxIsAtLeastTwentyFourWideAndPrimary) {
  std::unique_ptr<kit::CounterBox> box(kit::counterWidget(1));
  EXPECT_GE(box->sizeHint().width(), 24);
  EXPECT_EQ(box->counter()->digitColor(), scheme().primary);
  EXPECT_EQ(*box->counter()->effectiveStyle().size, 14);
  EXPECT_EQ(*box->counter()->effectiveStyle().weight, 900);
  // The middle of the top edge lies above the digits, so the pixel shows the box's own colour.
  const QImage img = kit_test::grabAt(box.get());
  EXPECT_TRUE(kit_test::near(img.pixelColor(img.width() / 2, 0), scheme().secondaryContainer, 40));
}

TEST_F(AnimatedTest, TabButtonIsThirtySixSquareWithoutPadding) {
  std::unique_ptr<kit::Button> b(kit::tabButton(Icons::home, [] {}, QColor(0xFF00FF00)));
  EXPECT_EQ(b->sizeHint(), QSize(36, 36));
  EXPECT_EQ(b->padding(), QMarginsF(0, 0, 0, 0));
  EXPECT_EQ(b->kind(), ButtonType::simple);
  auto* img = qobject_cast<kit::Image*>(b->content());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->fields().color, QColor(0xFF00FF00));
}

}  // namespace
