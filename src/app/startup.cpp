#include "app/startup.h"

#include "common/utils/log.h"
#include "common/utils/theme.h"
#include "common/utils/storage.h"
#include "global.h"
#include "common/utils/play_link.h"

#include <algorithm>
#include <cmath>

namespace App {

QSize startSize() {
  const QSizeF s = displaySize();
  return QSize(static_cast<int>(std::lround(s.width())), static_cast<int>(std::lround(s.height())));
}

QSize minimumSizeWithin(const QRect& available) {
  QSize minimum(kMinWidth, kMinHeight);
  if (available.isValid()) minimum = minimum.boundedTo(available.size());
  return minimum;
}

QSize startSizeWithin(const QRect& available) {
  QSize size = startSize();
  if (available.isValid()) size = size.boundedTo(available.size());
  return size.expandedTo(minimumSizeWithin(available));
}

QPoint positionWithin(const QRect& frame, const QRect& available) {
  if (!available.isValid() || available.contains(frame)) return frame.topLeft();
  // The size already fits: slide the frame in, nearest edge first.
  const int x = std::clamp(frame.x(), available.left(), std::max(available.left(), available.right() + 1 - frame.width()));
  const int y = std::clamp(frame.y(), available.top(), std::max(available.top(), available.bottom() + 1 - frame.height()));
  return QPoint(x, y);
}

QList<platform::Tray::Entry> trayEntries(platform::WindowHost* window) {
  return {
      {QStringLiteral("居中显示"), QStringLiteral("居中显示"), [window] { window->show(); }},
      {QStringLiteral("播放/暂停"), QStringLiteral("播放/暂停"), [] { play_service::callPlayOrPause(); }},
      {QStringLiteral("退出应用"), QStringLiteral("退出应用"), [window] { window->close(); }},
  };
}

namespace {

void prepareWindow(platform::WindowHost* window, std::function<void()> afterFirstFrame) {
  window->whenReadyToShow([window, afterFirstFrame = std::move(afterFirstFrame)] {
    window->setTitleBarHidden(true);
    if (window->isFullScreen()) window->setFullScreen(false);
    if (window->isMaximized()) window->unmaximize();
    if (window->isMinimized()) window->restore();
    // A stored size from a larger screen (or a broken one) never makes the
    // window outgrow the screen it opens on.
    const QRect available = window->availableArea();
    window->setSize(startSizeWithin(available));
    window->setMinimumSize(minimumSizeWithin(available));
    if (afterFirstFrame) window->afterFirstFrame(afterFirstFrame);
    window->show();
    if (const QRect frame = window->bounds(); positionWithin(frame, available) != frame.topLeft())
      window->moveTo(positionWithin(frame, available));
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
  // The first frame already has the stored theme: no light window that
  // turns dark, no animation while the tree is built.
  Theme::instance().apply(mainTheme(), false);
  // The audio engine (libmpv and its ~200 libraries) is loaded and made
  // once the window is on the screen; a play request that comes first
  // waits for it, so it is still ready before anything plays.
  prepareWindow(host.window, host.prepareAudio);
  prepareTray(host.tray, host.window);
  if (host.sourceInit) co_await host.sourceInit();
  if (host.startInterface) host.startInterface();
}

}  // namespace App
