#include "foundation/stream_ops.h"

#include "support/wait_until.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace lumo;

namespace {

// A mapped stream holds its source only while it is kept or listened to:
// once both end, the source is freed with it (no cycle through the callbacks).
TEST(MapStream, MappedStreamAndItsSourceAreFreedOnceNobodyKeepsOrHearsThem) {
  StreamController<int>::Weak source;
  QList<int> seen;
  {
    StreamController<int> controller;
    source = controller.weak();
    Stream<int> mapped = mapStream(controller.stream(), [](int v) { return v * 10; });
    auto sub = mapped.listen(nullptr, [&](int v) { seen << v; });
    controller.add(1);
    sub.cancel();
    controller.add(2);  // nobody hears it any more
  }
  EXPECT_EQ(seen, QList<int>{10});
  EXPECT_TRUE(source.expired());
}

// A listener keeps the mapping going even where nobody keeps the stream.
TEST(MapStream, ListenerKeepsTheMappingAliveUntilItCancels) {
  StreamController<int> controller;
  QList<int> seen;
  StreamSubscription sub = mapStream(controller.stream(), [](int v) { return v + 1; })
                               .listen(nullptr, [&](int v) { seen << v; });
  controller.add(1);
  controller.add(2);
  sub.cancel();
  controller.add(3);
  EXPECT_EQ(seen, (QList<int>{2, 3}));
  EXPECT_FALSE(controller.hasListener());
}

TEST(EndedStream, EndsForItsListenerEvenWhenNobodyKeepsTheStream) {
  bool done = false;
  QObject context;
  endedStream<int>().listen(&context, [](int) {}, {}, [&] { done = true; });
  EXPECT_TRUE(lumo::test::waitUntil([&] { return done; }));
}

}  // namespace
