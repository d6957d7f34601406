/*
 * Exercises a drag payload whose tracks may be known at once or arrive later. A payload starts
 * ready, pending or fed by a coroutine, and its first outcome is final; whenReady() hands the
 * tracks to its waiters on success, or runs them immediately if the payload is already ready. A
 * failure runs no waiter. The mime helpers wrap a payload for a drag and give the same object
 * back, or null for data they did not make.
 */
#include "ui/shared/track_payload.h"

#include <QCoroTimer>
#include <QTimer>
#include <QUrl>

#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

Audio track(qint64 hash, const QString& title) {
  Audio a;
  a.id = hash;
  a.hash = hash;
  a.title = title;
  return a;
}

TEST(TrackPayload, OnlyOurOwnMimeObjectsCarryTracks) {
  auto payload = TrackPayload::ready({track(1, "A")});
  std::unique_ptr<QMimeData> ours(track_payload::mimeData(payload));
  EXPECT_EQ(track_payload::payloadOf(ours.get()), payload);

  // What other programs drag in: files, text, or our own type name claimed
  // by a foreign object.
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.mp3")});
  QMimeData text;
  text.setText("A");
  QMimeData impostor;
  // Carries the right type name with some data, so recognition cannot rest on the format name
  // alone.
  impostor.setData(track_payload::kMimeType, "A");
  for (const QMimeData* foreign : {&files, &text, &impostor}) EXPECT_EQ(track_payload::payloadOf(foreign), nullptr);
  EXPECT_EQ(track_payload::payloadOf(nullptr), nullptr);
}

TEST(TrackPayload, APendingPayloadAppliesWhenItResolvesAndAFailedOneNever) {
  auto resolved = TrackPayload::pending();
  auto failed = TrackPayload::pending();
  QList<Audio> got;
  int calls = 0;
  resolved->whenReady(nullptr, [&](const QList<Audio>& t) { got = t, ++calls; });
  failed->whenReady(nullptr, [&](const QList<Audio>&) { ++calls; });
  EXPECT_EQ(calls, 0);
  resolved->resolve({track(2, "B")});
  failed->fail("no server");
  failed->resolve({track(3, "C")});  // too late: the first outcome holds
  // The one call is from the resolved payload; neither fail() nor the late resolve() runs the
  // other waiter.
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(got.first().title, "B");
  EXPECT_EQ(failed->status(), TrackPayload::Status::failed);
  // A payload that is ready answers at once.
  resolved->whenReady(nullptr, [&](const QList<Audio>&) { ++calls; });
  EXPECT_EQ(calls, 2);
}

TEST(TrackPayload, AWaiterWhoseContextIsGoneIsSkipped) {
  auto payload = TrackPayload::pending();
  auto context = std::make_unique<QObject>();
  int calls = 0;
  payload->whenReady(context.get(), [&](const QList<Audio>&) { ++calls; });
  context.reset();
  payload->resolve({track(1, "A")});
  EXPECT_EQ(calls, 0);
}

QCoro::Task<QList<Audio>> later(bool throws) {
  QTimer t;
  t.start(10);
  // The task suspends here, so a payload built from it is still pending when fromTask() returns,
  // and the throw below comes later, from the event loop.
  co_await t;
  if (throws) throw std::runtime_error("album gone");
  co_return QList<Audio>{track(7, "G")};
}

TEST(TrackPayload, ATaskResolvesOrFailsThePayload) {
  auto good = TrackPayload::fromTask(later(false));
  auto bad = TrackPayload::fromTask(later(true));
  EXPECT_EQ(good->status(), TrackPayload::Status::pending);
  // Waits for either outcome, so a wrong one fails at the checks below and not as a timeout.
  ASSERT_TRUE(lumo::test::waitUntil([&] {
    return good->status() != TrackPayload::Status::pending && bad->status() != TrackPayload::Status::pending;
  }));
  EXPECT_EQ(good->status(), TrackPayload::Status::ready);
  EXPECT_EQ(good->tracks().first().title, "G");
  EXPECT_EQ(bad->status(), TrackPayload::Status::failed);
}

}  // namespace
