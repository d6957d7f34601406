// Joining the lists of finished futures on a worker.

#include "foundation/future_ops.h"

#include <QList>
#include <QPromise>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

// Records the threads its moves and copies ran on.
struct Probe {
  int value = 0;
  static inline std::atomic<int> movesOnCaller{0}, movesElsewhere{0}, copies{0};
  static inline QThread* caller = nullptr;
  explicit Probe(int v) : value(v) {}
  Probe(const Probe& o) : value(o.value) { ++copies; }
  Probe(Probe&& o) noexcept : value(o.value) {
    ++(QThread::currentThread() == caller ? movesOnCaller : movesElsewhere);
  }
  Probe& operator=(const Probe&) = default;
  Probe& operator=(Probe&&) = default;
};

QFuture<QList<Probe>> finished(int from, int count) {
  QPromise<QList<Probe>> promise;
  promise.start();
  QList<Probe> list;
  for (int i = 0; i < count; ++i) list.emplace_back(from + i);
  promise.addResult(std::move(list));
  promise.finish();
  return promise.future();
}

// The parts come out in their order, moved into the joined list on a thread
// other than the caller's, none copied; an empty part adds nothing.
TEST(JoinedOnWorker, JoinsThePartsInOrderOnAnotherThread) {
  Probe::caller = QThread::currentThread();
  std::vector<QFuture<QList<Probe>>> parts{finished(0, 300), finished(300, 0), finished(300, 250),
                                           finished(550, 1)};
  Probe::movesOnCaller = 0;
  Probe::movesElsewhere = 0;
  Probe::copies = 0;
  QFuture<QList<Probe>> joined = lumo::joinedOnWorker(std::move(parts));
  joined.waitForFinished();
  const QList<Probe> all = joined.result();
  ASSERT_EQ(all.size(), 551);
  for (int i = 0; i < all.size(); ++i) ASSERT_EQ(all[i].value, i);
  EXPECT_EQ(Probe::movesOnCaller, 0);
  EXPECT_GE(Probe::movesElsewhere, 551);
  EXPECT_EQ(Probe::copies, 0);
}

TEST(JoinedOnWorker, AFailedPartFailsTheJoin) {
  QPromise<QList<Probe>> failing;
  failing.start();
  failing.setException(std::make_exception_ptr(std::runtime_error("page 2 broke")));
  failing.finish();
  std::vector<QFuture<QList<Probe>>> parts{finished(0, 10), failing.future()};
  QFuture<QList<Probe>> joined = lumo::joinedOnWorker(std::move(parts));
  try {
    joined.waitForFinished();
    joined.result();
    FAIL() << "the join gave a list";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "page 2 broke");
  }
}

}  // namespace
