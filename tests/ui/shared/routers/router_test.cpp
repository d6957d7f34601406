/*
 * Checks named navigation with history, and the widget view that turns a location into a stack of
 * pages. Two routers are tested, one for the ordinary pages and one for a root layer above them;
 * each keeps its own history, while one flag, set by go on either router, tells which layer is in
 * front. Going somewhere takes a route name and an optional extra value, and the router resolves
 * it to a location that the view follows. The routers, the flag, the settings and the page
 * registry are shared by the whole program, so each fixture puts them into a known state before
 * its test.
 */
#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"

#include "foundation/log.h"
#include "foundation/storage.h"

#include "support/manual_animation_clock.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Router : public ::testing::Test {
 protected:
  // After the reset the page router stands at "/" with a history of that one entry, which the
  // history tests count on.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    router().reset();
    rootRouter().reset();
    rootLayerFlag() = false;
  }
  QTemporaryDir dir;
};

// Names are mostly the path segments joined without slashes, and details directly under "/" get
// the prefix home: "/ablum_detail" is "homeablum_detail". Two routes differ,
// "/setting/plugin_setting" and "/search/bilibili_ablum_detail", whose names leave out the parent.
// The spelling is part of the names and must match.
TEST_F(Router, PageRoutesAreNamedAndPlacedAsListed) {
  const QList<std::tuple<QString, QString, QString, int>> expected{
      {"/", "home", "HomePage", 300},
      {"/artist_detail", "homeartist_detail", "ArtistDetail", 300},
      {"/artist_detail/ablum_detail", "homeartist_detailablum_detail", "AlbumDetail", 300},
      {"/ablum_detail", "homeablum_detail", "AlbumDetail", 300},
      {"/ablum_detail/artist_detail", "homeablum_detailartist_detail", "ArtistDetail", 300},
      {"/plugin_setting", "homeplugin_setting", "PluginSetting", 200},
      {"/popular", "popular", "PopularPage", 300},
      {"/popular/nete_ablum_detail", "popularnete_ablum_detail", "NeteAlbumDetail", 300},
      {"/light_side", "light_side", "LightSidePage", 300},
      {"/light_side/nete_ablum_detail", "light_sidenete_ablum_detail", "NeteAlbumDetail", 300},
      {"/toplist", "toplist", "ToplistPage", 300},
      {"/toplist/nete_ablum_detail", "toplistnete_ablum_detail", "NeteAlbumDetail", 300},
      {"/dark_side", "dark_side", "DarkSidePage", 300},
      {"/dark_side/nete_ablum_detail", "dark_sidenete_ablum_detail", "NeteAlbumDetail", 300},
      {"/setting", "setting", "SettingDetails", 300},
      {"/setting/plugin_setting", "plugin_setting", "PluginSetting", 200},
      {"/search", "search", "SearchPage", 300},
      {"/search/artist_detail", "searchartist_detail", "ArtistDetail", 300},
      {"/search/artist_detail/ablum_detail", "searchartist_detailablum_detail", "AlbumDetail", 300},
      {"/search/ablum_detail", "searchablum_detail", "AlbumDetail", 300},
      {"/search/bilibili_ablum_detail", "bilibili_ablum_detail", "BilibiliAlbumDetail", 300},
      {"/favorite", "favorite", "FavoritePage", 300},
      {"/favorite/artist_detail", "favoriteartist_detail", "ArtistDetail", 300},
      {"/favorite/artist_detail/ablum_detail", "favoriteartist_detailablum_detail", "AlbumDetail", 300},
      {"/favorite/ablum_detail", "favoriteablum_detail", "AlbumDetail", 300},
      {"/scrape", "scrape", "ScrapePage", 300},
  };
  const auto routes = pageRoutes();
  // The equal count rejects a route that is not listed here. Each route is then looked up by name,
  // so the order of the table is not checked.
  ASSERT_EQ(routes.size(), expected.size());
  for (const auto& [location, name, page, ms] : expected) {
    const auto r = router().routeNamed(name);
    ASSERT_TRUE(r.has_value()) << name.toStdString();
    EXPECT_EQ(r->location, location) << name.toStdString();
    EXPECT_EQ(r->page, page) << name.toStdString();
    EXPECT_EQ(r->baseDurationMs, ms) << name.toStdString();
  }
}

TEST_F(Router, RootLayerRoutes) {
  EXPECT_EQ(rootRouter().routeNamed("lyric")->location, "/lyric");
  EXPECT_EQ(rootRouter().routeNamed("lyricfull_screen")->location, "/lyric/full_screen");
  EXPECT_EQ(rootRouter().routeNamed("full_screen")->location, "/full_screen");
  // The bottom route of the root layer is looked up by its location instead of by a name.
  EXPECT_EQ(rootRouter().routeAt("/")->page, "DeskApp");
  for (const char* name : {"lyric", "lyricfull_screen", "full_screen"})
    EXPECT_EQ(rootRouter().routeNamed(name)->baseDurationMs, 500);
}

TEST_F(Router, GoBackForwardFollowTheBrowserRules) {
  FkRouter& r = router();
  EXPECT_EQ(r.history(), QStringList{"/"});
  EXPECT_FALSE(r.canBack());

  // Navigation takes route names, while the history and the current location hold paths.
  r.go("search");
  r.go("setting");
  EXPECT_EQ(r.history(), (QStringList{"/", "/search", "/setting"}));
  // Back and forward return the tab to select when they land on a tab's location, and nothing
  // otherwise.
  EXPECT_EQ(r.back(), std::nullopt) << "/search is no tab location";
  EXPECT_EQ(r.currentLocation(), "/search");
  EXPECT_EQ(r.back(), TabType::home);
  EXPECT_EQ(r.currentLocation(), "/");
  EXPECT_EQ(r.forward(), std::nullopt);
  EXPECT_EQ(r.currentLocation(), "/search");
  EXPECT_EQ(r.history(), (QStringList{"/", "/search", "/setting"})) << "back and forward never change the history";

  // This moves from "/search" to "/", so the new entry replaces both "/search" and "/setting" in
  // the history.
  r.back();
  r.go("popular");
  EXPECT_EQ(r.history(), (QStringList{"/", "/popular"})) << "going somewhere new cuts the forward part";
  EXPECT_EQ(r.forward(), TabType::popular) << "at the last entry: no move, still the tab shown";
  EXPECT_EQ(r.currentLocation(), "/popular");
}

// The place in the history is found by searching for the current location from the front. With
// "/", "/search", "/" the current entry counts as index 0: back does not move, and forward leads
// to "/search" at index 1.
TEST_F(Router, LocationVisitedTwiceIsFoundAtItsFirstPlace) {
  FkRouter& r = router();
  r.go("search");
  r.go("home");
  EXPECT_EQ(r.history(), (QStringList{"/", "/search", "/"}));
  EXPECT_FALSE(r.canBack()) << "\"/\" is found at index 0";
  EXPECT_EQ(r.back(), TabType::home);
  EXPECT_EQ(r.currentLocation(), "/");
  EXPECT_EQ(r.forward(), std::nullopt);
  EXPECT_EQ(r.currentLocation(), "/search");
}

TEST_F(Router, BackAndForwardNeverRepeatTheExtraOfTheFirstGo) {
  FkRouter& r = router();
  r.go("searchablum_detail", QStringLiteral("an album"));
  // The cast on the next line throws on an empty value, so the test stops here if the extra is
  // missing.
  ASSERT_TRUE(r.currentState().extra.has_value());
  EXPECT_EQ(std::any_cast<QString>(r.currentState().extra), "an album");
  r.back();
  // Returns to the same location by history alone. The extra belongs to the call that brought it
  // and is empty now.
  r.forward();
  EXPECT_EQ(r.currentLocation(), "/search/ablum_detail");
  EXPECT_FALSE(r.currentState().extra.has_value());
}

TEST_F(Router, UnknownNameIsLoggedAndIgnoredButStillSetsTheRootFlag) {
  QStringList errors;
  // The sink writes into a local list, so the earlier sink has to be put back before the test
  // returns.
  auto previous = Log::setSink([&](Log::Level level, const QString& m) {
    if (level == Log::Level::error) errors << m;
  });
  FkRouter& r = router();
  r.go("search");
  // Created after the first navigation, so the expected count of zero covers only the unknown
  // name.
  QSignalSpy navigated(&r, &FkRouter::navigated);
  // Raised by hand so that the refused call has something to clear. The flag is written even when
  // the name leads nowhere.
  rootLayerFlag() = true;
  r.go("no_such_page");
  Log::setSink(previous);
  EXPECT_EQ(navigated.count(), 0);
  EXPECT_EQ(r.currentLocation(), "/search");
  EXPECT_EQ(r.history(), (QStringList{"/", "/search"}));
  EXPECT_FALSE(rootLayerFlag());
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().contains("no_such_page"));
}

// Route names can chain details deeper than the table goes. The router then keeps the first part
// of the chain and the last detail kind: "homeablum_detailartist_detailablum_detail" becomes the
// album detail under home, at "/ablum_detail".
TEST_F(Router, MissingDetailRouteFallsBackToThatKindUnderTheChainsTopRoute) {
  struct Case {
    const char* name;
    const char* location;  // where the router lands
  };
  const Case cases[] = {
      {"searchablum_detailartist_detail", "/search/artist_detail"},
      {"favoriteablum_detailartist_detail", "/favorite/artist_detail"},
      {"homeablum_detailartist_detailablum_detail", "/ablum_detail"},
      {"searchartist_detailablum_detailartist_detail", "/search/artist_detail"},
      // Routes the table has are taken as they are.
      {"homeablum_detailartist_detail", "/ablum_detail/artist_detail"},
      {"searchartist_detailablum_detail", "/search/artist_detail/ablum_detail"},
  };
  QStringList errors;
  auto previous = Log::setSink([&](Log::Level level, const QString& m) {
    if (level == Log::Level::error) errors << m;
  });
  for (const Case& c : cases) {
    router().reset();
    // Starting from "/search" makes a refusal visible, because the location would stay there and
    // no case expects it.
    router().go("search");
    router().go(c.name, QStringLiteral("extra"));
    EXPECT_EQ(router().currentLocation(), c.location) << c.name;
    // The extra must survive the fallback, since the page that is shown instead needs it as well.
    EXPECT_EQ(std::any_cast<QString>(router().currentState().extra), QStringLiteral("extra")) << c.name;
  }
  // A name that is no detail route is still refused.
  router().go("searchablum_detailplugin_setting");
  Log::setSink(previous);
  // The single error comes from the last name, so none of the fallbacks above was logged as an
  // error.
  EXPECT_EQ(errors.size(), 1);
}

// The flag depends on the name that was passed, not only on the router: the root router clears it
// as well when it goes to "lyricfull_screen".
TEST_F(Router, RootLayerFlagFollowsTheLastGoOnEitherRouter) {
  rootRouter().go("lyric");
  EXPECT_TRUE(rootLayerFlag());
  rootRouter().back();
  EXPECT_TRUE(rootLayerFlag()) << "back leaves the flag alone";
  router().go("search");
  EXPECT_FALSE(rootLayerFlag());
  rootRouter().go("full_screen");
  EXPECT_TRUE(rootLayerFlag());
  rootRouter().go("lyricfull_screen");
  EXPECT_FALSE(rootLayerFlag()) << "only the names lyric and full_screen raise it";
}

TEST_F(Router, TwoRoutersKeepTwoHistories) {
  router().go("search");
  rootRouter().go("lyric");
  rootRouter().go("lyricfull_screen");
  // Each list starts with its own "/" and shows none of the other router's moves.
  EXPECT_EQ(router().history(), (QStringList{"/", "/search"}));
  EXPECT_EQ(rootRouter().history(), (QStringList{"/", "/lyric", "/lyric/full_screen"}));
}

// The length is the base time multiplied by the speed and halved. Speed 2 keeps the base, 1 gives
// 300 * 1 / 2 = 150, 3 gives 500 * 3 / 2 = 750, and 0 turns the transition off.
TEST_F(Router, TransitionLengthFollowsAnimateSpeed) {
  struct Case {
    int speed, base, expected;
  } cases[] = {{0, 300, 0}, {1, 300, 150}, {2, 300, 300}, {3, 300, 450},
               {2, 200, 200}, {1, 200, 100}, {3, 500, 750}, {1, 500, 250}};
  for (const auto& c : cases) {
    sAnimateSpeed().set(c.speed);
    EXPECT_EQ(FkRouter::transitionMs(c.base), c.expected) << c.speed << " " << c.base;
  }
}

// The stack runs from the bottom page to the top one, with one page for each step of the path,
// beginning at "/".
TEST_F(Router, StackOfALocationIsItsAncestorRoutes) {
  QStringList pages;
  for (const auto& r : router().stackFor("/search/artist_detail/ablum_detail")) pages << r.page;
  EXPECT_EQ(pages, (QStringList{"HomePage", "SearchPage", "ArtistDetail", "AlbumDetail"}));
  pages.clear();
  for (const auto& r : rootRouter().stackFor("/lyric/full_screen")) pages << r.page;
  EXPECT_EQ(pages, (QStringList{"DeskApp", "LyricsPage", "FullScreen"}));
}

// ---------------------------------------------------------------------------
// The widget host

class RouterViewTest : public Router {
 protected:
  // Registers a label page for every page name. The builders capture this fixture, so each test
  // has to install its own set before a view builds its pages.
  void SetUp() override {
    Router::SetUp();
    for (const auto& r : pageRoutes())
      pageRegistry().insert(r.page, [this](const RouteState& s) {
        // Counted by location and not by page name, so an album page under search and one under
        // favorites are separate entries.
        ++made[s.location];
        auto* label = new QLabel(s.location);
        // The cast accepts only a QString and throws on another type, so the tests in this fixture
        // pass their extra as a QString.
        if (s.extra.has_value()) label->setProperty("extra", std::any_cast<QString>(s.extra));
        return label;
      });
  }
  QMap<QString, int> made;
};

// The view holds one page for each step of the current path. Going back removes the top page and
// uncovers the one below, which must be the same widget as before.
TEST_F(RouterViewTest, ShowsTheCurrentLocationAndKeepsCoveredPagesAlive) {
  // Speed 0 makes each change complete at once, so the checks need no waiting.
  sAnimateSpeed().set(0);
  RouterView view(router());
  view.resize(800, 600);
  view.show();
  EXPECT_EQ(view.topKey(), "/");
  router().go("search");
  router().go("searchartist_detail");
  EXPECT_EQ(view.topKey(), "/search/artist_detail");
  EXPECT_EQ(view.pageCount(), 3) << "home, search and the artist page";
  EXPECT_EQ(made["/search"], 1);
  router().back();
  EXPECT_EQ(view.topKey(), "/search");
  EXPECT_EQ(made["/search"], 1) << "the covered search page was kept, not made again";
  EXPECT_TRUE(view.topPage()->isVisible());
}

TEST_F(RouterViewTest, PageChangeFadesForTheRouteLengthAndShowsAtOnceAtSpeedZero) {
  sAnimateSpeed().set(2);
  RouterView view(router());
  view.resize(800, 600);
  view.show();
  router().go("search");
  EXPECT_TRUE(view.isAnimating());
  EXPECT_EQ(view.lastTransitionMs(), 300);
  // There is no manual animation clock in this test, so the fade runs in real time and has to be
  // waited for.
  EXPECT_TRUE(lumo::test::waitUntil([&] { return !view.isAnimating(); }));
  EXPECT_EQ(view.pageCount(), 2);

  sAnimateSpeed().set(0);
  router().go("setting");
  // Checked straight after the call: at speed 0 there must not be even a short animation.
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(view.lastTransitionMs(), 0);
  EXPECT_EQ(view.topKey(), "/setting");

  sAnimateSpeed().set(1);
  router().go("homeplugin_setting");
  EXPECT_EQ(view.lastTransitionMs(), 100) << "the plugin setting route's 200 ms at speed 1";
}

TEST_F(RouterViewTest, ANewViewBuildsFromTheCurrentLocationAndExtra) {
  sAnimateSpeed().set(0);
  // The navigation happens before the view exists, so the view can only learn the location and the
  // extra from the state the router keeps.
  router().go("favoriteablum_detail", QStringLiteral("kept"));
  RouterView rebuilt(router());
  EXPECT_EQ(rebuilt.topKey(), "/favorite/ablum_detail");
  EXPECT_EQ(rebuilt.topPage()->property("extra").toString(), "kept");
}

// The path alone does not decide whether a page is kept. A second album at the same location needs
// its page built again, while the home page below it is left as it is.
TEST_F(RouterViewTest, SameLocationWithNewExtraMakesItsPageAgain) {
  sAnimateSpeed().set(0);
  RouterView view(router());
  router().go("homeablum_detail", QStringLiteral("first"));
  router().go("homeablum_detail", QStringLiteral("second"));
  EXPECT_EQ(view.topPage()->property("extra").toString(), "second");
  EXPECT_EQ(made["/ablum_detail"], 2);
  EXPECT_EQ(made["/"], 1);
}

// A page with one widget tagged for a flight at `rect` (no tag: none).
QWidget* pageWithHero(const QString& tag, const QRect& rect) {
  auto* page = new QWidget;
  auto* picture = new QLabel(QStringLiteral("封面"), page);
  // The object name lets a test find the picture whether or not it is tagged.
  picture->setObjectName(QStringLiteral("picture"));
  picture->setGeometry(rect);
  // The property marks a widget for a flight. It is left unset for an empty tag, so that such a
  // page has nothing to match.
  if (!tag.isEmpty()) picture->setProperty("heroTag", tag);
  return page;
}

TEST_F(RouterViewTest, ATaggedPictureFliesToItsTagOnTheNextPageAndBack) {
  // These three builders take the place of the label pages from the fixture. The first two carry
  // the same tag on pictures of different size and position, which is what makes a flight between
  // them possible; the third has a picture without a tag.
  pageRegistry().insert(QStringLiteral("PopularPage"),
                        [](const RouteState&) { return pageWithHero(QStringLiteral("42"), QRect(40, 60, 100, 100)); });
  pageRegistry().insert(QStringLiteral("NeteAlbumDetail"),
                        [](const RouteState&) { return pageWithHero(QStringLiteral("42"), QRect(0, 0, 240, 240)); });
  pageRegistry().insert(QStringLiteral("ToplistPage"),
                        [](const RouteState&) { return pageWithHero(QString(), QRect(40, 60, 100, 100)); });
  // Created before the view, so its animations advance only when the test moves this clock.
  lumo::test::ManualAnimationClock clock;
  sAnimateSpeed().set(2);
  RouterView view(router());
  view.resize(800, 600);
  view.show();
  router().go("popular");
  EXPECT_TRUE(view.flights().isEmpty()) << "the home page has no tagged picture";
  // Runs the 300 ms transition to its end, so that the next navigation starts from a settled page.
  clock.advanceBy(400);

  router().go("popularnete_ablum_detail");
  // The picture on the new page, where the flight is to land. It is hidden meanwhile, otherwise it
  // would be seen twice.
  auto* cover = view.topPage()->findChild<QWidget*>(QStringLiteral("picture"));
  ASSERT_EQ(view.flights().size(), 1);
  HeroFlight* flight = view.flights().first();
  EXPECT_EQ(flight->tag(), QStringLiteral("42"));
  EXPECT_EQ(flight->startRect(), QRect(40, 60, 100, 100));
  EXPECT_EQ(flight->geometry(), QRect(40, 60, 100, 100));
  EXPECT_EQ(flight->landingRect(), QRect(0, 0, 240, 240));
  EXPECT_TRUE(cover->isHidden()) << "the landing picture waits for the flight";
  // Halfway through the 300 ms. The position and width are checked only to lie between start and
  // landing, so the test does not depend on the easing curve.
  clock.advanceBy(150);
  const QRect midway = flight->geometry();
  EXPECT_LT(midway.x(), 40);
  EXPECT_GT(midway.width(), 100);
  EXPECT_LT(midway.width(), 240);
  EXPECT_TRUE(flight->isVisible());
  // 350 ms have passed in total, so the flight is over and the real picture must be back.
  clock.advanceBy(200);
  EXPECT_FALSE(cover->isHidden());
  // A finished flight may either be gone from the list or still be in it but hidden; both are
  // accepted.
  EXPECT_TRUE(view.flights().isEmpty() || view.flights().first()->isHidden());

  // Back: from the header to the tile on the uncovered page.
  router().back();
  // Exactly one flight, so the one from the way in has been removed by now. The start and landing
  // rectangles have changed places.
  ASSERT_EQ(view.flights().size(), 1);
  EXPECT_EQ(view.flights().first()->startRect(), QRect(0, 0, 240, 240));
  EXPECT_EQ(view.flights().first()->landingRect(), QRect(40, 60, 100, 100));
  clock.advanceBy(400);

  // A page without the tag: no flight; at speed 0: none either.
  router().go("toplist");
  EXPECT_TRUE(view.flights().isEmpty());
  clock.advanceBy(400);
  // Both pages below carry the tag, so only the speed can be the reason that no flight starts.
  sAnimateSpeed().set(0);
  router().go("popular");
  router().go("popularnete_ablum_detail");
  EXPECT_TRUE(view.flights().isEmpty());
  // With no flight to reveal it at the end, the picture must never have been hidden.
  EXPECT_FALSE(view.topPage()->findChild<QWidget*>(QStringLiteral("picture"))->isHidden());
}

}  // namespace
