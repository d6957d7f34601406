// The top bar's search box: typing and the query, the clear icon, Enter and
// the stored history, hovering between box and panel, the hover slot shared
// with the track menu's card, and pictures of its states.

#include "ui/screens/search/search_widget.h"

#include "ui/shared/routers/router.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/overlay_entry.h"
#include "ui/shared/widgets/popup_menu.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/menu.h"
#include "ui/kit/material/text.h"
#include "ui/shared/state/search_state.h"
#include "platform/key_store.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "playback/play_service.h"

#include "support/filled_seams.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/snapshot.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QEnterEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using lumo::test::runTask;
using lumo::test::waitUntil;
using search_widget::overlayEntryProvider;
using search_widget::searchProvider;
using search_widget::searchQueryProvider;

// Width of the expanded box and of its panel. The panel's height follows from it: 0.8 * 300 = 240.
constexpr double kPlayWidth = 300;

// Sends the event straight to the widget, so the real pointer plays no part. sendEvent returns
// after the event is handled, which is why it can live on the stack.
void enter(QWidget* w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QCoreApplication::sendEvent(w, &e);
}
void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(w, &e);
}

// Two clocks are at work. Delays run on the manual clock and pass only with advance(), while the
// box and panel animations run on Qt's clock and are ended by settle(). A test that checks sizes
// needs both, in that order.
class SearchBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Settings go to a file in this test's own temporary directory, so nothing carries over to the
    // next test.
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    sAnimateSpeed().set(0);
    Typography::init();
    Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);
    keys = platform::makeMemoryKeyStore();
    db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("database")), keys.get());
    // The seam gets a plain pointer and db keeps the ownership, so TearDown has to clear the seams
    // before it resets db.
    seams.fill(library::installedDatabase(), db.get());
    // The router, the expanded flag and the query are shared by the whole program and would
    // otherwise keep what the last test left in them.
    router().reset();
    searchProvider().set(false);
    searchQueryProvider().set(QString());
    lumo::playWidthProvider().set(kPlayWidth);
    window = std::make_unique<QWidget>();
    window->resize(1124, 760);
    // The window owns the box. The pointer must not be used once the window is reset.
    box = new SearchWidget(window.get());
    box->move(104, 10);
    window->show();
    QApplication::setActiveWindow(window.get());
  }
  void TearDown() override {
    // The panel or card in the hover slot is removed while the window still stands; after that the
    // menus, the window, the seams and the database go, in this order.
    search_widget::removeOverlayEntry();
    // Closes one menu at a time and stops when there is none left to close.
    while (kit::closeTopMenu(window.get())) {
    }
    window.reset();
    // The history view lets go of its database query a turn after its last listener.
    waitUntil([] { return false; }, 50);
    seams.clear();
    db.reset();
  }

  QLineEdit* field() { return box->field(); }
  // Ends the running animations at once (they run on Qt's own clock).
  void settle() {
    // Jumping to the full duration sets the end value and finishes the animation. Those that are
    // not running are left alone, so their values stay as they are.
    for (QVariantAnimation* a : {&box->boxAnimation(), &box->panelAnimation()})
      if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->duration());
  }
  // After this the box is expanded and its panel open, unless something else holds the hover slot.
  void hover() {
    enter(box);
    clock.advance(300);
    settle();
  }
  QStringList storedKeywords() {
    QStringList out;
    // Reads the table itself, not the panel, with the highest id first. The newest keyword is
    // therefore at index 0.
    for (const auto& row : runTask(db->customSelect(
             QStringLiteral("SELECT \"keyword\" FROM \"search_historys\" ORDER BY \"id\" DESC"))))
      out << row.value(QStringLiteral("keyword")).toString();
    return out;
  }
  // Stored one after another, so the last of the list becomes the newest.
  void storeKeywords(const QStringList& keywords) {
    for (const QString& k : keywords) runTask(db->insertSearchHistoryItem(k));
  }
  // A closed panel is kept with a height of 0, so having a panel does not mean that it is open.
  // The animation value must also have reached 1, so call settle() first.
  bool panelOpen() {
    SearchHistoryPanel* p = box->panel();
    return p && p->isVisible() && p->height() > 0 && box->panelValue() == 1;
  }

  // Declared before the database, and so destroyed after it: the directory must not go while the
  // database file is in use.
  QTemporaryDir dir;
  lumo::test::ManualClock clock{lumo::test::ManualClock::withDebouncer};
  // The database is built with a plain pointer to this store. Being declared first, the store is
  // destroyed last.
  std::unique_ptr<platform::KeyStore> keys;
  std::unique_ptr<AppDatabase> db;
  lumo::test::FilledSeams seams;
  std::unique_ptr<QWidget> window;
  SearchWidget* box = nullptr;
};

TEST_F(SearchBoxTest, TheFirstCharacterOpensSearchAtOnceAndLaterEditsWaitForAPause) {
  struct Step {
    const char* what;
    std::function<void(QLineEdit*)> act;
    int advanceMs;
    QString query;
  };
  // The steps build on each other in one field. "b" is typed at 0 ms, the query is still "a" at
  // 499 ms and becomes "ab" at 500. After "cd" the pointer passes at 300 ms and the wait starts
  // again: the query is still "ab" at 799 ms and turns to "abcd" at 800.
  const Step steps[] = {
      {"type a", [](QLineEdit* f) { QTest::keyClicks(f, "a"); }, 0, "a"},
      {"type b", [](QLineEdit* f) { QTest::keyClicks(f, "b"); }, 0, "a"},
      {"499 ms later", {}, 499, "a"},
      {"500 ms after the last key", {}, 1, "ab"},
      {"type c, d", [](QLineEdit* f) { QTest::keyClicks(f, "cd"); }, 300, "ab"},
      {"the pointer passes meanwhile", [this](QLineEdit*) { enter(box); leave(box); }, 499, "ab"},
      {"the update was not lost", {}, 1, "abcd"},
      {"delete everything", [](QLineEdit* f) { for (int i = 0; i < 4; ++i) QTest::keyClick(f, Qt::Key_Backspace); }, 499,
       "abcd"},
      {"emptied after the pause", {}, 1, ""},
      {"a new first character", [](QLineEdit* f) { QTest::keyClicks(f, "x"); }, 0, "x"},
  };
  for (const Step& s : steps) {
    // Steps that only let time pass have no action, and calling an empty std::function would
    // throw.
    if (s.act) s.act(field());
    clock.advance(s.advanceMs);
    EXPECT_EQ(searchQueryProvider().read(), s.query) << s.what;
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/search")) << s.what;
  }
  // The "x" is also typed into an empty query, but the results page is open by then, so no second
  // visit is added.
  EXPECT_EQ(router().history(), (QStringList{"/", "/search"})) << "one visit to the results page";
}

TEST_F(SearchBoxTest, QueriesOfAnyContentAreTakenLiterally) {
  const QString longText(10000, QChar(0x957F));
  for (const QString& text : {QStringLiteral("100%_"), QStringLiteral("it's \"q\""), QStringLiteral("😀🎵"), longText}) {
    // With the query empty, the inserted text counts as a first edit and reaches the query at
    // once. That is why the clock is not advanced here.
    searchQueryProvider().set(QString());
    field()->clear();
    field()->insert(text);  // one edit, as a paste is
    EXPECT_EQ(searchQueryProvider().read(), text);
  }
}

TEST_F(SearchBoxTest, ClearIconEmptiesFieldAndQueryAtOnceAndTheBoxStays) {
  hover();
  ASSERT_TRUE(searchProvider().read());
  ASSERT_TRUE(box->clearButton()->isVisible());
  QTest::keyClicks(field(), "abc");
  // "a" went through at once; the rest needs the 500 ms pause, which 600 ms covers.
  clock.advance(600);
  ASSERT_EQ(searchQueryProvider().read(), "abc");
  // Typing had opened the results page. Leaving it first makes a route change by the clear icon
  // visible.
  router().go("home");
  QTest::mouseClick(box->clearButton(), Qt::LeftButton, {}, QPoint(18, 18));
  EXPECT_EQ(field()->text(), QString());
  EXPECT_EQ(searchQueryProvider().read(), QString());
  EXPECT_EQ(router().currentLocation(), QStringLiteral("/")) << "no route change";
  // Longer than both the 300 ms of hovering and the 500 ms of typing, so a leftover timer would
  // have collapsed the box or brought the query back.
  clock.advance(1000);
  EXPECT_TRUE(searchProvider().read()) << "expanded while the pointer is on it";
  EXPECT_EQ(box->width(), kPlayWidth);
}

TEST_F(SearchBoxTest, EnterStoresTheTextAsTheNewestKeywordOnce) {
  struct Case {
    QStringList entered;
    QStringList stored;  // newest first
  };
  const QString longText = QString(9999, QChar('x')) + QStringLiteral("%");
  // Entering a keyword again moves it to the front instead of adding a row: "x", "abc", "x" leaves
  // "x", "abc". An empty text is stored like any other.
  const Case cases[] = {
      {{"abc", "abc"}, {"abc"}},
      {{"x", "abc", "x"}, {"x", "abc"}},
      {{""}, {""}},
      {{"100%", "_", "'; DROP TABLE audios; --", "😀", longText},
       {longText, "😀", "'; DROP TABLE audios; --", "_", "100%"}},
  };
  for (const Case& c : cases) {
    runTask(db->cleanSearchHistory());
    for (const QString& text : c.entered) {
      // setText does not emit textEdited, the signal for changes made by the user. The check after
      // the loop expects the query to stay empty.
      field()->setText(text);
      QTest::keyClick(field(), Qt::Key_Return);
    }
    // The row is written some time after the key press, so the count is waited for before the
    // contents are compared.
    EXPECT_TRUE(waitUntil([&] { return storedKeywords().size() == c.stored.size(); }));
    EXPECT_EQ(storedKeywords(), c.stored);
  }
  EXPECT_EQ(searchQueryProvider().read(), QString()) << "Enter leaves the query";
  EXPECT_EQ(router().currentLocation(), QStringLiteral("/")) << "and the route";
}

TEST_F(SearchBoxTest, PointerHandOverBetweenBoxAndPanel) {
  struct Case {
    const char* what;
    QString text;
    int toPanelMs;  // -1: the pointer never reaches the panel
    bool expandedAfterLeaving;
  };
  // In the first case the pointer reaches the panel at 299 ms, one short of the 300 at which it
  // would close. In the last case the text keeps the box expanded, while the panel closes all the
  // same.
  const Case cases[] = {
      {"into the panel within 300 ms, then out", "", 299, false},
      {"never into the panel", "", -1, false},
      {"out with text in the field", "周杰伦", -1, true},
  };
  for (const Case& c : cases) {
    hover();
    ASSERT_TRUE(searchProvider().read()) << c.what;
    ASSERT_TRUE(panelOpen()) << c.what;
    SearchHistoryPanel* panel = box->panel();
    field()->setText(c.text);
    leave(box);
    if (c.toPanelMs >= 0) {
      clock.advance(c.toPanelMs);
      enter(panel);
      // Far longer than the 300 ms, so the wait begun by leaving the box must have been dropped
      // when the pointer came into the panel.
      clock.advance(5000);
      settle();
      EXPECT_TRUE(panelOpen()) << c.what << ": the panel holds";
      leave(panel);
    }
    // Counted from the last leave, whether from the box or from the panel: open at 299 ms, closed
    // at 300.
    clock.advance(299);
    settle();
    EXPECT_TRUE(panelOpen()) << c.what << ": not yet 300 ms";
    clock.advance(1);
    settle();
    EXPECT_EQ(searchProvider().read(), c.expandedAfterLeaving) << c.what;
    EXPECT_FALSE(panelOpen()) << c.what << ": the panel closes";
    EXPECT_EQ(box->panel(), panel) << c.what << ": closed, not removed";
    EXPECT_EQ(panel->height(), 0) << c.what;
    EXPECT_EQ(box->width(), c.expandedAfterLeaving ? kPlayWidth : 36) << c.what;
    // Back to rest for the next case.
    field()->clear();
    // The case with text leaves the box expanded. Without this reset the next case would not start
    // from a collapsed box.
    searchProvider().set(false);
    clock.advance(300);
    settle();
  }
}

TEST_F(SearchBoxTest, MovingOverThePanelKeepsItOpen) {
  hover();
  SearchHistoryPanel* panel = box->panel();
  leave(box);
  clock.advance(200);
  QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), panel->mapToGlobal(QPointF(20, 20)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(panel->trashButton(), &move);  // over a child of the panel
  // 200 ms of the 300 had passed before the move. Without it the panel would have closed after
  // another 100.
  clock.advance(1000);
  settle();
  EXPECT_TRUE(panelOpen());
}

TEST_F(SearchBoxTest, TheHoverSlotPassesBetweenThePanelAndTheTrackMenuCard) {
  hover();
  SearchHistoryPanel* first = box->panel();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(overlayEntryProvider().read(), first);
  // Turns null once the panel is destroyed, which a plain pointer could not show.
  QPointer<SearchHistoryPanel> firstAlive = first;

  // The card takes the slot: the panel goes.
  auto* row = new QWidget(window.get());
  row->setGeometry(400, 300, 400, 40);
  row->show();
  QList<kit::PopupMenuItem> entries{popup_menu::dropdownHoverEntry(row, 1, {})};
  kit::MenuRoute* menu = popup_menu::showPopupMenu(row, entries, {});
  menu->finishAnimation();
  // The card opens on hovering a widget inside the menu entry, so the event goes to the entry's
  // first child and not to the entry.
  enter(menu->entryWidgets()[0]->findChildren<QWidget*>().first());
  ASSERT_TRUE(waitUntil([] { return popup_menu::openCard() != nullptr; }));
  EXPECT_TRUE(waitUntil([&] { return firstAlive.isNull(); })) << "the card removed the panel";
  QWidget* card = popup_menu::openCard();
  ASSERT_EQ(qobject_cast<SearchHistoryPanel*>(card), nullptr);

  // While the card holds the slot, hovering the box inserts nothing.
  leave(box);
  clock.advance(300);
  // A full hover, with its delay and animations, so a panel that was going to be inserted would be
  // there by now.
  hover();
  EXPECT_EQ(overlayEntryProvider().read(), card);
  EXPECT_EQ(box->panel(), nullptr);

  // The card closes 300 ms after the pointer leaves it and empties the slot.
  leave(box);
  enter(card);
  // The wait for closing the card starts with this leave. At 300 ms the slot is empty again and
  // the box may use it.
  leave(card);
  clock.advance(300);
  EXPECT_EQ(overlayEntryProvider().read(), nullptr);

  // The next hover inserts a new panel.
  hover();
  ASSERT_NE(box->panel(), nullptr);
  EXPECT_EQ(overlayEntryProvider().read(), box->panel());
  EXPECT_TRUE(panelOpen());
}

TEST_F(SearchBoxTest, ChoosingAKeywordPutsItInFieldAndQuery) {
  struct Case {
    QString queryBefore;
    QString keyword;
    QString location;
  };
  // The route changes only when the query was empty before. Choosing an empty keyword is allowed:
  // it empties the field and the query and leaves the route alone.
  const Case cases[] = {
      {"", "晴天", "/search"},    // an empty query: the results page opens
      {"稻香", "晴天", "/"},      // a query already: only replaced
      {"稻香", "", "/"},
  };
  storeKeywords({"晴天"});
  for (const Case& c : cases) {
    router().reset();
    searchQueryProvider().set(c.queryBefore);
    box->choose(c.keyword);
    EXPECT_EQ(field()->text(), c.keyword);
    EXPECT_EQ(searchQueryProvider().read(), c.keyword);
    EXPECT_EQ(router().currentLocation(), c.location) << c.queryBefore.toStdString();
  }
  EXPECT_EQ(storedKeywords(), QStringList{"晴天"}) << "choosing writes no history row";

  // Through the panel's button.
  router().reset();
  searchQueryProvider().set(QString());
  hover();
  KeywordFlowView* keywords = box->panel()->keywords();
  ASSERT_TRUE(waitUntil([&] { return keywords->keywordCount() == 1; }));
  // The click goes to the viewport, at the place the view reports for its first button, because
  // buttonRect is in viewport coordinates.
  QTest::mouseClick(keywords->viewport(), Qt::LeftButton, {}, keywords->buttonRect(0).center());
  EXPECT_EQ(searchQueryProvider().read(), "晴天");
  EXPECT_EQ(router().currentLocation(), "/search");
  EXPECT_TRUE(panelOpen()) << "the panel stays open";
}

TEST_F(SearchBoxTest, TrashEmptiesTheHistory) {
  storeKeywords({"a", "b"});
  hover();
  SearchHistoryPanel* panel = box->panel();
  // The stored rows reach the panel later than the hover does. Clicking only after they are shown
  // makes the "empty" state below a real change.
  ASSERT_TRUE(waitUntil([&] { return panel->state() == "keywords"; }));
  QTest::mouseClick(panel->trashButton(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(waitUntil([&] { return panel->state() == "empty"; }));
  EXPECT_TRUE(storedKeywords().isEmpty());
}

TEST(SearchBoxGeometry, BoxAndPanelFollowTheAnimations) {
  EXPECT_EQ(search_widget::boxWidth(300, 0), 36);
  // Halfway between 36 and 300: 36 + 0.5 * 264 = 168.
  EXPECT_EQ(search_widget::boxWidth(300, 0.5), 168);
  EXPECT_EQ(search_widget::boxWidth(300, 1), 300);
  EXPECT_EQ(search_widget::panelGeometry(300, 1, false), QRectF(120, 60, 300, 240));
  // The height is 0.8 * 300 = 240 times the animation value, so 120 at one half. With the last
  // argument true the width shrinks in the same way, from 300 to 150.
  EXPECT_EQ(search_widget::panelGeometry(300, 0.5, false), QRectF(120, 60, 300, 120));
  EXPECT_EQ(search_widget::panelGeometry(300, 0.5, true), QRectF(120, 60, 150, 120));
  EXPECT_EQ(search_widget::panelGeometry(300, 0, false).height(), 0);
}

TEST(SearchBoxGeometry, ShownKeywordsAreCutWithoutSplittingAnEmoji) {
  const QString emoji = QStringLiteral("😀");
  QString text;
  for (int i = 0; i < 300; ++i) text += emoji;
  // An emoji takes two UTF-16 units, and the leading "a" shifts the pairs by one. A plain cut at
  // 256 would keep "a", 127 whole emoji and half of the next, so the cut has to fall one unit
  // earlier.
  const QString shown = search_widget::shownKeyword(QStringLiteral("a") + text);
  EXPECT_LE(shown.size(), 256);
  EXPECT_FALSE(shown.back().isHighSurrogate());
  // A line break and a tab each become one space, which keeps the button's text on a single line.
  EXPECT_EQ(search_widget::shownKeyword(QStringLiteral("a\nb\tc")), QStringLiteral("a b c"));
}

// ---- pictures ------------------------------------------------------------------

QColor pixel(const QImage& image, QPoint p) { return image.pixelColor(p); }

TEST_F(SearchBoxTest, PicturesOfTheCollapsedAndExpandedBox) {
  const QImage collapsed = lumo::test::snapshot(box, "search_box_collapsed");
  EXPECT_EQ(collapsed.size(), QSize(36, 36));
  // A circle: the corner is background, the top of the circle is border;
  // the search icon in the middle.
  const QColor background = pixel(collapsed, {1, 1});
  EXPECT_NE(pixel(collapsed, {18, 0}), background);
  // Counts the pixels that differ from the background in the middle 16 by 16 square, 256 in all.
  // More than 20 means that something is drawn there, whatever its exact shape.
  int inked = 0;
  for (int x = 10; x < 26; ++x)
    for (int y = 10; y < 26; ++y) inked += pixel(collapsed, {x, y}) != background;
  EXPECT_GT(inked, 20) << "the search icon";
  EXPECT_FALSE(box->clearButton()->isVisible());

  hover();
  field()->insert(QStringLiteral("周杰伦"));
  const QImage expanded = lumo::test::snapshot(box, "search_box_expanded");
  EXPECT_EQ(expanded.size(), QSize(int(kPlayWidth), 36));
  EXPECT_TRUE(box->clearButton()->isVisible());
  // The clear button takes the last 36 px of the box, so it starts at 300 - 36 = 264.
  EXPECT_EQ(box->clearButton()->geometry(), QRect(int(kPlayWidth) - 36, 0, 36, 36));
  // The border in the secondary container colour at the middle of the top edge.
  const QColor border = Theme::scheme().secondaryContainer;
  const QColor top = pixel(expanded, {int(kPlayWidth) / 2, 0});
  EXPECT_NEAR(top.red(), border.red(), 40);
  EXPECT_NEAR(top.green(), border.green(), 40);
  EXPECT_NEAR(top.blue(), border.blue(), 40);
}

TEST_F(SearchBoxTest, PicturesOfTheEmptyAndFilledHistory) {
  hover();
  SearchHistoryPanel* panel = box->panel();
  ASSERT_TRUE(waitUntil([&] { return panel->state() == "empty"; }));
  EXPECT_EQ(panel->geometry(), QRect(120, 60, int(kPlayWidth), int(0.8 * kPlayWidth)));
  EXPECT_TRUE(panel->contentShown());
  const QImage empty = lumo::test::snapshot(window.get(), "search_history_empty");
  EXPECT_EQ(empty.size(), QSize(1124, 760));
  // Only visible texts are collected, because the panel may hold texts that belong to its other
  // state.
  QStringList texts;
  for (auto* t : panel->findChildren<kit::Text*>())
    if (t->isVisible()) texts << t->text();
  EXPECT_EQ(texts, (QStringList{"搜索记录", "No History"}));

  QStringList many;
  for (int i = 0; i < 3000; ++i) many << QStringLiteral("关键词 %1").arg(i);
  const QString longText(10000, QChar(0x957F));
  many << longText << QStringLiteral("晴天") << QStringLiteral("100%_'\"😀");
  // json_each turns the array into one row per element, so 3003 keywords need a single statement.
  // The last argument names the table written to; the open panel has to pick up the new rows by
  // itself.
  runTask(db->customStatement(
      QStringLiteral("INSERT INTO \"search_historys\" (\"keyword\") SELECT value FROM json_each(?)"),
      {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(many)).toJson())}, {QStringLiteral("search_historys")}));
  KeywordFlowView* keywords = panel->keywords();
  ASSERT_TRUE(waitUntil([&] { return keywords->keywordCount() == many.size(); }));
  EXPECT_EQ(panel->state(), "keywords");
  // The keyword count can be right before the buttons are laid out, so the third rectangle is
  // waited for as well.
  ASSERT_TRUE(waitUntil([&] { return keywords->buttonRect(2).isValid(); }));
  lumo::test::snapshot(window.get(), "search_history_filled");
  // Newest first from the top left, 8 px between buttons and between runs.
  const QRect first = keywords->buttonRect(0), second = keywords->buttonRect(1), third = keywords->buttonRect(2);
  EXPECT_EQ(first.topLeft(), QPoint(0, 0));
  // QRect::right() is the last pixel inside the rectangle, so the next free one is right() + 1,
  // and the gap of 8 comes on top. The same goes for bottom() below.
  EXPECT_EQ(second.topLeft(), QPoint(first.right() + 1 + 8, 0));
  EXPECT_EQ(first.height(), 40) << "12 px above and below a 16 px line";
  // The 10,000-character keyword: one button no wider than the list, on a run of its own.
  EXPECT_EQ(third.topLeft(), QPoint(0, first.bottom() + 1 + 8));
  EXPECT_LE(third.right(), keywords->viewport()->width());
  EXPECT_GT(third.width(), keywords->viewport()->width() - 20);
  // Thousands of keywords scroll within the panel.
  EXPECT_GT(keywords->verticalScrollBar()->maximum(), 0);
}

}  // namespace
