#pragma once

// Spins the test's event loop until a condition holds or a generous time-out
// passes. For events that arrive from the file system or worker threads,
// where no single signal says "done".

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace lumo::test {

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace lumo::test
