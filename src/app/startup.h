#pragma once

// The start-up sequence of `main`, over host interfaces so tests can run it
// with recording fakes:
//
//   1. Global::init (HTTP client, settings, data folders, ...)
//   2. the window: when the host says it is ready, title bar hidden, full
//      screen / maximised / minimised left, size = displaySize, minimum size
//      1124 x 760, then shown, focused, resizable, taking mouse events
//      (the ready action runs later; start-up does not wait for it)
//   3. the tray: icon, tooltip "露默音乐", menu "居中显示", "播放/暂停",
//      "退出应用" (skipped with a log line where the desktop has no tray)
//   4. the audio engine
//   5. plugin_service::sourceInit, awaited
//   6. the user interface

#include "platform/tray.h"
#include "platform/window_host.h"

#include <QCoroTask>
#include <QSize>

#include <functional>

namespace App {

inline constexpr int kMinWidth = 1124;
inline constexpr int kMinHeight = 760;

struct Host {
  platform::WindowHost* window = nullptr;
  platform::Tray* tray = nullptr;
  std::function<bool()> prepareAudio;
  std::function<QCoro::Task<>()> sourceInit;
  std::function<void()> startInterface;
};

QCoro::Task<> start(Host host);

// The stored window size, rounded to whole pixels.
QSize startSize();

// The tray menu for a window, in its order.
QList<platform::Tray::Entry> trayEntries(platform::WindowHost* window);

inline constexpr char kTrayIcon[] = ":/assets/system/logo_mac.png";

}  // namespace App
