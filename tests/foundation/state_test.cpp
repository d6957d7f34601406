/*
 * Exercises lazily built state providers, keyed families of them and stream controllers, following
 * what watchers and listeners receive as values change and as the object they are bound to goes
 * away. Every test makes its own provider or controller, attaches callbacks that record into
 * locals, and compares the record at the end, so the tests share no state. Where a state is
 * dropped or kept after its last watcher, the event loop is turned once before looking.
 */
#include "foundation/state.h"

#include <QCoreApplication>
#include <QObject>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace lumo;

TEST(Provider, CreatesLazilyAndNotifiesWatchersOnlyOnChange) {
  int built = 0;
  StateProvider<int> counter{[&] {
    ++built;
    return std::make_unique<StateNotifier<int>>(1);
  }};
  EXPECT_EQ(built, 0);
  EXPECT_EQ(counter.read(), 1);
  EXPECT_EQ(built, 1);

  QObject screen;
  std::vector<int> seen;
  // Watching does not hand over the current value: the 1 already built is missing from the
  // expected {2, 3}.
  counter.watch(&screen, [&](int v) { seen.push_back(v); });
  counter.set(1);  // same value: no notification
  counter.set(2);
  counter.set(3);
  EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

TEST(Provider, WatchEndsWithItsContext) {
  StateProvider<int> value{[] { return 0; }};
  std::vector<int> seen;
  {
    QObject screen;
    value.watch(&screen, [&](int v) { seen.push_back(v); });
    value.set(1);
  }
  value.set(2);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  // Checked without turning the event loop, so the watcher has to be gone as soon as its context
  // is destroyed.
  EXPECT_EQ(value.watcherCount(), 0);
}

TEST(Provider, AutoDisposeRebuildsAfterLastWatcherLeaves) {
  StateProvider<bool> open{[] { return false; }, Disposal::autoDispose};
  {
    QObject screen;
    open.watch(&screen, [](bool) {});
    open.set(true);
    EXPECT_TRUE(open.read());
  }
  QCoreApplication::processEvents();
  // Ask exists() before read(): the read builds the state again. It then gives the builder's
  // false, not the true set earlier.
  EXPECT_FALSE(open.exists());
  EXPECT_FALSE(open.read());
}

TEST(Provider, KeepAliveSurvivesWithoutWatchers) {
  // No Disposal argument here: the default keeps the state, so the read gives 7 and not the
  // builder's 5.
  StateProvider<int> kept{[] { return 5; }};
  {
    QObject screen;
    kept.watch(&screen, [](int) {});
    kept.set(7);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(kept.read(), 7);
}

TEST(Family, OneProviderPerKey) {
  Family<QString, StateProvider<int>> family{[](const QString& key) {
    // The key is captured by copy because this builder runs at the first read, after the factory's
    // reference parameter has ended.
    return std::make_unique<StateProvider<int>>([key] { return static_cast<int>(key.size()); });
  }};
  EXPECT_EQ(family(QStringLiteral("abc")).read(), 3);
  family(QStringLiteral("abc")).set(9);
  EXPECT_EQ(family(QStringLiteral("abc")).read(), 9);
  EXPECT_EQ(family(QStringLiteral("z")).read(), 1);
  // Four calls with two distinct keys make two providers.
  EXPECT_EQ(family.size(), 2u);
}

TEST(Stream, DeliversToListenersUntilCancelledOrContextGone) {
  StreamController<int> controller;
  int cancels = 0;
  controller.setOnCancel([&] { ++cancels; });
  std::vector<int> a, b;
  auto screen = std::make_unique<QObject>();
  auto subA = controller.stream().listen(screen.get(), [&](int v) { a.push_back(v); });
  auto subB = controller.stream().listen(nullptr, [&](int v) { b.push_back(v); });
  controller.add(1);
  screen.reset();
  controller.add(2);
  subB.cancel();
  controller.add(3);
  EXPECT_EQ(a, (std::vector<int>{1}));
  EXPECT_EQ(b, (std::vector<int>{1, 2}));
  // The first listener leaves with its context while the second still listens; the cancel callback
  // is counted once for both departures.
  EXPECT_EQ(cancels, 1);
}

// A widget says it is going before its weak pointers know it is gone; its
// listener must still leave, and the stream hear that nobody listens.
TEST(Stream, AWidgetContextLeavesWhenTheWidgetGoes) {
  StreamController<int> controller;
  int cancels = 0;
  controller.setOnCancel([&] { ++cancels; });
  std::vector<int> seen;
  auto screen = std::make_unique<QWidget>();
  controller.stream().listen(screen.get(), [&](int v) { seen.push_back(v); });
  controller.add(1);
  screen.reset();
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(controller.hasListener());
  controller.add(2);
  EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST(Stream, ReplayLatestGivesLateListenerTheNewestValue) {
  StreamController<QString> controller(true);
  controller.add(QStringLiteral("old"));
  controller.add(QStringLiteral("new"));
  QStringList seen;
  // The newest value arrives during listen() itself, as the check follows with no event loop turn.
  controller.stream().listen(nullptr, [&](const QString& v) { seen << v; });
  EXPECT_EQ(seen, QStringList{QStringLiteral("new")});
}

TEST(Stream, ErrorsAndCloseReachListeners) {
  StreamController<int> controller;
  QString error;
  bool done = false;
  controller.stream().listen(nullptr, [](int) {}, [&](const QString& e) { error = e; }, [&] { done = true; });
  controller.addError(QStringLiteral("boom"));
  // An error does not end the stream: the close that follows still reaches the done callback.
  controller.close();
  controller.add(1);
  EXPECT_EQ(error, QStringLiteral("boom"));
  EXPECT_TRUE(done);
}
