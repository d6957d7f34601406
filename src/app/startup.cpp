#include "app/startup.h"

#include "common/utils/log.h"
#include "common/utils/storage.h"
#include "global.h"
#include "services/play_hooks.h"

#include <cmath>

namespace App {

QSize startSize() {
  const QSizeF s = displaySize();
  return QSize(static_cast<int>(std::lround(s.width())), static_cast<int>(std::lround(s.height())));
}

QList<platform::Tray::Entry> trayEntries(platform::WindowHost* window) {
  return {
      {QStringLiteral("居中显示"), QStringLiteral("居中显示"), [window] { window->show(); }},
      {QStringLiteral("播放/暂停"), QStringLiteral("播放/暂停"), [] { play_hooks::callPlayOrPause(); }},
      {QStringLiteral("退出应用"), QStringLiteral("退出应用"), [window] { window->close(); }},
  };
}

namespace {

void prepareWindow(platform::WindowHost* window) {
  const QSize size = startSize();
  window->whenReadyToShow([window, size] {
    window->setTitleBarHidden(true);
    if (window->isFullScreen()) window->setFullScreen(false);
    if (window->isMaximized()) window->unmaximize();
    if (window->isMinimized()) window->restore();
    window->setSize(size);
    window->setMinimumSize(QSize(kMinWidth, kMinHeight));
    window->show();
    window->focus();
    window->setResizable(true);
    window->setIgnoreMouseEvents(false);
  });
}

void prepareTray(platform::Tray* tray, platform::WindowHost* window) {
  if (!tray || !tray->isAvailable()) {
    Log::d("start-up: no system tray here, going on without one");
    return;
  }
  tray->setIcon(QString::fromLatin1(kTrayIcon));
  tray->setToolTip(QStringLiteral("露默音乐"));
  tray->setMenu(trayEntries(window));
  tray->addIconClickListener([window] { window->show(); });
}

}  // namespace

QCoro::Task<> start(Host host) {
  Global::init();
  prepareWindow(host.window);
  prepareTray(host.tray, host.window);
  if (host.prepareAudio && !host.prepareAudio()) Log::e("start-up: the audio engine is not available");
  if (host.sourceInit) co_await host.sourceInit();
  if (host.startInterface) host.startInterface();
}

}  // namespace App
