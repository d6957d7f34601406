// The settings page: header card, the six categories and the chosen page.

#include "ui/screens/setting/setting_fixture.h"

#include "ui/shared/routers/router_view.h"
#include "foundation/language.h"
#include "ui/kit/material/animated.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/text.h"
#include "ui/screens/setting/setting_components.h"

#include <QTest>

namespace {

using lumo::test::SettingFixture;
using lumo::test::waitUntil;

// Adds nothing to the fixture; it gives these tests their own suite name. Each open() builds a new
// window, so widget pointers from before it must not be used afterwards.
class Settings : public SettingFixture {};

// Pairs each category with the object name of its page. The numeric value of the type is also the
// number in its entry's name, setting_0 to setting_5.
const std::pair<SettingType, const char*> kCategories[] = {
    {SettingType::common, "CommonPage"}, {SettingType::meta, "MetaPage"},     {SettingType::cache, "CachePage"},
    {SettingType::plugin, "PluginPage"}, {SettingType::hotkey, "HotkeyPage"}, {SettingType::about, "AboutPage"}};

TEST_F(Settings, FirstOpeningShowsCommonChosenWithItsPage) {
  open(SettingType::common);
  EXPECT_TRUE(find(QStringLiteral("CommonPage")));
  auto* chosen = find(QStringLiteral("setting_0"));
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(chosen->findChild<QWidget*>(QStringLiteral("selectionBar")));
  // The bar exists only inside the chosen entry; the other five have no such child at all, not a
  // hidden one.
  for (int i = 1; i < 6; ++i)
    EXPECT_FALSE(find(QStringLiteral("setting_%1").arg(i))->findChild<QWidget*>(QStringLiteral("selectionBar"))) << i;
  shoot(QStringLiteral("shell_common_light"));
}

TEST_F(Settings, TheSelectionBarShowsAtItsSizeAtEveryAnimationSpeed) {
  // 0 is "无动画" (the bar stands alone); any other speed wraps it in a fade.
  for (const int speed : {0, 1, 2, 3}) {
    // Set before opening, because the choice between a bare bar and a wrapped one is checked on a
    // newly built page.
    sAnimateSpeed().set(speed);
    open(SettingType::common);
    auto* bar = find(QStringLiteral("setting_0"))->findChild<QWidget*>(QStringLiteral("selectionBar"));
    ASSERT_TRUE(bar) << speed;
    // The cast gives null when the parent is not the fade widget, which is what speed 0 must
    // produce.
    auto* fade = qobject_cast<kit::AnimateWidget*>(bar->parentWidget());
    EXPECT_EQ(fade != nullptr, speed != 0) << speed;
    if (fade) {
      // The fade takes time, so the checks below wait until it has run to its end.
      EXPECT_TRUE(waitUntil([&] { return fade->value() == 1.0; })) << speed;
    }
    EXPECT_TRUE(bar->isVisible()) << speed;
    EXPECT_EQ(bar->size(), QSize(3, 12)) << speed;
    // isVisible() stays true for a child clipped away by an empty parent, so every ancestor up to
    // the page is checked for a real size.
    for (QWidget* w = bar->parentWidget(); w != page; w = w->parentWidget())
      EXPECT_FALSE(w->size().isEmpty()) << speed << " " << w->metaObject()->className();
  }
}

TEST_F(Settings, EntriesAreTheSixCategoriesInIndexOrderSixteenApart) {
  open(SettingType::common);
  const QStringList labels{"通用信息", "音源数据", "下载缓存", "插件中心", "快捷操作", "关于信息"};
  // Negative means that no entry has been measured yet; the first is placed against the header,
  // the others against the one before.
  int lastBottom = -1;
  for (int i = 0; i < 6; ++i) {
    auto* entry = find<kit::Button>(QStringLiteral("setting_%1").arg(i));
    ASSERT_TRUE(entry) << i;
    EXPECT_EQ(static_cast<kit::Text*>(entry->labelWidget())->text(), labels[i]);
    const QRect r = placeOf(entry);
    if (lastBottom < 0) EXPECT_EQ(r.top(), SettingDetails::kHeaderHeight + 8 + 16);
    else EXPECT_EQ(r.top() - lastBottom, 16) << i;
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge.
    // Without it a gap of 16 would measure as 17.
    lastBottom = r.bottom() + 1;
  }
}

TEST_F(Settings, TappingAnEntryChoosesItAndShowsItsPage) {
  open(SettingType::common);
  // The first pass taps the category that is already chosen, which must stay chosen.
  for (const auto& [type, pageName] : kCategories) {
    QTest::mouseClick(find(QStringLiteral("setting_%1").arg(int(type))), Qt::LeftButton);
    EXPECT_EQ(settingProvider().read(), type);
    // The provider holds the new type at once, but the page is swapped in later.
    EXPECT_TRUE(waitUntil([&] { return find(QString::fromLatin1(pageName)) != nullptr; })) << pageName;
    EXPECT_TRUE(find(QStringLiteral("setting_%1").arg(int(type)))->findChild<QWidget*>(QStringLiteral("selectionBar")));
  }
}

TEST_F(Settings, ContentTakesNineEleventhsWithAGapOnTheRightExceptForPlugins) {
  for (const auto& [type, pageName] : kCategories) {
    open(type);
    auto* content = find(QStringLiteral("settingContent"));
    ASSERT_TRUE(content) << pageName;
    auto* column = find(QStringLiteral("categories"));
    const QRect r = placeOf(content);
    // The width left after the category column and one more pixel. With a column of 167 in the 828
    // wide page, 660 is free: an ordinary page gets 540 with 60 to its right, and the plugin page
    // gets 594 and reaches the edge. The tolerance of 2 absorbs rounding to whole pixels.
    const int free = page->width() - 1 - column->width();
    if (type == SettingType::plugin) {
      EXPECT_EQ(r.right(), page->width() - 1) << pageName;
      EXPECT_NEAR(r.width(), free * 9 / 10.0, 2) << pageName;
    } else {
      EXPECT_NEAR(page->width() - 1 - r.right(), free / 11.0, 2) << pageName;
      EXPECT_NEAR(r.width(), free * 9 / 11.0, 2) << pageName;
    }
  }
}

TEST_F(Settings, HeaderCardIsNinetyEightHighRoundedFourLessThanTheAppRadius) {
  for (const auto& [index, radius] : {std::pair{0, 2.0}, {1, 8.0}, {2, 20.0}, {3, 32.0}}) {
    // Set before opening so that the new card is built with it. It needs no restoring, as SetUp
    // sets the radius again from the stored index.
    radiusWidtProvider().set(radiusForIndex(index));
    open(SettingType::common);
    auto* card = find<setting::ThemedBox>(QStringLiteral("headerCard"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->height(), 98);
    EXPECT_EQ(card->width(), page->width());
    EXPECT_DOUBLE_EQ(card->radius(), radius) << index;
    QColor expected = setting::secondaryContainer(Theme::scheme());
    // rgb() leaves out the alpha, so the colour and its 0.3 opacity are checked separately.
    EXPECT_EQ(card->fillColor().rgb(), expected.rgb());
    EXPECT_NEAR(card->fillColor().alphaF(), 0.3, 0.01);
  }
}

TEST_F(Settings, HeaderShowsTheMakerTheMottoAndLogout) {
  open(SettingType::common);
  EXPECT_EQ(find<kit::Text>(QStringLiteral("makerName"))->text(), "开发者");
  EXPECT_EQ(find<kit::Text>(QStringLiteral("makerMotto"))->text(), "创造价值");
  auto* avatar = find(QStringLiteral("makerAvatar"));
  EXPECT_EQ(avatar->size(), QSize(60, 60));
  EXPECT_EQ(placeOf(avatar).left(), 16);
  sMakerName().set(QStringLiteral("林 木"));
  // The name is changed while no check depends on the old page, and the page is opened anew to
  // read it.
  open(SettingType::common);
  EXPECT_EQ(find<kit::Text>(QStringLiteral("makerName"))->text(), "林 木");
  sMakerName().set(QStringLiteral("开发者"));
  // The default name is ours, not the user's: it reads in the interface's
  // language; a name the user set reads as set.
  ASSERT_TRUE(language::install(language::kEnglish));
  open(SettingType::common);
  // Both texts are copied out first, so that the language and the name are back to their defaults
  // before anything is compared.
  const QString english = find<kit::Text>(QStringLiteral("makerName"))->text();
  sMakerName().set(QStringLiteral("林 木"));
  open(SettingType::common);
  const QString set = find<kit::Text>(QStringLiteral("makerName"))->text();
  language::install(language::kChinese);
  sMakerName().set(QStringLiteral("开发者"));
  EXPECT_EQ(english, "Developer");
  EXPECT_EQ(set, "林 木");
}

TEST_F(Settings, LogoutGoesHome) {
  // Moves the router off the start page first; otherwise the final location would be "/" even if
  // the button did nothing.
  router().go(QStringLiteral("setting"));
  open(SettingType::about);
  QTest::mouseClick(find(QStringLiteral("logoutButton")), Qt::LeftButton);
  EXPECT_EQ(router().currentLocation(), "/");
}

TEST_F(Settings, PluginCategoryShowsTheRegisteredPluginPage) {
  // Registered before opening, since the settings page looks the builder up when it shows the
  // category.
  pageRegistry().insert(QStringLiteral("PluginPage"), [](const RouteState&) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("registeredPlugins"));
    return w;
  });
  open(SettingType::plugin);
  // The builder returns a widget without a parent; finding it under the window shows that the page
  // has taken it in.
  EXPECT_TRUE(find(QStringLiteral("registeredPlugins")));
  // The registry outlives the test, so the entry is removed to keep it out of later ones.
  pageRegistry().remove(QStringLiteral("PluginPage"));
}

TEST_F(Settings, EveryCategoryPicturedLightAndDark) {
  for (Brightness b : {Brightness::light, Brightness::dark}) {
    // Applied before each page opens. The pictures are named after page and theme, such as
    // CommonPage_dark.
    useTheme(b);
    for (const auto& [type, pageName] : kCategories) {
      open(type);
      const QImage image = shoot(QStringLiteral("%1_%2").arg(QString::fromLatin1(pageName),
                                                                b == Brightness::dark ? "dark" : "light"));
      // The page is filled with the surface colour.
      EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3).rgb(), Theme::scheme().surface.rgb())
          << pageName;
    }
  }
}

}  // namespace
