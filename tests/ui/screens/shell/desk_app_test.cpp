// The window shell's mouse layer, navigation and stored size, over a
// recording window-control fake.

#include "ui/screens/shell/shell_fixture.h"

#include "foundation/toast.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/kit/material/text.h"

#include "support/wait_until.h"

#include <QLabel>

namespace {

using lumo::test::ShellFixture;
using lumo::test::waitUntil;

// Tests send mouse gestures to the shell and read the outcome from the fake host's flags, the
// journal of window calls, or the routers and providers. The cursor position the host reports is
// set separately from the point that is clicked.
class Shell : public ShellFixture {};

TEST_F(Shell, StripGesturesActOnTheWindowOnlyInTheTopStrip) {
  // One gesture, how to perform it, and the window calls it must make, in order, when the cursor
  // is in the strip.
  struct Case {
    const char* gesture;
    std::function<void(Shell&)> act;
    QStringList inStrip;
  } cases[] = {
      {"double click", [](Shell& s) { s.doubleClick(Qt::LeftButton, kTopBar); }, {"window.maximize"}},
      {"right double click",
       [](Shell& s) { s.doubleClick(Qt::RightButton, kTopBar); },
       {"window.setAlwaysOnTop 0", "window.setSkipTaskbar 0", "window.minimize"}},
      {"long press", [](Shell& s) { s.longPress(Qt::LeftButton, kTopBar); },
       {"window.setAlwaysOnTop 1", "window.setSkipTaskbar 1"}},
      {"drag", [](Shell& s) { s.drag(kTopBar, kTopBar + QPoint(60, 0)); }, {"window.startDragging"}},
  };
  for (const auto& c : cases) {
    for (bool in : {false, true}) {
      // Several gestures toggle: a double click on a maximised window restores it, and a long
      // press on a pinned one unpins it. Clearing the flags gives every case the same start.
      host.maximized = host.minimized = host.alwaysOnTop = false;
      journal.clear();
      // All cases press at the same point in the top bar. Only the cursor position reported by the
      // host differs, and that alone must decide whether the window reacts.
      cursorInStrip(in);
      c.act(*this);
      // Keeps only the calls that gestures can cause, so other journal entries do not disturb the
      // comparison.
      QStringList acted = journal.filter(QRegularExpression("^window\\.(maximize|unmaximize|minimize|setAlways|setSkip|"
                                                              "startDragging)"));
      EXPECT_EQ(acted, in ? c.inStrip : QStringList{}) << c.gesture << (in ? " in the strip" : " below it");
    }
  }
}

TEST_F(Shell, DoubleClickRestoresAMaximisedWindow) {
  cursorInStrip(true);
  // The state is set on the host directly, so the journal holds no maximise call from the test's
  // own preparation.
  host.maximized = true;
  doubleClick(Qt::LeftButton, kTopBar);
  EXPECT_TRUE(journal.contains("window.unmaximize"));
  EXPECT_FALSE(journal.contains("window.maximize"));
}

TEST_F(Shell, DragThatBeginsInThePageAreaNeverMovesTheWindow) {
  cursorInStrip(true);  // even when the host says the cursor is up there
  drag(kPageArea, kPageArea + QPoint(80, 0));
  EXPECT_FALSE(journal.contains("window.startDragging"));
  // The same reported cursor, but a press that starts in the top bar: this shows that the starting
  // point made the difference.
  drag(kTopBar, kTopBar + QPoint(80, 0));
  EXPECT_TRUE(journal.contains("window.startDragging"));
}

TEST_F(Shell, PinningTwiceRestoresTheWindowAndShowsTheOpenLock) {
  // Collects the file name of each toast's icon, the part after the last slash. The order shows
  // which toast belonged to pinning and which to unpinning.
  QStringList icons;
  QObject::connect(&Toast::hub(), &Toast::Hub::message, shell,
                   [&](const Toast::Message& m) { icons << m.icon.section('/', -1); });
  cursorInStrip(true);
  longPress(Qt::LeftButton, kTopBar);
  EXPECT_TRUE(host.alwaysOnTop);
  EXPECT_TRUE(host.skipTaskbar);
  longPress(Qt::LeftButton, kTopBar);
  EXPECT_FALSE(host.alwaysOnTop);
  EXPECT_FALSE(host.skipTaskbar);
  EXPECT_EQ(icons, (QStringList{"lock.svg", "lock_open.svg"}));
}

TEST_F(Shell, MinimisingByRightDoubleClickAlsoUnpins) {
  cursorInStrip(true);
  longPress(Qt::LeftButton, kTopBar);
  // Stops here if pinning failed, since the unpinning checks below would then pass without proving
  // anything.
  ASSERT_TRUE(host.alwaysOnTop);
  doubleClick(Qt::RightButton, kTopBar);
  EXPECT_FALSE(host.alwaysOnTop);
  EXPECT_FALSE(host.skipTaskbar);
  EXPECT_TRUE(host.minimized);
}

TEST_F(Shell, RightLongPressAsksBeforeClosing) {
  cursorInStrip(true);
  longPress(Qt::RightButton, kTopBar);
  ASSERT_TRUE(shell->closeDialog());
  // The title is the kit's text, in the theme's colour and the kit's font.
  auto* title = shell->closeDialog()->findChild<kit::Text*>("closeDialogTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), QStringLiteral("是否关闭应用？"));
  EXPECT_EQ(title->effectiveStyle().font().family(), QStringLiteral("Noto Sans CJK SC"));

  // A click outside the card dismisses it.
  QTest::mouseClick(shell->closeDialog(), Qt::LeftButton, {}, QPoint(5, 5));
  // The dialog closes with a delay, so its pointer is polled until it is null before the next one
  // is opened.
  EXPECT_TRUE(waitUntil([&] { return !shell->closeDialog(); }));
  EXPECT_FALSE(journal.contains("window.close"));

  // Each way out needs a new dialog: first a click outside, then cancel, then confirm. Confirm
  // comes last because the earlier checks rely on a journal without a close call.
  longPress(Qt::RightButton, kTopBar);
  ASSERT_TRUE(shell->closeDialog());
  auto* cancel = shell->closeDialog()->findChild<QWidget*>("cancelClose");
  ASSERT_TRUE(cancel);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return !shell->closeDialog(); }));
  EXPECT_FALSE(journal.contains("window.close"));

  longPress(Qt::RightButton, kTopBar);
  ASSERT_TRUE(shell->closeDialog());
  QTest::mouseClick(shell->closeDialog()->findChild<QWidget*>("confirmClose"), Qt::LeftButton);
  // No wait here: the close request is made during the click itself.
  EXPECT_TRUE(journal.contains("window.close"));
}

TEST_F(Shell, RightClickAndBackButtonWalkThePageHistoryAndMoveTheRail) {
  // The history is now "/", "/popular", "/search", with search current.
  router().go("popular");
  router().go("search");
  // A tab that belongs to none of the locations visited below, so a rail that failed to follow
  // would be noticed.
  tabProvider().set(TabType::darkSide);
  cursorInStrip(false);

  // The back button acts at once, as it has no double click to wait for.
  click(Qt::BackButton, kPageArea);
  EXPECT_EQ(router().currentLocation(), "/popular");
  EXPECT_EQ(tabProvider().read(), TabType::popular);

  click(Qt::RightButton, kPageArea);
  EXPECT_EQ(router().currentLocation(), "/popular") << "a right click waits for a possible second one";
  // Moves the test clock past the double-click wait, which releases the single right click. Until
  // then the location must not change.
  clock.advance(300);
  EXPECT_EQ(router().currentLocation(), "/");
  EXPECT_EQ(tabProvider().read(), TabType::home);

  click(Qt::ForwardButton, kPageArea);
  EXPECT_EQ(router().currentLocation(), "/popular");
  EXPECT_EQ(tabProvider().read(), TabType::popular);
}

TEST_F(Shell, GoingBackFromSearchCollapsesTheBoxAtOnceAndClearsItsTextLater) {
  router().go("search");
  search_widget::searchProvider().set(true);
  search_widget::searchQueryProvider().set(QStringLiteral("周杰伦"));
  favorite_page::favoriteProvider().set(true);
  // Called directly instead of through a mouse button, so no click delay mixes with the delayed
  // clearing of the text.
  shell->backNavigation();
  EXPECT_FALSE(search_widget::searchProvider().read());
  // The text must still be there right after the box collapses; only the wait below sees it
  // emptied.
  EXPECT_EQ(search_widget::searchQueryProvider().read(), QStringLiteral("周杰伦"));
  EXPECT_TRUE(waitUntil([] { return search_widget::searchQueryProvider().read().isEmpty(); }));
  EXPECT_TRUE(favorite_page::favoriteProvider().read()) << "leaving search leaves the favourites flag alone";
}

TEST_F(Shell, GoingBackFromElsewhereClearsTheFavouritesFlag) {
  router().go("favorite");
  favorite_page::favoriteProvider().set(true);
  shell->backNavigation();
  EXPECT_FALSE(favorite_page::favoriteProvider().read());
  EXPECT_EQ(router().currentLocation(), "/");
}

TEST_F(Shell, BackWithNoEarlierLocationChangesNothing) {
  // Both flags are set to values that a successful step back could clear, so a handler that tidied
  // up before checking the history would be caught.
  favorite_page::favoriteProvider().set(true);
  search_widget::searchProvider().set(true);
  tabProvider().set(TabType::toplist);
  click(Qt::BackButton, kPageArea);
  EXPECT_TRUE(favorite_page::favoriteProvider().read());
  EXPECT_TRUE(search_widget::searchProvider().read());
  EXPECT_EQ(tabProvider().read(), TabType::toplist);
}

TEST_F(Shell, ForwardWhileTheLyricLayerIsOnTopMovesOnlyTheRootLayer) {
  // Going to popular and back leaves the inner router with a forward step of its own, so it could
  // move if the click reached it.
  router().go("popular");
  router().back();
  tabProvider().set(TabType::home);
  // The root router ends on "/lyric" with "/full_screen" ahead of it, which is the step the
  // forward button must take.
  rootRouter().go("lyric");
  rootRouter().go("full_screen");
  rootRouter().back();
  ASSERT_TRUE(rootLayerFlag());
  click(Qt::ForwardButton, kPageArea);
  EXPECT_EQ(rootRouter().currentLocation(), "/full_screen");
  EXPECT_EQ(router().currentLocation(), "/");
  EXPECT_EQ(tabProvider().read(), TabType::home);
}

TEST_F(Shell, ResizeStoresDisplaySizeAndPanelWidthOnlyFromTheMinimumUp) {
  // The expected panel widths fit a fifth of the window width held between 260 and 360: 1280 gives
  // 256, raised to 260; 1500 gives 300; 1900 gives 380, lowered to 360.
  struct Case {
    QSize size;
    QString stored;
    double panel;
  } cases[] = {
      {{1124, 760}, "1124.0x760.0", 260},
      {{1280, 800}, "1280.0x800.0", 260},
      {{1500, 900}, "1500.0x900.0", 300},
      {{1900, 1000}, "1900.0x1000.0", 360},
      {{1123, 900}, "1900.0x1000.0", 360},  // below the minimum: nothing stored
      {{1300, 759}, "1900.0x1000.0", 360},
  };
  // The order matters: the last two sizes are one pixel too narrow and one too low, and must leave
  // the values stored by the 1900 by 1000 case.
  for (const auto& c : cases) {
    host.resizeTo(c.size);
    EXPECT_EQ(sDisplaySize().get(), c.stored) << c.size.width() << "x" << c.size.height();
    EXPECT_DOUBLE_EQ(lumo::playWidthProvider().read(), c.panel) << c.size.width();
  }
}

TEST_F(Shell, SizesWithinTwoTenthsOfAPixelOfTheMinimumCount) {
  const QSizeF min(1124, 760);
  EXPECT_TRUE(DeskApp::compares({1124, 760}, min));
  EXPECT_TRUE(DeskApp::compares({1123.9, 760}, min));
  EXPECT_TRUE(DeskApp::compares({1124, 759.9}, min));
  EXPECT_FALSE(DeskApp::compares({1123.8, 760}, min));
  EXPECT_FALSE(DeskApp::compares({1124, 759.7}, min));
}

TEST_F(Shell, HotkeysLiveAsLongAsTheShell) {
  EXPECT_EQ(hotkey::Registry::instance().count(hotkey::Scope::inApp), 6);
  // Destroying the window ends the shell with it, so the shell pointer must not be used after
  // this. The host fake is still alive and can show that its listener was removed.
  top.reset();
  EXPECT_EQ(hotkey::Registry::instance().count(hotkey::Scope::inApp), 0);
  EXPECT_TRUE(host.listeners.empty()) << "the shell stops listening to the window";
}

}  // namespace

namespace {

TEST_F(Shell, DoubleClickOnATopBarButtonIsTheButtonsAlone) {
  lumo::test::ShellFixture& s = *this;
  // Two steps of history are needed: with "/", "/search" and "/setting", one back click would stop
  // at "/search" and only two reach "/".
  router().go("search");
  router().go("setting");
  cursorInStrip(true);
  QWidget* back = shell->desktop()->backButton();
  // The button's centre in window coordinates, which is what the mouse helpers take.
  const QPoint at = back->mapTo(s.top.get(), back->rect().center());
  doubleClick(Qt::LeftButton, at);
  // The cursor is reported in the strip, where a double click would normally maximise; the button
  // has to keep both clicks to itself.
  EXPECT_FALSE(journal.contains("window.maximize"));
  EXPECT_EQ(router().currentLocation(), "/") << "both clicks went back";
}

}  // namespace

namespace {

TEST_F(Shell, AnUnbuiltPageSaysInChineseThatItComesWithTheOnlineServices) {
  router().go("popular");
  QWidget* page = nullptr;
  // The page is built after the navigation, so the search is repeated and the lambda keeps the
  // found pointer for use below.
  ASSERT_TRUE(waitUntil([&] { return (page = shell->findChild<QWidget*>(QStringLiteral("PopularPage"))) != nullptr; }));
  QStringList texts;
  for (auto* label : page->findChildren<QLabel*>()) texts << label->text();
  // Comparing the whole list also proves that the page has exactly one label.
  EXPECT_EQ(texts, QStringList{placeholder_pages::comingText()});
  EXPECT_FALSE(texts.join(' ').contains(QStringLiteral("Page"))) << "no class name on the screen";
}

}  // namespace
