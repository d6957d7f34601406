// The album and artist pages: figures lines, the album of tracks without an
// album, deleting from the page, the cover swiper on the fake clock, the
// route-made pages and the album fit.

#include "ui/screens/tracks/library_pages_fixture.h"
#include "foundation/language.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "foundation/timer.h"
#include "ui/screens/tracks/collection_row.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/menu.h"
#include "ui/screens/detail/album_detail.h"
#include "ui/screens/detail/album_swiper.h"
#include "ui/screens/detail/artist_detail.h"
#include "ui/screens/detail/detail_pages.h"
#include "ui/screens/detail/detail_parts.h"
#include "lyrics/album_match.h"
#include "support/manual_clock.h"

namespace {

using namespace lumo::test;

// Exercises the album and artist detail pages against the track library and the shared providers.
// A page takes its subject from albumProvider or artistProvider, so a test adds tracks, sets the
// provider and only then places the page. The tracks arrive asynchronously, so tests wait on
// audios() before reading figures, menus or covers. Menu actions change the library, and the same
// page is then expected to follow. The swiper tests move debounced delays by a manual clock, while
// the flight of a cover still takes real time.
Audio full(const QString& title, qint64 hash, const QString& album, const QString& artist, qint64 seconds) {
  Audio a = track(title, hash, album, artist);
  a.duration = seconds;
  a.size = seconds * 40'000;
  // Tracks of one album share a cover path and different albums have different ones. The artist
  // page depends on this below: three covers bring up the swiper, a single one the artist's own
  // picture.
  a.cover = QStringLiteral("/covers/") + album + QStringLiteral(".jpg");
  return a;
}

TEST(DetailFigures, LinesOfAnAlbumAndAnArtist) {
  Audio a = full(QStringLiteral("A"), 1, QStringLiteral("Blue"), QStringLiteral("Ann"), 1500);
  // Only year and month reach the figures line, as 2019-06. Track b has no date, and that does not
  // turn the line into an unknown year.
  a.year = QDateTime(QDate(2019, 6, 14), QTime(12, 0));
  a.language = QStringLiteral("国语");
  a.genre = QStringLiteral("Pop");
  Audio b = full(QStringLiteral("B"), 2, QStringLiteral("Blue"), QStringLiteral("Ann"), 1380);
  b.language = QStringLiteral("英语");
  // 1500 s and 1380 s make 2880 s, which is 48 minutes.
  EXPECT_EQ(detail_parts::albumFigures({a, b}), QStringLiteral("2019-06 · 2个音轨 · 国语 / 英语 · 0h 48m"));
  EXPECT_EQ(detail_parts::albumFigures({}), QStringLiteral("未知年份 · 0个音轨 · 0h 00m"));
  EXPECT_EQ(detail_parts::genresLine({}), QStringLiteral("未知流派"));
  // Track b has no genre, so the unknown label stands beside Pop. It comes first although a is the
  // first track, so the line does not simply follow track order.
  EXPECT_EQ(detail_parts::genresLine({a, b}), QStringLiteral("未知流派 / Pop"));
  // The album count is the caller's: both tracks are on Blue, yet the line says 3.
  EXPECT_EQ(detail_parts::artistFigures(3, {a, b}), QStringLiteral("3个专辑 · 2个音轨 · 国语 / 英语 · 0h 48m"));
  // No track with a language: no empty figure between the bullets.
  Audio c = full(QStringLiteral("C"), 3, QStringLiteral("Red"), QStringLiteral("Bo"), 60);
  EXPECT_EQ(detail_parts::artistFigures(1, {c}), QStringLiteral("1个专辑 · 1个音轨 · 0h 01m"));
  // An empty list counts as all favourite, since no track in it is unmarked.
  EXPECT_TRUE(detail_parts::allFavorite({}));
}

class DetailPagesTest : public LibraryPagesTest {
 protected:
  // The selections and the router are shared state, so whatever a test leaves in them would reach
  // the next test's page. They are cleared before the base fixture takes down its own part.
  void TearDown() override {
    library::albumProvider().set(std::nullopt);
    library::artistProvider().set(std::nullopt);
    router().reset();
    LibraryPagesTest::TearDown();
  }
  // Id and name are the same text, which is also what the page reports as its key().
  Album localAlbum(const QString& name) {
    Album album;
    album.id = name;
    album.name = name;
    return album;
  }
  // Chooses entry `index` of the menu the more button opens.
  void chooseFromMenu(detail_parts::ActionRow* actions, int index, const QString& text) {
    // The index counts from 0, and the entry's text is checked before the tap, so a reordered menu
    // fails here instead of running another action, such as a delete. A failed ASSERT leaves only
    // this helper, not the calling test.
    actions->moreButton()->click();
    auto* menu = kit::topMenu(window.get());
    ASSERT_NE(menu, nullptr);
    // Ends the opening animation at once, so the entries are tapped in their final state.
    menu->finishAnimation();
    ASSERT_TRUE(textsUnder(menu->entryWidgets().at(index)).contains(text));
    menu->tapEntry(index);
  }
};

TEST_F(DetailPagesTest, AlbumPageShowsTheAlbumAndDeletingItEmptiesThePageInPlace) {
  // One and Two share an album but not an artist, while One and Else share an artist but not an
  // album. Only a filter by album gives the two tracks expected here.
  addTracks(0, {full(QStringLiteral("One"), 1, QStringLiteral("Blue"), QStringLiteral("Ann"), 200),
                full(QStringLiteral("Two"), 2, QStringLiteral("Blue"), QStringLiteral("Bob"), 100),
                full(QStringLiteral("Else"), 3, QStringLiteral("Red"), QStringLiteral("Ann"), 100)});
  library::albumProvider().set(localAlbum(QStringLiteral("Blue")));
  auto* page = place(new AlbumDetail(QStringLiteral("homeablum_detail")));
  ASSERT_TRUE(wait([&] { return page->audios().size() == 2; }));
  EXPECT_EQ(page->key(), QStringLiteral("Blue"));
  // Keeps the event loop running for a moment, so that updates queued behind the new tracks can
  // reach the labels and the layout.
  QTest::qWait(50);
  const QStringList texts = textsUnder(page);
  EXPECT_TRUE(texts.contains(QStringLiteral("Blue")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Ann / Bob")));
  // 200 s and 100 s make 300 s, hence 0h 05m. Without dates the year gets its unknown label,
  // whereas a missing language is left out altogether.
  EXPECT_TRUE(texts.contains(QStringLiteral("未知年份 · 2个音轨 · 0h 05m"))) << texts.join("|").toStdString();
  auto* cover = page->findChild<QWidget*>(QStringLiteral("albumCover"));
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->size(), QSize(240, 240));
  EXPECT_EQ(page->list()->header()->height(), 300 + 16);
  // QRect::bottom() is top + height - 1, so the added 1 puts the first row directly under the
  // header, with neither gap nor overlap.
  EXPECT_EQ(page->list()->rowRect(0).top(), page->list()->header()->geometry().bottom() + 1);
  EXPECT_FALSE(page->actions()->playButton()->isDisabled());
  snapshot(window.get(), QStringLiteral("album_detail"));

  // A double click queues the whole album and starts at the clicked row: two tracks in the play
  // list, with the second one playing.
  page->list()->doubleClickTrack(1);
  ASSERT_TRUE(wait([&] { return lumo::playListProvider().read().size() == 2; }));
  EXPECT_EQ(lumo::playProvider().read().hash, page->audios().at(1).hash);

  chooseFromMenu(page->actions(), 4, QStringLiteral("删除专辑"));
  ASSERT_TRUE(wait([&] { return page->audios().isEmpty(); }));
  // Else survives although its artist also had a track on Blue, so the delete went by album.
  EXPECT_EQ(titles(rows(MusicType::all)), QStringList{QStringLiteral("Else")});
  EXPECT_TRUE(textsUnder(page).contains(QStringLiteral("未知年份 · 0个音轨 · 0h 00m")));
  EXPECT_TRUE(textsUnder(page).contains(QStringLiteral("未知流派")));
  EXPECT_TRUE(page->actions()->playButton()->isDisabled());
  EXPECT_TRUE(page->actions()->moreButton()->isDisabled());
  EXPECT_TRUE(page->isVisible());
  snapshot(window.get(), QStringLiteral("album_detail_deleted"));
}

TEST_F(DetailPagesTest, UnknownAlbumListsTheTracksWithoutAnAlbum) {
  addTracks(0, {full(QStringLiteral("Loose"), 1, QString(), QStringLiteral("Ann"), 100),
                full(QStringLiteral("Kept"), 2, QStringLiteral("Blue"), QStringLiteral("Ann"), 100)});
  Album unknown = localAlbum(QStringLiteral("未知专辑"));
  library::albumProvider().set(unknown);
  auto* page = place(new AlbumDetail(QStringLiteral("searchablum_detail")));
  // Needs no wait: the key is known as soon as the page is built. The unknown album's name turns
  // into an empty key, which matches Loose and not Kept.
  EXPECT_EQ(page->key(), QString());
  ASSERT_TRUE(wait([&] { return page->audios().size() == 1; }));
  EXPECT_EQ(titles(page->audios()), QStringList{QStringLiteral("Loose")});
  snapshot(window.get(), QStringLiteral("album_detail_unknown"));
  // Its name is a key: the page says it in the interface's language.
  EXPECT_TRUE(textsUnder(page).contains(QStringLiteral("未知专辑")));
  // A second page is built after the language switch, so this covers the language at construction
  // and not a change under an open page.
  delete page;
  ASSERT_TRUE(language::install(language::kEnglish));
  page = place(new AlbumDetail(QStringLiteral("searchablum_detail")));
  const QStringList english = textsUnder(page);
  // The texts are already copied, so Chinese is restored before the checks and later tests do not
  // run in English.
  language::install(language::kChinese);
  EXPECT_TRUE(english.contains(QStringLiteral("Unknown album"))) << english.join(u'|').toStdString();
  EXPECT_FALSE(english.contains(QStringLiteral("未知专辑")));
}

TEST_F(DetailPagesTest, AlbumFitGoesToTheInstalledMatcher) {
  // Records each call instead of looking anything up. The co_return makes the body a coroutine, as
  // the QCoro::Task return type requires.
  struct Fake : lyric_service::AlbumMatch {
    QCoro::Task<> searchQAlbum(QString name, QList<Audio> audios) override {
      calls.append({name, audios});
      co_return;
    }
    QList<std::pair<QString, QList<Audio>>> calls;
  };
  // Shared ownership lets the test go on reading the calls after the fake is handed to the seam.
  auto fake = std::make_shared<Fake>();
  seams.fill(lyric_service::albumMatch(), fake);
  addTracks(0, {full(QStringLiteral("One"), 1, QStringLiteral("Blue"), QStringLiteral("Ann"), 200)});
  library::albumProvider().set(localAlbum(QStringLiteral("Blue")));
  auto* page = place(new AlbumDetail(QStringLiteral("homeablum_detail")));
  ASSERT_TRUE(wait([&] { return page->audios().size() == 1; }));
  chooseFromMenu(page->actions(), 5, QStringLiteral("适配专辑信息"));
  ASSERT_TRUE(wait([&] { return fake->calls.size() == 1; }));
  EXPECT_EQ(fake->calls.first().first, QStringLiteral("Blue"));
  // QList compares element by element, so the matcher must get the page's tracks in the page's
  // order.
  EXPECT_EQ(fake->calls.first().second, page->audios());
}

class ArtistPageTest : public DetailPagesTest {
 protected:
  // The artist is set before the page is built, because the constructor is given only the route
  // name. The test on server tracks makes its own Artist, as it needs a source type.
  ArtistDetail* openArtist(const QString& route = QStringLiteral("homeartist_detail")) {
    Artist ann;
    ann.id = QStringLiteral("Ann");
    ann.name = QStringLiteral("Ann");
    library::artistProvider().set(ann);
    return place(new ArtistDetail(route));
  }
};

TEST_F(ArtistPageTest, SwiperAdvancesEveryThreeSecondsAndAChipOpensItsAlbum) {
  // Created before the page, so that the first scheduled advance already falls under this clock.
  ManualClock clock(ManualClock::withDebouncer);
  addTracks(0, {full(QStringLiteral("A1"), 1, QStringLiteral("Alpha"), QStringLiteral("Ann"), 100),
                full(QStringLiteral("B1"), 2, QStringLiteral("Beta"), QStringLiteral("Ann"), 100),
                full(QStringLiteral("C1"), 3, QStringLiteral("Gamma"), QStringLiteral("Ann"), 100),
                full(QStringLiteral("X1"), 4, QStringLiteral("Other"), QStringLiteral("Bob"), 100)});
  auto* page = openArtist();
  ASSERT_TRUE(wait([&] { return page->audios().size() == 3 && page->albums().size() == 3; }));
  ASSERT_NE(page->swiper(), nullptr);
  EXPECT_EQ(page->artistCover(), nullptr);
  AlbumSwiper* swiper = page->swiper();
  EXPECT_EQ(swiper->covers().size(), 3);
  // Of three covers one lies in front and two behind it.
  EXPECT_EQ(swiper->cardsBehind(), 2);
  EXPECT_EQ(swiper->size(), QSize(300, 300));
  EXPECT_TRUE(textsUnder(page).contains(QStringLiteral("3个专辑 · 3个音轨 · 0h 05m")));
  ASSERT_EQ(page->chips().size(), 3);
  EXPECT_EQ(page->chips().at(0)->kind(), ButtonType::filled);
  snapshot(window.get(), QStringLiteral("artist_detail"));

  // The expected positions are 1, 2 and 0: at step 3 the remainder 3 % 3 wraps round to the first
  // album.
  for (int step = 1; step <= 3; ++step) {
    // The local pointer is used throughout the loop, so the page must keep the same swiper while
    // the selected album changes.
    ASSERT_EQ(page->swiper(), swiper);
    // Each landing must have scheduled exactly one further advance, or the carousel would stop or
    // turn twice.
    ASSERT_EQ(Debouncer::pendingCount(), 1) << step;
    clock.advance(AlbumSwiper::kAdvanceMs - 1);
    EXPECT_FALSE(swiper->isAnimating());
    clock.advance(1);
    EXPECT_TRUE(swiper->isAnimating());
    ASSERT_TRUE(wait([&] { return page->currentIndex() == step % 3; }));  // the 200 ms flight
    ASSERT_TRUE(library::albumProvider().read());
    EXPECT_EQ(*library::albumProvider().read(), page->albums().at(step % 3));
    EXPECT_EQ(page->chips().at(step % 3)->kind(), ButtonType::filled);
    // Adding 2 instead of subtracting 1 finds the previous chip without a negative remainder: at
    // step 3 it is 5 % 3 = 2, while chip 0 is current.
    EXPECT_EQ(page->chips().at((step + 2) % 3)->kind(), ButtonType::text);
  }

  // Anything else in the shared slot puts the advance off.
  clock.advance(2000);
  // The unkeyed call takes the place of the pending advance. By the end 4000 ms have passed since
  // the last landing, more than the three seconds, and still nothing flies.
  Debouncer::call([] {}, 100);
  clock.advance(2000);
  EXPECT_FALSE(swiper->isAnimating());

  // Choosing an album moves the swiper, sets the provider and opens the album page beneath the
  // artist page, all before the call returns.
  page->chooseAlbum(2);
  EXPECT_EQ(swiper->currentIndex(), 2);
  EXPECT_EQ(*library::albumProvider().read(), page->albums().at(2));
  EXPECT_EQ(router().currentLocation(), QStringLiteral("/artist_detail/ablum_detail"));
}

TEST_F(ArtistPageTest, SwiperPositionsBeyondTheAlbumsSetNoAlbumAndOpenNothing) {
  ManualClock clock(ManualClock::withDebouncer);
  FakeServer server(SourceType::navidrome);
  for (int i = 0; i < 3; ++i) {
    Audio a = serverTrack(SourceType::navidrome, QStringLiteral("S%1").arg(i), 10 + i);
    a.album = QStringLiteral("Album %1").arg(i);
    // Three different covers give the swiper positions that the single entry in albumList cannot
    // match: only position 0 has an album.
    a.cover = QStringLiteral("http://127.0.0.1:9/cover/%1").arg(i);
    server.tracks.append(a);
  }
  Album only;
  only.id = QStringLiteral("al0");
  only.name = QStringLiteral("Album 0");
  only.sourceType = toIndex(SourceType::navidrome);
  server.albumList = {only};
  useServer(server);
  Artist artist;
  artist.id = QStringLiteral("ar1");
  artist.name = QStringLiteral("Server Artist");
  artist.sourceType = toIndex(SourceType::navidrome);
  library::artistProvider().set(artist);
  auto* page = place(new ArtistDetail(QStringLiteral("searchartist_detail")));
  ASSERT_TRUE(wait([&] { return page->audios().size() == 3 && page->albums().size() == 1; }));
  ASSERT_NE(page->swiper(), nullptr);
  // One advance lands on position 1, past the end of albums(). The page must then leave the album
  // unset and not index the list.
  clock.advance(AlbumSwiper::kAdvanceMs);
  ASSERT_TRUE(wait([&] { return page->currentIndex() == 1; }));
  EXPECT_EQ(library::albumProvider().read(), std::nullopt);
  // The location is compared with itself before the tap, so the check does not depend on where the
  // router starts.
  const QString before = router().currentLocation();
  page->tapSwiper();
  EXPECT_EQ(router().currentLocation(), before);
  EXPECT_EQ(library::albumProvider().read(), std::nullopt);
}

TEST_F(ArtistPageTest, OneCoverShowsTheArtistsOwnAndDeletingTheArtistEmptiesThePage) {
  // Both tracks are on Alpha and share its cover, so there is nothing to swipe through.
  addTracks(0, {full(QStringLiteral("A1"), 1, QStringLiteral("Alpha"), QStringLiteral("Ann"), 100),
                full(QStringLiteral("A2"), 2, QStringLiteral("Alpha"), QStringLiteral("Ann"), 100)});
  auto* page = openArtist();
  ASSERT_TRUE(wait([&] { return page->audios().size() == 2; }));
  EXPECT_EQ(page->swiper(), nullptr);
  ASSERT_NE(page->artistCover(), nullptr);
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("artistCover"))->size(), QSize(300 - 24, 300 - 24));
  // Deleting is entry 3 here but entry 4 in the album page's menu, so an index belongs to one page
  // only.
  chooseFromMenu(page->actions(), 3, QStringLiteral("删除歌手"));
  ASSERT_TRUE(wait([&] { return page->audios().isEmpty(); }));
  EXPECT_TRUE(rows(MusicType::all).isEmpty());
  EXPECT_TRUE(page->isVisible());
  EXPECT_TRUE(page->actions()->playButton()->isDisabled());
  snapshot(window.get(), QStringLiteral("artist_detail_deleted"));
}

TEST_F(DetailPagesTest, EachDetailRouteMakesItsPageWithTheRoutesName) {
  registerDetailPages();
  // The route says only which page to make; the album itself comes from the provider and has to be
  // there first.
  library::albumProvider().set(localAlbum(QStringLiteral("Blue")));
  RouterView view(router());
  view.resize(800, 600);
  router().go(QStringLiteral("favoriteablum_detail"));
  // The view built this page itself. The cast gives null for a page of another type, so the ASSERT
  // checks what the route made.
  auto* album = qobject_cast<AlbumDetail*>(view.topPage());
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->routeName(), QStringLiteral("favoriteablum_detail"));
  Artist ann;
  ann.id = QStringLiteral("Ann");
  ann.name = QStringLiteral("Ann");
  library::artistProvider().set(ann);
  // The album page's artist link has no route of its own here: the search's artist page shows.
  router().go(QStringLiteral("search"));
  router().go(QStringLiteral("searchablum_detailartist_detail"));
  auto* artist = qobject_cast<ArtistDetail*>(view.topPage());
  ASSERT_NE(artist, nullptr);
  // The page carries the name of the route that was used in the end, not the longer one asked for.
  EXPECT_EQ(artist->routeName(), QStringLiteral("searchartist_detail"));
}

}  // namespace
