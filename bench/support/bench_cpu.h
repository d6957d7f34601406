#pragma once

// What the CPU benchmarks share: the process's CPU time (user + system, all
// threads) and waiting in an event loop, as the UI thread does.

#include <QEventLoop>
#include <QTimer>

#include <ctime>

namespace bench {

inline double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace bench
