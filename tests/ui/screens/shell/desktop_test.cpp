// The main window layout: rail, title, top-bar buttons, page area.

#include "ui/screens/shell/shell_fixture.h"

#include "ui/kit/material/button.h"

#include "support/wait_until.h"

namespace {

using lumo::test::ShellFixture;
using lumo::test::waitUntil;

class Desktop : public ShellFixture {
 protected:
  // The search runs through the whole tree under the window by object name and gives null when
  // nothing matches, so a caller asserts the result or waits for it before using it.
  QWidget* named(const QString& name) { return top->findChild<QWidget*>(name); }
  // Looked up again on each call, so a caller that polls doesn't hold a pointer across a change of
  // tab.
  RailTitle* title() { return top->findChild<RailTitle*>(); }
};

TEST_F(Desktop, RailIsThirtySixPixelsWithFiveTabsInIndexOrder) {
  EXPECT_EQ(shell->desktop()->rail()->width(), 36);
  QList<int> ys;
  for (const char* name : {"tab_home", "tab_popular", "tab_toplist", "tab_light_side", "tab_dark_side"}) {
    QWidget* tab = named(name);
    ASSERT_TRUE(tab) << name;
    EXPECT_EQ(tab->size(), QSize(36, 36)) << name;
    // The icon sits in the middle of its round button.
    auto* content = static_cast<kit::Button*>(tab)->content();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->geometry().center(), tab->rect().center()) << name;
    // Positions are taken in window coordinates, which keeps them comparable whatever the parent
    // of each tab.
    ys << tab->mapTo(top.get(), QPoint()).y();
  }
  EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
  // The 364 px column is centred in the rail's height.
  QWidget* column = named("tab_home")->parentWidget();
  QWidget* rail = shell->desktop()->rail();
  EXPECT_EQ(column->height(), 364);
  // Half the column's height, 182, is added to its offset in the rail. In a rail 760 px high the
  // column would start at 198 and its middle fall on 380; the tolerance of 1 absorbs integer
  // halving.
  const int columnMiddle = column->mapTo(rail, QPoint(0, column->height() / 2)).y();
  EXPECT_NEAR(columnMiddle, rail->height() / 2, 1);
}

TEST_F(Desktop, TitleIsTheCurrentTabInUpperCaseAndFollowsTheTab) {
  ASSERT_TRUE(title());
  EXPECT_EQ(title()->text(), "HOME PAGE");
  // The tab is set through its provider with no click, so the title has to follow the state
  // itself.
  tabProvider().set(TabType::lightSide);
  EXPECT_TRUE(waitUntil([&] { return title() && title()->text() == "LIGHT SIDE"; }));
  // The title sits at the rail's bottom.
  const QPoint bottom = title()->mapTo(top.get(), QPoint(0, title()->height()));
  // In the 760 px window the title's lower edge must reach at least y = 758.
  EXPECT_GE(bottom.y(), top->height() - 2);
}

TEST_F(Desktop, TabTapMarksTheTabAndGoesToItsRouteEvenWhenAlreadySelected) {
  QTest::mouseClick(named("tab_popular"), Qt::LeftButton);
  EXPECT_EQ(tabProvider().read(), TabType::popular);
  EXPECT_EQ(router().currentLocation(), "/popular");
  // After this and the step back, the router stands on /popular with the detail page still ahead
  // of it. The second tap on the selected tab must then add another /popular and drop that page.
  router().go("popularnete_ablum_detail");
  router().back();
  ASSERT_TRUE(waitUntil([&] { return named("tab_popular") != nullptr; }));
  QTest::mouseClick(named("tab_popular"), Qt::LeftButton);
  EXPECT_EQ(router().history(), (QStringList{"/", "/popular", "/popular"})) << "the forward part was cut";
  // With nothing left ahead, going forward has to leave the location as it is.
  router().forward();
  EXPECT_EQ(router().currentLocation(), "/popular");
}

TEST_F(Desktop, TopBarBackButtonWalksTheHistoryButLeavesTheRailMark) {
  router().go("toplist");
  // Route and tab mark are separate states, so both are set by hand before the buttons move the
  // route alone.
  tabProvider().set(TabType::toplist);
  QTest::mouseClick(shell->desktop()->backButton(), Qt::LeftButton);
  EXPECT_EQ(router().currentLocation(), "/");
  EXPECT_EQ(tabProvider().read(), TabType::toplist);
  QTest::mouseClick(shell->desktop()->forwardButton(), Qt::LeftButton);
  EXPECT_EQ(router().currentLocation(), "/toplist");
}

TEST_F(Desktop, TopBarHoldsBackForwardAndTheThreeViewsInOrder) {
  QList<int> xs;
  for (const char* name : {"backButton", "forwardButton", "SearchWidget", "LyricsWidget", "SettingWidget"}) {
    QWidget* w = named(name);
    ASSERT_TRUE(w) << name;
    xs << w->mapTo(top.get(), QPoint()).x();
  }
  EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
  // 36 is the width of the back button: if it starts at x = 0 it ends at 36, and the forward
  // button must start at 52.
  EXPECT_EQ(xs[1] - (xs[0] + 36), 16) << "16 px between back and forward";
  EXPECT_GT(named("LyricsWidget")->width(), named("SearchWidget")->width()) << "the lyric line takes the free width";
}

TEST_F(Desktop, PageAreaShowsTheRoutersPage) {
  EXPECT_TRUE(named("HomePage") && named("HomePage")->isVisible());
  router().go("scrape");
  EXPECT_TRUE(named("ScrapePage") && named("ScrapePage")->isVisible());
}

TEST_F(Desktop, EightPixelFrameHandsTheEdgesToTheSystemResize) {
  // Points are in the fixture's 1124 by 760 window, so x = 1120 is 4 px from the right edge and y
  // = 757 is 3 px from the bottom. A corner expects both of its edges combined.
  struct Case {
    QPoint at;
    Qt::Edges edges;
  } cases[] = {
      {{3, 400}, Qt::LeftEdge},
      {{1120, 400}, Qt::RightEdge},
      {{500, 757}, Qt::BottomEdge},
      {{500, 2}, Qt::TopEdge},
      {{2, 2}, Qt::TopEdge | Qt::LeftEdge},
      // The bottom-right corner holds the now-playing strip's favourite
      // button, which keeps its presses; the other bottom corner resizes.
      {{2, 757}, Qt::BottomEdge | Qt::LeftEdge},
  };
  for (const auto& c : cases) {
    // Emptied for each point, so the comparison below proves exactly one resize call from this
    // click. The edges are journalled as a number: top is 1 and left is 2, so the top-left corner
    // gives "window.startResizing 3".
    journal.clear();
    click(Qt::LeftButton, c.at);
    EXPECT_EQ(journal.filter("startResizing"), QStringList{QStringLiteral("window.startResizing %1").arg(int(c.edges))})
        << c.at.x() << "," << c.at.y();
  }
  journal.clear();
  click(Qt::LeftButton, QPoint(12, 400));
  EXPECT_TRUE(journal.filter("startResizing").isEmpty()) << "9 px in is the content";
}

// The back button and the rail's tabs start at the window's left edge: their
// left 8 px lie inside the resize frame, and a press there is still theirs.
TEST_F(Desktop, ControlsUnderTheResizeFrameKeepTheirPresses) {
  struct Case {
    const char* control;
    // Run after the click. It reads the shared router or tab state, which shows that the control
    // acted and not merely that no resize began.
    std::function<bool()> acted;
  } cases[] = {
      {"backButton", [] { return router().currentLocation() == "/"; }},
      {"tab_popular", [] { return tabProvider().read() == TabType::popular; }},
  };
  for (const auto& c : cases) {
    // Each case starts on toplist, so that going back to "/" or marking popular is a visible
    // change.
    router().go("toplist");
    tabProvider().set(TabType::toplist);
    ASSERT_TRUE(waitUntil([&] { return named(c.control) != nullptr; }));
    QWidget* control = named(c.control);
    const QPoint edge = control->mapTo(top.get(), QPoint(2, control->height() / 2));
    // Guards the premise: if the layout moved the control out of the frame, the checks below would
    // pass without testing the overlap.
    ASSERT_LT(edge.x(), DesktopWidget::kResizeFrame) << c.control;
    journal.clear();
    click(Qt::LeftButton, edge);
    EXPECT_TRUE(journal.filter("startResizing").isEmpty()) << c.control;
    EXPECT_TRUE(c.acted()) << c.control << " did not get the click";
  }
}

}  // namespace

namespace {

TEST_F(Desktop, TabKeyNeverMovesTheFocusBetweenTheShellsControls) {
  // A widget reports focus only while its window is active, hence the activation here and the wait
  // below.
  top->activateWindow();
  QWidget* back = shell->desktop()->backButton();
  // Strong focus includes focus by Tab, so the button itself takes part in the Tab chain and the
  // keys below have something to act on.
  back->setFocusPolicy(Qt::StrongFocus);
  back->setFocus();
  ASSERT_TRUE(waitUntil([&] { return back->hasFocus(); }));
  QTest::keyClick(back, Qt::Key_Tab);
  EXPECT_TRUE(back->hasFocus());
  QTest::keyClick(back, Qt::Key_Backtab);
  EXPECT_TRUE(back->hasFocus());
}

}  // namespace
