#pragma once

// The start-up sequence of `main`, over host interfaces so tests can run it
// with recording fakes:
//
//   1. Global::init (HTTP client, settings, data folders, ...)
//   2. the window: when the host says it is ready, title bar hidden, full
//      screen / maximised / minimised left, size = displaySize, minimum size
//      1124 x 760, then shown, focused, resizable, taking mouse events
//      (start-up does not wait for it; the Qt host is ready at once, so the
//      window goes on the screen here, filled with the theme's surface
//      colour until the interface below paints its first frame)
//   3. the tray: icon, tooltip "露默音乐", menu "居中显示", "播放/暂停",
//      "退出应用" (skipped with a log line where the desktop has no tray);
//      set up once the first frame is on the screen
//   4. the program's own wiring of services and screens (`wireServices`)
//   5. plugin_service::sourceInit, awaited
//   6. the user interface
//   7. once the first frame is on the screen: the tray (3.) and the library
//      (`startLibrary`: the folders watched and brought up to date, the
//      caches' leftovers removed, all of it on workers)
//
// The stored theme is in place before any of it paints. What no first screen
// needs and costs much to load (the audio engine with its ~200 libraries,
// the transliterator of title letters) is prepared once start-up has
// settled: at the first key, pointer or wheel input after the window's first
// frame, or `warmUpDelayMs` after that frame, whichever comes first
// (`prepareAudio`, `prepareTitleLetters`, each started without waiting;
// the letters only while a media server is signed in, see below);
// so are the album and artist lists (`prepareLibraryPages`: their statements
// run on the database worker and their rows are kept, so those pages open
// at once). A
// play request that comes earlier makes the player wait for the engine.
// The window's size is bounded by the available area of its screen, and a
// window that would open partly outside that area is moved into it.

#include "platform/tray.h"
#include "platform/window_host.h"

#include <QCoroTask>
#include <QRect>
#include <QSize>

#include <functional>

namespace App {

inline constexpr int kMinWidth = 1124;
inline constexpr int kMinHeight = 760;
// How long after the first frame the heavy parts wait for a first input.
inline constexpr int kWarmUpDelayMs = 4000;

// What `main` gives start-up as `prepareTitleLetters`. The transliterator
// (some 6 MiB resident once built) is asked for only while a media server
// is signed in: at once when one already is, else at the first sign-in.
// Their songs take their letters on the UI thread as pages arrive; a folder
// scan and the database work out theirs on their own workers, where the
// first Chinese title builds it.
void prepareTitleLettersForServers();

struct Host {
  platform::WindowHost* window = nullptr;
  platform::Tray* tray = nullptr;
  // Started once start-up has settled (see above); each returns at once.
  std::function<void()> prepareAudio;
  std::function<void()> prepareTitleLetters;
  std::function<void()> prepareLibraryPages;
  int warmUpDelayMs = kWarmUpDelayMs;
  // Runs right after the window has been asked to show (inside the ready
  // action): work that would slow the window's way to the screen.
  std::function<void()> windowShown;
  // Connects services to each other and registers the screens: nothing the
  // window needs to appear, so it runs once the window has been asked to show.
  std::function<void()> wireServices;
  std::function<QCoro::Task<>()> sourceInit;
  std::function<void()> startInterface;
  // Runs once the window's first frame is on the screen: the music folders'
  // watchers and their scans, the caches' leftovers (each started on
  // workers, returning at once).
  std::function<void()> startLibrary;
};

QCoro::Task<> start(Host host);

// The stored window size, rounded to whole pixels.
QSize startSize();
// The window's minimum size on a screen whose available area is `available`:
// 1124 x 760, or the area where it is smaller.
QSize minimumSizeWithin(const QRect& available);
// The size the window opens at: the stored size bounded by `available`,
// never below `minimumSizeWithin`.
QSize startSizeWithin(const QRect& available);
// Where a window `frame` opens: its own place when that lies inside
// `available`, else the nearest place that does.
QPoint positionWithin(const QRect& frame, const QRect& available);

// The tray menu for a window, in its order.
QList<platform::Tray::Entry> trayEntries(platform::WindowHost* window);

inline constexpr char kTrayIcon[] = ":/assets/system/logo_mac.png";

}  // namespace App
