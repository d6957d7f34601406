#include "ui/shared/widgets/play_wave.h"

#include "ui/kit/frame_clock.h"

#include "ui/screens/tracks/components_fixture.h"
#include "support/wait_until.h"

#include <QTest>

#include <algorithm>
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

// The motion steps with the eye's clock, one whole step a frame: the
// heights over one loop, and from any frame's phase the next frame's is a
// step away, never the same step (a wasted frame) nor two (a skipped one).
TEST_F(PlayWaveTest, TheMotionMovesOneStepEachFrameOfTheEyesClock) {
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
  const int perLoop = kit::FrameClock::kFramesPerSecond * Motion::kLoopMs / 1000;
  EXPECT_EQ(perLoop, 24);  // 12 up, 12 down
  double phase = 0;
  QList<double> loop;
  for (int f = 0; f < 3 * perLoop; ++f) {
    const double next = Motion::phaseAfter(phase, 1);
    EXPECT_EQ(std::abs(Motion::valueAt(next) - Motion::valueAt(phase)), 1.0) << f;
    // In the middle of a step: the clock's jitter cannot move it across an edge.
    EXPECT_EQ(Motion::valueAt(next - 10), Motion::valueAt(next)) << f;
    EXPECT_EQ(Motion::valueAt(next + 10), Motion::valueAt(next)) << f;
    if (f < perLoop) loop << Motion::valueAt(phase);
    phase = next;
  }
  EXPECT_EQ(Motion::phaseAfter(0, perLoop), 0.0);  // whole loops pile up no rounding
  EXPECT_EQ(Motion::phaseAfter(0, 1000 * perLoop + 5), Motion::phaseAfter(0, 5));
  EXPECT_EQ(loop.front(), 8.0);
  EXPECT_EQ(*std::max_element(loop.begin(), loop.end()), 20.0);
}

}  // namespace
