// A right click in a real window on a private X server, under a gesture
// layer like the window shell's (a right click goes back a page): a track
// row or tile that opens its menu on a right click takes the click, and the
// layer sees it only where nothing under the pointer handles it. Before,
// both happened: the page went back under the open menu.

#include "ui/screens/tracks/library_pages_fixture.h"
#include "ui/kit/material/menu.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/screens/tracks/collection_row.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/screens/tracks/track_tile.h"
#include "support/manual_clock.h"
#include "support/private_display.h"
#include "support/wait_until.h"

#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace lumo::test;

class RightClickTest : public LibraryPagesTest {
 protected:
  // `content` in the window under the layer, the window shown by the X server.
  void showUnderLayer(QWidget* content) {
    gestures::GestureCallbacks c;
    c.supportedDevices = {gestures::DeviceKind::mouse};
    c.onSecondaryTapUp = [this](const gestures::TapUpDetails&) { ++backs; };
    c.onSecondaryDoubleTap = [] {};  // as the shell: a right tap waits for a possible second one
    window->hide();
    window->setAttribute(Qt::WA_DontShowOnScreen, false);
    place(new GestureDetector(content, c));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // A right click at `at` in the window, as the X server's would come, then
  // time for the layer to decide it was a single tap.
  void rightClick(QPoint at) {
    QTest::mouseMove(window.get(), at);
    QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, at);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, at);
    QCoreApplication::processEvents();
    clock.advance(1000);
  }
  bool menuOpen() const { return kit::topMenu(window.get()) != nullptr; }
  void closeMenu() {
    kit::closeTopMenu(window.get());
    ASSERT_TRUE(waitUntil([&] { return !menuOpen(); }));
  }
  QPoint inWindow(QWidget* w, QPoint p) const { return w->mapTo(window.get(), p); }

  ManualClock clock;
  int backs = 0;
};

TEST_F(RightClickTest, OnATrackGridTileOnlyTheMenuOpensAndBelowTheTilesTheLayerGoesBack) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  auto* grid = new TrackGrid(MusicType::all);
  grid->setTracks({track(QStringLiteral("a"), 1), track(QStringLiteral("b"), 2)});
  showUnderLayer(grid);
  ASSERT_TRUE(waitUntil([&] { return grid->tileRect(0).isValid() && grid->isVisible(); }));

  rightClick(inWindow(grid->viewport(), grid->tileRect(0).center()));
  EXPECT_TRUE(menuOpen());
  EXPECT_EQ(backs, 0) << "the page must not change under the open menu";
  closeMenu();

  rightClick(inWindow(grid->viewport(), QPoint(20, grid->viewport()->height() - 20)));
  EXPECT_FALSE(menuOpen());
  EXPECT_EQ(backs, 1);
}

TEST_F(RightClickTest, OnAnAlbumRowOnlyTheMenuOpensAndBelowTheRowsTheLayerGoesBack) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  auto* list = new CollectListView(true, QStringLiteral("ablum_detail"));
  list->setTracks({track(QStringLiteral("a"), 1), track(QStringLiteral("b"), 2)});
  showUnderLayer(list);
  ASSERT_TRUE(waitUntil([&] { return list->rowRect(1).isValid() && list->isVisible(); }));

  rightClick(inWindow(list->viewport(), list->rowRect(1).center()));
  EXPECT_TRUE(menuOpen());
  EXPECT_EQ(backs, 0);
  closeMenu();

  rightClick(inWindow(list->viewport(), QPoint(20, list->viewport()->height() - 20)));
  EXPECT_FALSE(menuOpen());
  EXPECT_EQ(backs, 1);
}

TEST_F(RightClickTest, OnASingleTrackTileOnlyTheMenuOpens) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  auto* tile = new MusicWidget(track(QStringLiteral("a"), 1), MusicType::all);
  layout->addWidget(tile);
  layout->addStretch(1);
  showUnderLayer(content);
  ASSERT_TRUE(waitUntil([&] { return tile->isVisible(); }));

  rightClick(inWindow(tile, tile->rect().center()));
  EXPECT_TRUE(menuOpen());
  EXPECT_EQ(backs, 0);
  closeMenu();

  rightClick(inWindow(content, QPoint(20, content->height() - 20)));
  EXPECT_EQ(backs, 1);
}

}  // namespace
