// The compact switch: what a tap and a drag ask for, where the thumb goes
// and how big it is, and the colours it takes from the theme.

#include "ui/kit/material/switch.h"
#include "kit_fixture.h"

#include <QAccessible>
#include <QMouseEvent>

namespace {

using kit_test::KitTest;
using kit_test::waitUntil;

// Tests the switch as a control whose value belongs to someone else: a tap or a drag only asks,
// and the owner's callback decides whether the value changes. Owner records the requests, and
// makeSwitch builds a switch whose owner either follows them or ignores them. Mouse events go
// straight to the widget; the tests then read the recorded requests at once, but wait for the
// position and reaction animations where the resting state matters. The functions of switch_rules
// are checked apart from this, with plain numbers for sizes, places and colours.
struct Owner {
  QList<bool> calls;
};

std::unique_ptr<kit::Switch> makeSwitch(bool value, Owner& owner, bool follow) {
  auto s = std::make_unique<kit::Switch>(value, nullptr);
  kit::Switch* raw = s.get();
  // The callback is set after construction because it needs the pointer to the switch itself. With
  // follow false the request is recorded and the value left alone, as by an owner that refuses.
  // The Owner must outlive the switch, since it is held by reference.
  s->setOnChanged([&owner, raw, follow](bool v) {
    owner.calls.append(v);
    if (follow) raw->setValue(v);
  });
  kit_test::grabAt(raw);
  return s;
}

void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Presses on the thumb, drags it so that the position ends at `to`, releases.
void dragTo(kit::Switch* s, double from, double to) {
  // The thumb's travel is 16 px at the normal width of 56. Dragging from 1.0 to 0.4 presses at x
  // 28, is recognised at 27 and ends at 27 - 0.6 x 16 = 17.4. The release repeats the last point,
  // so it adds no movement.
  const double travel = s->width() - 40;
  const QPointF start(s->width() / 2.0, s->height() / 2.0);
  send(s, QEvent::MouseButtonPress, start);
  const QPointF recognised = start + QPointF(from < to ? 1 : -1, 0);  // the drag starts after 1 px
  send(s, QEvent::MouseMove, recognised);
  send(s, QEvent::MouseMove, recognised + QPointF((to - from) * travel, 0));
  send(s, QEvent::MouseButtonRelease, recognised + QPointF((to - from) * travel, 0));
}

bool settled(kit::Switch* s) { return !s->position().isAnimating(); }

TEST_F(KitTest, TapAsksForTheOtherValueAndAnIgnoringOwnerKeepsTheThumbOff) {
  Owner owner;
  auto s = makeSwitch(false, owner, false);
  send(s.get(), QEvent::MouseButtonPress, QPointF(28, 20));
  send(s.get(), QEvent::MouseButtonRelease, QPointF(28, 20));
  EXPECT_EQ(owner.calls, QList<bool>{true});
  // Gives queued work a chance to run, so that a late change of value or position would show.
  QCoreApplication::processEvents();
  EXPECT_FALSE(s->value());
  EXPECT_EQ(s->position().value(), 0.0);
}

TEST_F(KitTest, TapWithAFollowingOwnerAnimatesTheThumbToTheEnd) {
  Owner owner;
  auto s = makeSwitch(false, owner, true);
  s->tap();
  EXPECT_EQ(owner.calls, QList<bool>{true});
  EXPECT_TRUE(s->position().isAnimating());
  ASSERT_TRUE(waitUntil([&] { return settled(s.get()); }));
  EXPECT_EQ(s->position().value(), 1.0);
}

// Released drags: the side of the middle decides, an ignoring owner gets its thumb back.
TEST_F(KitTest, ReleasedDragAsksOnlyWhenTheThumbCrossedTheMiddle) {
  struct Case {
    bool value;
    double to;
    bool follow;
    QList<bool> calls;
    double restsAt;
  };
  const Case cases[] = {
      {true, 0.4, true, {false}, 0.0},   // on, to 40 %: asks for off, continues to off
      {true, 0.4, false, {false}, 1.0},  // the owner keeps on: the next build brings it back
      {true, 0.6, true, {}, 1.0},        // on, to 60 %: no call, glides back to on
      {false, 0.6, true, {true}, 1.0},   // off, to 60 %: asks for on
      {false, 0.4, true, {}, 0.0},       // off, to 40 %: stays off
      {true, -3.0, true, {false}, 0.0},  // far past the start
      {false, 4.0, true, {true}, 1.0},   // far past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value << " to " << c.to << " follow " << c.follow);
    Owner owner;
    auto s = makeSwitch(c.value, owner, c.follow);
    dragTo(s.get(), c.value ? 1.0 : 0.0, c.to);
    EXPECT_EQ(owner.calls, c.calls);
    // Waits in two stages: the release first has to play out, then queued events are processed,
    // because an ignoring owner's thumb may start back only then. A single wait could end between
    // the two movements and read the wrong resting place.
    ASSERT_TRUE(waitUntil([&] { return settled(s.get()) && s->reaction().isDismissed(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return settled(s.get()); }));
    EXPECT_DOUBLE_EQ(s->position().value(), c.restsAt);
  }
}

TEST_F(KitTest, DragPastEitherEndHoldsTheThumbAtThatEnd) {
  Owner owner;
  auto s = makeSwitch(false, owner, false);
  const QPointF start(28, 20);
  send(s.get(), QEvent::MouseButtonPress, start);
  send(s.get(), QEvent::MouseMove, start + QPointF(1, 0));
  // The travel is only 16 px, so 200 px either way runs far past the end and the position must be
  // clamped to 0 and 1.
  send(s.get(), QEvent::MouseMove, start + QPointF(200, 0));
  EXPECT_DOUBLE_EQ(s->position().value(), 1.0);
  send(s.get(), QEvent::MouseMove, start + QPointF(-200, 0));
  EXPECT_DOUBLE_EQ(s->position().value(), 0.0);
  send(s.get(), QEvent::MouseButtonRelease, start + QPointF(-200, 0));
}

TEST_F(KitTest, ThumbIsEighteenOffAndTwentyFourOnAndAnIconMakesBothTwentyFour) {
  struct Case {
    bool value;
    bool icon;
    double side;
  };
  for (const Case& c : {Case{false, false, 18}, Case{true, false, 24}, Case{false, true, 24}, Case{true, true, 24}}) {
    SwitchFields f;
    f.value = c.value;
    f.onChanged = [](bool) {};
    if (c.icon) f.thumbIcon = Icons::clear;
    kit::Switch s(f);
    kit_test::grabAt(&s);
    EXPECT_EQ(s.thumbSize(), QSizeF(c.side, c.side)) << c.value << c.icon;
  }
}

TEST_F(KitTest, HeldThumbIsTwentyTwoInEitherStateAndReleasingRestoresIt) {
  for (bool value : {false, true}) {
    Owner owner;
    auto s = makeSwitch(value, owner, false);
    send(s.get(), QEvent::MouseButtonPress, QPointF(28, 20));
    // The held size is reached only when the reaction has run to its end; before that the thumb is
    // still on its way from 18 or 24 to 22.
    ASSERT_TRUE(waitUntil([&] { return s->reaction().status() == kit::AnimationController::Status::completed; }));
    EXPECT_EQ(s->thumbSize(), QSizeF(22, 22));
    send(s.get(), QEvent::MouseButtonRelease, QPointF(500, 500));  // released outside: no tap
    ASSERT_TRUE(waitUntil([&] { return s->reaction().isDismissed(); }));
    s->grab();
    s->grab();  // the pressed radius follows every other frame of the release
    EXPECT_EQ(s->thumbSize(), value ? QSizeF(24, 24) : QSizeF(18, 18));
    EXPECT_TRUE(owner.calls.isEmpty());
  }
}

TEST_F(KitTest, RightToLeftPutsOnAtTheLeftAndDragsTheOtherWay) {
  Owner owner;
  auto s = makeSwitch(true, owner, true);
  s->setLayoutDirection(Qt::RightToLeft);
  // Mirrored, the 24-wide thumb that sits at x 24 when on moves to 56 - 24 - 24 = 8. Position 1
  // still means on, so a drag to the right now lowers it.
  EXPECT_LT(s->thumbOrigin().x(), 20);
  const QPointF start(28, 20);
  send(s.get(), QEvent::MouseButtonPress, start);
  send(s.get(), QEvent::MouseMove, start + QPointF(1, 0));
  send(s.get(), QEvent::MouseMove, start + QPointF(1 + 16, 0));  // rightwards: towards off
  EXPECT_DOUBLE_EQ(s->position().value(), 0.0);
  send(s.get(), QEvent::MouseButtonRelease, start + QPointF(17, 0));
  EXPECT_EQ(owner.calls, QList<bool>{false});
}

TEST_F(KitTest, ControlSizeFollowsTheTapTargetAndTheTrackStaysCentred) {
  kit::Switch s(false, [](bool) {});
  EXPECT_EQ(s.size(), QSize(56, 40));
  // The expected origins fit a 42 x 26 track centred in the control: (56 - 42) / 2 = 7 across, and
  // (40 - 26) / 2 = 7 or (48 - 26) / 2 = 11 down.
  EXPECT_EQ(switch_rules::trackOrigin(QSizeF(56, 40)), QPointF(7, 7));
  s.setTapTargetSize(TapTargetSize::padded);
  EXPECT_EQ(s.size(), QSize(56, 48));
  EXPECT_EQ(switch_rules::trackOrigin(QSizeF(56, 48)), QPointF(7, 11));
}

TEST_F(KitTest, ScaledSwitchIsSmallerAndADragAcrossItStillReachesTheEnd) {
  Owner owner;
  auto s = makeSwitch(false, owner, false);
  s->setScale(0.9);
  // 56 x 0.9 = 50.4 becomes 50, and 40 x 0.9 = 36. The travel shrinks as well, to 16 x 0.9 = 14.4
  // px, so that distance must take the thumb all the way.
  EXPECT_EQ(s->size(), QSize(50, 36));
  const QPointF start(25, 18);
  send(s.get(), QEvent::MouseButtonPress, start);
  send(s.get(), QEvent::MouseMove, start + QPointF(1, 0));
  send(s.get(), QEvent::MouseMove, start + QPointF(1 + 16 * 0.9, 0));
  EXPECT_NEAR(s->position().value(), 1.0, 1e-9);
  send(s.get(), QEvent::MouseButtonRelease, start + QPointF(1 + 16 * 0.9, 0));
  EXPECT_EQ(owner.calls, QList<bool>{true});
}

// The thumb's size changes with its state, so the travel shows in the centres, not the origins: 11
// + 9 = 20 when off and 24 + 12 = 36 when on, 16 apart.
TEST_F(KitTest, ThumbTravelsSixteenAndSitsInTheTrack) {
  // Off: a radius-9 thumb 4 px inside the track's start; on: radius 12, 1 px inside its end.
  EXPECT_EQ(switch_rules::thumbOrigin(QSizeF(56, 40), QSizeF(18, 18), 0), QPointF(11, 11));
  EXPECT_EQ(switch_rules::thumbOrigin(QSizeF(56, 40), QSizeF(24, 24), 1), QPointF(24, 8));
}

// The flag selects one of two sequences over the same position. With true the wide middle size
// comes at 0.11, soon after off; with false it comes at 0.89, as near to on, and the thumb is
// already at its off size by 0.17. QSizeF compares with a small tolerance, so rounding in the
// interpolation does no harm.
TEST_F(KitTest, ThumbSizeSequenceRunsThroughTwentyEightByEighteen) {
  const QSizeF off(18, 18), on(24, 24), mid(28, 18);
  EXPECT_EQ(switch_rules::thumbSize(0, true, off, on), off);
  EXPECT_EQ(switch_rules::thumbSize(0.11, true, off, on), mid);
  EXPECT_EQ(switch_rules::thumbSize(1, true, off, on), on);
  EXPECT_EQ(switch_rules::thumbSize(0, false, off, on), off);
  EXPECT_EQ(switch_rules::thumbSize(0.17, false, off, on), off);
  EXPECT_EQ(switch_rules::thumbSize(0.89, false, off, on), mid);
  EXPECT_EQ(switch_rules::thumbSize(1, false, off, on), on);
}

TEST_F(KitTest, ColoursComeFromTheSchemeByState) {
  const auto& c = scheme();
  using S = WidgetState;
  EXPECT_EQ(switch_rules::thumbColor({S::selected}, c), c.onPrimary);
  EXPECT_EQ(switch_rules::thumbColor({S::selected, S::hovered}, c), c.primaryContainer);
  EXPECT_EQ(switch_rules::thumbColor({}, c), c.outline);
  EXPECT_NEAR(switch_rules::thumbColor({S::disabled}, c).alphaF(), 0.38, 0.01);
  EXPECT_EQ(switch_rules::trackColor({S::selected}, c), c.primary);
  EXPECT_EQ(switch_rules::trackColor({}, c), c.surfaceContainerHighest);
  EXPECT_EQ(switch_rules::trackOutlineColor({S::selected}, c), QColor(Qt::transparent));
  EXPECT_EQ(switch_rules::trackOutlineColor({}, c), c.outline);
  // At rest there is no overlay colour at all, so callers must test the optional before they read
  // it.
  EXPECT_FALSE(switch_rules::overlayColor({}, c).has_value());
  EXPECT_NEAR(switch_rules::overlayColor({S::hovered}, c)->alphaF(), 0.08, 0.01);
  EXPECT_NEAR(switch_rules::overlayColor({S::selected, S::pressed}, c)->alphaF(), 0.12, 0.01);
  EXPECT_EQ(switch_rules::iconColor({S::selected}, c), c.onPrimaryContainer);

  Owner owner;
  // A built switch at rest must give the same colours as the plain functions do for the selected
  // state.
  auto on = makeSwitch(true, owner, false);
  EXPECT_EQ(on->trackColor(), c.primary);
  EXPECT_EQ(on->thumbColor(), c.onPrimary);
}

TEST_F(KitTest, SwitchIsOneToggleNodeCheckedWhileOn) {
  Owner owner;
  auto s = makeSwitch(true, owner, true);
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(s.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::CheckBox);
  EXPECT_TRUE(node->state().checked);
  // The same node is asked again after the change, so its state must be read from the switch and
  // not kept from the first query.
  s->setValue(false);
  EXPECT_FALSE(node->state().checked);
}

TEST_F(KitTest, TranslucentThumbColourIsCompositedOverTheSurface) {
  const QColor surface(0xFF, 0xFF, 0xFF);
  const QColor half(0, 0, 0, 128);
  const QColor out = kit::alphaBlend(half, surface);
  EXPECT_EQ(out.alpha(), 255);
  // Black at 128/255 over white leaves 255 x (1 - 128/255) = 127; the tolerance of 1 allows for
  // rounding. Over an opaque surface the result is opaque too.
  EXPECT_NEAR(out.red(), 127, 1);
}

}  // namespace
