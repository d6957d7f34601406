#include "ui/screens/now_playing/play_wave.h"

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

}  // namespace
