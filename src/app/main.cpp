#include "app/root.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "foundation/cache_file.h"
#include "foundation/closing.h"
#include "foundation/http.h"
#include "foundation/log.h"
#include "foundation/placeholder_covers.h"
#include "foundation/startup_trace.h"
#include "foundation/storage.h"
#include "ui/kit/control_kit/assets.h"
#include "ui/kit/material/image.h"
#include "ui/platform/qt_screens.h"
#include "ui/platform/qt_tray.h"
#include "ui/platform/qt_window_host.h"
#include "library/library_views.h"
#include "library/local_paths.h"
#include "platform/quit_signals.h"
#include "platform/session_bus.h"
#include "library/view_streams.h"
#include "playback/play_service.h"
#include "sources/plugin_service.h"
#include "database/track_identity.h"

#ifdef LUMO_TOUR
#include "tools/tour/tour.h"
#endif
#ifdef LUMO_BENCH_DRIVER
#include "app/driver/bench_driver.h"
#endif

#include <QApplication>
#include <QFontDatabase>
#include <QThreadPool>
#include <QLocale>
#include <QWidget>

#include <clocale>

int main(int argc, char** argv) {
  StartupTrace::mark("main");
  // Before anything else: a SIGTERM during start-up ends the program cleanly
  // too, instead of killing it with the default action.
  platform::catchTerminationSignals();
  platform::useOnlyARunningSessionBus();
  QApplication app(argc, argv);
  StartupTrace::mark("application made");
  // libmpv refuses other numeric locales; QApplication has just set one.
  std::setlocale(LC_NUMERIC, "C");
#ifdef LUMO_BENCH_DRIVER
  bench_driver::prepare();
#endif
  QApplication::setApplicationName(QStringLiteral("lumo-music"));
  QApplication::setApplicationVersion(QStringLiteral(LUMO_VERSION));
  QApplication::setApplicationDisplayName(QStringLiteral("露默音乐"));
  QApplication::setDesktopFileName(QStringLiteral("lumo-music"));
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  Q_INIT_RESOURCE(system);
  platform::quitOnTerminationSignals();
  // Once the window is on the screen, while this thread builds the interface,
  // workers do the first-use work that every thread shares: Qt's list of the
  // installed fonts (with fontconfig's configuration and font caches, ~10 ms)
  // and the SVG renderer with its raster painter (the first screen's pictures
  // are SVG); and draw the first screen's pictures, in the order it loads
  // them: the queue strip's cover, then what the shown widgets draw (the
  // avatar, the cover placeholder, the favourites' picture). The window's own
  // thread then finds them ready, or waits for the rest of the work instead
  // of doing all of it. Begun before the window was shown, their page faults
  // and mappings slowed this thread's way to the screen by about 5 ms (and
  // fontconfig's, begun before the application object, that object's making).
  const auto startWarmUps = [ratio = app.devicePixelRatio()] {
    QThreadPool::globalInstance()->start([] {
      QFontDatabase::families();
      StartupTrace::mark("worker: font list ready");
      assets::load(lumo::kSmallPlaceholderCover, QSize(16, 16));
    });
    const auto decoded = [ratio](int side) { return kit::Image::decodedSize(QSize(side, side) * ratio); };
    const QString& cover = lumo::kPlaceholderCover;
    assets::expect({{cover, QSize(256, 256)},
                    {QStringLiteral("assets/system/maker_avatar.png"), decoded(64)},
                    {cover, decoded(256)},
                    {QStringLiteral("assets/audio/favorite.png"), decoded(256)}});
    QThreadPool::globalInstance()->start([] { assets::drawExpected(); });
  };

  QWidget window;
  window.setObjectName(QStringLiteral("mainWindow"));
  window.setWindowTitle(QStringLiteral("露默音乐"));
  platform::QtWindowHost windowHost(&window);
  // The title bar is hidden: the icon only marks the window in the task
  // switcher, so decoding the image and sending it to the X server (a
  // 256 x 256 property) waits until the first frame is on the screen.
  windowHost.afterFirstFrame([&window] {
    window.setWindowIcon(QIcon(QString::fromLatin1(App::kTrayIcon)));
    assets::forgetExpected();
  });
  platform::QtTray tray;
  platform::QtScreens screens;

  App::Host host;
  host.window = &windowHost;
  host.tray = &tray;
  host.windowShown = startWarmUps;
  host.wireServices = [&windowHost, &screens] { App::connectServices({&windowHost, &screens}); };
  host.prepareAudio = &play_service::prepareEngine;
  host.prepareTitleLetters = &App::prepareTitleLettersForServers;
  host.prepareLibraryPages = &library::prepareGroupPages;
  host.sourceInit = &plugin_service::sourceInit;
  host.startInterface = [&window] { Root::startInterface(&window); };
  host.startLibrary = [] {
    startWatchingFolders();
    // A kill during a cover or lyric write leaves its temporary file behind.
    QThreadPool::globalInstance()->start([caches = QStringList{sLyricPath().get(), sImagePath().get()}] {
      for (const QString& folder : caches) cache_file::removeLeftovers(folder);
    });
  };
  auto starting = App::start(std::move(host));
  StartupTrace::mark("start-up code done, event loop next");
#ifdef LUMO_TOUR
  // The screenshot tour's build of this program drives itself (scripts/tour).
  tour::start(&window);
#endif
#ifdef LUMO_BENCH_DRIVER
  // The benchmarks' build of this program drives itself (bench/app/driver).
  bench_driver::start(&window);
#endif

  const int code = platform::execUntilQuit();
  Log::d("exiting");
  // Requests, scans and database jobs still open end here, and the
  // coroutines waiting for them resume while the window and the services
  // they touch still exist (what they store is synced below).
  lumo::closeAll();
  // The network managers go while the window and the services still stand:
  // their threads get a moment of the event loop first (foundation/http.h).
  Http::release();
  Shared::sync();
  // The library views' producers and their database watches, which would
  // otherwise hold each other past the end (their disposal waits for an
  // event loop that has stopped).
  library::disposeViews();
  // The player goes with the window: stopped, then disposed.
  play_service::disposePlayer();
  return code;
}
