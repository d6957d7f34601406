#include "ui/shared/track_payload.h"

#include "foundation/log.h"

#include <exception>

namespace {

// Holds the payload itself; the format it announces carries no bytes, so a
// drag of ours that leaves the process gives the other side nothing.
class TrackMimeData final : public QMimeData {
 public:
  explicit TrackMimeData(std::shared_ptr<TrackPayload> payload) : payload_(std::move(payload)) {
    setData(QString::fromLatin1(track_payload::kMimeType), QByteArray());
  }
  const std::shared_ptr<TrackPayload>& payload() const { return payload_; }

 private:
  std::shared_ptr<TrackPayload> payload_;
};

QCoro::Task<> await(std::shared_ptr<TrackPayload> payload, QCoro::Task<QList<Audio>> task) {
  try {
    payload->resolve(co_await std::move(task));
  } catch (const std::exception& e) {
    payload->fail(QString::fromUtf8(e.what()));
  } catch (...) {
    payload->fail(QStringLiteral("unknown error"));
  }
}

}  // namespace

std::shared_ptr<TrackPayload> TrackPayload::pending() { return std::shared_ptr<TrackPayload>(new TrackPayload); }

std::shared_ptr<TrackPayload> TrackPayload::ready(QList<Audio> tracks) {
  auto payload = pending();
  payload->resolve(std::move(tracks));
  return payload;
}

std::shared_ptr<TrackPayload> TrackPayload::fromTask(QCoro::Task<QList<Audio>> task) {
  auto payload = pending();
  // The coroutine runs on by itself and keeps the payload alive until the
  // task completes.
  await(payload, std::move(task));
  return payload;
}

void TrackPayload::resolve(QList<Audio> tracks) {
  if (status_ != Status::pending) return;
  status_ = Status::ready;
  tracks_ = std::move(tracks);
  auto waiters = std::exchange(waiters_, {});
  for (auto& w : waiters)
    if (!w.guarded || w.context) w.onReady(tracks_);
}

void TrackPayload::fail(const QString& error) {
  if (status_ != Status::pending) return;
  status_ = Status::failed;
  waiters_.clear();
  Log::e(QStringLiteral("dragged tracks: %1").arg(error));
}

void TrackPayload::whenReady(QObject* context, std::function<void(const QList<Audio>&)> onReady) {
  if (status_ == Status::failed) return;
  if (status_ == Status::ready) {
    onReady(tracks_);
    return;
  }
  waiters_.push_back({context, context != nullptr, std::move(onReady)});
}

namespace track_payload {

QMimeData* mimeData(std::shared_ptr<TrackPayload> payload) { return new TrackMimeData(std::move(payload)); }

std::shared_ptr<TrackPayload> payloadOf(const QMimeData* mime) {
  // Only an object made by mimeData() in this process: a foreign drag may
  // claim our format, but it is never one of these.
  const auto* ours = dynamic_cast<const TrackMimeData*>(mime);
  if (!ours || !ours->hasFormat(QString::fromLatin1(kMimeType))) return nullptr;
  return ours->payload();
}

}  // namespace track_payload
