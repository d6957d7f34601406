// The Netease feed pages, their cover tiles and the card's page, over the
// real Netease service asking a loopback host shaped like the Netease web
// host, the real database and a player with null output.

#include "ui/screens/tracks/library_pages_fixture.h"

#include "database/database_service.h"
#include "sources/online/netease_service.h"
#include "support/http_fixture.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/menu.h"
#include "ui/screens/detail/detail_parts.h"
#include "ui/screens/netease/nete_album_detail.h"
#include "ui/screens/netease/nete_feed_pages.h"
#include "ui/screens/netease/nete_tiles.h"
#include "ui/screens/tracks/collection_row.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "ui/shared/widgets/edge_fade.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QTest>

#include <map>

namespace {

using namespace lumo::test;
using netease_service::GridTile;

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Covers come from the loopback host too: nothing is asked of any other.
QString& coverBase() {
  // One string shared by all the helpers and returned by reference, so that SetUp can assign the
  // loopback address. Cover addresses are built from it at the moment of the call, so cards and
  // songs have to be made after SetUp has run.
  static QString base;
  return base;
}
QString coverUrl(qint64 id) { return coverBase() + QStringLiteral("/cover/%1.png").arg(id); }

// A plain PNG whose hue comes from the id, so that neighbouring covers can be told apart in the
// snapshots: id 7 gives 329, id 8 gives 376 % 360 = 16.
QByteArray coverPng(qint64 id) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(int(id * 47 % 360), 120, 220));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A song in the shape of the album answer, with the long keys `artists`, `album` and `duration`.
// The playlist answer names the same things differently, see track().
QJsonObject song(qint64 id, qint64 albumId) {
  return {{"id", id},
          {"name", QStringLiteral("歌曲 %1").arg(id)},
          {"artists", QJsonArray{QJsonObject{{"id", 1}, {"name", "周杰伦"}}}},
          {"album", QJsonObject{{"id", albumId}, {"name", "专辑"}, {"picUrl", coverUrl(albumId)}}},
          {"duration", 215000}};
}

// A song in the shape of the playlist answer: `ar`, `al` and `dt` stand where song() has
// `artists`, `album` and `duration`. Mixing up the two helpers would give the service keys from
// the wrong endpoint.
QJsonObject track(qint64 id) {
  return {{"id", id},
          {"name", QStringLiteral("榜单歌曲 %1").arg(id)},
          {"ar", QJsonArray{QJsonObject{{"id", 7}, {"name", "歌手甲"}}}},
          {"al", QJsonObject{{"id", 70}, {"name", "专辑 70"}, {"picUrl", coverUrl(70)}}},
          {"dt", 180000}};
}

// The Netease web host: albums, playlists, top lists and the two new-album
// lists from its tables; `failing` paths answer 500.
class NeteaseHost {
 public:
  NeteaseHost() {
    // One handler answers every path, and the order of its checks matters: `failing` comes first
    // so that it can override any of the paths below. The tables are read at each request, so a
    // test may change them between a failure and its retry. The handler keeps `this`, so the host
    // has to stay where it was built.
    server.fallback([this](const HttpFixture::Request& r) {
      if (failing.contains(r.path)) return HttpFixture::Response::error(500);
      // "/cover/" is 7 characters long, so "/cover/42.png" leaves "42.png" and, up to the dot, the
      // id 42.
      if (r.path.startsWith("/cover/"))
        return HttpFixture::Response::bytes(coverPng(r.path.mid(7).section(QLatin1Char('.'), 0, 0).toLongLong()),
                                            "image/png");
      // The new-album list shares the prefix of the single albums. Without the exclusion "new"
      // would be parsed as an id, giving 0, and the list would be answered as an unknown album.
      if (r.path.startsWith("/api/album/") && r.path != "/api/album/new") {
        const qint64 id = r.path.mid(QStringLiteral("/api/album/").size()).toLongLong();
        const auto found = albums.find(id);
        // An unknown album is refused inside the JSON, by its `code`, and not by an HTTP error.
        // The service meets two different failures this way: this one, and the 500 of a path in
        // `failing`.
        if (found == albums.end()) return HttpFixture::Response::json(R"({"code":404,"msg":"专辑不存在"})");
        return HttpFixture::Response::json(
            json({{"code", 200}, {"album", QJsonObject{{"id", id}, {"name", "专辑"}, {"songs", found->second}}}}));
      }
      if (r.path == "/api/v1/playlist/detail") {
        const qint64 id = r.query.queryItemValue("id").toLongLong();
        // An unknown playlist is no failure here: it answers code 200 with an empty track list,
        // unlike an unknown album.
        const QJsonArray tracks = playlists.count(id) ? playlists.at(id) : QJsonArray();
        return HttpFixture::Response::json(
            json({{"code", 200}, {"playlist", QJsonObject{{"id", id}, {"name", "歌单"}, {"tracks", tracks}}}}));
      }
      if (r.path == "/api/toplist") return HttpFixture::Response::json(json({{"code", 200}, {"list", toplist}}));
      // Both new-album lists are always empty, so the tests that need cards put them in the
      // database or set them directly.
      if (r.path == "/api/discovery/newAlbum" || r.path == "/api/album/new")
        return HttpFixture::Response::json(json({{"code", 200}, {"albums", QJsonArray()}, {"total", 0}}));
      return HttpFixture::Response::error(404);
    });
  }

  HttpFixture server{nullptr, HttpFixture::Scheme::https};
  std::map<qint64, QJsonArray> albums;
  std::map<qint64, QJsonArray> playlists;
  QJsonArray toplist;
  // Compared with the whole path without its query, so "/api/album/9" does not also stop
  // "/api/album/90".
  QStringList failing;
};

// The type decides where the detail page gets its tracks: in these tests cards of type 2 are
// served from `playlists`, those of types 1 and 3 from `albums`. The description is derived from
// the name so that a test can look for it on the page.
NeteAlbum card(qint64 id, int type, const QString& name) {
  NeteAlbum c;
  c.id = id;
  c.type = type;
  c.name = name;
  c.cover = coverUrl(id);
  c.description = name + QStringLiteral(" 的介绍");
  return c;
}

class NetePagesTest : public LibraryPagesTest {
 protected:
  void SetUp() override {
    LibraryPagesTest::SetUp();
    // The tests count tiles and tracks exactly, so rows left in either table would change their
    // results.
    runTask(Database::instance().customStatement("DELETE FROM \"audios\"", {}, {"audios"}));
    runTask(Database::instance().customStatement("DELETE FROM \"nete_albums\"", {}, {"nete_albums"}));
    // The service and the covers are both pointed at the loopback server before any page exists; a
    // page placed earlier could ask another host.
    sNeteaseHost().set(host.server.url());
    coverBase() = host.server.url();
    sNetePermission().set(QString());
    for (auto* s : {&sToplistTimeout(), &sLightSideTimeout(), &sDarkSideTimeout()}) s->set(0);
    // The play port only records the track lists it is given, so a test can tell whether a tile's
    // play button led to playback without starting the player.
    seams.fill(netease_service::ports(),
               netease_service::Ports{[this](QList<Audio> tracks, int) { played.append(tracks); }, {}});
    // The album retries come at once.
    seams.fill(netease_service::environment(),
               netease_service::Environment{{}, netease_service::seededDraw(5), [](int) -> QCoro::Task<> { co_return; }});
    // No card is chosen at the start: the tap test relies on this to show that an abandoned press
    // chose nothing.
    netease_service::neteAlbumProvider().set(std::nullopt);
  }
  void TearDown() override {
    router().reset();
    LibraryPagesTest::TearDown();
  }

  // A page that shows its permission text or an error may have no grid; it then counts as having
  // no tiles.
  static QList<NeteCardTile*> tilesOf(NeteFeedPage* page) { return page->grid() ? page->grid()->tiles() : QList<NeteCardTile*>(); }
  // Told from the icon the button shows and not from the tracks, so the tests compare what the
  // user sees with the state behind it.
  static bool heartFilled(detail_parts::ActionRow* row) {
    return qobject_cast<kit::Image*>(row->favoriteButton()->fields().icon)->fields().icon == Icons::favorite;
  }

  NeteaseHost host;
  QList<QList<Audio>> played;
};

TEST_F(NetePagesTest, WithThePermissionTextSetThePagesShowItAloneAndAskNothing) {
  const QString text = QStringLiteral("<b>暂不可用</b>");
  sNetePermission().set(text);
  // Each page is deleted before the next is placed, so the texts found belong to one page alone.
  // The markup in the text has to come through unchanged, as the comparison is with the whole
  // string.
  for (NeteFeedPage* page : QList<NeteFeedPage*>{new PopularPage, new ToplistPage, new LightSidePage, new DarkSidePage}) {
    place(page);
    EXPECT_EQ(page->view(), NeteFeedPage::View::permission) << page->objectName().toStdString();
    EXPECT_EQ(textsUnder(page), QStringList{text});
    EXPECT_EQ(page->scrollArea(), nullptr);
    delete page;
  }
  // Requests would be sent asynchronously, so the event loop runs for a while before the absence
  // of any is checked.
  QTest::qWait(100);
  EXPECT_TRUE(host.server.requests().isEmpty());
}

TEST_F(NetePagesTest, TopListsAt1000WideStandFourInARow238Wide) {
  for (int i = 0; i < 6; ++i)
    host.toplist.append(QJsonObject{{"id", 100 + i}, {"name", QStringLiteral("榜 %1").arg(i)},
                                    {"updateFrequency", "每天更新"}, {"coverImgUrl", coverUrl(100 + i)}});
  auto* page = place(new ToplistPage);
  ASSERT_TRUE(wait([&] { return page->view() == NeteFeedPage::View::grid; }));
  // The rectangles below hold for this width only: (1000 - 3 * 16) / 4 = 238, the second tile
  // starts at 238 + 16 = 254, and the fifth wraps to y = 176 + 16 = 192.
  ASSERT_EQ(page->scrollArea()->viewport()->width(), 1000);
  const QList<NeteCardTile*> tiles = tilesOf(page);
  ASSERT_EQ(tiles.size(), 6);
  EXPECT_EQ(tiles.at(0)->geometry(), QRect(0, 0, 238, 176));
  EXPECT_EQ(tiles.at(1)->geometry().left(), 254);
  EXPECT_EQ(tiles.at(4)->geometry(), QRect(0, 192, 238, 176));
  EXPECT_NE(qobject_cast<NeteToplistWidget*>(tiles.at(0)), nullptr);
  EXPECT_EQ(tiles.at(0)->tag(), QStringLiteral("toplist"));
  EXPECT_NE(page->scrollArea()->findChild<EdgeFade*>(), nullptr);
  // Covers only: no title under the tiles.
  EXPECT_TRUE(textsUnder(page->grid()).isEmpty());
  snapshot(window.get(), QStringLiteral("nete_toplist"));
}

TEST_F(NetePagesTest, AFailedFeedSaysWhatFailedAndARetryAsksAgain) {
  // The light side page asks this path, so the 500 reaches the page as its error view, with the
  // service's name and the HTTP status in the text.
  host.failing << QStringLiteral("/api/discovery/newAlbum");
  auto* page = place(new LightSidePage);
  ASSERT_TRUE(wait([&] { return page->view() == NeteFeedPage::View::error; }));
  EXPECT_EQ(textsUnder(page), (QStringList{QStringLiteral("无法连接 网易云音乐：服务器出错 (HTTP 500)"), QStringLiteral("重试")}));

  host.failing.clear();
  auto* retry = page->findChild<kit::Button*>(QStringLiteral("retryButton"));
  ASSERT_TRUE(retry);
  retry->click();
  // The host now answers with an empty album list, so the grid view means that the request
  // succeeded, not that there are tiles.
  ASSERT_TRUE(wait([&] { return page->view() == NeteFeedPage::View::grid; }));
}

TEST_F(NetePagesTest, PopularShowsAtMostOneHundredTilesInTheirCells) {
  QList<NeteAlbum> cards;
  // More cards than the page may show, so that the limit of 100 is what decides the count. They go
  // into the database before the page is made.
  for (int i = 0; i < 130; ++i) cards.append(card(1000 + i, 1, QStringLiteral("专辑 %1").arg(i)));
  runTask(Database::instance().insertNeteAlbums(cards));
  auto* page = place(new PopularPage);
  ASSERT_TRUE(wait([&] { return page->view() == NeteFeedPage::View::grid; }));
  const QList<NeteCardTile*> tiles = tilesOf(page);
  ASSERT_EQ(tiles.size(), 100);
  const int width = page->scrollArea()->viewport()->width();
  // The side is worked out from the viewport's real width, since the page lays out its tiles in
  // eight columns with a spacing of 8. A large tile then measures 2 * side + 8.
  const int side = grid_layout::cellSide(width, 8, 8);
  for (int i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(tiles[i]->tag(), QStringLiteral("popular"));
    const QRect r = tiles[i]->geometry();
    // Square tiles of one or two cells; none overlaps another.
    EXPECT_EQ(r.width(), r.height());
    EXPECT_TRUE(r.width() == side || r.width() == 2 * side + 8) << r.width();
    // Comparing with the earlier tiles only still covers each pair once.
    for (int j = 0; j < i; ++j) EXPECT_FALSE(r.intersects(tiles[j]->geometry())) << i << " " << j;
  }
  EXPECT_GT(page->grid()->height(), page->scrollArea()->viewport()->height());
  snapshot(window.get(), QStringLiteral("nete_popular"));
}

TEST_F(NetePagesTest, ATileShowsItsPlayButtonOnHoverAndATapOpensTheCard) {
  const NeteAlbum album = card(42, 3, QStringLiteral("新专辑"));
  auto* tile = place(new NeteAlbumWidget(album, QStringLiteral("light_side")));
  tile->setGeometry(0, 0, 200, 200);
  EXPECT_EQ(tile->playOpacity(), 0);
  EXPECT_FALSE(tile->playButton()->isVisible());
  EXPECT_EQ(tile->cover()->property("heroTag"), QVariant());  // speed 0: no flight
  // Enter and Leave are sent by hand, so the hover does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QCoreApplication::sendEvent(tile, &enter);
  EXPECT_EQ(tile->playOpacity(), 1);
  EXPECT_TRUE(tile->playButton()->isVisible());
  EXPECT_EQ(tile->playButton()->size(), QSize(36, 36));
  // QRect::center() rounds down, and both sides do so alike: the button covers 82 to 117 and the
  // tile 0 to 199, and both centres come to 99.
  EXPECT_EQ(tile->playButton()->geometry().center(), tile->rect().center());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(tile, &leave);
  EXPECT_EQ(tile->playOpacity(), 0);

  // A press that leaves the tile before the release opens nothing.
  QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(10, 10));
  // The tile is 200 wide, so x = 250 lies outside it although the release is still delivered to
  // the tile.
  QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(250, 10));
  EXPECT_FALSE(netease_service::neteAlbumProvider().read().has_value());
  QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(netease_service::neteAlbumProvider().read().has_value());
  EXPECT_EQ(netease_service::neteAlbumProvider().read()->id, 42);
  // The route's name is the tile's tag followed by the detail suffix, spelt as it is registered;
  // the tag is what keeps the detail pages of the feeds apart.
  EXPECT_EQ(router().currentState().name, QStringLiteral("light_sidenete_ablum_detail"));
}

TEST_F(NetePagesTest, APlayButtonWhoseAlbumYieldsNothingLeavesTheQueue) {
  // Only album 7 is known to the host. Album 8 gets the 404 code in its JSON, which the service
  // tries again before giving up.
  host.albums[7] = QJsonArray{song(1, 7), song(2, 7)};
  auto* failing = place(new NeteAlbumWidget(card(8, 1, QStringLiteral("没有的专辑")), QStringLiteral("popular")));
  auto* good = place(new NeteAlbumWidget(card(7, 1, QStringLiteral("有的专辑")), QStringLiteral("popular")));
  failing->playButton()->click();
  // Three tries of the album, then nothing.
  ASSERT_TRUE(wait([&] {
    int n = 0;
    for (const auto& r : host.server.requests()) n += r.path == QLatin1String("/api/album/8");
    return n == 3;
  }));
  // The third request has arrived but its answer may still be on its way, so the queue is checked
  // only after a pause.
  QTest::qWait(50);
  EXPECT_TRUE(played.isEmpty());
  // The second tile shows that the recording port does work, so the silence of the first one means
  // something.
  good->playButton()->click();
  ASSERT_TRUE(wait([&] { return played.size() == 1; }));
  EXPECT_EQ(played.at(0).size(), 2);
}

TEST_F(NetePagesTest, TheDetailPageListsTheTopListAndItsHeartMarksAndUnmarksAll) {
  host.playlists[50] = QJsonArray{track(1), track(2), track(3)};
  netease_service::neteAlbumProvider().set(card(50, 2, QStringLiteral("飙升榜")));
  auto* page = place(new NeteAlbumDetail(QStringLiteral("toplistnete_ablum_detail")));
  ASSERT_TRUE(wait([&] { return page->tracks().size() == 3; }));
  const QStringList texts = textsUnder(page);
  EXPECT_TRUE(texts.contains(QStringLiteral("飙升榜")));
  EXPECT_TRUE(texts.contains(QStringLiteral("飙升榜 的介绍")));
  EXPECT_EQ(page->coverImage()->size(), QSize(240, 240));
  EXPECT_EQ(page->list()->header()->height(), 300 + 16);
  EXPECT_NE(page->list()->findChild<EdgeFade*>(), nullptr) << "the list's edges fade";
  auto* actions = page->actions();
  EXPECT_EQ(actions->playButton()->size(), QSize(36, 36));
  // QRect::right() is the last pixel inside, hence the extra 1: a button from x = 0 to 35 and a
  // neighbour at 48 are 48 - 35 - 1 = 12 apart.
  EXPECT_EQ(actions->favoriteButton()->x() - actions->moreButton()->geometry().right() - 1, 12);
  EXPECT_FALSE(heartFilled(actions));
  snapshot(window.get(), QStringLiteral("nete_detail"));

  // None a favourite: the heart marks all.
  actions->favoriteButton()->click();
  // From here on the row is asked from the page after each click, so the checks hold even if the
  // page has put a new one in its place.
  EXPECT_TRUE(detail_parts::allFavorite(page->tracks()));
  EXPECT_TRUE(heartFilled(page->actions()));
  // All favourites: it unmarks all.
  page->actions()->favoriteButton()->click();
  for (const Audio& a : page->tracks()) EXPECT_FALSE(a.favorite);
  EXPECT_FALSE(heartFilled(page->actions()));
  // One unmarked: outlined, and a click marks all.
  QList<Audio> mixed = page->tracks();
  // Two of three are favourites, the case between the two above: a partly marked list is completed
  // by the click, not cleared.
  mixed[0].favorite = mixed[1].favorite = true;
  page->setTracks(mixed);
  EXPECT_FALSE(heartFilled(page->actions()));
  page->actions()->favoriteButton()->click();
  EXPECT_TRUE(detail_parts::allFavorite(page->tracks()));
  // The page and its list each give out their tracks, and the two have to agree after a change
  // made from the header.
  EXPECT_EQ(page->list()->tracks(), page->tracks());
  // A row's own heart: the header's heart turns to the outline at once.
  page->list()->pressButton(1, collect_row::Button::favorite);
  // The change also has to travel the other way, from a row in the list to the page's tracks and
  // its header.
  EXPECT_FALSE(page->tracks().at(1).favorite);
  EXPECT_FALSE(heartFilled(page->actions()));

  // A double click on the third row plays it with the whole list as the queue.
  page->list()->doubleClickTrack(2);
  // This goes through the real play list and not through the port that fills `played`, so the
  // providers are read instead.
  ASSERT_TRUE(wait([&] { return lumo::playListProvider().read().size() == 3; }));
  EXPECT_EQ(lumo::playProvider().read().hash, page->tracks().at(2).hash);
}

TEST_F(NetePagesTest, AnAlbumWhoseRequestFailsSaysWhyUnderItsHeaderAndARetryLoadsIt) {
  // An HTTP failure leaves the page not loaded and offers a retry. The next test has the album
  // refused in the JSON instead, which ends as loaded without tracks.
  host.failing << QStringLiteral("/api/album/9");
  netease_service::neteAlbumProvider().set(card(9, 1, QStringLiteral("慢专辑")));
  auto* page = place(new NeteAlbumDetail(QStringLiteral("popularnete_ablum_detail")));
  EXPECT_TRUE(page->statusView()->isVisible()) << "nothing says it is loading";
  ASSERT_TRUE(wait([&] { return !page->failureText().isEmpty(); }));
  EXPECT_EQ(page->failureText(), QStringLiteral("无法连接 网易云音乐：服务器出错 (HTTP 500)"));
  EXPECT_FALSE(page->isLoaded());
  EXPECT_TRUE(page->statusView()->isVisible());
  EXPECT_TRUE(textsUnder(page->statusView()).contains(page->failureText()));
  EXPECT_TRUE(page->actions()->playButton()->isDisabled());

  host.failing.clear();
  // The host has to know the album before the retry; otherwise it would answer with the 404 code
  // and the page would load empty.
  host.albums[9] = QJsonArray{song(91, 9), song(92, 9)};
  auto* retry = page->statusView()->findChild<kit::Button*>(QStringLiteral("retryButton"));
  ASSERT_TRUE(retry);
  retry->click();
  ASSERT_TRUE(wait([&] { return page->isLoaded(); }));
  EXPECT_EQ(page->tracks().size(), 2);
  EXPECT_TRUE(page->failureText().isEmpty());
  EXPECT_FALSE(page->statusView()->isVisible());
}

TEST_F(NetePagesTest, AnAlbumThatKeepsFailingShowsTheHeaderAloneWithInertButtons) {
  // Neither `failing` nor `albums` mentions album 9, so each try is answered with the 404 code.
  netease_service::neteAlbumProvider().set(card(9, 1, QStringLiteral("坏专辑")));
  auto* page = place(new NeteAlbumDetail(QStringLiteral("popularnete_ablum_detail")));
  ASSERT_TRUE(wait([&] { return page->isLoaded(); }));
  EXPECT_TRUE(page->tracks().isEmpty());
  for (kit::Button* b : {page->actions()->moreButton(), page->actions()->favoriteButton(), page->actions()->playButton()})
    EXPECT_TRUE(b->isDisabled());
  // Disabled looks are not enough: the click and the direct call to openMenu() must leave the
  // queue empty and open no menu.
  page->actions()->playButton()->click();
  page->openMenu();
  EXPECT_TRUE(lumo::playListProvider().read().isEmpty());
  EXPECT_EQ(kit::topMenu(window.get()), nullptr);
}

// A page without tracks (a list that came back empty, an album that did not
// load) has no favourites: its heart is hollow, not filled.
TEST_F(NetePagesTest, TheHeartOfAPageWithoutTracksIsHollow) {
  host.playlists[51] = QJsonArray{};
  // The two ways to an empty page: a playlist that answers without tracks, and an album the host
  // does not know. "All are favourites" holds trivially for an empty list, which is why the heart
  // is checked here.
  const NeteAlbum cards[] = {card(51, 2, QStringLiteral("空榜")), card(9, 1, QStringLiteral("坏专辑"))};
  for (const NeteAlbum& c : cards) {
    SCOPED_TRACE(c.name.toStdString());
    netease_service::neteAlbumProvider().set(c);
    auto* page = place(new NeteAlbumDetail(QStringLiteral("toplistnete_ablum_detail")));
    ASSERT_TRUE(wait([&] { return page->isLoaded(); }));
    ASSERT_TRUE(page->tracks().isEmpty());
    EXPECT_FALSE(heartFilled(page->actions()));
    delete page;
  }
}

TEST_F(NetePagesTest, BackAndForwardShowTheCardTappedLast) {
  registerNetePages();
  RouterView view(router());
  view.resize(1000, 700);
  host.albums[1] = QJsonArray{song(11, 1)};
  host.albums[2] = QJsonArray{song(21, 2), song(22, 2)};
  // Looked up afresh at each use, because moving through the history can replace the page; a kept
  // pointer could outlive it.
  auto detail = [&] { return qobject_cast<NeteAlbumDetail*>(view.topPage()); };

  router().go(QStringLiteral("popular"));
  // A tile on the stack is enough: open() chooses the card and changes the route, and the page
  // reads the card from the provider.
  NeteAlbumWidget(card(1, 1, QStringLiteral("甲")), QStringLiteral("popular")).open();
  ASSERT_NE(detail(), nullptr);
  EXPECT_EQ(detail()->album().id, 1);
  router().go(QStringLiteral("light_side"));
  NeteAlbumWidget(card(2, 3, QStringLiteral("乙")), QStringLiteral("light_side")).open();
  EXPECT_EQ(router().currentLocation(), QStringLiteral("/light_side/nete_ablum_detail"));
  EXPECT_EQ(detail()->album().id, 2);

  // The history is popular, its detail, light_side, its detail, so two steps back lead to the
  // first detail page.
  router().back();
  router().back();
  EXPECT_EQ(router().currentLocation(), QStringLiteral("/popular/nete_ablum_detail"));
  ASSERT_NE(detail(), nullptr);
  // The chosen card is one shared value and not part of the history, so the first detail page now
  // shows card 2. The track count confirms it: album 1 has one song, album 2 has two.
  EXPECT_EQ(detail()->album().id, 2);
  ASSERT_TRUE(wait([&] { return detail()->tracks().size() == 2; }));
  router().forward();
  router().forward();
  EXPECT_EQ(detail()->album().id, 2);
  // The page made anew loads again: let it finish before the test ends.
  ASSERT_TRUE(wait([&] { return detail()->isLoaded(); }));
}

}  // namespace
