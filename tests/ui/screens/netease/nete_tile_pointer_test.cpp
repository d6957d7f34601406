// The Netease cover tiles in a real window on a private X server, driven by
// the pointer: the play button comes with the pointer onto a tile, stays
// while the pointer rests on the button itself, goes when the pointer moves
// to another tile; a click on the button plays, a click beside it opens the
// card.

#include "foundation/storage.h"
#include "sources/online/netease_service.h"
#include "support/private_display.h"
#include "support/wait_until.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/button.h"
#include "ui/screens/netease/nete_feed_pages.h"
#include "ui/screens/netease/nete_tiles.h"
#include "ui/shared/routers/router.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumo::test::waitUntil;

NeteAlbum card(qint64 id) {
  NeteAlbum c;
  c.id = id;
  c.type = 3;
  c.name = QStringLiteral("专辑 %1").arg(id);
  return c;
}

class NeteTilePointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    Typography::init();
    // A real fade, so the button's opacity moves over time.
    sAnimateSpeed().set(1);
    router().reset();
    netease_service::neteAlbumProvider().set(std::nullopt);
  }
  void TearDown() override { router().reset(); }

  void pointTo(QWidget* window, QPoint at) {
    QTest::mouseMove(window, at);
    ASSERT_TRUE(waitUntil([&] { return window->mapFromGlobal(QCursor::pos()) == at; }));
  }

  QTemporaryDir dir;
};

TEST_F(NeteTilePointerTest, ThePlayButtonFollowsThePointerAndAClickBesideItOpensTheCard) {
  if (!lumo::test::onPrivateDisplay()) return lumo::test::rerunOnPrivateDisplay();
  QList<NeteCardTile*> tiles{new NeteAlbumWidget(card(1), QStringLiteral("light_side")),
                             new NeteAlbumWidget(card(2), QStringLiteral("light_side"))};
  QWidget window;
  window.resize(600, 400);
  NeteGrid grid(tiles, {netease_service::smallTile, netease_service::smallTile}, 4, &window);
  grid.relayout(600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  NeteCardTile* first = tiles[0];
  NeteCardTile* second = tiles[1];
  EXPECT_FALSE(first->playButton()->isVisible());

  // Onto the first tile: its button fades in.
  pointTo(&window, first->geometry().topLeft() + QPoint(10, 10));
  ASSERT_TRUE(waitUntil([&] { return first->playOpacity() == 1; }));
  EXPECT_TRUE(first->playButton()->isVisible());
  // Onto the button: the tile keeps it.
  const QPoint onButton = first->mapTo(&window, first->playButton()->geometry().center());
  pointTo(&window, onButton);
  ASSERT_TRUE(waitUntil([&] { return first->playButton()->isHovered(); }));
  QTest::qWait(150);
  EXPECT_EQ(first->playOpacity(), 1);
  // Onto the second tile: the first button goes, the second comes.
  pointTo(&window, second->geometry().topLeft() + QPoint(10, 10));
  ASSERT_TRUE(waitUntil([&] { return second->playOpacity() == 1 && first->playOpacity() == 0; }));
  EXPECT_FALSE(first->playButton()->isVisible());

  // A click beside the button, as the X server delivers it: the card opens.
  const QPoint beside = second->geometry().topLeft() + QPoint(12, 12);
  pointTo(&window, beside);
  QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, beside);
  QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, beside);
  ASSERT_TRUE(waitUntil([&] { return netease_service::neteAlbumProvider().read().has_value(); }));
  EXPECT_EQ(netease_service::neteAlbumProvider().read()->id, 2);
  EXPECT_EQ(router().currentState().name, QStringLiteral("light_sidenete_ablum_detail"));
}

}  // namespace
