#include "app/startup.h"

#include "foundation/app_state.h"

#include "foundation/log.h"
#include "foundation/startup_trace.h"
#include "ui/kit/theme.h"
#include "foundation/storage.h"
#include "app/global.h"
#include "playback/play_link.h"
#include "database/track_identity.h"
#include "sources/plugin_service.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <cmath>

namespace App {

void prepareTitleLettersForServers() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  UserProvider* const servers[] = {&jellyfinUserProvider(), &embyUserProvider(), &navidromeUserProvider(),
                                   &subsonicUserProvider()};
  bool signedIn = false;
  for (UserProvider* server : servers) {
    signedIn = signedIn || server->read().has_value();
    server->watch(QCoreApplication::instance(), [](const std::optional<User>& user) {
      if (user) prepareTitleLetters();
    });
  }
  if (signedIn) prepareTitleLetters();
}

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

// Keyed by the source texts, labelled in the interface language.
QList<platform::Tray::Entry> trayEntries(platform::WindowHost* window) {
  const auto entry = [](const char* source, std::function<void()> action) {
    return platform::Tray::Entry{QString::fromUtf8(source), QCoreApplication::translate("App", source),
                                 std::move(action)};
  };
  return {
      entry(QT_TRANSLATE_NOOP("App", "居中显示"), [window] { window->show(); }),
      entry(QT_TRANSLATE_NOOP("App", "播放/暂停"), [] { play_service::callPlayOrPause(); }),
      entry(QT_TRANSLATE_NOOP("App", "退出应用"), [window] { window->close(); }),
  };
}

namespace {

// Runs `action` once: at the first key, pointer or wheel input the program
// gets, or `delayMs` after it is made, whichever comes first.
class SettleWatch : public QObject {
 public:
  SettleWatch(std::function<void()> action, int delayMs) : QObject(QCoreApplication::instance()), action_(std::move(action)) {
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(std::max(0, delayMs), this, [this] { fire(); });
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::Wheel:
        // Not now: the input is still being delivered.
        QTimer::singleShot(0, this, [this] { fire(); });
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void fire() {
    if (!action_) return;
    QCoreApplication::instance()->removeEventFilter(this);
    auto action = std::exchange(action_, {});
    deleteLater();
    action();
  }

  std::function<void()> action_;
};

void prepareWindow(platform::WindowHost* window, std::function<void()> afterFirstFrame, std::function<void()> shown) {
  window->whenReadyToShow([window, afterFirstFrame = std::move(afterFirstFrame), shown = std::move(shown)] {
    window->setTitleBarHidden(true);
    if (window->isFullScreen()) window->setFullScreen(false);
    if (window->isMaximized()) window->unmaximize();
    if (window->isMinimized()) window->restore();
    // A stored size from a larger screen (or a broken one) never makes the
    // window outgrow the screen it opens on.
    const QRect available = window->availableArea();
    window->setSize(startSizeWithin(available));
    window->setMinimumSize(minimumSizeWithin(available));
    // Until the interface paints, the window shows the theme's surface, not
    // whatever lay on the screen beneath it.
    window->setBackground(Theme::scheme().surface);
    if (afterFirstFrame) window->afterFirstFrame(afterFirstFrame);
    StartupTrace::mark("window: show");
    window->show();
    StartupTrace::mark("window: shown");
    if (const QRect frame = window->bounds(); positionWithin(frame, available) != frame.topLeft())
      window->moveTo(positionWithin(frame, available));
    window->focus();
    window->setResizable(true);
    window->setIgnoreMouseEvents(false);
    if (shown) shown();
  });
}

void prepareTray(platform::Tray* tray, platform::WindowHost* window) {
  if (!tray || !tray->isAvailable()) {
    Log::d("start-up: no system tray here, going on without one");
    return;
  }
  tray->setIcon(QString::fromLatin1(kTrayIcon));
  const auto label = [tray, window] {
    tray->setToolTip(QCoreApplication::translate("App", "露默音乐"));
    tray->setMenu(trayEntries(window));
  };
  label();
  tray->addIconClickListener([window] { window->show(); });
  // A new interface language flips the root's provider: the tray is no
  // part of the rebuilt tree, so it takes the new texts here.
  appStateProvider().watch(QCoreApplication::instance(), [label](bool) { label(); });
}

}  // namespace

QCoro::Task<> start(Host host) {
  Global::init();
  StartupTrace::mark("global state ready");
  // The first frame already has the stored theme: no light window that
  // turns dark, no animation while the tree is built.
  Theme::instance().apply(mainTheme(), false);
  // The audio engine (libmpv and its ~200 libraries: some 40 MiB and most
  // of a second of loading) and the title-letter transliterator wait until
  // the window is on the screen and start-up has settled; a play request
  // that comes first waits for the engine, so it is still ready before
  // anything plays.
  std::function<void()> warmUp;
  if (host.prepareAudio || host.prepareTitleLetters || host.prepareLibraryPages)
    warmUp = [audio = host.prepareAudio, letters = host.prepareTitleLetters, pages = host.prepareLibraryPages,
              delay = host.warmUpDelayMs] {
      new SettleWatch(
          [audio, letters, pages] {
            if (audio) audio();
            if (letters) letters();
            if (pages) pages();
          },
          delay);
    };
  prepareWindow(host.window, std::move(warmUp), host.windowShown);
  // The tray icon is no part of the window: asking the desktop for its tray
  // and sending the icon wait until the first frame is on the screen. So do
  // the background requests (their first HTTPS request loads OpenSSL) and
  // the folders' listings and scans, which would otherwise compete with the
  // first screen for the disk and the database.
  host.window->afterFirstFrame([tray = host.tray, window = host.window, library = host.startLibrary] {
    prepareTray(tray, window);
    Global::startRequests();
    if (library) library();
  });
  if (host.wireServices) host.wireServices();
  if (host.sourceInit) co_await host.sourceInit();
  StartupTrace::mark("sources ready");
  if (host.startInterface) host.startInterface();
  StartupTrace::mark("interface built");
}

}  // namespace App
