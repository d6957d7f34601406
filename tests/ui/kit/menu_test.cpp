// The kit menu and its menu buttons: where the menu opens, how wide it is,
// what a choice or a dismissal reports, and the trigger's arrow.

#include "ui/kit/material/button.h"
#include "ui/kit/material/menu.h"
#include "ui/kit/material/text.h"
#include "kit_fixture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

using kit_test::KitTest;
using kit_test::waitUntil;

// Tests the kit's menu on two levels: the pure functions of menu_rules against worked numbers, and
// live buttons and menu routes inside a hidden 800 x 600 window. A widget test opens a menu
// through a button or showMenu, drives the route with events sent straight to it or to an entry,
// or with tapEntry and pop, and then reads the recorded callbacks, the index and the open state.
// Callbacks arrive before those calls return, so only the route's removal after closing is waited
// for.
void clickAt(QWidget* w, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  // The buttons argument holds what is still down after the event, so the release passes none,
  // though the left button is named as its cause.
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
}

class MenuTest : public KitTest {
 protected:
  // The base set-up comes first, so that settings, typography and theme are ready before a widget
  // is built. The attribute must be set before show() to keep the window off the screen. Positions
  // expected below count on 800 x 600.
  void SetUp() override {
    KitTest::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
  }
  // The callback refers to the caller's list, while the button belongs to the window and outlives
  // the test body, so no choice may arrive after that body ends. The trigger spans y 100 to 128.
  kit::PopupMenuButton* dropdown(const QStringList& entries, int index, QList<QString>& chosen) {
    auto* b = kit::Button::dropdown(entries, index, [&chosen](const QString& s) { chosen.append(s); }, 6, 6);
    b->setParent(window.get());
    b->setGeometry(100, 100, 120, 28);
    b->show();
    return b;
  }
  std::unique_ptr<QWidget> window;
};

// With false, the shift is the trigger's height + 12 + 28 per index: 28 + 12 + 56 = 96 for index
// 2. With true, the step is 37.5 and the constant 16, giving 30 + 75 + 16 = 121.
TEST(MenuRulesTest, ListButtonShiftsItsAnchorByTheTriggerAndTwentyEightPerIndex) {
  EXPECT_EQ(menu_rules::anchorShift(false, 2, 28), 28 + 68);
  EXPECT_EQ(menu_rules::anchorShift(false, 0, 28), 28 + 12);
  EXPECT_EQ(menu_rules::anchorShift(true, 2, 30), 30 + 37.5 * 2 + 16);
}

// The shift of 96 moves the anchor to y 196 to 224, centre 210. Above the third entry's centre lie
// 8 of padding, two entries (56) and half an entry (14), so the menu's top is 210 - 78 = 132.
TEST(MenuRulesTest, CurrentEntryIsCentredOnTheAnchorSoTheMenuStartsUnderTheTrigger) {
  // A 28-high trigger at y 100; three 28-high entries, the third current.
  const QSizeF overlay(800, 600);
  const QRectF anchor = QRectF(100, 100, 120, 28).translated(0, menu_rules::anchorShift(false, 2, 28));
  const QPointF at = menu_rules::menuPosition(overlay, RelativeRect::fromRect(anchor, overlay), QSizeF(120, 100), 2,
                                              {28, 28, 28});
  EXPECT_DOUBLE_EQ(at.y(), 128 + 4);
  EXPECT_DOUBLE_EQ(at.x(), 100);
}

TEST(MenuRulesTest, MenuAlignsToTheNearerSideAndStaysEightInside) {
  const QSizeF overlay(800, 600);
  struct Case {
    QRectF anchor;
    QSizeF menu;
    QPointF expected;
  };
  // Right edges meet at 720 - 142 = 578; the tie leaves 340 free on both sides; the low anchor is
  // held at 600 - 8 - 80 = 512. In the last row right alignment alone gives 800 - 142 = 658, and
  // the margin of 8 makes it 650.
  const Case cases[] = {
      {QRectF(100, 100, 120, 28), {142, 80}, {100, 100}},      // nearer the left: left edges meet
      {QRectF(600, 100, 120, 28), {142, 80}, {578, 100}},      // nearer the right: right edges meet
      {QRectF(340, 100, 120, 28), {142, 80}, {340, 100}},      // a tie goes left
      {QRectF(0, 560, 120, 28), {142, 80}, {8, 512}},          // pushed inside at the bottom and left
      {QRectF(750, 100, 50, 28), {142, 80}, {650, 100}},       // right-aligned, already inside
  };
  for (const Case& c : cases)
    EXPECT_EQ(menu_rules::menuPosition(overlay, RelativeRect::fromRect(c.anchor, overlay), c.menu, std::nullopt, {}),
              c.expected)
        << c.anchor.x();
}

// Rounding comes before the limits: 40 becomes 56 and is then raised to the minimum of 120, itself
// no multiple of 56, while 130 becomes 3 x 56 = 168. Equal minimum and maximum pin the width to
// 142.
TEST(MenuRulesTest, WidthsRoundUpToFiftySixWithinTheConstraints) {
  EXPECT_EQ(menu_rules::menuWidth(40, BoxConstraints{120, 0, std::nullopt, std::nullopt}), 120);
  EXPECT_EQ(menu_rules::menuWidth(130, BoxConstraints{120, 0, std::nullopt, std::nullopt}), 168);
  EXPECT_EQ(menu_rules::menuWidth(40, BoxConstraints{142, 0, 142, std::nullopt}), 142);
}

// The closing points fit a fade spread over the lower two thirds of the run from 1 to 0: 0.8 still
// counts as full, and 1/3 gives (1/3) / (2/3) = 0.5.
TEST(MenuRulesTest, ClosingHoldsForAThirdThenFades) {
  EXPECT_EQ(menu_rules::menuValue(0.8, true), 1.0);
  EXPECT_NEAR(menu_rules::menuValue(1.0 / 3.0, true), 0.5, 1e-9);
  EXPECT_EQ(menu_rules::menuValue(0.5, false), 0.5);
  EXPECT_EQ(menu_rules::entryOpacity(0, 3, 0.0), 0.0);
  EXPECT_EQ(menu_rules::entryOpacity(2, 3, 1.0), 1.0);
}

TEST_F(MenuTest, DropdownOpensJustUnderTheTriggerWithTheCurrentEntryHighlighted) {
  QList<QString> chosen;
  auto* b = dropdown({QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("24")}, 2, chosen);
  b->showButtonMenu();
  kit::MenuRoute* menu = b->openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(b->isOpen());
  EXPECT_EQ(menu->entryWidgets().size(), 3);
  EXPECT_EQ(menu->entryWidgets()[0]->height(), 28);
  EXPECT_DOUBLE_EQ(menu->menuRect().top(), 128 + 4);
  EXPECT_DOUBLE_EQ(menu->menuRect().width(), 120);
}

// A width above 120 shows that the text and not the minimum decided it; the minimum would fail the
// check for a multiple of 56.
TEST_F(MenuTest, LongEntriesMakeTheDropdownAMultipleOfFiftySixWide) {
  QList<QString> chosen;
  auto* b = dropdown({QStringLiteral("一个很长很长很长很长的缓存选项名称")}, 0, chosen);
  b->showButtonMenu();
  const double w = b->openMenu()->menuRect().width();
  EXPECT_GT(w, 120);
  EXPECT_EQ(std::fmod(w, 56.0), 0.0);
}

TEST_F(MenuTest, ChoosingReportsTheValueAndKeepsTheNewIndexEvenWhenUnchanged) {
  QList<QString> chosen;
  auto* b = dropdown({QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("24")}, 0, chosen);
  b->showButtonMenu();
  kit::MenuRoute* menu = b->openMenu();
  menu->finishAnimation();
  QWidget* entry = menu->entryWidgets()[1];
  clickAt(entry, entry->rect().center());
  EXPECT_EQ(chosen, QList<QString>{QStringLiteral("12")});
  EXPECT_EQ(b->index(), 1);
  EXPECT_FALSE(b->isOpen());
  b->showButtonMenu();
  b->openMenu()->tapEntry(1);
  EXPECT_EQ(chosen.size(), 2);  // the current entry still reports
}

TEST_F(MenuTest, DismissingOutsideCallsNothingKeepsTheIndexAndTurnsTheArrowDown) {
  QList<QString> chosen;
  auto* b = dropdown({QStringLiteral("6"), QStringLiteral("12")}, 1, chosen);
  b->showButtonMenu();
  // The route is deleted some time after the click, so it is held by a QPointer, which then turns
  // null. The button reports itself closed before that.
  QPointer<kit::MenuRoute> menu = b->openMenu();
  clickAt(menu, QPoint(700, 500));
  EXPECT_TRUE(chosen.isEmpty());
  EXPECT_EQ(b->index(), 1);
  EXPECT_FALSE(b->isOpen());
  EXPECT_FALSE(b->arrowIsUp());
  ASSERT_TRUE(waitUntil([&] { return menu.isNull(); }));  // gone after its closing animation
}

TEST_F(MenuTest, ClickingTheTriggerOpensTheMenuAndTurnsTheArrowUp) {
  QList<QString> chosen;
  auto* b = dropdown({QStringLiteral("6"), QStringLiteral("12")}, 0, chosen);
  EXPECT_FALSE(b->arrowIsUp());
  clickAt(b->trigger(), b->trigger()->rect().center());
  ASSERT_NE(b->openMenu(), nullptr);
  EXPECT_TRUE(b->arrowIsUp());
  b->openMenu()->pop();
  EXPECT_FALSE(b->arrowIsUp());
}

TEST_F(MenuTest, AnItemBuilderWithNoEntriesMakesTheTriggerDoNothing) {
  kit::PopupMenuButtonFields f;
  f.entries = {QColor(Qt::red)};
  f.itemBuilder = [] { return QList<kit::PopupMenuItem>{}; };
  f.isSplit = true;
  // The button is on the stack yet has a parent: it is destroyed before the window and leaves its
  // list of children, so it is not deleted twice.
  kit::PopupMenuButton b(f, window.get());
  b.showButtonMenu();
  EXPECT_FALSE(b.isOpen());
  EXPECT_EQ(b.openMenu(), nullptr);
}

TEST_F(MenuTest, SplitMenuIsAThreeColumnGridOfSquareCells) {
  const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
  QList<QColor> chosen;
  auto* b = kit::Button::split(
      colours, {}, 1,
      [colours] {
        QList<kit::PopupMenuItem> items;
        for (const QColor& c : colours) {
          kit::PopupMenuItem i;
          i.value = c;
          i.height = 48;
          items.append(i);
        }
        return items;
      },
      [&chosen](const QColor& c) { chosen.append(c); }, 6);
  b->setParent(window.get());
  b->setGeometry(100, 100, 80, 30);
  b->show();
  b->showButtonMenu();
  kit::MenuRoute* menu = b->openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->menuRect().size(), QSizeF(120, 120));
  const auto cells = menu->entryWidgets();
  EXPECT_EQ(cells[0]->width(), cells[0]->height());
  // Five cells in three columns make rows of three and two, so cell 3 starts the second row under
  // cell 0.
  EXPECT_EQ(cells[1]->y(), cells[0]->y());
  EXPECT_GT(cells[3]->y(), cells[0]->y());
  EXPECT_EQ(cells[3]->x(), cells[0]->x());
  menu->tapEntry(4);
  EXPECT_EQ(chosen, QList<QColor>{QColor(Qt::cyan)});
  EXPECT_EQ(b->index(), 4);
}

TEST_F(MenuTest, ArrowKeysWalkTheEntriesWrappingRoundAndEnterChooses) {
  QList<QString> chosen;
  auto* b = dropdown({QStringLiteral("6"), QStringLiteral("12")}, 0, chosen);
  b->showButtonMenu();
  kit::MenuRoute* menu = b->openMenu();
  // No entry is focused at first, so the first Down lands on entry 0, not on the one after the
  // current entry.
  for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}) {  // 6, 12, then round to 6
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &e);
  }
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);  // back round to 12
  QCoreApplication::sendEvent(menu, &up);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(menu, &enter);
  EXPECT_EQ(chosen, QList<QString>{QStringLiteral("12")});
}

TEST_F(MenuTest, MenuTallerThanTheWindowStaysInsideAndScrollsItsEntries) {
  QList<kit::PopupMenuItem> items;
  for (int i = 0; i < 40; ++i) {
    kit::PopupMenuItem item;
    item.value = i;
    item.child = new kit::Text(QString::number(i));
    items.append(item);
  }
  kit::MenuOptions o;
  o.constraints = BoxConstraints{120, 0, std::nullopt, std::nullopt};
  o.position = RelativeRect{10, 10, 600, 500};
  kit::MenuRoute* menu = kit::showMenu(window.get(), items, o);
  menu->finishAnimation();
  EXPECT_EQ(menu->menuRect().top(), 8);
  EXPECT_EQ(menu->menuRect().height(), 600 - 16);
  QWidget* last = menu->entryWidgets().last();
  const int before = last->mapTo(menu, QPoint(0, 0)).y();
  const QPointF at = menu->menuRect().center();
  // Twenty notches of 120 in one event, enough to bring the last of forty entries into the
  // 584-high panel. Positions are mapped to the menu, so they include the scrolling.
  QWheelEvent wheel(at, menu->mapToGlobal(at), QPoint(), QPoint(0, -120 * 20), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(menu, &wheel);
  const int after = last->mapTo(menu, QPoint(0, 0)).y();
  EXPECT_LT(after, before);
  EXPECT_LE(after + last->height(), menu->menuRect().bottom() + 1);  // the last entry can be reached
  menu->pop();
}

TEST_F(MenuTest, ChosenEntryRunsItsTapBeforeTheResultArrives) {
  QStringList order;
  kit::PopupMenuItem item;
  item.value = 7;
  item.onTap = [&order] { order << QStringLiteral("tap"); };
  item.child = new kit::Text(QStringLiteral("x"));
  kit::MenuOptions o;
  o.constraints = BoxConstraints{142, 0, 142, std::nullopt};
  o.position = RelativeRect{10, 10, 600, 500};
  // An empty optional would be recorded as -1, which can't be mistaken for the entry's value 7.
  kit::MenuRoute* menu = kit::showMenu(window.get(), {item}, o, [&order](std::optional<QVariant> v) {
    order << QStringLiteral("result %1").arg(v ? v->toInt() : -1);
  });
  EXPECT_EQ(kit::topMenu(window.get()), menu);
  menu->tapEntry(0);
  EXPECT_EQ(order, (QStringList{QStringLiteral("tap"), QStringLiteral("result 7")}));
  EXPECT_EQ(kit::topMenu(window.get()), nullptr);
}

}  // namespace
