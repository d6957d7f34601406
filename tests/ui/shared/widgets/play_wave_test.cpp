#include "ui/shared/widgets/play_wave.h"

#include "ui/screens/tracks/components_fixture.h"
#include "support/wait_until.h"

#include <QTest>

#include <cmath>

namespace {

using lumo::test::waitUntil;

class PlayWaveTest : public lumo::test::ComponentsFixture {};

void setPlaying(bool playing) {
  play_service::playerStatesProvider().set({playing, play_service::ProcessingState::ready});
}

TEST_F(PlayWaveTest, IsThirtyBySixteenWithBarsStandingOnTheBottom) {
  PlayWave wave;
  EXPECT_EQ(wave.size(), QSize(30, 16));
  snapshot(&wave, QStringLiteral("play_wave"));
  QImage image(30, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  wave.render(&image, {}, {}, QWidget::DrawChildren);
  const QRgb primary = Theme::scheme().primary.rgb();
  // Four bars: columns 6-8, 11-13, 16-18, 21-23 are painted on the bottom row.
  int painted = 0;
  for (int x = 0; x < 30; ++x) painted += qAlpha(image.pixel(x, 15)) > 0 ? 1 : 0;
  EXPECT_EQ(painted, 12);
  EXPECT_EQ(image.pixel(7, 15) & 0xffffff, primary & 0xffffff);
  EXPECT_EQ(qAlpha(image.pixel(9, 15)), 0);  // a gap
}

TEST_F(PlayWaveTest, PausingFreezesTheBarsAndPlayingGoesOnFromThere) {
  PlayWave wave;
  auto& motion = play_wave::motion();
  setPlaying(true);
  ASSERT_TRUE(waitUntil([&] { return motion.isRunning() && motion.value() > 12; }));
  setPlaying(false);
  const double frozen = motion.value();
  EXPECT_FALSE(motion.isRunning());
  QTest::qWait(100);
  EXPECT_EQ(motion.value(), frozen);
  setPlaying(true);
  EXPECT_EQ(motion.value(), frozen);  // not back to 8
  ASSERT_TRUE(waitUntil([&] { return motion.value() != frozen; }));
  setPlaying(false);
}

// A frame costs the row's repaint and the window's flush: the motion tells
// only of whole steps, never of a value that did not move.
TEST_F(PlayWaveTest, TheMotionMovesInWholeStepsAndTellsOnlyOfChanges) {
  auto& motion = play_wave::motion();
  QList<double> told;
  QObject context;
  QObject::connect(&motion, &play_wave::Motion::changed, &context, [&] { told << motion.value(); });
  setPlaying(true);
  // Up from 8 to 20 and down again: every step on the way.
  ASSERT_TRUE(waitUntil([&] { return told.contains(20.0) && told.size() > told.indexOf(20.0) + 6; }, 5000));
  setPlaying(false);
  for (qsizetype i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i], std::round(told[i])) << i;
    EXPECT_GE(told[i], 8.0);
    EXPECT_LE(told[i], 20.0);
    if (i > 0) {
      EXPECT_NE(told[i], told[i - 1]) << i;
      EXPECT_LE(std::abs(told[i] - told[i - 1]), 3.0) << i;  // steps, not jumps (a late tick may skip one)
    }
  }
}

// The motion wakes only when a step is due: the heights over one loop,
// and the wake after any moment lands on the first millisecond of the next
// step, neither before it (a wasted wake) nor a step later (a skipped one).
TEST_F(PlayWaveTest, TheMotionWakesAtEachStepAndOnlyThen) {
  using play_wave::Motion;
  struct Case {
    double phaseMs;
    double value;
  };
  const Case cases[] = {
      {0, 8},     {20, 8},     {21, 9},    {250, 14}, {479, 19}, {480, 20}, {500, 20},
      {520, 20},  {521, 19},   {750, 14},  {979, 9},  {980, 8},  {999, 8},  {1021, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(Motion::valueAt(c.phaseMs), c.value) << c.phaseMs;
  int steps = 0;
  for (int p = 0; p < Motion::kLoopMs; ++p) {
    const int wait = Motion::msToNextStep(p);
    ASSERT_GE(wait, 1) << p;
    EXPECT_NE(Motion::valueAt(p + wait), Motion::valueAt(p)) << p;
    EXPECT_EQ(Motion::valueAt(p + wait - 1), Motion::valueAt(p)) << p;
    if (Motion::valueAt(p + 1) != Motion::valueAt(p)) ++steps;
  }
  EXPECT_EQ(steps, 24);  // 12 up, 12 down
}

}  // namespace
