#include "platform/quit_signals.h"

#include "common/utils/log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

int pipeFds[2] = {-1, -1};

void onSignal(int signal) {
  const unsigned char byte = static_cast<unsigned char>(signal);
  // write() is async-signal-safe; nothing else happens in the handler.
  [[maybe_unused]] const auto n = ::write(pipeFds[1], &byte, 1);
}

}  // namespace

void quitOnTerminationSignals() {
  if (pipeFds[0] >= 0) return;
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    Log::e("quit signals: no pipe, signals keep their default action");
    return;
  }
  auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    unsigned char byte = 0;
    while (::read(pipeFds[0], &byte, 1) == 1) Log::d("quit signals: got signal", int(byte), "- quitting");
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}

}  // namespace platform
