// A small program for the global-hotkey test: it runs on a real X display,
// takes commands on its standard input and reports on its standard output.
//
//   register <qt key> <qt modifiers>   -> "ok" or "refused"
//   unregister-all                     -> "ok"
//   count                              -> "count N"
//   show-window                        -> "shown" once a focused window of its own is up
//   a hotkey going down                -> "pressed <qt key>"

#include "platform/global_hotkeys.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <iostream>
#include <string>

namespace {
void say(const QString& line) {
  std::cout << line.toStdString() << std::endl;
}
}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  auto& hotkeys = platform::globalHotkeys();
  say(hotkeys.isAvailable() ? QStringLiteral("ready") : QStringLiteral("unavailable"));

  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    std::string raw;
    if (!std::getline(std::cin, raw)) {
      app.quit();
      return;
    }
    const QStringList words = QString::fromStdString(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    if (words[0] == QLatin1String("register") && words.size() == 3) {
      const int key = words[1].toInt();
      const int mods = words[2].toInt();
      const bool ok = hotkeys.registerHotkey(key, mods, [key] { say(QStringLiteral("pressed %1").arg(key)); });
      say(ok ? QStringLiteral("ok") : QStringLiteral("refused"));
    } else if (words[0] == QLatin1String("unregister-all")) {
      hotkeys.unregisterAll();
      say(QStringLiteral("ok"));
    } else if (words[0] == QLatin1String("show-window")) {
      // A window of ours with the keyboard focus: hotkeys must still come
      // to the grab, not to this window as ordinary keys.
      auto* window = new QWindow;
      window->resize(200, 100);
      window->show();
      window->requestActivate();
      auto* poll = new QTimer(window);
      QObject::connect(poll, &QTimer::timeout, window, [window, poll] {
        if (!window->isExposed() || QGuiApplication::focusWindow() != window) {
          window->requestActivate();
          return;
        }
        poll->stop();
        say(QStringLiteral("shown"));
      });
      poll->start(20);
    } else if (words[0] == QLatin1String("count")) {
      say(QStringLiteral("count %1").arg(hotkeys.count()));
    }
  });
  return app.exec();
}
