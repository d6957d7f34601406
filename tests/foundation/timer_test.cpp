/*
 * Checks three kinds of timing: a debouncer that runs only the last action given to a slot once
 * its delay has passed, an interval timer that runs a call at once and drops others until the slot
 * is free, and a countdown flag. Slots are reached through static calls and so outlive a single
 * test, which is why most debouncer tests drain them before they end. Some tests wait in real time
 * and use generous margins; those with a ManualClock move time by hand and check the exact
 * millisecond.
 */
#include "foundation/timer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "support/manual_clock.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using lumo::test::waitUntil;

// False means actions were still pending when the wait ended, so callers assert on it before
// looking at what ran.
bool debouncerIdle() {
  return waitUntil([] { return Debouncer::pendingCount() == 0; });
}

TEST(Debouncer, UnkeyedCallsOfAllScreensShareOneSlot) {
  QStringList ran;
  Debouncer::call([&] { ran << "carousel step"; }, 3000);
  Debouncer::call([&] { ran << "unfocus"; }, 300);
  ASSERT_TRUE(debouncerIdle());
  EXPECT_EQ(ran, QStringList{"unfocus"});  // the 3000 ms step is gone, not just late
}

TEST(Debouncer, RepeatedKeyedCallsRunOnlyTheLastOneAfterTheDelay) {
  QStringList ran;
  QElapsedTimer sinceLast;
  qint64 ranAfter = -1;
  for (int i = 1; i <= 3; ++i) {
    // Restarted before each call, so ranAfter counts from the last one. With calls at about 0, 20
    // and 40 ms, a delay counted from the first call would end near 100, only 60 ms after the
    // last, and fail the check for 90.
    sinceLast.start();
    // i is captured by copy: the action runs after the loop, when the variable is gone.
    Debouncer::call([&, i] {
      ran << QString::number(i);
      ranAfter = sinceLast.elapsed();
    }, 100, QStringLiteral("search"));
    QTest::qWait(20);
  }
  ASSERT_TRUE(debouncerIdle());
  EXPECT_EQ(ran, QStringList{"3"});
  EXPECT_GE(ranAfter, 90);  // coarse timers may fire up to 5% early
}

TEST(Debouncer, KeysAreIndependentOfEachOtherAndOfTheSharedSlot) {
  QStringList ran;
  Debouncer::call([&] { ran << "scrollbar"; }, 200, QStringLiteral("scrollbar"));
  Debouncer::call([&] { ran << "query"; }, 50, QStringLiteral("search_query_change"));
  Debouncer::call([&] { ran << "unkeyed"; }, 50);
  ASSERT_TRUE(debouncerIdle());
  // Two actions share a 50 ms delay on real timers, so the order they ran in is not part of the
  // check.
  ran.sort();
  EXPECT_EQ(ran, (QStringList{"query", "scrollbar", "unkeyed"}));
}

TEST(Debouncer, CancelStopsKeyedAndUnkeyedAndLaterCallsRunNormally) {
  QStringList ran;
  Debouncer::call([&] { ran << "a"; }, 100, QStringLiteral("a"));
  Debouncer::call([&] { ran << "b"; }, 100);
  Debouncer::cancel();
  EXPECT_EQ(Debouncer::pendingCount(), 0);
  // Uses the cancelled key again, to show that cancelling does not block a slot for later calls.
  Debouncer::call([&] { ran << "c"; }, 50, QStringLiteral("a"));
  Debouncer::call([&] { ran << "d"; }, 50);
  ASSERT_TRUE(debouncerIdle());
  QTest::qWait(200);  // past the cancelled actions' time: they must not come back
  ran.sort();
  EXPECT_EQ(ran, (QStringList{"c", "d"}));
}

TEST(Debouncer, ActionOfADestroyedContextIsSkipped) {
  int ran = 0;
  auto screen = std::make_unique<QObject>();
  Debouncer::call([&] { ++ran; }, 30, QStringLiteral("hide"), screen.get());
  screen.reset();
  // A fixed wait well past the 30 ms delay, since an action that is skipped leaves nothing to wait
  // for.
  QTest::qWait(100);
  EXPECT_EQ(ran, 0);
}

TEST(Debouncer, ActionMayRescheduleItsOwnSlot) {
  int runs = 0;
  std::function<void()> step = [&] {
    // The action schedules its own slot while it is still running. Clearing the slot after the
    // action returned would wipe the new entry, and runs would stop at 1.
    if (++runs < 3) Debouncer::call(step, 10, QStringLiteral("swiper"));
  };
  Debouncer::call(step, 10, QStringLiteral("swiper"));
  EXPECT_TRUE(waitUntil([&] { return runs == 3; }));
  EXPECT_TRUE(debouncerIdle());
}

TEST(Debouncer, OnAManualClockDelaysRunExactlyWhenTheClockReachesThem) {
  lumo::test::ManualClock clock(lumo::test::ManualClock::withDebouncer);
  QStringList ran;
  auto context = std::make_unique<QObject>();
  Debouncer::call([&] { ran << "hide"; }, 300);
  Debouncer::call([&] { ran << "volume"; }, 100, QStringLiteral("hideVolume"));
  Debouncer::call([&] { ran << "gone"; }, 50, QStringLiteral("owner"), context.get());
  // Destroyed at time 0, before the 50 ms delay is over, so the advance to 99 passes that deadline
  // and runs nothing.
  context.reset();
  clock.advance(99);
  EXPECT_TRUE(ran.isEmpty());
  clock.advance(1);
  EXPECT_EQ(ran, QStringList{"volume"});
  // A new unkeyed call restarts the shared slot from now.
  Debouncer::call([&] { ran << "hide again"; }, 300);
  // The clock goes from 100 to 399. The first unkeyed action was due at 300, so its absence shows
  // that it was replaced; the new one is due at 400.
  clock.advance(299);
  EXPECT_EQ(ran, QStringList{"volume"});
  clock.advance(1);
  EXPECT_EQ(ran, (QStringList{"volume", "hide again"}));
  EXPECT_EQ(Debouncer::pendingCount(), 0);
  EXPECT_EQ(clock.pending(), 0);
}

TEST(Debouncer, AnActionMayScheduleItsOwnSlotAgain) {
  lumo::test::ManualClock clock(lumo::test::ManualClock::withDebouncer);
  int runs = 0;
  std::function<void()> again = [&] {
    if (++runs < 3) Debouncer::call(again, 300);
  };
  Debouncer::call(again, 300);
  // One advance has to run timers that are created during it: the runs fall at 300, 600 and 900,
  // and the third schedules nothing more.
  clock.advance(900);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(Debouncer::pendingCount(), 0);
}

TEST(IntervalTimer, SecondCallWithinTheDelayIsDroppedAndALaterOneRunsAtOnce) {
  int runs = 0;
  IntervalTimer::call([&] { ++runs; }, 150, QStringLiteral("next"));
  EXPECT_EQ(runs, 1);  // synchronously
  IntervalTimer::call([&] { ++runs; }, 150, QStringLiteral("next"));
  EXPECT_EQ(runs, 1);
  // Another key and the unkeyed slot are not blocked by "next".
  IntervalTimer::call([&] { runs += 10; }, 150, QStringLiteral("other"));
  IntervalTimer::call([&] { runs += 100; }, 150);
  // The weights 1, 10 and 100 tell which calls ran: 111 means each of the three slots ran once.
  EXPECT_EQ(runs, 111);
  // Once the slot's first tick has freed it, a call runs at once again.
  EXPECT_TRUE(waitUntil([&] {
    // Polled: calls are dropped while the slot is taken, and the first one let through makes 112
    // and ends the wait.
    IntervalTimer::call([&] { ++runs; }, 150, QStringLiteral("next"));
    return runs == 112;
  }));
  QTest::qWait(450);
  EXPECT_EQ(runs, 112);  // no trailing run
}

TEST(IntervalTimer, AManualClockDecidesWhenASlotIsFreeAgain) {
  lumo::test::ManualClock clock(lumo::test::ManualClock::withDebouncer);
  int runs = 0;
  IntervalTimer::call([&] { ++runs; }, 1000, QStringLiteral("count"));
  clock.advance(999);
  // Dropped at 999, and it must not restart the interval, or the call at 1000 would be dropped
  // too.
  IntervalTimer::call([&] { ++runs; }, 1000, QStringLiteral("count"));
  EXPECT_EQ(runs, 1);
  clock.advance(1);
  IntervalTimer::call([&] { ++runs; }, 1000, QStringLiteral("count"));
  EXPECT_EQ(runs, 2);
}

TEST(Debouncer, CancellingOneKeyLeavesTheOtherSlotsPending) {
  lumo::test::ManualClock clock(lumo::test::ManualClock::withDebouncer);
  QStringList ran;
  Debouncer::call([&] { ran << "close"; }, 100, QStringLiteral("card"));
  Debouncer::call([&] { ran << "other"; }, 100, QStringLiteral("other"));
  Debouncer::call([&] { ran << "shared"; }, 100);
  Debouncer::cancel(QStringLiteral("card"));
  // Cancelling a key that has no slot must leave the others pending.
  Debouncer::cancel(QStringLiteral("never used"));
  clock.advance(100);
  // Both fall due at 100 and the list is not sorted, so equal deadlines have to run in the order
  // they were scheduled.
  EXPECT_EQ(ran, (QStringList{"other", "shared"}));
}

TEST(CountdownZoned, FlagTurnsTrueOnceTheDurationHasPassed) {
  CountdownZoned countdown(40);
  EXPECT_FALSE(countdown.timedOut());
  EXPECT_TRUE(waitUntil([&] { return countdown.timedOut(); }));
}

}  // namespace
