// The album and artist pages: empty states, cards of the library and of a
// media server, what a click and the play button do, and a late artist cover.

#include "ui/screens/tracks/library_pages_fixture.h"
#include "ui/screens/tracks/collection_grid.h"
#include "ui/screens/home/library_pages.h"

#include "ui/kit/control_kit/image_cache.h"
#include "library/library_views.h"
#include "support/paint_spy.h"

#include <QPainter>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>

namespace {

using namespace lumo::test;

class CollectionPagesTest : public LibraryPagesTest {};

// `count` albums sharing one cover: a square of `colour`, `side` pixels, saved
// in `dir`. Empty when the picture cannot be saved.
QList<CollectionGrid::Item> albumsWithOneCover(const QTemporaryDir& dir, Qt::GlobalColor colour, int side, int count) {
  const QString cover = dir.filePath(QStringLiteral("cover-%1.png").arg(side));
  QImage picture(side, side, QImage::Format_RGB32);
  picture.fill(colour);
  if (!picture.save(cover)) return {};
  QList<CollectionGrid::Item> items;
  for (int i = 0; i < count; ++i) {
    Album a;
    a.id = QString::number(i);
    a.name = QStringLiteral("Album %1").arg(i);
    a.cover = cover;
    items << a;
  }
  return items;
}


TEST_F(CollectionPagesTest, EmptyLibrariesSayWhatIsMissingAndOfferTheSettings) {
  struct Case {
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
  addTracks(0, {track(QStringLiteral("One"), 1, QStringLiteral("Blue"), QStringLiteral("Ann")),
                track(QStringLiteral("Two"), 2, QStringLiteral("Blue"), QStringLiteral("Ann")),
                track(QStringLiteral("Three"), 3, QStringLiteral("Red"), QStringLiteral("Bob"))});
  auto* page = static_cast<CollectionPage*>(place(makeAlbumPage()));
  ASSERT_TRUE(wait([&] { return page->grid()->items().size() == 2; }));
  auto* grid = page->grid();
  EXPECT_EQ(grid->cardRect(0).size(), QSize(grid->cellSide(), grid->cellSide()));
  EXPECT_LE(grid->cellSide(), CollectionGrid::kCell);
  EXPECT_EQ(grid->cardRect(1).left() - grid->cardRect(0).right() - 1, CollectionGrid::kGap);
  snapshot(window.get(), QStringLiteral("album_page"));

  const Album blue = std::get<Album>(grid->items().at(0));
  grid->openCard(0);
  ASSERT_TRUE(wait([&] { return !routes.isEmpty(); }));
  EXPECT_EQ(routes.last().route, QStringLiteral("homeablum_detail"));
  EXPECT_EQ(library::albumProvider().read(), blue);

  grid->playCard(0);
  ASSERT_TRUE(wait([&] { return lumo::playListProvider().read().size() == int(blue.songCount.value_or(0)); }));
  EXPECT_EQ(lumo::playProvider().read().hash, lumo::playListProvider().read().first().hash);
}

// Users met heap corruption after opening an album card twice and switching
// tabs: the album's strings are shared by the view's last list (made on the
// database thread), the grid's cards and albumProvider, and the opening had
// released them once too often (GCC 12 destroying the co_await operand's
// aggregate twice). This drives the order in which it broke: the album
// opened twice, the page gone and the view disposed (which frees the list),
// then an artist card opened, which lets go of the album in the provider.
// The sanitizer build reports the use after free.
TEST_F(CollectionPagesTest, AnAlbumOpenedTwiceOutlivesItsDisposedViewUntilTheProviderLetsGo) {
  addTracks(0, {track(QStringLiteral("One"), 1, QStringLiteral("Blue Album"), QStringLiteral("Ann Artist")),
                track(QStringLiteral("Two"), 2, QStringLiteral("Blue Album"), QStringLiteral("Ann Artist")),
                track(QStringLiteral("Three"), 3, QStringLiteral("Red Album"), QStringLiteral("Bob Artist"))});
  library::albumProvider().set(std::nullopt);
  auto* page = static_cast<CollectionPage*>(place(makeAlbumPage()));
  ASSERT_TRUE(wait([&] { return page->grid()->items().size() == 2; }));
  const QString name = *std::get<Album>(page->grid()->items().at(0)).name;
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    page->grid()->openCard(0);
    ASSERT_TRUE(wait([&] { return routes.size() == 1; }));
    routes.clear();  // back: the detail page and its copy of the album go
  }
  ASSERT_TRUE(library::albumProvider().read().has_value());
  delete page;  // another tab: the grid goes, its view is disposed after this event
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(library::albumProvider().read()->name, name);
  auto* artists = static_cast<CollectionPage*>(place(makeArtistPage()));
  ASSERT_TRUE(wait([&] { return !artists->grid()->items().isEmpty(); }));
  artists->grid()->openCard(0);
  ASSERT_TRUE(wait([&] { return routes.size() == 1; }));
  EXPECT_FALSE(library::albumProvider().read().has_value());
  delete artists;
  routes.clear();

  // The album reads whole when the page comes again.
  page = static_cast<CollectionPage*>(place(makeAlbumPage()));
  ASSERT_TRUE(wait([&] { return page->grid()->items().size() == 2; }));
  EXPECT_EQ(std::get<Album>(page->grid()->items().at(0)).name, name);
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
  library::albumProvider().set(some);
  auto* page = static_cast<CollectionPage*>(place(makeArtistPage()));
  ASSERT_TRUE(wait([&] { return page->grid()->items().size() == 1; }));
  ASSERT_TRUE(wait([&] { return !page->grid()->coverOf(0).isEmpty(); }));
  EXPECT_EQ(page->grid()->coverOf(0), QStringLiteral("http://127.0.0.1/cover/a1"));
  const int asks = server.asked();
  page->grid()->viewport()->repaint();
  EXPECT_EQ(server.asked(), asks);  // asked once
  snapshot(window.get(), QStringLiteral("artist_page"));
  page->grid()->openCard(0);
  ASSERT_TRUE(wait([&] { return !routes.isEmpty(); }));
  EXPECT_EQ(routes.last().route, QStringLiteral("homeartist_detail"));
  EXPECT_EQ(library::albumProvider().read(), std::nullopt);
}

TEST_F(CollectionPagesTest, CardGridEdgesFadeOnlyWhereMoreCardsLieBeyond) {
  QTemporaryDir dir;
  const QList<CollectionGrid::Item> items = albumsWithOneCover(dir, Qt::red, 64, 60);
  ASSERT_FALSE(items.isEmpty());
  auto* grid = place(new CollectionGrid(QStringLiteral("homeablum_detail")));
  grid->setGeometry(0, 0, 600, 600);
  grid->setItems(items);
  QCoreApplication::processEvents();
  const int pitch = grid->cardRect(grid->columns()).top() - grid->cardRect(0).top();
  const QPoint top(grid->cardRect(0).center().x(), 8);  // inside the first disc, inside the band
  const QPoint middle = grid->cardRect(0).center() + QPoint(0, pitch * 2);
  const QColor surface = Theme::scheme().surface;
  const auto apart = [](QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
  };
  for (int rows : {0, 2}) {
    grid->verticalScrollBar()->setValue(rows * pitch);
    QImage shot;
    ASSERT_TRUE(wait([&] {
      shot = grid->grab().toImage();
      return shot.pixelColor(middle) == QColor(Qt::red);
    }));
    if (rows == 0) {
      EXPECT_EQ(shot.pixelColor(top), QColor(Qt::red));
    } else {
      EXPECT_LT(apart(shot.pixelColor(top), surface), apart(Qt::red, surface) / 3);
      snapshot(grid, QStringLiteral("album_grid_fade"));
    }
  }
}

// After start-up the album and artist lists are kept ready: their pages
// have their cards before the first frame, with no run of the statements.
// A library change makes the next page show the new rows.
TEST_F(CollectionPagesTest, KeptListsOpenAtOnceAndAChangedLibraryShowsItsNewRows) {
  addTracks(0, {track(QStringLiteral("One"), 1, QStringLiteral("Blue"), QStringLiteral("Ann")),
                track(QStringLiteral("Two"), 2, QStringLiteral("Red"), QStringLiteral("Bob"))});
  library::prepareGroupPages();
  const auto dropViews = [] {  // a page's view goes after the event that let go of it
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  };
  const auto names = [](CollectionPage* page) {
    QStringList out;
    for (const auto& item : page->grid()->items())
      std::visit([&](const auto& r) { out << r.name.value_or(QString()); }, item);
    return out;
  };
  struct Case {
    std::function<QWidget*()> make;
    QStringList before, after;
  };
  const Case cases[] = {{makeAlbumPage, {"Blue", "Red"}, {"Blue", "Red", "Green"}},
                        {makeArtistPage, {"Ann", "Bob"}, {"Ann", "Bob", "Cy"}}};
  for (const Case& c : cases) {
    auto* page = static_cast<CollectionPage*>(place(c.make()));
    ASSERT_TRUE(wait([&] { return names(page) == c.before; })) << names(page).join(',').toStdString();
    delete page;
    dropViews();
    page = static_cast<CollectionPage*>(place(c.make()));
    EXPECT_EQ(names(page), c.before);  // before any event: the kept rows
    delete page;
    dropViews();
  }

  addTracks(0, {track(QStringLiteral("Three"), 3, QStringLiteral("Green"), QStringLiteral("Cy"))});
  for (const Case& c : cases) {
    auto* page = static_cast<CollectionPage*>(place(c.make()));
    EXPECT_TRUE(wait([&] { return names(page) == c.after; })) << names(page).join(',').toStdString();
    delete page;
    dropViews();
  }
}

// Qt's raster engine splits the blend of a picture 96 lines tall or taller
// into parts for the global thread pool and waits for them, and covers
// decode on that pool: a frame of cards waited for decodes while a page
// scrolled. With every pool thread held, the cards (taller than 96 lines,
// their faces kept) still paint; had they waited, the holders would have
// timed out first.
TEST_F(CollectionPagesTest, CardsPaintWithoutWaitingForAPoolThread) {
  QTemporaryDir dir;
  const QList<CollectionGrid::Item> items = albumsWithOneCover(dir, Qt::blue, 200, 8);
  ASSERT_FALSE(items.isEmpty());
  const QString cover = *std::get<Album>(items.first()).cover;
  auto* grid = place(new CollectionGrid(QStringLiteral("homeablum_detail")));
  grid->setItems(items);
  QCoreApplication::processEvents();
  ASSERT_GE(grid->cellSide(), 96);
  ASSERT_TRUE(wait([&] {
    grid->viewport()->repaint();
    return ImageCache::instance().cached(cover, QSize(160, 160)).has_value();
  }));
  QImage frame(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  const auto paintRow = [&] {
    frame.fill(Qt::white);
    QPainter p(&frame);
    // As in a window, where the widgets over the grid cut its paint region
    // into rectangles.
    p.setClipRegion(QRegion(frame.rect()) - QRegion(frame.width() - 20, frame.height() - 20, 10, 10));
    grid->itemDelegate()->paint(&p, QStyleOptionViewItem(), grid->model()->index(0, 0));
  };
  paintRow();  // the faces are made (and kept) with the pool free

  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  QSemaphore holding, gate;
  std::atomic<int> timedOut = 0;
  for (int i = 0; i < threads; ++i)
    pool->start([&] {
      holding.release();
      if (!gate.tryAcquire(1, 20000)) ++timedOut;
    });
  holding.acquire(threads);
  paintRow();
  gate.release(threads);
  pool->waitForDone();
  EXPECT_EQ(timedOut.load(), 0);
  EXPECT_EQ(frame.pixelColor(grid->cardRect(0).center()), QColor(Qt::blue));
}

// A cover that comes repaints the visible cards that show it, not the page:
// repainting every card for each cover made the frames of a scroll while
// covers loaded.
TEST_F(CollectionPagesTest, AComingCoverRepaintsOnlyItsCards) {
  QTemporaryDir dir;
  QStringList covers;
  for (const QColor& colour : {QColor(Qt::red), QColor(Qt::green)}) {
    covers << dir.filePath(colour.name().mid(1) + QStringLiteral(".png"));
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(covers.last()));
  }
  ImageCache::instance().clear();
  // Only the red picture is to load: the green one is in memory already.
  ASSERT_TRUE(wait([&] {
    ImageCache::instance().load(covers.at(1), {}, QSize(160, 160));
    return ImageCache::instance().cached(covers.at(1), QSize(160, 160)).has_value();
  }));
  QList<CollectionGrid::Item> items;
  for (int i = 0; i < 24; ++i) {
    Album a;
    a.id = QString::number(i);
    a.name = QStringLiteral("Album %1").arg(i);
    a.cover = covers.at(i % 2 == 0 ? 0 : 1);
    items << a;
  }
  PaintSpy paints;
  auto* grid = place(new CollectionGrid(QStringLiteral("homeablum_detail")));
  QCoreApplication::processEvents();
  paints.watch(grid->viewport());
  // Set and painted in one go: the red load starts here, and what it
  // repaints comes after.
  grid->setItems(items);
  grid->doItemsLayout();
  grid->viewport()->repaint();
  paints.regions.clear();
  QRegion redCards;
  for (int i = 0; i < items.size(); i += 2)
    if (grid->viewport()->rect().intersects(grid->cardRect(i))) redCards += grid->cardRect(i);
  ASSERT_FALSE(redCards.isEmpty());
  ASSERT_TRUE(wait([&] { return ImageCache::instance().cached(covers.at(0), QSize(160, 160)).has_value(); }));
  ASSERT_TRUE(wait([&] { return !paints.regions.isEmpty(); }));
  QCoreApplication::processEvents();
  for (const QRegion& region : paints.regions) {
    const QRect box = region.boundingRect();
    EXPECT_EQ(region - redCards, QRegion()) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
  }
  QImage shot = grid->grab().toImage();
  EXPECT_EQ(shot.pixelColor(grid->cardRect(0).center()), QColor(Qt::red));
}

// When a page's covers come together, one paint makes at most a frame's
// share of card faces (each its cover clipped to the card, the gradient and
// the caption): the other cards keep their waiting face for that frame and
// are painted a frame later, until all show the cover. A paint that made
// every face of a page held a wheel scroll's frame 22 to 28 ms.
TEST_F(CollectionPagesTest, ComingCoversAreMadeIntoFacesAFrameAtATime) {
  QTemporaryDir dir;
  const QList<CollectionGrid::Item> items = albumsWithOneCover(dir, Qt::blue, 200, 80);
  ASSERT_FALSE(items.isEmpty());
  const QString cover = *std::get<Album>(items.first()).cover;
  const int perPaint = CollectionGrid::kFacesPerPaint;
  const auto visibleCards = [](CollectionGrid* grid) {
    QList<int> out;
    for (int i = 0; i < grid->items().size(); ++i)
      if (grid->viewport()->rect().contains(grid->cardRect(i))) out << i;
    return out;
  };
  const auto coverCards = [](CollectionGrid* grid, const QImage& shot, const QList<int>& cards) {
    int n = 0;
    for (int i : cards) n += shot.pixelColor(grid->cardRect(i).center()) == QColor(Qt::blue);
    return n;
  };

  // Painted by hand (a grid never on screen): each paint makes a frame's faces
  // more, and keeps those made before.
  ImageCache::instance().clear();
  ASSERT_TRUE(wait([&] {
    ImageCache::instance().load(cover, {}, QSize(160, 160));
    return ImageCache::instance().cached(cover, QSize(160, 160)).has_value();
  }));
  {
    CollectionGrid grid(QStringLiteral("homeablum_detail"));
    grid.setAttribute(Qt::WA_DontShowOnScreen);
    grid.resize(1000, 700);
    grid.show();  // laid out at its size, never exposed: only these paints
    grid.setItems(items);
    grid.doItemsLayout();
    const QList<int> visible = visibleCards(&grid);
    ASSERT_GT(visible.size(), 2 * perPaint) << "the test needs more cards than two paints make";
    QImage shot(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (int paint = 1; paint <= 2; ++paint) {
      grid.viewport()->render(&shot);
      EXPECT_EQ(coverCards(&grid, shot, visible), paint * perPaint) << "after paint " << paint;
    }
  }

  // Shown, as the cover comes: the cards left waiting are painted by
  // themselves, a frame apart, until every card shows it. (A grab is one
  // more paint, which makes no more than a frame's faces.)
  ImageCache::instance().clear();
  auto* grid = place(new CollectionGrid(QStringLiteral("homeablum_detail")));
  grid->setItems(items);
  QCoreApplication::processEvents();  // laid out and painted: the cover is asked for
  const QList<int> visible = visibleCards(grid);
  ASSERT_GT(visible.size(), 2 * perPaint);
  PaintSpy paints;
  paints.watch(grid->viewport());
  ASSERT_TRUE(wait([&] { return ImageCache::instance().cached(cover, QSize(160, 160)).has_value(); }));
  ASSERT_TRUE(wait([&] { return paints.regions.size() >= (visible.size() + perPaint - 1) / perPaint; }));
  QTest::qWait(5 * CollectionGrid::kFrameMs);
  const int painted = int(paints.regions.size());
  const QImage shot = grid->viewport()->grab().toImage();
  EXPECT_EQ(coverCards(grid, shot, visible), visible.size()) << painted << " paints after the cover came";
  // The last paints were the waiting cards' own, not the page's.
  EXPECT_NE(paints.regions.at(painted - 1).boundingRect(), grid->viewport()->rect());
}

// An artist's cover asked of its server repaints that artist's card, not the
// page: a page of server artists asks for as many covers as it shows cards.
TEST_F(CollectionPagesTest, AnArtistCoverFromItsServerRepaintsOnlyItsCard) {
  struct CoverGatedServer : FakeServer {
    using FakeServer::FakeServer;
    QCoro::Task<QString> artistCoverById(QString id) override {
      if (!covers.isOpen()) co_await qCoro(&covers, &Gate::opened);
      co_return QStringLiteral("http://127.0.0.1:9/cover/") + id;
    }
    Gate covers;
  } server(SourceType::navidrome);
  for (int i = 0; i < 24; ++i) {
    Artist a;
    a.id = QStringLiteral("a%1").arg(i);
    a.name = QStringLiteral("Server Artist %1").arg(i);
    a.albumCount = 1;
    a.sourceType = toIndex(SourceType::navidrome);
    server.artistList << a;
  }
  useServer(server);
  auto* page = static_cast<CollectionPage*>(place(makeArtistPage()));
  ASSERT_TRUE(wait([&] { return page->grid()->items().size() == 24; }));
  CollectionGrid* grid = page->grid();
  grid->viewport()->repaint();  // the visible cards ask for their covers
  QRegion cards;
  for (int i = 0; i < 24; ++i)
    if (grid->viewport()->rect().intersects(grid->cardRect(i))) cards += grid->cardRect(i);
  ASSERT_FALSE(cards.isEmpty());
  ASSERT_NE(cards, QRegion(grid->viewport()->rect()));

  PaintSpy paints;
  paints.watch(grid->viewport());
  // Whatever the page had still to paint, painted before the covers come.
  QTest::qWait(100);
  paints.regions.clear();
  QTest::qWait(100);
  ASSERT_TRUE(paints.regions.isEmpty()) << "the page keeps painting without covers";
  server.covers.open();
  ASSERT_TRUE(wait([&] { return grid->coverOf(0) == QStringLiteral("http://127.0.0.1:9/cover/a0"); }));
  ASSERT_TRUE(wait([&] { return !paints.regions.isEmpty(); }));
  QCoreApplication::processEvents();
  for (const QRegion& region : paints.regions) {
    const QRect box = region.boundingRect();
    EXPECT_EQ(region - cards, QRegion()) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
  }
  grid->viewport()->removeEventFilter(&paints);
}

}  // namespace
