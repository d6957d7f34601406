// The track menu and its add-to-track-list card: placement, what the card
// adds to the library database, the refused empty name, and when it closes.

#include "foundation/toast.h"
#include "ui/shared/widgets/overlay_entry.h"
#include "ui/shared/widgets/popup_menu.h"
#include "ui/kit/material/card.h"
#include "ui/kit/material/text.h"
#include "platform/key_store.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "support/filled_seams.h"
#include "support/run_task.h"
#include "widgets_fixture.h"

#include <QLineEdit>
#include <QTest>

namespace {

using namespace widgets_test;
using popup_menu::CardSide;
using lumo::test::runTask;

// The column c is the probe's x over the anchor's width: 607 / 400 = 1.5175 and 207 / 400 =
// 0.5175. The count n is how many anchors fit across the overlay, 1200 / 400 = 3 or 1600 / 400 =
// 4. With an odd n there is a middle column, here the second of three; with an even n there is
// none, and each card goes left or right.
TEST(CardPlacementTest, AnchorColumnDecidesTheSideOfTheCard) {
  struct Case {
    double overlayWidth, left;
    CardSide side;
    QPointF offset;
    int n;
  };
  const Case cases[] = {
      {1200, 400, CardSide::middle, {100, 0}, 3},  // c = 1.5175, n odd, ceil(c) = ceil(1.5)
      {1600, 0, CardSide::left, {207, 10}, 4},     // c = 0.5175, round(c) 1 < 2
      {1600, 400, CardSide::right, {100, 0}, 4},   // c = 1.5175, round(c) 2 >= 2
      {1200, 0, CardSide::left, {207, 10}, 3},
      {1200, 800, CardSide::right, {100, 0}, 3},
  };
  for (const Case& c : cases) {
    // The probe lies 193 left of the anchor's right edge and 10 below its top, with the anchor's
    // top at y 100. For a left card the expected offset (207, 10) is this same point measured from
    // the anchor's corner.
    const QPointF probe(c.left + 400 - 193, 100 + 10);
    const auto p = popup_menu::cardPlacement(QSizeF(c.overlayWidth, 800), 400, probe);
    EXPECT_EQ(p.side, c.side) << c.overlayWidth << " " << c.left;
    EXPECT_EQ(p.offset, c.offset) << c.overlayWidth << " " << c.left;
    EXPECT_EQ(p.n, c.n);
  }
}

// Offsets count from the anchor's top left corner and the card is 276 high, so the left card needs
// y -176 (700 - 176 + 276 = 800) and the middle one -186.
TEST(CardPlacementTest, CardNearTheBottomMovesUpToStayInside) {
  // Anchor at y 700 in an 800-high overlay: the probe is at 710.
  const auto left = popup_menu::cardPlacement(QSizeF(1600, 800), 400, QPointF(207, 710));
  EXPECT_EQ(left.side, CardSide::left);
  EXPECT_DOUBLE_EQ(700 + left.offset.y() + 276, 800);  // ends at the bottom edge
  const auto middle = popup_menu::cardPlacement(QSizeF(1200, 800), 400, QPointF(607, 710));
  EXPECT_EQ(middle.side, CardSide::middle);
  EXPECT_DOUBLE_EQ(700 + middle.offset.y() + 276, 790);  // 10 above it
}

// Puts a 400 by 40 anchor row at (400, 100) in the 1200 by 800 window; the menu and card positions
// expected below all follow from these numbers. The library database is a real one in the
// temporary directory, reached by the code under test through the filled seam.
class PopupMenuTest : public WidgetsTest {
 protected:
  // The base set-up comes first because the window and the settings must exist before anything
  // here uses them. The key store is made before the database, which is given a bare pointer to
  // it.
  void SetUp() override {
    WidgetsTest::SetUp();
    keys = platform::makeMemoryKeyStore();
    db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("database")), keys.get());
    seams.fill(library::installedDatabase(), db.get());
    row = new QWidget(window.get());
    row->setGeometry(400, 100, 400, 40);
    row->show();
    track.title = QStringLiteral("晴天");
    track.hash = 4242;
    track.file = QStringLiteral("/music/qingtian.mp3");
    // The hub is its own context object, so the connection does not end with the fixture. The
    // lambda holds `this`, which is why TearDown has to disconnect it.
    QObject::connect(&Toast::hub(), &Toast::Hub::message, &Toast::hub(),
                     [this](const Toast::Message& m) { notices.append(m); });
  }
  // Order matters: the card and the menus are closed while their window is alive, the window goes
  // next, and the seam is cleared before the database it points to is destroyed.
  void TearDown() override {
    search_widget::removeOverlayEntry();
    // Menus can be stacked, so this closes the top one until none is left; the work is all in the
    // condition.
    while (kit::closeTopMenu(window.get())) {
    }
    window.reset();
    seams.clear();
    db.reset();
    QObject::disconnect(&Toast::hub(), &Toast::Hub::message, &Toast::hub(), nullptr);
  }

  // A list without a name comes out as an empty string, so it still counts in the comparison.
  QStringList listNames() {
    QStringList names;
    for (const Category& c : runTask(db->getCategorys())) names << c.name.value_or(QString());
    return names;
  }

  // Opens the menu of `row` with an ordinary entry (1) and the hover entry (2).
  kit::MenuRoute* openMenu(std::optional<QPointF> offset = std::nullopt) {
    // Positions and numbers differ by one: entry 0 reports 1 and entry 1 reports 2. The tests tap
    // by position and expect the number in `results`.
    QList<kit::PopupMenuItem> entries{
        popup_menu::dropdownMenuEntry(row, 1, Icons::favorite, QStringLiteral("我喜欢"), [this] { taps++; }),
        popup_menu::dropdownHoverEntry(row, 2, {track}, offset)};
    kit::MenuRoute* menu = popup_menu::showPopupMenu(row, entries, [this](std::optional<int> v) { results.append(v); });
    // Skips the opening animation, so that the menu is at its final size and place when a test
    // taps or hovers.
    menu->finishAnimation();
    return menu;
  }
  // The pointer events go to the first widget inside the second entry, not to the entry's own
  // widget; a wrapper added around the row would change which widget this finds.
  QWidget* hoverRow(kit::MenuRoute* menu) { return menu->entryWidgets()[1]->findChildren<QWidget*>().first(); }
  // The card opens some time after the pointer enters, so this waits for it. It returns null if
  // none opened in time.
  QWidget* openCardByHover(kit::MenuRoute* menu) {
    enter(hoverRow(menu));
    EXPECT_TRUE(waitUntil([] { return popup_menu::openCard() != nullptr; }));
    return popup_menu::openCard();
  }

  // Members are destroyed in reverse order, so the key store declared before the database also
  // outlives it.
  std::unique_ptr<platform::KeyStore> keys;
  std::unique_ptr<AppDatabase> db;
  lumo::test::FilledSeams seams;
  QWidget* row = nullptr;
  Audio track;
  int taps = 0;
  // One item for each menu closed through openMenu's callback; nullopt means it closed without a
  // chosen entry.
  QList<std::optional<int>> results;
  QList<Toast::Message> notices;
};

TEST_F(PopupMenuTest, MenuIs142WideUnderTheAnchorMovedByTheGivenHeight) {
  struct Case {
    double height;
    double top;
  };
  // The height is added to the anchor's top, not its bottom: 100 + 28 = 128, and a negative one
  // moves the menu up, 100 - 24 = 76.
  for (const Case& c : {Case{28, 128}, Case{-24, 76}}) {
    QList<kit::PopupMenuItem> entries{popup_menu::dropdownMenuEntry(row, 1, Icons::add, QStringLiteral("添加"), {})};
    kit::MenuRoute* menu = popup_menu::showPopupMenu(row, entries, {}, c.height);
    EXPECT_EQ(menu->menuRect().width(), 142);
    EXPECT_EQ(menu->menuRect().topLeft(), QPointF(400, c.top));
    menu->pop();
  }
}

TEST_F(PopupMenuTest, EntryTextKeepsToOneLineInTheFixedWidthAndALongOneGetsATooltip) {
  // English texts outgrow the 142 wide menu: a long one is cut with an
  // ellipsis on its one line (a second line would fall outside the entry)
  // and the whole text is the entry's tooltip; a short one has none.
  struct Case {
    const char* text;
    bool cut;
  };
  const Case cases[] = {{"Play last", false}, {"Go to album", false}, {"Remove from favourites everywhere", true}};
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    QList<kit::PopupMenuItem> entries{popup_menu::dropdownMenuEntry(row, 1, Icons::add, text, {})};
    kit::MenuRoute* menu = popup_menu::showPopupMenu(row, entries, {});
    menu->finishAnimation();
    QWidget* entry = menu->entryWidgets()[0];
    auto* label = entry->findChild<kit::Text*>(QStringLiteral("menuEntryText"));
    ASSERT_TRUE(label) << c.text;
    // The lines are asked for at the width the label really got in the menu. A cut line ends
    // differently from the source text, so comparing the two tells whether it was shortened.
    const QStringList lines = label->linesFor(label->width());
    ASSERT_EQ(lines.size(), 1) << c.text;
    EXPECT_EQ(lines.first() != text, c.cut) << c.text;
    EXPECT_EQ(label->parentWidget()->toolTip(), c.cut ? text : QString()) << c.text;
    menu->pop();
  }
}

TEST_F(PopupMenuTest, OrdinaryEntryRunsItsTapAndReportsItsNumber) {
  kit::MenuRoute* menu = openMenu();
  menu->tapEntry(0);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(results, QList<std::optional<int>>{1});
}

TEST_F(PopupMenuTest, HoveringTheEntryOpensTheCardBesideTheMenuWithTheTrackLists) {
  // Both lists are stored before the menu opens, so the card finds them when it is built.
  runTask(db->insertCategory(QStringLiteral("晨间"), {track}));
  runTask(db->insertCategory(QStringLiteral("夜跑"), {track}));
  kit::MenuRoute* menu = openMenu();
  QWidget* card = openCardByHover(menu);
  ASSERT_NE(card, nullptr);
  // Overlay 1200 wide, anchor 400 wide at x 400: the middle column, offset (W - 300, 0).
  EXPECT_EQ(card->geometry(), QRect(500, 100, 156, 276));
  const auto tiles = card->findChildren<kit::ListTile*>();
  ASSERT_EQ(tiles.size(), 2);
  EXPECT_EQ(search_widget::overlayEntryProvider().read(), card);
}

TEST_F(PopupMenuTest, EnterWithANameAddsTheTracksToANewListAndClosesCardAndMenu) {
  kit::MenuRoute* menu = openMenu();
  QWidget* card = openCardByHover(menu);
  auto* field = card->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  field->insert(QStringLiteral("新歌单"));
  // The checks follow the key press without a wait: card and menu must be closed by the time it
  // returns.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(popup_menu::openCard(), nullptr);
  EXPECT_EQ(kit::topMenu(window.get()), nullptr);
  EXPECT_EQ(results, QList<std::optional<int>>{std::nullopt});  // the menu closes with no value
  EXPECT_EQ(listNames(), QStringList{QStringLiteral("新歌单")});
}

TEST_F(PopupMenuTest, EnterWithAnEmptyNameIsRefusedAndTheCardStays) {
  kit::MenuRoute* menu = openMenu();
  QWidget* card = openCardByHover(menu);
  QTest::keyClick(card->findChild<QLineEdit*>(), Qt::Key_Return);
  // A refusal leaves the same card and the same menu open, so the user can go on typing; only a
  // notice is sent.
  EXPECT_EQ(popup_menu::openCard(), card);
  EXPECT_EQ(kit::topMenu(window.get()), menu);
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0].text, QStringLiteral("请输入歌单名称"));
  EXPECT_TRUE(listNames().isEmpty());
}

TEST_F(PopupMenuTest, ChoosingAListAddsTheTracksToIt) {
  // The list starts without tracks, so the one track found at the end can only have come from the
  // tap.
  runTask(db->insertCategory(QStringLiteral("晨间"), {}));
  kit::MenuRoute* menu = openMenu();
  QWidget* card = openCardByHover(menu);
  auto* tile = card->findChildren<kit::ListTile*>().first();
  // A tap is a press and a release on the same tile, both sent by hand.
  mouse(tile, QEvent::MouseButtonPress, QPointF(10, 10));
  mouse(tile, QEvent::MouseButtonRelease, QPointF(10, 10));
  EXPECT_EQ(popup_menu::openCard(), nullptr);
  EXPECT_EQ(kit::topMenu(window.get()), nullptr);
  const QList<Category> lists = runTask(db->getCategorys());
  ASSERT_EQ(lists.size(), 1);
  // The tracks of a list are looked up by its id, passed as text in the keyword.
  const QList<Audio> inList = runTask(db->getAudios(MusicType::tracklist, {.keyword = QString::number(lists[0].id)}));
  ASSERT_EQ(inList.size(), 1);
  EXPECT_EQ(inList[0].hash, 4242);
}

TEST_F(PopupMenuTest, LeavingTheEntryWithoutReachingTheCardClosesIt) {
  kit::MenuRoute* menu = openMenu();
  openCardByHover(menu);
  leave(hoverRow(menu));
  EXPECT_TRUE(waitUntil([] { return popup_menu::openCard() == nullptr; }));
  EXPECT_EQ(kit::topMenu(window.get()), menu);  // the menu itself stays
}

TEST_F(PopupMenuTest, ReachingTheCardWithinTheDelayKeepsItOpenUntilThePointerLeavesIt) {
  kit::MenuRoute* menu = openMenu();
  QWidget* card = openCardByHover(menu);
  leave(hoverRow(menu));
  enter(card);
  // A wait that is expected to fail: it runs the full 500 ms, long enough for a pending close to
  // show itself, and the card must still be there.
  EXPECT_FALSE(waitUntil([] { return popup_menu::openCard() == nullptr; }, 500));
  leave(card);
  EXPECT_TRUE(waitUntil([] { return popup_menu::openCard() == nullptr; }));
}

TEST_F(PopupMenuTest, CallerOffsetPlacesTheCardEvenOffTheWindow) {
  kit::MenuRoute* menu = openMenu(QPointF(2000, 900));
  QWidget* card = openCardByHover(menu);
  // The row's corner (400, 100) plus the given (2000, 900) is (2400, 1000), far outside the
  // window: a caller's offset is not pulled back inside.
  EXPECT_EQ(card->pos(), QPoint(2400, 1000));
}

TEST_F(PopupMenuTest, ClickingTheHoverEntryClosesTheMenuWithItsNumberAndAddsNothing) {
  kit::MenuRoute* menu = openMenu();
  menu->tapEntry(1);
  EXPECT_EQ(results, QList<std::optional<int>>{2});
  EXPECT_TRUE(listNames().isEmpty());
}

// How close the pixel of `area` in `image` nearest to `colour` comes.
int nearest(const QImage& image, const QRect& area, const QColor& colour) {
  // Above the largest possible distance, 3 * 255 = 765, so any pixel replaces it; an empty area
  // returns 1000.
  int best = 1000;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      best = std::min(best, std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                std::abs(c.blue() - colour.blue()));
    }
  return best;
}

TEST_F(PopupMenuTest, AnOpenMenuAndCardTakeABrightnessFlip) {
  kit::MenuRoute* menu = openMenu();
  QWidget* card = openCardByHover(menu);
  ASSERT_NE(card, nullptr);
  QWidget* entry = menu->entryWidgets()[0];
  auto* field = card->findChild<QLineEdit*>();
  // Where each painter shows in the window: the entry's icon (left) and its
  // text, the field's top border and its leading icon.
  const QRect entryArea(entry->mapTo(window.get(), QPoint()), entry->size());
  // The left 40 pixels of the entry hold the icon and the rest holds the text, so neither can pass
  // for the other.
  const QRect icon = entryArea.adjusted(0, 0, -(entryArea.width() - 40), 0);
  const QRect text = entryArea.adjusted(40, 0, 0, 0);
  const QPoint fieldAt = field->mapTo(window.get(), QPoint());
  const QPoint border = fieldAt + QPoint(field->width() / 2, 0);
  const QRect fieldIcon(fieldAt, QSize(32, field->height()));

  // Going to dark and back catches a painter that keeps the colour it was built with in either
  // direction.
  for (const Brightness b : {Brightness::light, Brightness::dark, Brightness::light}) {
    Theme::instance().apply(themeFor(QColor(0xFF2196F3), b), false);
    // Read after the theme is applied, so that each round compares with its own colours.
    const auto& s = Theme::scheme();
    const QImage shown = window->grab().toImage();
    const char* moment = b == Brightness::dark ? "dark" : "light";
    // Glyph edges are blended with the background, so icons and the thinner text strokes get a
    // tolerance; the straight border must match exactly.
    EXPECT_LE(nearest(shown, icon, s.secondary), 12) << moment << ": the entry's icon";
    EXPECT_LE(nearest(shown, text, s.onSurface), 24) << moment << ": the entry's text";
    EXPECT_EQ(shown.pixelColor(border), s.secondaryContainer) << moment << ": the field's border";
    EXPECT_LE(nearest(shown, fieldIcon, s.onSurfaceVariant), 12) << moment << ": the field's icon";
  }
}

}  // namespace
