#include "platform/quit_signals.h"

#include "foundation/log.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t requested = 0;
bool listening = false;

void onSignal(int signal) {
  requested = 1;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // write() is async-signal-safe; nothing else happens in the handler.
  [[maybe_unused]] const auto n = ::write(pipeFds[1], &byte, 1);
}

}  // namespace

void catchTerminationSignals() {
  if (pipeFds[0] >= 0) return;
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipeFds[0] = pipeFds[1] = -1;
    Log::e("quit signals: no pipe, signals keep their default action");
    return;
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}

void quitOnTerminationSignals() {
  catchTerminationSignals();
  if (pipeFds[0] < 0 || listening || !QCoreApplication::instance()) return;
  listening = true;
  auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    unsigned char byte = 0;
    while (::read(pipeFds[0], &byte, 1) == 1) Log::d("quit signals: got signal", int(byte), "- quitting");
    // exit, not quit: quit asks the windows first and one may refuse, while
    // a termination signal ends the program whatever it shows. Outside the
    // main loop (a nested loop during start-up) this does nothing, and
    // execUntilQuit sees the flag instead.
    QCoreApplication::exit(0);
  });
}

bool terminationRequested() { return requested != 0; }

int execUntilQuit() {
  // A signal that comes from here on finds the loop running: its byte waits
  // in the pipe until the notifier reads it inside exec.
  if (terminationRequested()) {
    Log::d("quit signals: a signal came during start-up - quitting");
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
  }
  return QCoreApplication::exec();
}

}  // namespace platform
