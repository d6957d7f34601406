/*
 * Holds the state that the library screens share and the seams through which they reach the
 * database, playback and the router. Each accessor owns a function-local static, built at its
 * first call, so that callers everywhere get the same object. The database and playback lookups
 * check their seam on every call and fall back to a default when it holds null.
 */
#include "library/library_state.h"

#include "foundation/log.h"
#include "database/database_service.h"

namespace library {
namespace {

// Keeps the two states when no player is wired in (tools, early start-up).
class MemoryPlayback : public PlaybackPort {
 public:
  Audio current() const override { return current_; }
  QList<Audio> queue() const override { return queue_; }
  // Nothing is loaded or stored here, so the update flag has no effect and this equals
  // updateCurrent.
  void setCurrent(const Audio& track, bool) override { current_ = track; }
  void updateCurrent(const Audio& track) override { current_ = track; }
  void setQueue(const QList<Audio>& tracks, bool) override { queue_ = tracks; }

 private:
  Audio current_ = Audio::empty();
  QList<Audio> queue_;
};

}  // namespace

lumo::Seam<AppDatabase*>& installedDatabase() {
  static lumo::Seam<AppDatabase*> db(nullptr);
  return db;
}

AppDatabase& database() {
  // Looked up on each call, so a database installed later is used from the next call on.
  if (auto* db = *installedDatabase()) return *db;
  return Database::instance();
}

lumo::Seam<PlaybackPort*>& installedPlayback() {
  static lumo::Seam<PlaybackPort*> port(nullptr);
  return port;
}

PlaybackPort& playback() {
  // Outlives any installed port: its track and queue are not handed over when a port is installed,
  // and show again if the seam goes back to null.
  static MemoryPlayback memory;
  if (auto* port = *installedPlayback()) return *port;
  return memory;
}

lumo::Seam<RouteHook>& routeHook() {
  static lumo::Seam<RouteHook> hook;
  return hook;
}

void pushRoute(const QString& route, const RouteExtra& extra) {
  // An empty std::function tests false, so it is never called.
  if (const RouteHook& hook = *routeHook()) {
    hook(route, extra);
    return;
  }
  Log::d(QStringLiteral("pushRoute: no router for ") + route);
}

QString toString(VideoStatus status) {
  switch (status) {
    case VideoStatus::hide: return QStringLiteral("VideoStatus.hide");
    case VideoStatus::show: return QStringLiteral("VideoStatus.show");
    case VideoStatus::fullscreen: return QStringLiteral("VideoStatus.fullscreen");
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // when a new status is not handled.
  return {};
}

lumo::StateProvider<std::optional<QString>>& letterProvider() {
  static lumo::StateProvider<std::optional<QString>> p([] { return std::optional<QString>{}; });
  return p;
}

lumo::StateProvider<bool>& updateProvider() {
  static lumo::StateProvider<bool> p([] { return false; });
  return p;
}

lumo::StateProvider<std::optional<Album>>& albumProvider() {
  static lumo::StateProvider<std::optional<Album>> p([] { return std::optional<Album>{}; });
  return p;
}

lumo::StateProvider<std::optional<Artist>>& artistProvider() {
  static lumo::StateProvider<std::optional<Artist>> p([] { return std::optional<Artist>{}; });
  return p;
}

lumo::StateProvider<std::optional<Audio>>& selectedProvider(MusicType type) {
  using P = lumo::StateProvider<std::optional<Audio>>;
  // One provider per music type, created on demand, so a selection in one kind of list leaves the
  // others alone.
  static lumo::Family<MusicType, P> family(
      [](const MusicType&) { return std::make_unique<P>([] { return std::optional<Audio>{}; }); });
  return family(type);
}

lumo::StateProvider<QObject*>& videoProvider() {
  // A bare pointer that owns nothing; null means no player is open.
  static lumo::StateProvider<QObject*> p([]() -> QObject* { return nullptr; });
  return p;
}

lumo::StateProvider<VideoStatus>& videoStatusProvider() {
  static lumo::StateProvider<VideoStatus> p([] { return VideoStatus::hide; });
  return p;
}

lumo::StateProvider<bool>& openListProvider() {
  static lumo::StateProvider<bool> p([] { return false; });
  return p;
}

}  // namespace library
