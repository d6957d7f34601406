#include "app/startup.h"

#include "common/utils/storage.h"
#include "global.h"
#include "platform/documents_folder.h"
#include "services/play_hooks.h"

#include "support/platform_fakes.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using lumo::test::FakeTray;
using lumo::test::FakeWindowHost;
using lumo::test::runTask;

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    settingsFile = dir.filePath(QStringLiteral("settings.ini"));
    auto& s = Global::steps();
    s.httpInit = [this] { journal << "global.http"; };
    s.sharedInit = [this] {
      journal << "global.shared";
      Shared::init(settingsFile);
    };
    s.getCookie = [this] { journal << "global.cookie"; };
    s.checkPermission = [this] { journal << "global.permission"; };
    s.textTheme = [this] { journal << "global.textTheme"; };
  }

  App::Host host(bool audioOk = true) {
    App::Host h;
    h.window = &window;
    h.tray = &tray;
    h.prepareAudio = [this, audioOk] {
      journal << "audio.prepare";
      return audioOk;
    };
    h.sourceInit = [this]() -> QCoro::Task<> {
      journal << "plugin.sourceInit";
      co_return;
    };
    h.startInterface = [this] { journal << "ui.start"; };
    return h;
  }

  QTemporaryDir dir;
  QString settingsFile;
  QStringList journal;
  FakeWindowHost window{&journal};
  FakeTray tray{&journal, true};
};

TEST_F(StartUp, RunsItsStepsInOrder) {
  runTask(App::start(host()));
  EXPECT_EQ(journal, (QStringList{"global.http", "global.shared", "global.cookie", "global.permission",
                                  "global.textTheme", "window.whenReadyToShow", "tray.setIcon :/assets/system/logo_mac.png",
                                  "tray.setToolTip 露默音乐", "tray.setMenu 居中显示|播放/暂停|退出应用",
                                  "tray.addIconClickListener", "audio.prepare", "plugin.sourceInit", "ui.start"}));
}

TEST_F(StartUp, ReadyWindowLeavesSpecialStatesThenTakesStoredSizeAndMinimum) {
  Shared::init(settingsFile);
  sDisplaySize().set(QStringLiteral("1300.5x800.0"));
  window.fullScreen = true;
  window.maximized = true;
  window.minimized = true;
  runTask(App::start(host()));
  journal.clear();
  window.becomeReady();
  EXPECT_EQ(journal, (QStringList{"window.setTitleBarHidden 1", "window.setFullScreen 0", "window.unmaximize",
                                  "window.restore", "window.setSize 1301x800", "window.setMinimumSize 1124x760",
                                  "window.show", "window.focus", "window.setResizable 1",
                                  "window.setIgnoreMouseEvents 0"}));
}

TEST_F(StartUp, WithoutStoredSizeTheWindowOpensAtTheMinimum) {
  runTask(App::start(host()));
  window.becomeReady();
  EXPECT_EQ(window.size(), QSize(1124, 760));
  EXPECT_EQ(window.minimum, QSize(1124, 760));
  EXPECT_TRUE(window.titleBarHidden);
}

TEST_F(StartUp, TrayEntriesDoTheirOwnActions) {
  int playOrPause = 0;
  play_hooks::playOrPause() = [&] { ++playOrPause; };
  runTask(App::start(host()));
  window.becomeReady();
  ASSERT_EQ(tray.entries.size(), 3);
  for (const auto& e : tray.entries) EXPECT_EQ(e.key, e.label);

  tray.clickEntry(QStringLiteral("退出应用"));
  EXPECT_FALSE(window.visible);
  tray.clickEntry(QStringLiteral("居中显示"));
  EXPECT_TRUE(window.visible);
  window.visible = false;
  tray.clickIcon();
  EXPECT_TRUE(window.visible);
  tray.clickEntry(QStringLiteral("播放/暂停"));
  EXPECT_EQ(playOrPause, 1);
  play_hooks::playOrPause() = nullptr;
}

TEST_F(StartUp, GoesOnWithoutTrayOrAudio) {
  FakeTray none(&journal, false);
  App::Host h = host(false);
  h.tray = &none;
  runTask(App::start(h));
  EXPECT_FALSE(journal.join(",").contains("tray."));
  EXPECT_EQ(journal.last(), QStringLiteral("ui.start"));
}

}  // namespace
