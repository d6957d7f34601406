// The common settings: what the seven rows show and what each choice
// stores and changes.

#include "ui/screens/setting/setting_fixture.h"

#include "foundation/app_state.h"
#include "foundation/language.h"
#include "ui/kit/material/color_wheel.h"
#include "ui/kit/material/menu.h"
#include "ui/screens/setting/common_page.h"

#include <QPainter>
#include <QProcess>
#include <QSettings>

#include <cstdio>

namespace {

using lumo::test::SettingFixture;
using lumo::test::waitUntil;

// Fixture for the common page. Tests pick entries through the real drop-down menus, then compare
// the shown label, the stored setting and the provider that the choice should change. reopen()
// tells stored choices from those that live only as long as the page.
class CommonSettings : public SettingFixture {
 protected:
  kit::PopupMenuButton* button(const QString& name) { return find<kit::PopupMenuButton>(name); }
  // Turns the index of the button into its label. value() gives an empty string for an index
  // outside the list, so a wrong index fails the comparison instead of crashing.
  QString shown(const QString& name, const QStringList& entries) { return entries.value(button(name)->index()); }
  // Opens the drop-down and taps entry `index`, as a user would.
  void choose(const QString& name, int index) {
    auto* b = button(name);
    ASSERT_TRUE(b) << name.toStdString();
    b->showButtonMenu();
    kit::MenuRoute* menu = kit::topMenu(b);
    ASSERT_TRUE(menu);
    // The opening animation is skipped to its end before the tap, and settle() afterwards lets the
    // choice take effect before the caller checks it.
    menu->finishAnimation();
    menu->tapEntry(index);
    settle();
  }
  // The page is destroyed and the loop settles before the new one opens, so that state tied to the
  // old page is gone and only stored values return.
  void reopen() {
    top.reset();
    settle();
    open(SettingType::common);
  }
};

using namespace common_page;

TEST_F(CommonSettings, FreshInstallationShowsTheDefaults) {
  // The speed is not left to its default: index 2 is set here so that the row shows 1.0倍速, and the
  // end of the test sets 0.
  sAnimateSpeed().set(2);
  open(SettingType::common);
  EXPECT_EQ(shown("languageButton", language::choices()), "中文");
  EXPECT_EQ(shown("appearanceButton", appearances), "自动");
  EXPECT_TRUE(find(QStringLiteral("wheelFace"))) << "the colour from the cover shows the wheel";
  EXPECT_EQ(shown("musicLanguageButton", musicLanguages), "中文");
  EXPECT_EQ(shown("musicQualityButton", musicQualities), "高品质");
  EXPECT_EQ(shown("animateSpeedButton", animateSpeeds), "1.0倍速");
  EXPECT_EQ(shown("radiusButton", radiusWidths), "小圆角");
  // Rows in order, each a title at the left and its control at the right end.
  const QStringList titles{"本地语言", "外观主题", "颜色主题", "音乐语言", "音质选择", "动画速率", "圆角半径"};
  // Below any valid position, so the first row passes even at the very top; each later row must
  // lie lower than the one before.
  int lastY = -1;
  for (const QString& t : titles) {
    auto* row = find(QStringLiteral("row:") + t);
    ASSERT_TRUE(row) << t.toStdString();
    EXPECT_GT(placeOf(row).top(), lastY);
    lastY = placeOf(row).top();
  }
  // The first row begins 24 below the top of the content.
  EXPECT_EQ(placeOf(find(QStringLiteral("row:本地语言"))).top() - placeOf(find(QStringLiteral("settingContent"))).top(),
            24);
  auto* language = find(QStringLiteral("languageButton"))->parentWidget();
  EXPECT_EQ(language->size(), QSize(120, 30));
  QTest::qWait(400);  // the page fades in
  shoot(QStringLiteral("common_fresh"));
  sAnimateSpeed().set(0);
}

TEST_F(CommonSettings, StoredChoicesAreWrittenAndTakeEffect) {
  struct Case {
    const char* button;
    int index;
    const char* key;
    int stored;
  };
  // Each button is used twice with different values, so the second case cannot pass on what the
  // first one left behind.
  const Case cases[] = {{"appearanceButton", 2, "themeMode", 2},
                        {"appearanceButton", 1, "themeMode", 1},
                        {"animateSpeedButton", 0, "animateSpeed", 0},
                        {"animateSpeedButton", 3, "animateSpeed", 3},
                        {"radiusButton", 3, "radiusWidth", 3},
                        {"radiusButton", 0, "radiusWidth", 0}};
  open(SettingType::common);
  for (const Case& c : cases) {
    // This state is a flag that flips, so only a comparison with the value before the choice can
    // show that a rebuild was asked for.
    const bool appState = appStateProvider().read();
    choose(QString::fromLatin1(c.button), c.index);
    // The fallback of -1 matches no case, so a key that was never written fails.
    EXPECT_EQ(Shared::getInt(QString::fromLatin1(c.key), -1), c.stored) << c.button << c.index;
    if (QLatin1String(c.button) == QLatin1String("appearanceButton")) {
      EXPECT_EQ(brightnessProvider().read(), brightnessForThemeMode(c.index));
    }
    if (QLatin1String(c.button) == QLatin1String("radiusButton")) {
      EXPECT_DOUBLE_EQ(luRadius(), radiusForIndex(c.index));
      EXPECT_NE(appStateProvider().read(), appState) << "the whole interface rebuilds";
    }
  }
  sAnimateSpeed().set(0);
}

TEST_F(CommonSettings, UnstoredChoicesShowUntilThePageCloses) {
  open(SettingType::common);
  // Music quality and music language have no setting behind them: the choice is held by the page
  // and gone after reopen().
  choose("musicQualityButton", 2);
  choose("musicLanguageButton", 1);
  EXPECT_EQ(shown("musicQualityButton", musicQualities), "清晰");
  EXPECT_EQ(Shared::contains(QStringLiteral("musicQuality")), false);
  reopen();
  EXPECT_EQ(shown("musicLanguageButton", musicLanguages), "中文");
  EXPECT_EQ(shown("musicQualityButton", musicQualities), "高品质");
}

TEST_F(CommonSettings, LanguageChoiceIsStoredAndRebuildsTheInterface) {
  open(SettingType::common);
  const bool appState = appStateProvider().read();
  choose("languageButton", 1);
  // The language is stored by its name, not as an index like the theme or the radius.
  EXPECT_EQ(Shared::getString(QStringLiteral("language"), {}), "English");
  EXPECT_NE(appStateProvider().read(), appState) << "the whole interface rebuilds in the new language";
  reopen();
  EXPECT_EQ(shown("languageButton", language::choices()), "English");
  // Also goes back to Chinese, the language in which the other tests expect their texts.
  choose("languageButton", 0);
  EXPECT_EQ(Shared::getString(QStringLiteral("language"), {}), "中文");
}

TEST_F(CommonSettings, DarkStaysShownAfterAnotherRowChanges) {
  open(SettingType::common);
  choose("appearanceButton", 2);
  // A choice in another row must not make the appearance row fall back to an earlier value.
  choose("musicLanguageButton", 1);
  EXPECT_EQ(shown("appearanceButton", appearances), "深色");
  reopen();
  EXPECT_EQ(shown("appearanceButton", appearances), "深色");
  brightnessProvider().set(std::nullopt);
}

TEST_F(CommonSettings, PlainColourSeedsTheThemeAtOnce) {
  open(SettingType::common);
  // Index 4 is left out because it is the wheel, which takes its colour from the cover and not
  // from a fixed table entry.
  for (int i : {0, 2, 5, 7, 8}) {
    chooseThemeColour(i);
    EXPECT_EQ(colorProvider().read(), colorForMode(i)) << i;
    EXPECT_EQ(sColorMode().get(), i);
  }
}

TEST_F(CommonSettings, ColourMenuOffersNineSwatchesWithTheWheelInTheMiddle) {
  open(SettingType::common);
  auto* b = button(QStringLiteral("colourButton"));
  b->showButtonMenu();
  kit::MenuRoute* menu = kit::topMenu(b);
  ASSERT_TRUE(menu);
  menu->finishAnimation();
  ASSERT_EQ(menu->entryWidgets().size(), 9);
  // Of the nine entries, 0 to 8, index 4 is the middle one.
  EXPECT_TRUE(menu->entryWidgets()[4]->findChild<kit::ColorWheel*>());
  shoot(QStringLiteral("common_colour_menu"));
  menu->tapEntry(0);
  settle();
  EXPECT_EQ(sColorMode().get(), 0);
  EXPECT_EQ(colorProvider().read(), colorForMode(0));
  // With a plain colour chosen, the button no longer shows the wheel.
  EXPECT_FALSE(find(QStringLiteral("wheelFace")));
}

TEST_F(CommonSettings, WheelTakesTheCoverColourAndKeepsTheSeedWhenTheCoverFails) {
  open(SettingType::common);
  // Gives the theme a known seed first, against which both the failed and the successful cover are
  // compared.
  chooseThemeColour(0);
  Audio track;
  track.id = 1;
  track.cover = dir.filePath(QStringLiteral("missing.png"));
  lumo::playProvider().notifier().setState(track);
  chooseThemeColour(4);
  EXPECT_EQ(sColorMode().get(), 4);
  // A failed cover reports nothing to wait for, so a fixed time has to pass before the unchanged
  // colour means anything.
  QTest::qWait(300);
  EXPECT_EQ(colorProvider().read(), colorForMode(0)) << "a cover that cannot be read changes nothing";

  // A teal cover gives a colour that is not red.
  QImage cover(64, 64, QImage::Format_RGB32);
  QPainter p(&cover);
  // A soft gradient instead of one flat colour: from the top row to the last, hue goes from 170 to
  // 177, saturation from 90 to 153 and brightness from 120 to 183.
  for (int y = 0; y < 64; ++y) p.fillRect(0, y, 64, 1, QColor::fromHsv(170 + y / 8, 90 + y, 120 + y));
  p.end();
  track.cover = dir.filePath(QStringLiteral("teal.png"));
  ASSERT_TRUE(cover.save(*track.cover));
  lumo::playProvider().notifier().setState(track);
  // The mode is already 4; choosing it again makes the page read the new cover. Only a change from
  // the old seed is expected, not an exact colour.
  chooseThemeColour(4);
  EXPECT_TRUE(waitUntil([] { return !(colorProvider().read() == colorForMode(0)); }));
  lumo::playProvider().notifier().setState(Audio{});
}

// Run as a child with the settings of a finished test: prints the radius
// the program starts with.
TEST(CommonSettingsChild, ReportsTheStartingRadius) {
  const QString file = qEnvironmentVariable("LUMO_CHILD_SETTINGS");
  if (file.isEmpty()) GTEST_SKIP() << "runs only as the child of LargeRadiusSurvivesARestart";
  Shared::init(file);
  // %g prints 36 without decimals, which is the form the parent searches for.
  std::printf("radius=%g\n", luRadius());
  std::fflush(stdout);
}

TEST_F(CommonSettings, LargeRadiusSurvivesARestart) {
  open(SettingType::common);
  choose("radiusButton", 3);
  EXPECT_DOUBLE_EQ(luRadius(), 36);
  // Writes pending values to the file first, since the copy below takes only what is on the disk.
  Shared::sync();
  // The next run reads the stored index before anything asks for the radius.
  const QString copy = dir.filePath(QStringLiteral("next-run.ini"));
  // The child works on its own copy, so the two processes do not share a settings file.
  ASSERT_TRUE(QFile::copy(Shared::filePath(), copy));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LUMO_CHILD_SETTINGS"), copy);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=CommonSettingsChild.ReportsTheStartingRadius")});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_TRUE(child.readAllStandardOutput().contains("radius=36")) << "the radius after a restart";
  // Puts the live radius back from 36 to 12, so the large one does not carry over into later
  // tests.
  radiusWidtProvider().set(12);
}

}  // namespace
