/*
 * Clicks a plugin switch against ten stored settings and checks that the click flips the setting
 * of its own type and leaves the rest. The settings outlive a switch, so tests that compare values
 * write them first. A switch reads its setting when built and does not follow later changes.
 */
#include "ui/screens/plugin/plugin_switch.h"

#include "ui/kit/material/switch.h"

#include "ui/screens/plugin/plugin_fixture.h"

namespace {

using lumo::test::PluginFixture;
using PluginSwitchTest = PluginFixture;

ReadWriteValue<bool>& used(PluginType type) {
  // The type's number is the index, so the order must follow PluginType and the argument must lie
  // in 0 to 9.
  ReadWriteValue<bool>* all[] = {&sAlistUsed(), &sWebDAVUsed(), &sBaiduUsed(), &sAliyunUsed(), &sPan123Used(),
                                 &sQuarkUsed(), &sJellyfinUsed(), &sNavidromeUsed(), &sEmbyUsed(), &sSubsonicUsed()};
  return *all[int(type)];
}

TEST_F(PluginSwitchTest, EachKindReadsAndWritesOnlyItsOwnSetting) {
  for (int i = 0; i < 10; ++i) {
    const auto type = PluginType(i);
    // Set again every round, since the last click flipped one: for i = 3 the setting starts false
    // and must end true.
    for (int j = 0; j < 10; ++j) used(PluginType(j)).set(j % 2 == 0);
    const bool before = used(type).get();
    EXPECT_EQ(PluginSwitch::initSwitch(type), before) << i;
    auto* s = show(new PluginSwitch(type));
    EXPECT_EQ(s->value(), before);
    EXPECT_DOUBLE_EQ(s->control()->scale(), 0.9);
    QTest::mouseClick(s->control(), Qt::LeftButton, {}, s->control()->rect().center());
    settle();
    EXPECT_EQ(s->value(), !before) << i;
    for (int j = 0; j < 10; ++j) EXPECT_EQ(used(PluginType(j)).get(), j == i ? !before : j % 2 == 0) << i << " " << j;
  }
}

TEST_F(PluginSwitchTest, AShownSwitchKeepsItsValueUntilItIsBuiltAgain) {
  sSubsonicUsed().set(false);
  auto* s = show(new PluginSwitch(PluginType::subsonic));
  sSubsonicUsed().set(true);  // elsewhere (a logout writes false, for one)
  settle();
  EXPECT_FALSE(s->value());
  PluginSwitch again(PluginType::subsonic);
  EXPECT_TRUE(again.value());
}

TEST_F(PluginSwitchTest, AKindOutsideTheTenReadsFalseAndWritesNothing) {
  for (int j = 0; j < 10; ++j) used(PluginType(j)).set(true);
  const auto unknown = PluginType(42);
  EXPECT_FALSE(PluginSwitch::initSwitch(unknown));
  // Everything is true here, so a stray write of false would show.
  PluginSwitch::changeSwitch(unknown, false);
  for (int j = 0; j < 10; ++j) EXPECT_TRUE(used(PluginType(j)).get());
}

TEST_F(PluginSwitchTest, StandsAtTheRightOfItsRow) {
  auto* s = show(new PluginSwitch(PluginType::alist), QSize(200, 40));
  EXPECT_EQ(s->control()->geometry().right(), s->width() - 1);
}

}  // namespace
