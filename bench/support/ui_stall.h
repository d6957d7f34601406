#pragma once

// How long the UI thread goes without turning its event loop: the longest
// gap between 1 ms ticks of a timer while `running()` holds. Run it over an
// idle loop of the same length for the same-run baseline.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace bench {

template <typename Running>
qint64 longestStall(Running running) {
  QElapsedTimer sinceTick;
  qint64 longest = 0;
  QTimer tick;
  tick.setInterval(1);
  QEventLoop loop;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, sinceTick.restart());
    if (!running()) loop.quit();
  });
  sinceTick.start();
  tick.start();
  loop.exec();
  return longest;
}

}  // namespace bench
