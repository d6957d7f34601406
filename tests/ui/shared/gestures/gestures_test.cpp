// Gesture arbitration with synthetic pointer events and a manual clock.

#include "ui/shared/gestures/gestures.h"

#include "support/manual_clock.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using namespace gestures;
using lumo::test::ManualClock;

// Records every callback by name.
struct Recorder {
  QStringList calls;
  // The callbacks capture this recorder by address, so it has to stay in place and outlive any
  // target built from them.
  GestureCallbacks all() {
    GestureCallbacks c;
    c.onTapDown = [this](const TapDownDetails&) { calls << "tapDown"; };
    c.onTapUp = [this](const TapUpDetails&) { calls << "tapUp"; };
    c.onTap = [this] { calls << "tap"; };
    c.onSecondaryTapDown = [this](const TapDownDetails&) { calls << "secondaryTapDown"; };
    c.onSecondaryTapUp = [this](const TapUpDetails&) { calls << "secondaryTapUp"; };
    c.onTertiaryTapUp = [this](const TapUpDetails&) { calls << "tertiaryTapUp"; };
    c.onDoubleTap = [this] { calls << "doubleTap"; };
    c.onSecondaryDoubleTap = [this] { calls << "secondaryDoubleTap"; };
    c.onLongPress = [this] { calls << "longPress"; };
    c.onSecondaryLongPress = [this] { calls << "secondaryLongPress"; };
    c.onBackTapDown = [this](const TapDownDetails&) { calls << "backTapDown"; };
    c.onBackTapUp = [this](const TapUpDetails&) { calls << "backTapUp"; };
    c.onForwardTapUp = [this](const TapUpDetails&) { calls << "forwardTapUp"; };
    // A pan start is the one entry that carries data, for example "panStart@40,10", so a test can
    // check where the drag was reported. An exact search for "panStart" in the list would
    // therefore miss it.
    c.onPanStart = [this](const DragStartDetails& d) {
      calls << QStringLiteral("panStart@%1,%2").arg(d.globalPosition.x()).arg(d.globalPosition.y());
    };
    return c;
  }
};

// A mouse over a stack of detectors (innermost first).
class Mouse {
 public:
  // The path holds plain pointers, so the targets must live at least as long as the mouse that
  // presses on them.
  explicit Mouse(QList<GestureTarget*> path) : path_(std::move(path)) {}
  // Starts a new pointer sequence: the id goes up by one per press, so the first press of a Mouse
  // has id 1001. Position, buttons and device kind are kept because the move, up and cancel that
  // follow reuse them.
  void down(int buttons, QPointF at = {10, 10}, DeviceKind kind = DeviceKind::mouse) {
    kind_ = kind;
    pos_ = at;
    // Only the down event hands over the path. The later events pass just the pointer id, so they
    // mean nothing without a down before them.
    GestureBinding::instance().dispatch({PointerEvent::Type::down, ++pointer_, at, buttons, kind}, path_);
    buttons_ = buttons;
  }
  void move(QPointF to) {
    pos_ = to;
    GestureBinding::instance().dispatch({PointerEvent::Type::move, pointer_, to, buttons_, kind_});
  }
  // The release happens at the last known position and reports no buttons held, so a drag ends
  // where its last move went.
  void up() { GestureBinding::instance().dispatch({PointerEvent::Type::up, pointer_, pos_, 0, kind_}); }
  void cancel() { GestureBinding::instance().dispatch({PointerEvent::Type::cancel, pointer_, pos_, 0, kind_}); }
  // Press and release come with no clock time between them, so the 100 ms tap deadline never
  // passes inside a click.
  void click(int buttons, QPointF at = {10, 10}) {
    down(buttons, at);
    up();
  }

 private:
  QList<GestureTarget*> path_;
  int pointer_ = 1000;
  int buttons_ = 0;
  QPointF pos_;
  DeviceKind kind_ = DeviceKind::mouse;
};

class Gestures : public ::testing::Test {
 protected:
  // As fixture members, the clock and the recorder are built before the targets of a test body and
  // destroyed after them. Time moves only when a test advances it, which makes the checks one
  // millisecond before a deadline exact.
  ManualClock clock;
  Recorder rec;
};

// A recognizer exists only for the gesture kinds that have a callback. The full recorder gives
// six, and the order of the names is part of the check.
TEST_F(Gestures, DetectorBuildsOneRecognizerPerKindInFixedOrder) {
  GestureTarget target(rec.all());
  EXPECT_EQ(target.recognizerNames(), (QStringList{"tap", "side_tap", "double_tap", "secondary_double_tap", "pan",
                                                   "long_press"}));
  GestureCallbacks onlyPan;
  onlyPan.onPanStart = [](const DragStartDetails&) {};
  // Updating replaces the whole set: the five recognizers whose callbacks are gone disappear and
  // only the pan one is left.
  target.update(onlyPan);
  EXPECT_EQ(target.recognizerNames(), QStringList{"pan"});
  GestureTarget none;
  EXPECT_TRUE(none.isEmpty());
}

TEST_F(Gestures, ClickHeldPastTheDeadlineReportsItsDownAtOneHundredMs) {
  GestureTarget target(rec.all());
  Mouse mouse({&target});
  mouse.down(primary);
  // Stops one millisecond short, so the next single step shows that the down comes exactly at the
  // deadline and not earlier.
  clock.advance(kTapDeadlineMs - 1);
  EXPECT_TRUE(rec.calls.isEmpty());
  clock.advance(1);
  EXPECT_EQ(rec.calls, QStringList{"tapDown"});
  mouse.up();
  // The double tap recognizer competes for the same click, so its window has to run out before the
  // complete sequence is compared.
  clock.advance(kDoubleTapTimeoutMs);
  EXPECT_EQ(rec.calls, (QStringList{"tapDown", "tapUp", "tap"}));
}

// With both tap and double tap callbacks set, nothing is reported until the window closes. Then
// down, up and tap arrive together, in that order.
TEST_F(Gestures, SingleClickWaitsOutTheDoubleTapWindowThenTaps) {
  GestureTarget target(rec.all());
  Mouse mouse({&target});
  mouse.click(primary);
  EXPECT_EQ(rec.calls, QStringList{}) << "held while a second click may come";
  clock.advance(kDoubleTapTimeoutMs - 1);
  EXPECT_EQ(rec.calls, QStringList{}) << "released before the 100 ms deadline: the down waits for the win";
  clock.advance(1);
  EXPECT_EQ(rec.calls, (QStringList{"tapDown", "tapUp", "tap"}));
}

// The second press comes 60 ms after the first, past the 40 ms minimum. It lies 20 px right and 30
// px down, about 36 px away, so it still counts as the partner.
TEST_F(Gestures, SecondClickAfterFortyMsIsOneDoubleTapAndNoTap) {
  GestureTarget target(rec.all());
  Mouse mouse({&target});
  mouse.click(primary);
  clock.advance(60);
  mouse.down(primary, {30, 40});
  EXPECT_FALSE(rec.calls.contains("doubleTap")) << "fires on the second release";
  mouse.up();
  // The long wait gives a wrongly held back single tap the time to show up before the counts are
  // read.
  clock.advance(1000);
  EXPECT_EQ(rec.calls.count("doubleTap"), 1);
  EXPECT_FALSE(rec.calls.contains("tap"));
  EXPECT_FALSE(rec.calls.contains("tapUp"));
}

TEST_F(Gestures, RightDoubleClickRules) {
  struct Case {
    const char* rule;
    // A click takes no clock time, so this gap is also the time from the first down to the second
    // down, which the 40 ms rule measures. The near partner at (60, 60) is about 71 px away, the
    // far one at (200, 10) is 190 px away.
    int gapMs;        // first up to second down
    QPointF second;   // first down at (10, 10)
    int doubleTaps;
    int singleTaps;   // onSecondaryTapUp
  } cases[] = {
      {"partner in time and near: one double tap, no single", 60, {60, 60}, 1, 0},
      {"partner under 40 ms after the first down starts over", 10, {10, 10}, 0, 1},
      {"partner farther than 100 px is ignored; only the far click taps", 60, {200, 10}, 0, 1},
      {"partner after 300 ms: two single clicks", 350, {10, 10}, 0, 2},
  };
  for (const auto& c : cases) {
    // Each case gets its own recorder, target and mouse, so neither the counts nor a half finished
    // double tap can leak into the next one.
    Recorder r;
    GestureTarget target(r.all());
    Mouse mouse({&target});
    mouse.click(secondary);
    clock.advance(c.gapMs);
    mouse.click(secondary, c.second);
    clock.advance(2000);
    EXPECT_EQ(r.calls.count("secondaryDoubleTap"), c.doubleTaps) << c.rule;
    EXPECT_EQ(r.calls.count("secondaryTapUp"), c.singleTaps) << c.rule << ": " << r.calls.join(',').toStdString();
    // The secondary button must not reach the primary double tap callback, whichever rule applies.
    EXPECT_FALSE(r.calls.contains("doubleTap")) << c.rule;
  }
}

// Both clicks fall at the same point and 60 ms apart, so the button is the only thing that keeps
// them from pairing. The left click must still end as an ordinary tap.
TEST_F(Gestures, RightClickFollowedByLeftClickIsNoDoubleTapOfEither) {
  GestureTarget target(rec.all());
  Mouse mouse({&target});
  mouse.click(secondary);
  clock.advance(60);
  mouse.click(primary);
  clock.advance(2000);
  EXPECT_FALSE(rec.calls.contains("secondaryDoubleTap"));
  EXPECT_FALSE(rec.calls.contains("doubleTap"));
  EXPECT_TRUE(rec.calls.contains("tap"));
}

// The tap down is left out of the checks on purpose: the button is held past the 100 ms deadline,
// so a down may already have been reported before the long press wins.
TEST_F(Gestures, HoldingFiveHundredMsIsALongPressOfThatButtonAndNoTap) {
  for (int button : {int(primary), int(secondary)}) {
    Recorder r;
    GestureTarget target(r.all());
    Mouse mouse({&target});
    mouse.down(button);
    clock.advance(kLongPressMs - 1);
    EXPECT_FALSE(r.calls.contains("longPress") || r.calls.contains("secondaryLongPress"));
    clock.advance(1);
    mouse.up();
    // Counting after the release and a further second catches a repeated long press as well as a
    // late tap.
    clock.advance(1000);
    const QString expected = button == primary ? "longPress" : "secondaryLongPress";
    EXPECT_EQ(r.calls.count(expected), 1) << r.calls.join(',').toStdString();
    EXPECT_FALSE(r.calls.contains("tap") || r.calls.contains("secondaryTapUp"));
    EXPECT_FALSE(r.calls.contains("doubleTap") || r.calls.contains("secondaryDoubleTap"));
  }
}

// The clock stands still until the pan has won. If 100 ms passed first, the tap deadline would add
// a "tapDown" to the list.
TEST_F(Gestures, MovingBeyondTheSlopIsAPanNotALongPress) {
  GestureTarget target(rec.all());
  Mouse mouse({&target});
  mouse.down(primary, {10, 10});
  // A move of exactly the slop is still inside it; only a longer one starts the pan.
  mouse.move({10 + kTouchSlop, 10});
  EXPECT_TRUE(rec.calls.isEmpty()) << "within the slop nothing is decided";
  mouse.move({40, 10});
  EXPECT_EQ(rec.calls, QStringList{"panStart@40,10"}) << "reported where the drag was recognised";
  // Once the pan has won, neither a second of holding nor the release may add a long press or a
  // tap.
  clock.advance(1000);
  mouse.up();
  clock.advance(1000);
  EXPECT_EQ(rec.calls, QStringList{"panStart@40,10"});
}

// Both detectors want the 50 px drag and the inner one gets it. Having no tap callback, the inner
// one does not compete for clicks, so those pass to the outer detector.
TEST_F(Gestures, InnerDetectorWithOnlyPanStartTakesDragsFromTheOuterOne) {
  Recorder inner, outer;
  GestureCallbacks swallow;
  swallow.onPanStart = [&](const DragStartDetails&) { inner.calls << "innerPan"; };
  GestureTarget innerTarget(swallow);
  GestureTarget outerTarget(outer.all());
  Mouse mouse({&innerTarget, &outerTarget});
  mouse.down(primary);
  mouse.move({60, 10});
  mouse.up();
  clock.advance(1000);
  EXPECT_EQ(inner.calls, QStringList{"innerPan"});
  // The entries are joined first because a pan start has its position appended, and a search of
  // the list compares whole entries.
  EXPECT_FALSE(outer.calls.join(',').contains("panStart"));
  // A click there still reaches the outer detector.
  mouse.click(primary);
  // The outer detector also has a double tap callback, so its tap is reported only after that
  // window.
  clock.advance(1000);
  EXPECT_TRUE(outer.calls.contains("tap"));
}

TEST_F(Gestures, SideButtons) {
  struct Case {
    const char* rule;
    // These flags share the name back and forward with the button constants. In the rows of the
    // table the bare names are the buttons; the flags are reached through the case.
    bool back, backDown, forward;  // which callbacks are set
    int buttons;
    QStringList expected;
  } cases[] = {
      {"back button: down then up", true, true, true, back, {"backTapDown", "backTapUp"}},
      {"forward button: up only", true, true, true, forward, {"forwardTapUp"}},
      {"only forward set: back refused", false, false, true, back, {}},
      {"only back down set: forward refused", false, true, false, forward, {}},
      {"both side buttons together are refused", true, true, true, back | forward, {}},
  };
  for (const auto& c : cases) {
    Recorder r;
    GestureCallbacks cb;
    // A callback stays unset when its flag is false, because the set callbacks decide which side
    // button the detector accepts at all.
    if (c.back) cb.onBackTapUp = [&](const TapUpDetails&) { r.calls << "backTapUp"; };
    if (c.backDown) cb.onBackTapDown = [&](const TapDownDetails&) { r.calls << "backTapDown"; };
    if (c.forward) cb.onForwardTapUp = [&](const TapUpDetails&) { r.calls << "forwardTapUp"; };
    GestureTarget target(cb);
    Mouse mouse({&target});
    mouse.click(c.buttons);
    clock.advance(1000);
    EXPECT_EQ(r.calls, c.expected) << c.rule;
  }
}

TEST_F(Gestures, BackDownComesAtTheDeadlineOrTheWinWhicheverIsFirst) {
  // With a competitor (an outer detector that also wants the back button)
  // the 100 ms deadline reports the down; alone, the win comes at once.
  Recorder a, b;
  GestureCallbacks ca, cb;
  ca.onBackTapDown = [&](const TapDownDetails&) { a.calls << "down"; };
  ca.onBackTapUp = [&](const TapUpDetails&) { a.calls << "up"; };
  // The outer detector needs only this one callback: it is there to keep a second member in the
  // arena, so that the inner one cannot win on the press.
  cb.onBackTapUp = [&](const TapUpDetails&) { b.calls << "up"; };
  GestureTarget inner(ca), outer(cb);
  Mouse mouse({&inner, &outer});
  mouse.down(back);
  EXPECT_TRUE(a.calls.isEmpty());
  clock.advance(kTapDeadlineMs);
  EXPECT_EQ(a.calls, QStringList{"down"});
  mouse.up();
  EXPECT_EQ(a.calls, (QStringList{"down", "up"})) << "the first in the arena wins the sweep";
  EXPECT_TRUE(b.calls.isEmpty());

  Recorder alone;
  GestureCallbacks c;
  // With no up callback set, the down alone is enough to make the detector take the back button.
  // The clock is not advanced here, so the report can only come from the win.
  c.onBackTapDown = [&](const TapDownDetails&) { alone.calls << "down"; };
  GestureTarget single(c);
  // This mouse starts its ids at 1001 again, which is fine because the first mouse has already
  // released its pointer.
  Mouse m2({&single});
  m2.down(back);
  EXPECT_EQ(alone.calls, QStringList{"down"}) << "a lone member wins at once";
  m2.up();
}

// Two ways to lose a side tap are run on one target: a 50 px move before the release, and a cancel
// in place of the release.
TEST_F(Gestures, SideTapMovedBeyondTheSlopOrCancelledNeverFiresUp) {
  GestureCallbacks cb;
  cb.onBackTapUp = [&](const TapUpDetails&) { rec.calls << "backTapUp"; };
  cb.onForwardTapUp = [&](const TapUpDetails&) { rec.calls << "forwardTapUp"; };
  GestureTarget target(cb);
  Mouse mouse({&target});
  mouse.down(back);
  mouse.move({60, 10});
  mouse.up();
  mouse.down(forward);
  mouse.cancel();
  clock.advance(1000);
  EXPECT_TRUE(rec.calls.isEmpty()) << rec.calls.join(',').toStdString();
}

// Without a double tap callback nothing competes for the click, so the release reports it with no
// clock advance. Compare the double click cases, which wait out the window.
TEST_F(Gestures, RightClickWithoutDoubleTapCallbackIsDecidedAtOnce) {
  GestureCallbacks cb;
  cb.onSecondaryTapUp = [&](const TapUpDetails&) { rec.calls << "secondaryTapUp"; };
  GestureTarget target(cb);
  Mouse mouse({&target});
  mouse.click(secondary);
  EXPECT_EQ(rec.calls, QStringList{"secondaryTapUp"});
}

TEST_F(Gestures, MouseOnlyDetectorRefusesTouchStylusAndTrackpad) {
  GestureCallbacks c = rec.all();
  c.supportedDevices = {DeviceKind::mouse};
  GestureTarget target(c);
  Mouse mouse({&target});
  // Each device kind tries the primary and the back button, so both the tap and the side tap
  // recognizers have to apply the device filter.
  for (DeviceKind kind : {DeviceKind::touch, DeviceKind::stylus, DeviceKind::trackpad}) {
    mouse.down(primary, {10, 10}, kind);
    mouse.up();
    mouse.down(back, {10, 10}, kind);
    mouse.up();
  }
  clock.advance(2000);
  EXPECT_TRUE(rec.calls.isEmpty()) << rec.calls.join(',').toStdString();
  // A mouse click on the same target must work, otherwise the empty list above could just mean a
  // detector that reports nothing.
  mouse.click(primary);
  clock.advance(2000);
  EXPECT_TRUE(rec.calls.contains("tap"));
}

TEST_F(Gestures, ThrowingCallbackIsContainedAndTheNextGestureStillWorks) {
  int taps = 0;
  GestureCallbacks c;
  c.onTap = [&] {
    // Counted before the throw, so the total of two shows that both clicks reached the callback.
    // An exception that escaped the dispatch would end the test.
    ++taps;
    throw std::runtime_error("boom");
  };
  GestureTarget target(c);
  Mouse mouse({&target});
  mouse.click(primary);
  mouse.click(primary);
  EXPECT_EQ(taps, 2);
}

TEST_F(Gestures, CallbacksChangedBetweenBuildsAreTheOnesCalled) {
  GestureCallbacks first;
  first.onTap = [&] { rec.calls << "first"; };
  GestureTarget target(first);
  GestureCallbacks second;
  second.onTap = [&] { rec.calls << "second"; };
  // The update comes before any press, so the tap must run the new callback and the first one must
  // stay silent.
  target.update(second);
  Mouse mouse({&target});
  mouse.click(primary);
  EXPECT_EQ(rec.calls, QStringList{"second"});
}

}  // namespace
