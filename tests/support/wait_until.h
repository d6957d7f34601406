#pragma once

// Spins the event loop until `condition()` holds or `timeoutMs` passed.
// Use inside EXPECT_TRUE/ASSERT_TRUE: Qt's QTRY_* macros report to QTest,
// which a GoogleTest binary never hears about.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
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

// Runs what a test left to the event loop: the objects it deleted later
// (a test body is no event loop level, so processEvents alone keeps them)
// and what their ends post in turn, such as a view's disposal once its last
// listener is gone. For a fixture's TearDown, so the next test in the same
// process starts without them.
inline void settle() {
  for (int round = 0; round < 3; ++round) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

}  // namespace lumo::test
