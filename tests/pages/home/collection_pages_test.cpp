// The album and artist pages: empty states, cards of the library and of a
// media server, what a click and the play button do, and a late artist cover.

#include "../../components/library_pages_fixture.h"
#include "components/collection_grid.h"
#include "pages/home/library_pages.h"

namespace {

using namespace lumo::test;

class CollectionPagesTest : public LibraryPagesTest {};

TEST_F(CollectionPagesTest, EmptyLibrariesSayWhatIsMissingAndOfferTheSettings) {
  struct Case {
    // Held as a function, so each page is built only when its turn comes.
    std::function<QWidget*()> make;
    QString text;
  };
  const Case cases[] = {{makeAlbumPage, QStringLiteral("No Albums Music")},
                        {makeArtistPage, QStringLiteral("No Artists Music")}};
  for (const Case& c : cases) {
    auto* page = place(c.make());
    ASSERT_TRUE(wait([&] { return textsUnder(page).contains(c.text); }));
    EXPECT_TRUE(textsUnder(page).contains(QStringLiteral("设置音乐路径")));
    delete page;
  }
}

TEST_F(CollectionPagesTest, AlbumCardsOpenTheirPageAndPlayFromTheFirstTrack) {
  // Three tracks on two albums, so the page must show two cards, and Blue has two songs to play.
  addTracks(0, {track(QStringLiteral("One"), 1, QStringLiteral("Blue"), QStringLiteral("Ann")),
                track(QStringLiteral("Two"), 2, QStringLiteral("Blue"), QStringLiteral("Ann")),
                track(QStringLiteral("Three"), 3, QStringLiteral("Red"), QStringLiteral("Bob"))});
  auto* page = static_cast<CollectionPage*>(place(makeAlbumPage()));
  ASSERT_TRUE(wait([&] { return page->grid()->items().size() == 2; }));
  auto* grid = page->grid();
  EXPECT_EQ(grid->cardRect(0).size(), QSize(grid->cellSide(), grid->cellSide()));
  EXPECT_LE(grid->cellSide(), CollectionGrid::kCell);
  // QRect::right() is left + width - 1, hence the extra 1: a card of width 100 at 0 has its right
  // at 99, and with the next card at 110 the gap is 110 - 99 - 1 = 10.
  EXPECT_EQ(grid->cardRect(1).left() - grid->cardRect(0).right() - 1, CollectionGrid::kGap);
  snapshot(window.get(), QStringLiteral("album_page"));

  const Album blue = std::get<Album>(grid->items().at(0));
  grid->openCard(0);
  ASSERT_TRUE(wait([&] { return !routes.isEmpty(); }));
  EXPECT_EQ(routes.last().route, QStringLiteral("homeablum_detail"));
  EXPECT_EQ(library::albumProvider().read(), blue);

  grid->playCard(0);
  // The play list fills some time after the click, so the test waits until it has as many songs as
  // the album states.
  ASSERT_TRUE(wait([&] { return lumo::playListProvider().read().size() == int(blue.songCount.value_or(0)); }));
  EXPECT_EQ(lumo::playProvider().read().hash, lumo::playListProvider().read().first().hash);
}

TEST_F(CollectionPagesTest, OpeningAnArtistClearsTheAlbumAndALateCoverArrivesOnce) {
  FakeServer server(SourceType::navidrome);
  Artist late;
  late.id = QStringLiteral("a1");
  late.name = QStringLiteral("Server Artist");
  late.albumCount = 3;
  late.sourceType = toIndex(SourceType::navidrome);
  server.artistList = {late};
  useServer(server);
  Album some;
  some.id = QStringLiteral("x");
  // An album is set beforehand, so that the empty provider at the end shows that opening the
  // artist cleared it, not that it never held one.
  library::albumProvider().set(some);
  auto* page = static_cast<CollectionPage*>(place(makeArtistPage()));
  ASSERT_TRUE(wait([&] { return page->grid()->items().size() == 1; }));
  // The artist is listed before its cover is known, so the card may be there with an empty cover
  // for a while.
  ASSERT_TRUE(wait([&] { return !page->grid()->coverOf(0).isEmpty(); }));
  EXPECT_EQ(page->grid()->coverOf(0), QStringLiteral("http://127.0.0.1/cover/a1"));
  // Counted once the cover has arrived. repaint() paints before it returns, so a request made by
  // painting again would already show in the next count.
  const int asks = server.asked();
  page->grid()->viewport()->repaint();
  EXPECT_EQ(server.asked(), asks);  // asked once
  snapshot(window.get(), QStringLiteral("artist_page"));
  page->grid()->openCard(0);
  ASSERT_TRUE(wait([&] { return !routes.isEmpty(); }));
  EXPECT_EQ(routes.last().route, QStringLiteral("homeartist_detail"));
  EXPECT_EQ(library::albumProvider().read(), std::nullopt);
}

}  // namespace
