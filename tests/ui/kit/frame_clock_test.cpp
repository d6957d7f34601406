// The eye's clock: its frames, its wake-ups, and that it sleeps unless held.

#include "ui/kit/frame_clock.h"
#include "kit_fixture.h"

#include <QTest>

#include <memory>

namespace {

using kit::FrameClock;
using kit_test::KitTest;

class FrameClockTest : public KitTest {};

// A wake-up lands on the first millisecond of the next frame: neither
// before it (a wasted wake-up) nor past it (a late frame).
TEST_F(FrameClockTest, WakesAtTheStartOfEachFrame) {
  EXPECT_EQ(FrameClock::kFrameMs * FrameClock::kFramesPerSecond, 1000.0);
  int frames = 0;
  for (int ms = 0; ms < 2000; ++ms) {
    const int wait = FrameClock::msToNextFrame(ms);
    ASSERT_GE(wait, 1) << ms;
    EXPECT_EQ(FrameClock::frameAt(ms + wait), FrameClock::frameAt(ms) + 1) << ms;
    EXPECT_EQ(FrameClock::frameAt(ms + wait - 1), FrameClock::frameAt(ms)) << ms;
    if (FrameClock::frameAt(ms + 1) != FrameClock::frameAt(ms)) ++frames;
  }
  EXPECT_EQ(frames, 2 * FrameClock::kFramesPerSecond);
}

// Everything that follows the clock hears of a frame in the same tick (so
// the window paints them in one frame); it ticks at its rate while anything
// holds it, and not at all once the last holder has let go or is gone.
TEST_F(FrameClockTest, TicksAtItsRateOnlyWhileHeld) {
  FrameClock clock;
  QList<qint64> heardA, heardB;
  QObject context;
  QObject::connect(&clock, &FrameClock::ticked, &context, [&](qint64 f) { heardA << f; });
  QObject::connect(&clock, &FrameClock::ticked, &context, [&](qint64 f) { heardB << f; });

  QTest::qWait(120);
  EXPECT_TRUE(heardA.isEmpty());  // nobody holds it
  EXPECT_FALSE(clock.isRunning());

  QObject first;
  auto second = std::make_unique<QObject>();
  clock.hold(&first);
  clock.hold(second.get());
  clock.hold(&first);  // holding twice is holding
  QTest::qWait(500);
  EXPECT_GE(heardA.size(), 8);   // 12 due; a loaded machine may skip some
  EXPECT_LE(heardA.size(), 13);  // never more than one a frame
  EXPECT_EQ(heardA, heardB);
  for (qsizetype i = 1; i < heardA.size(); ++i) EXPECT_GT(heardA[i], heardA[i - 1]) << i;

  clock.release(&first);
  EXPECT_TRUE(clock.isRunning());  // the second still holds it
  second.reset();                  // and is gone
  EXPECT_FALSE(clock.isRunning());
  const auto heard = heardA.size();
  QTest::qWait(150);
  EXPECT_EQ(heardA.size(), heard);
}

}  // namespace
