/*
 * Drives the tray object from inside the process, with no click on a real tray. Menu entries go in
 * as texts with callbacks and are read back as the actions of the icon's context menu, then
 * triggered by hand. Icon clicks are made by emitting the icon's activated() signal, which the
 * tray passes on to its listeners.
 */
#include "ui/platform/qt_tray.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

TEST(QtTray, MenuKeepsEntryOrderAndEachEntryRunsItsAction) {
  platform::QtTray tray;
  QStringList ran;
  tray.setMenu({{QStringLiteral("居中显示"), QStringLiteral("居中显示"), [&] { ran << "show"; }},
                {QStringLiteral("播放/暂停"), QStringLiteral("播放/暂停"), [&] { ran << "play"; }},
                {QStringLiteral("退出应用"), QStringLiteral("退出应用"), [&] { ran << "quit"; }}});
  ASSERT_NE(tray.icon()->contextMenu(), nullptr);
  const auto actions = tray.icon()->contextMenu()->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("居中显示"));
  EXPECT_EQ(actions[1]->text(), QStringLiteral("播放/暂停"));
  EXPECT_EQ(actions[2]->text(), QStringLiteral("退出应用"));
  for (QAction* a : actions) {
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(a->isCheckable());
  }
  actions[2]->trigger();
  actions[0]->trigger();
  EXPECT_EQ(ran, (QStringList{"quit", "show"}));
}

TEST(QtTray, IconClickReachesEveryListener) {
  platform::QtTray tray;
  int clicks = 0;
  tray.addIconClickListener([&] { ++clicks; });
  tray.addIconClickListener([&] { clicks += 10; });
  Q_EMIT tray.icon()->activated(QSystemTrayIcon::Trigger);
  Q_EMIT tray.icon()->activated(QSystemTrayIcon::Context);  // the menu, not a click
  // One Trigger gives 1 + 10; counting the Context activation too would give 22.
  EXPECT_EQ(clicks, 11);
}

}  // namespace
