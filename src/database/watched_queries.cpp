/*
 * Passes a connection's table changes on to the watches that read them: the hub holds its watches
 * weakly, picks those whose `reads` match the signal and refreshes them.
 */
#include "database/watched_queries.h"

namespace db {

bool unusableFile(const std::exception_ptr& error) {
  try {
    // The pointer's type shows only by rethrowing, and a null one must not get here: callers test
    // `error` first.
    std::rethrow_exception(error);
  } catch (const DatabaseError& e) {
    return e.cause() == DatabaseError::Cause::unusableFile;
  } catch (...) {
    return false;
  }
}

Hub::Hub(db::Connection* connection) : conn(connection) {
  QObject::connect(conn, &db::Connection::tablesChanged, this, [this](const QSet<QString>& tables) {
    // Copy: a refresh may add or drop watches.
    std::vector<std::shared_ptr<WatchBase>> hit;
    for (const auto& weak : watches)
      if (auto w = weak.lock(); w && readsChanged(w->reads, tables)) hit.push_back(w);
    for (const auto& w : hit) w->refresh();
  });
}

Hub::~Hub() {
  // Copy: a detached watch may be freed, and its stream with it.
  std::vector<std::shared_ptr<WatchBase>> live;
  for (const auto& weak : watches)
    if (auto w = weak.lock()) live.push_back(w);
  watches.clear();
  for (const auto& w : live) w->detach();
}

void Hub::add(const std::shared_ptr<WatchBase>& w) { watches.push_back(w); }

void Hub::remove(const WatchBase* w) {
  // Expired entries go as well, so dead watches don't pile up; an unlisted `w` matches nothing.
  std::erase_if(watches, [w](const auto& weak) {
    auto locked = weak.lock();
    return !locked || locked.get() == w;
  });
}

}  // namespace db
