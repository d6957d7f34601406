#pragma once

// Spins the event loop until `condition()` holds or `timeoutMs` passed.
// Use inside EXPECT_TRUE/ASSERT_TRUE: Qt's QTRY_* macros report to QTest,
// which a GoogleTest binary never hears about.

#include <QElapsedTimer>
#include <QTest>

namespace lumo::test {

template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QTest::qWait(5);
  }
  return true;
}

}  // namespace lumo::test
