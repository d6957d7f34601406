/*
 * Tests the plugin list page: its layout, its scrolling and what its taps change. The tests build
 * the page in the fixture's window, find controls by object name or type, click them, and then
 * read the shared state: the chosen plugin, the browser path, the router, the URL opener and the
 * toasts. The three-dot button sets plugin, path and route together, while a picture tap reaches
 * only the opener. The fixture clears that state before a test, so a test that opens several
 * plugins has to clear it again between them.
 */
#include "ui/screens/plugin/plugin_page.h"

#include "ui/kit/material/button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/radio.h"
#include "ui/kit/material/switch.h"
#include "ui/screens/setting/setting_details.h"
#include "ui/shared/routers/router_view.h"
#include "ui/shared/widgets/smooth_scroll.h"

#include "ui/screens/plugin/plugin_fixture.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

using lumo::test::PluginFixture;
using PluginPageTest = PluginFixture;

TEST_F(PluginPageTest, TheListIsTheHeaderThenTheTwentyCommunityRowsOneDriveFirst) {
  auto* page = show(new PluginPage);
  auto* content = page->list()->widget();
  QList<QWidget*> items;
  // Looks at direct children only, so widgets nested in the header or in a row are not taken for
  // list items.
  for (QObject* o : content->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && (w->objectName() == QLatin1String("pluginHeader") || w->objectName() == QLatin1String("CommunityItemWidget")))
      items << w;
  }
  // Children come in the order they were added, which need not be the order on screen, so the
  // vertical position decides.
  std::sort(items.begin(), items.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  // One header and twenty community rows.
  ASSERT_EQ(items.size(), 21);
  EXPECT_EQ(items[0]->objectName(), QStringLiteral("pluginHeader"));
  EXPECT_EQ(items[1]->property("pluginName").toString(), QStringLiteral("OneDrive"));
  // The header holds index 0, so row i shows catalogue entry i - 1.
  for (int i = 1; i < 21; ++i) EXPECT_EQ(items[i]->property("pluginName").toString(), communityItems().at(i - 1).name);
  // Twenty-one items leave twenty gaps, with one separator for each.
  EXPECT_EQ(content->findChildren<QWidget*>(QStringLiteral("pluginSeparator")).size(), 20);

  // The header: ten cards 146 wide in catalogue order on a strip 106 high.
  auto cards = items[0]->findChildren<OfficialItemWidget*>();
  ASSERT_EQ(cards.size(), 10);
  // Sorted from left to right, so that index i can be compared with the catalogue's order.
  std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(cards[i]->item().name, officialItems().at(i).name);
    EXPECT_EQ(cards[i]->width(), OfficialItemWidget::kWidth);
    // The tint is the plugin's catalogue colour made faint. rgb() ignores alpha, so hue and
    // faintness are checked apart; the tolerance allows for rounding, as 20 of 255 is 0.078.
    const QColor tint = *cards[i]->tint();
    EXPECT_NEAR(tint.alphaF(), 0.08, 0.01);
    EXPECT_EQ(tint.rgb(), QColor::fromRgba(*officialItems().at(i).color).rgb());
  }
  EXPECT_EQ(items[0]->findChild<SmoothScroll*>()->height(), PluginPage::kStripHeight);
  auto* radios = items[0]->findChild<kit::RadioList*>(QStringLiteral("pluginFilter"));
  ASSERT_TRUE(radios);
  EXPECT_EQ(radios->width(), 200);
  EXPECT_EQ(radios->value(), 0);
}

TEST_F(PluginPageTest, TheWheelMovesTheListThroughSmoothScrollOnly) {
  auto* page = show(new PluginPage);
  EXPECT_EQ(page->scroller()->child(), page->list());
  EXPECT_EQ(page->list()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The bar may not have moved yet when wheel() returns, hence the wait.
  page->scroller()->wheel(100);
  EXPECT_TRUE(lumo::test::waitUntil([&] { return page->list()->verticalScrollBar()->value() > 0; }));
}

TEST_F(PluginPageTest, APictureTapOpensTheHomePageAndNotThePlugin) {
  auto* page = show(new PluginPage);
  auto cards = page->findChildren<OfficialItemWidget*>();
  ASSERT_FALSE(cards.isEmpty());
  OfficialItemWidget* navidrome = nullptr;
  // Picked by type, so the test does not depend on the order in which the cards are found.
  for (auto* c : cards)
    if (c->item().type == PluginType::navidrome) navidrome = c;
  ASSERT_TRUE(navidrome);
  // The picture lies inside the card. A click that also counted for the card would choose the
  // plugin and change the route, which the last two checks rule out.
  QTest::mouseClick(navidrome->picture(), Qt::LeftButton, {}, navidrome->picture()->rect().center());
  settle();
  ASSERT_EQ(opener.opened.size(), 1);
  EXPECT_EQ(opener.opened[0].toString(), navidrome->item().url);
  EXPECT_FALSE(pluginProvider().read().has_value());
  EXPECT_NE(router().currentState().page, QStringLiteral("PluginSetting"));
}

TEST_F(PluginPageTest, TheThreeDotButtonOpensThePluginAtItsChosenFolder) {
  struct Case {
    PluginType type;
    QString chosen;
    QString location;
  };
  // A cloud plugin still at "/" opens at the empty location.
  const Case cases[] = {{PluginType::alist, "/", ""},
                        {PluginType::webdav, "/music/rock", "/music/rock"},
                        {PluginType::subsonic, "/", ""}};
  for (const Case& c : cases) {
    // The case before left its plugin chosen and the router on PluginSetting; without this reset a
    // dead button would pass.
    router().reset();
    pluginProvider().set(std::nullopt);
    // Set before the page is built and the button pressed, as the chosen folder decides where the
    // browser starts.
    chooseProvider(c.type).set(c.chosen);
    auto* page = show(new PluginPage);
    OfficialItemWidget* card = nullptr;
    for (auto* w : page->findChildren<OfficialItemWidget*>())
      if (w->item().type == c.type) card = w;
    ASSERT_TRUE(card);
    card->openButton()->click();
    settle();
    EXPECT_EQ(pluginProvider().read(), official(c.type));
    EXPECT_EQ(pluginPathProvider().read(), c.location);
    EXPECT_EQ(router().currentState().page, QStringLiteral("PluginSetting"));
    EXPECT_TRUE(opener.opened.isEmpty());
  }
}

TEST_F(PluginPageTest, APluginWithoutSettingsOnlyToastsComingSoon) {
  PluginItem bare = official(PluginType::alist);
  // Works on a copy, so the catalogue keeps its settings for the other tests.
  bare.setting.clear();
  openPlugin(bare);
  EXPECT_EQ(appToasts, QStringList{QStringLiteral("敬请期待")});
  EXPECT_FALSE(pluginProvider().read().has_value());
}

TEST_F(PluginPageTest, TheInertControlsChangeNothing) {
  for (int i = 0; i < 10; ++i) userProvider(PluginType(i)).set(std::nullopt);
  // Starts as true, so a control that wrongly turned the setting off would be seen at the end.
  sAlistUsed().set(true);
  auto* page = show(new PluginPage);
  const QString before = router().currentLocation();
  QList<QWidget*> presses;
  presses << page->findChild<QWidget*>(QStringLiteral("pluginRefresh"))
          << page->findChild<QWidget*>(QStringLiteral("pluginSettings"));
  auto* row = page->findChild<CommunityItemWidget*>();
  presses << row->findChild<QWidget*>(QStringLiteral("communitySettings"))
          << row->findChild<QWidget*>(QStringLiteral("communityDelete"));
  for (QWidget* w : presses) {
    // Checked before the click, so a renamed control fails here instead of being passed on as
    // null.
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  auto* on = row->findChild<kit::Switch*>(QStringLiteral("communitySwitch"));
  QTest::mouseClick(on, Qt::LeftButton, {}, on->rect().center());
  auto* radios = page->findChild<kit::RadioList*>(QStringLiteral("pluginFilter"));
  QTest::mouseClick(radios->radioAt(2), Qt::LeftButton, {}, radios->radioAt(2)->rect().center());
  settle();
  EXPECT_TRUE(on->value());
  EXPECT_EQ(radios->value(), 2);  // the choice moves, nothing else does
  EXPECT_EQ(router().currentLocation(), before);
  EXPECT_FALSE(pluginProvider().read().has_value());
  EXPECT_TRUE(opener.opened.isEmpty());
  EXPECT_TRUE(appToasts.isEmpty());
  EXPECT_TRUE(sAlistUsed().get());
  // The delete and settings controls of the row leave the community list as the catalogue has it.
  EXPECT_EQ(communityItemProvider().read(), communityItems());
}

TEST_F(PluginPageTest, TheSettingsPluginCategoryShowsThePage) {
  // Registration comes first, so that the settings screen has a page to build for this category.
  PluginPage::registerPages();
  QWidget* content = SettingDetails::settingContent(SettingType::plugin);
  EXPECT_TRUE(qobject_cast<PluginPage*>(content));
  // No window takes the widget here, so the test deletes it itself.
  delete content;
}

}  // namespace
