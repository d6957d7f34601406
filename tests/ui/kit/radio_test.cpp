// Square radios and the radio list: taps, the group's choice, geometry and colours.

#include "ui/kit/material/radio.h"
#include "kit_fixture.h"

#include <QAccessible>
#include <QMouseEvent>

namespace {

using kit_test::KitTest;
using kit_test::waitUntil;

// Drives the radio list and the single radio with mouse events sent straight to the widget, and
// checks colours and sizes through the functions of radio_rules. In the list tests a tap goes to
// one radio, the list takes the new index, hands it to the others as their group value and reports
// it through the callback. Value and report are there as soon as the click returns; only the inner
// square needs the event loop to finish growing.
void click(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
}

// The callback refers to the caller's list of calls, so that list must be declared before the
// RadioList and outlive it.
kit::RadioList::Fields filterRow(QList<int>& calls) {
  kit::RadioList::Fields f;
  f.value = 0;
  f.radius = 3;
  f.labels = {QStringLiteral("全部"), QStringLiteral("本地"), QStringLiteral("网络")};
  f.onChanged = [&calls](int i) { calls.append(i); };
  return f;
}

TEST_F(KitTest, RadioListTapOnAnotherLabelChoosesItAtOnceAndReportsItsIndex) {
  QList<int> calls;
  kit::RadioList list(filterRow(calls));
  list.resize(200, 40);
  kit_test::grabAt(&list, QSize(200, 40));
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.radioAt(0)->groupValue(), 0);
  click(list.radioAt(2));
  EXPECT_EQ(calls, QList<int>{2});
  EXPECT_EQ(list.value(), 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.radioAt(i)->groupValue(), 2);
  ASSERT_TRUE(waitUntil([&] { return !list.radioAt(2)->position().isAnimating(); }));
  EXPECT_EQ(list.radioAt(2)->innerRect().size(), QSizeF(8, 8));
  EXPECT_EQ(list.radioAt(0)->innerRect().size(), QSizeF(0, 0));
}

TEST_F(KitTest, TapOnTheChosenRadioReportsNothing) {
  QList<int> calls;
  kit::RadioList list(filterRow(calls));
  kit_test::grabAt(&list, QSize(200, 40));
  click(list.radioAt(0));
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(list.value(), 0);
}

TEST_F(KitTest, EachRadioIsAnExclusiveNodeCheckedWhenChosen) {
  QList<int> calls;
  kit::RadioList list(filterRow(calls));
  QAccessibleInterface* first = QAccessible::queryAccessibleInterface(list.radioAt(0));
  QAccessibleInterface* second = QAccessible::queryAccessibleInterface(list.radioAt(1));
  // Both interfaces are checked before use, since the query returns null for a widget without one.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->role(), QAccessible::RadioButton);
  EXPECT_TRUE(first->state().checked);
  EXPECT_FALSE(second->state().checked);
}

TEST_F(KitTest, RebuiltRadioListKeepsTheUsersChoice) {
  QList<int> calls;
  kit::RadioList list(filterRow(calls));
  click(list.radioAt(1));
  // The new fields still say 0, the starting value, so this shows that the same value given again
  // does not undo the user's choice of 1.
  list.setFields(filterRow(calls));
  EXPECT_EQ(list.value(), 1);
}

TEST_F(KitTest, RadioSquaresUseTheGivenCornerAndHalfOfItInside) {
  RadioFields f;
  f.value = 1;
  f.groupValue = 1;
  f.radius = 3;
  f.onChanged = [](int) {};
  kit::Radio r(f);
  kit_test::grabAt(&r);
  EXPECT_EQ(r.size(), QSize(40, 40));
  EXPECT_EQ(r.cornerRadius(), 3);
  // Both squares are centred in the 40 x 40 control: (40 - 16) / 2 = 12 for the outer and (40 - 8)
  // / 2 = 16 for the inner.
  EXPECT_EQ(r.outerRect(), QRectF(12, 12, 16, 16));
  EXPECT_EQ(r.innerRect(), QRectF(16, 16, 8, 8));
  // Halfway through the selection the inner square is 4 x 4.
  EXPECT_EQ(radio_rules::innerSide(0.5), 4);
}

TEST_F(KitTest, RadioFillAndHaloFollowTheStateTables) {
  const auto& c = scheme();
  using S = WidgetState;
  EXPECT_EQ(radio_rules::fillColor({S::selected}, c), c.primary);
  EXPECT_EQ(radio_rules::fillColor({S::hovered}, c), c.onSurface);
  EXPECT_EQ(radio_rules::fillColor({}, c), c.onSurfaceVariant);
  EXPECT_NEAR(radio_rules::fillColor({S::disabled, S::selected}, c).alphaF(), 0.38, 0.01);
  const QColor hoverOff = radio_rules::overlayColor({S::hovered}, c);
  // rgb() leaves the alpha out, so the tint is compared with the scheme's colour here and its
  // strength separately.
  EXPECT_EQ(hoverOff.rgb(), c.onSurface.rgb());
  EXPECT_NEAR(hoverOff.alphaF(), 0.08, 0.01);
  const QColor hoverOn = radio_rules::overlayColor({S::selected, S::hovered}, c);
  EXPECT_EQ(hoverOn.rgb(), c.primary.rgb());
  EXPECT_NEAR(hoverOn.alphaF(), 0.08, 0.01);
  EXPECT_EQ(radio_rules::overlayColor({S::selected}, c).alpha(), 0);
  // Pressing an unselected radio already takes the primary tint, whereas hovering over it takes
  // onSurface.
  EXPECT_EQ(radio_rules::overlayColor({S::pressed}, c).rgb(), c.primary.rgb());
}

}  // namespace
