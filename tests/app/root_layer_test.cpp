// The root layer with the window shell, through the real wiring: what a root rebuild keeps and what it
// makes afresh, and the theme that follows the root's inputs.

#include "app/root.h"
#include "app/wiring.h"

#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "foundation/app_state.h"
#include "ui/shared/hotkey.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/screens/shell/desk_app.h"
#include "ui/screens/shell/desktop.h"
#include "ui/screens/bilibili/bilibili_widget.h"
#include "ui/kit/material/text.h"
#include "ui/screens/search/search_widget.h"
#include "ui/shared/state/setting_state.h"
#include "library/library_state.h"
#include "playback/play_service.h"

#include "ui/shared/state/search_state.h"

#include "support/bilibili_site.h"
#include "support/platform_fakes.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using lumo::test::waitUntil;

class RootLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    // The video site's search is wired in: it asks nothing off this machine.
    sBilibiliApiHost().set(QString());
    play_service::configurePlayer({QStringLiteral("null")});
    sAnimateSpeed().set(0);
    router().reset();
    rootRouter().reset();
    wiring.emplace(App::Ports{&host, &screens});
    window.resize(1124, 760);
    root = Root::startInterface(&window);
    window.show();
  }
  void TearDown() override {
    wiring.reset();
    play_service::disposePlayer();
  }
  DeskApp* shell() { return window.findChild<DeskApp*>(); }

  QTemporaryDir dir;
  QStringList journal;
  lumo::test::FakeWindowHost host{&journal};
  lumo::test::FakeScreens screens;
  std::optional<App::Wiring> wiring;
  QWidget window;
  Consumer* root = nullptr;
};

TEST_F(RootLayer, RootShowsTheShellInsideTheRootLayer) {
  ASSERT_TRUE(shell());
  EXPECT_TRUE(window.findChild<RouterView*>(QStringLiteral("rootLayer")));
  EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("HomePage")));
  EXPECT_EQ(hotkey::Registry::instance().count(hotkey::Scope::inApp), 6);
}

TEST_F(RootLayer, FlippingAppStateRebuildsTheShellWhileLocationsAndTabStay) {
  router().go("search");
  router().go("searchartist_detail");
  tabProvider().set(TabType::toplist);
  QPointer<DeskApp> before = shell();
  const int builds = root->buildCount();
  appStateProvider().set(!appStateProvider().read());
  ASSERT_TRUE(waitUntil([&] { return root->buildCount() == builds + 1; }));
  EXPECT_TRUE(before.isNull()) << "the old screens are gone";
  ASSERT_TRUE(shell());
  EXPECT_EQ(router().currentLocation(), "/search/artist_detail");
  EXPECT_EQ(router().history(), (QStringList{"/", "/search", "/search/artist_detail"}));
  EXPECT_EQ(tabProvider().read(), TabType::toplist);
  EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("ArtistDetail")));
  EXPECT_EQ(hotkey::Registry::instance().count(hotkey::Scope::inApp), 6) << "the new shell registered them again";
  EXPECT_EQ(host.listeners.size(), 1u) << "only the new shell listens to the window";
  // The player outlives a rebuild: only quitting releases it.
  EXPECT_FALSE(journal.contains("window.close"));
}

TEST_F(RootLayer, LibraryRoutePushesGoToTheirDetailPageWithTheirValue) {
  Album album;
  album.name = QStringLiteral("范特西");
  library::pushRoute(QStringLiteral("searchablum_detail"), album);
  EXPECT_EQ(router().currentLocation(), "/search/ablum_detail");
  const auto* extra = std::any_cast<library::RouteExtra>(&router().currentState().extra);
  ASSERT_TRUE(extra);
  ASSERT_TRUE(std::holds_alternative<Album>(*extra));
  EXPECT_EQ(std::get<Album>(*extra).name, QStringLiteral("范特西"));
}

TEST_F(RootLayer, NewSeedColourOrBrightnessMovesTheThemeWithoutRebuildingTheScreens) {
  // The colour follows the playing cover, so it changes with many tracks:
  // what the widgets hold (the page, typed text, scroll positions, open
  // panels) must survive it.
  router().go("search");
  auto* search = window.findChild<SearchWidget*>();
  ASSERT_TRUE(search);
  search->field()->setText(QStringLiteral("周杰伦"));
  QPointer<DeskApp> before = shell();
  QPointer<QWidget> page = window.findChild<QWidget*>(QStringLiteral("SearchPage"));
  const int builds = root->buildCount();

  const QColor primary = Theme::scheme().primary;
  colorProvider().set(colorForMode(0));  // red
  ASSERT_TRUE(waitUntil([&] { return Theme::scheme().primary == mainTheme().scheme.primary; }));
  EXPECT_NE(Theme::scheme().primary, primary);
  const QColor surface = Theme::scheme().surface;
  brightnessProvider().set(Theme::current().brightness == Brightness::dark ? Brightness::light : Brightness::dark);
  ASSERT_TRUE(waitUntil([&] { return Theme::scheme().surface == mainTheme().scheme.surface; }));
  EXPECT_NE(Theme::scheme().surface, surface);

  QCoreApplication::processEvents();  // a rebuild would run in the turn after the change
  EXPECT_EQ(root->buildCount(), builds);
  EXPECT_EQ(shell(), before.data());
  EXPECT_FALSE(page.isNull());
  EXPECT_EQ(window.findChild<SearchWidget*>(), search);
  EXPECT_EQ(search->field()->text(), QStringLiteral("周杰伦"));
}

}  // namespace

namespace {

TEST_F(RootLayer, SettingRouteShowsTheSettingsPageOnTheChosenCategory) {
  settingProvider().set(SettingType::hotkey);
  router().go(QStringLiteral("setting"));
  ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget*>(QStringLiteral("SettingDetails")) != nullptr; }));
  EXPECT_TRUE(waitUntil([&] { return window.findChild<QWidget*>(QStringLiteral("HotkeyPage")) != nullptr; }));
  settingProvider().set(SettingType::common);
}

}  // namespace

namespace {

TEST_F(RootLayer, FavouritesAndSearchRoutesShowTheirPagesWithoutAVideoSiteToAsk) {
  router().go("favorite");
  ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget*>(QStringLiteral("FavoritePage")) != nullptr; }));
  sBilibiliPermission().set(QString());
  router().go("search");
  QWidget* page = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (page = window.findChild<QWidget*>(QStringLiteral("SearchPage"))) != nullptr; }));
  // Without an API host the video site's search finds nothing: the
  // section stays out of the page.
  QWidget* videos = page->findChild<QWidget*>(QStringLiteral("videoSection"));
  ASSERT_TRUE(videos);
  EXPECT_TRUE(waitUntil([&] { return !videos->isVisibleTo(page); }));
}

}  // namespace

namespace {

// The search page's video section lists what the video site's search
// answers, one video card per video, its title as plain text.
TEST_F(RootLayer, TheSearchPageListsTheVideoSitesResults) {
  lumo::test::BilibiliSite site;
  site.searchAnswer = R"({"data":{"result":[{"aid":1,"bvid":"BV1","title":"<em class=\"keyword\">晴天</em> 现场","play":2,
      "description":"","author":"UP主","pic":"//127.0.0.1:1/p.jpg","tag":"","duration":"4:05"}]}})";
  sBilibiliApiHost().set(site.host());
  sBilibiliPermission().set(QString());
  router().go("search");
  QWidget* page = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (page = window.findChild<QWidget*>(QStringLiteral("SearchPage"))) != nullptr; }));
  search_widget::searchQueryProvider().set(QStringLiteral("晴天"));
  QWidget* videos = page->findChild<QWidget*>(QStringLiteral("videoSection"));
  ASSERT_TRUE(videos);
  ASSERT_TRUE(waitUntil([&] { return videos->isVisibleTo(page); })) << "no video section";
  BilibiliWidget* card = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    const auto cards = videos->findChildren<BilibiliWidget*>();
    if (!cards.isEmpty()) card = cards.first();
    return card != nullptr;
  }));
  // kit::Text shows every text as plain text: the site's tags are gone, none is rendered.
  EXPECT_EQ(card->title()->text(), QStringLiteral("晴天 现场"));
  EXPECT_EQ(site.server.requestsTo(QStringLiteral("/x/web-interface/search/type")).size(), 1);
  search_widget::searchQueryProvider().set(QString());
  sBilibiliApiHost().set(QString());
}

}  // namespace
