#pragma once

// Tracks dragged between the screens of this program.
//
// A drag carries a `TrackPayload`: the tracks it yields, possibly not known
// yet (a card's tracks are read from the database or a server when the drag
// starts). It travels inside a `QMimeData` of the private type `kMimeType`
// that exists only in this process: a drop target asks `payloadOf`, which
// answers only for our own mime objects, so files, text or anything another
// program drags in is refused, whatever formats it claims.
//
// A payload is pending until `resolve` or `fail`; `whenReady` runs its
// callback once the tracks are there (at once when they already are) and
// never after a failure, so a drop target that takes its row index at the
// drop applies it later at that index, and a failed payload changes nothing.
//
// UI thread only.

#include "database/records.h"

#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TrackPayload : public std::enable_shared_from_this<TrackPayload> {
 public:
  enum class Status { pending, ready, failed };

  // A payload already holding its tracks (a track tile's one track).
  static std::shared_ptr<TrackPayload> ready(QList<Audio> tracks);
  // A payload that resolves when `task` completes; an exception fails it.
  static std::shared_ptr<TrackPayload> fromTask(QCoro::Task<QList<Audio>> task);
  // A pending payload the caller resolves or fails.
  static std::shared_ptr<TrackPayload> pending();

  Status status() const { return status_; }
  const QList<Audio>& tracks() const { return tracks_; }

  // First call wins; later ones are ignored.
  void resolve(QList<Audio> tracks);
  void fail(const QString& error);

  // Runs `onReady` with the tracks once they are there, unless `context`
  // (when given) is gone by then. Never runs after a failure.
  void whenReady(QObject* context, std::function<void(const QList<Audio>&)> onReady);

 private:
  TrackPayload() = default;
  struct Waiter {
    QPointer<QObject> context;
    bool guarded = false;
    std::function<void(const QList<Audio>&)> onReady;
  };
  Status status_ = Status::pending;
  QList<Audio> tracks_;
  std::vector<Waiter> waiters_;
};

namespace track_payload {

inline constexpr const char* kMimeType = "application/x-lumo-music-tracks";

// The mime object of a drag that carries `payload`.
QMimeData* mimeData(std::shared_ptr<TrackPayload> payload);

// The payload of `mime` when it is one of ours, else null.
std::shared_ptr<TrackPayload> payloadOf(const QMimeData* mime);

}  // namespace track_payload
