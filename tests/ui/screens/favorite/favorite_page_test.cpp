// The favourites card and page over a real library: the sections and their
// heights, unmarking, and the card's count, play button and click.

#include "ui/screens/tracks/library_pages_fixture.h"
#include "ui/shared/routers/router.h"
#include "ui/kit/material/animate_count.h"
#include "ui/kit/material/button.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/screens/favorite/favorite_widget.h"
#include "ui/screens/search/search_page.h"
#include "library/library_actions.h"

#include <QEnterEvent>

namespace {

using namespace lumo::test;
using lumo::playListProvider;
using lumo::playProvider;
using search_page::TrackSection;

// Exercises the favourites page and the favourites card over a real library. Tests store marked
// tracks, place a widget and call settle() before reading it. Library tracks fill the page's music
// section and alist tracks its alist section, while the card counts both. The router is reset for
// each test, because a click on the card navigates.
class FavoritePageTest : public LibraryPagesTest {
 protected:
  void SetUp() override {
    LibraryPagesTest::SetUp();
    router().reset();
  }

  static Audio favorite(const QString& title, qint64 hash) {
    Audio a = track(title, hash);
    a.favorite = true;
    return a;
  }
  // Category 0 is the library and 10 the alist. The hashes run from firstHash to firstHash + count
  // - 1, and callers keep these ranges apart so that no two tracks share one.
  void addFavorites(int category, int count, const QString& prefix, qint64 firstHash) {
    QList<Audio> list;
    for (int i = 0; i < count; ++i) list << favorite(prefix + QString::number(i), firstHash + i);
    addTracks(category, list);
  }
  // Some tests expect nothing to appear, which leaves no condition to wait for. The query's result
  // is dropped; its completion and the pause after it give the widgets time to load.
  void settle() {
    runTask(db->getAudios(MusicType::all));
    QTest::qWait(60);
    QCoreApplication::processEvents();
  }
};

TEST_F(FavoritePageTest, NoFavouritesLeaveThePageEmpty) {
  // One unmarked track makes sure that the page is empty because of its filter and not because the
  // library is.
  addTracks(0, {track(QStringLiteral("plain"), 1)});
  auto* page = place(new FavoritePage);
  settle();
  EXPECT_FALSE(page->musicSection()->isVisible());
  EXPECT_FALSE(page->alistSection()->isVisible());
  EXPECT_EQ(textsUnder(page), QStringList{});
  snapshot(window.get(), QStringLiteral("favorite_page_empty"));
}

TEST_F(FavoritePageTest, SectionHeightsAtAThousandPixels) {
  window->resize(1000, 700);
  struct Case {
    int library, alist;
    int musicHeight, alistHeight;  // 0: left out
  };
  // Six tracks need more height than four, 151 against 120, but forty take only 244, so the height
  // does not grow in step with the count.
  const Case cases[] = {{0, 1, 0, 120}, {4, 0, 120, 0}, {6, 6, 151, 151}, {40, 0, 244, 0}};
  qint64 hash = 1;
  for (const Case& c : cases) {
    // Each case starts without rows from the one before. The hash still runs on: the third case
    // uses 6 to 11 for the library and 12 to 17 for the alist.
    runTask(db->deleteItems(rows(MusicType::all) + rows(MusicType::alist)));
    addFavorites(0, c.library, QStringLiteral("lib "), hash);
    hash += c.library;
    addFavorites(10, c.alist, QStringLiteral("alist "), hash);
    hash += c.alist;
    auto* page = place(new FavoritePage);
    settle();
    EXPECT_EQ(page->musicSection()->isVisible() ? page->musicSection()->height() : 0, c.musicHeight) << c.library;
    EXPECT_EQ(page->alistSection()->isVisible() ? page->alistSection()->height() : 0, c.alistHeight) << c.alist;
    if (c.library == 6) snapshot(window.get(), QStringLiteral("favorite_page_both"));
    delete page;
  }
}

TEST_F(FavoritePageTest, UnmarkingRemovesTheTrackAndLowersTheCardsCount) {
  addFavorites(0, 3, QStringLiteral("fav "), 1);
  addFavorites(10, 1, QStringLiteral("cloud "), 50);
  auto* page = place(new FavoritePage);
  // The page ends at y = 500, where the card begins, so both are visible at once.
  page->resize(1000, 500);
  auto* card = new FavoriteWidget(window.get());
  card->move(0, 500);
  card->show();
  settle();
  ASSERT_EQ(page->musicSection()->count(), 3);
  EXPECT_EQ(card->counter()->value(), 4);

  library::toggleFavorite({page->musicSection()->grid()->tracks().at(1)}, false);
  // Page and card are separate widgets, so one wait covers both having followed the change.
  ASSERT_TRUE(wait([&] { return page->musicSection()->count() == 2 && card->counter()->value() == 3; }));
  EXPECT_EQ(titles(page->musicSection()->grid()->tracks()), (QStringList{QStringLiteral("fav 0"), QStringLiteral("fav 2")}));
}

TEST_F(FavoritePageTest, ThePlayButtonShowsOnHoverAndPlaysWithoutOpeningThePage) {
  addFavorites(0, 2, QStringLiteral("fav "), 1);
  auto* card = place(new FavoriteWidget);
  card->setGeometry(0, 0, 160, 160);
  settle();
  ASSERT_EQ(card->favorites().size(), 2);
  EXPECT_EQ(card->playOpacity(), 0);
  snapshot(card, QStringLiteral("favorite_card"));

  // Sent by hand, so hovering does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(80, 80), QPointF(80, 80), QPointF(80, 80));
  QCoreApplication::sendEvent(card, &enter);
  EXPECT_EQ(card->playOpacity(), 1);
  snapshot(card, QStringLiteral("favorite_card_hover"));

  QTest::mouseClick(card->playButton(), Qt::LeftButton, {}, QPoint(18, 18));
  ASSERT_TRUE(wait([&] { return playListProvider().read().size() == 2; }));
  EXPECT_EQ(playProvider().read().hash, card->favorites().first().hash);
  // The button keeps its click to itself: the tracks play and the location has not moved.
  EXPECT_EQ(router().currentLocation(), QStringLiteral("/"));

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(card, &leave);
  EXPECT_EQ(card->playOpacity(), 0);

  // This click goes to the card itself and does open the page.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 140));
  EXPECT_EQ(router().currentLocation(), QStringLiteral("/favorite"));
}

}  // namespace
