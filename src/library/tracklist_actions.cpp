/*
 * Carries out changes to track lists through the database service, as coroutines that turn an
 * exception into a log line and a plain result. Renaming and deleting first get a number from
 * `userListId` and stop without one; adding goes by the list's name and first asks `addsTracks`
 * whether anything is new.
 */
#include "library/tracklist_actions.h"

#include "foundation/log.h"
#include "database/enums.h"
#include "database/database_service.h"
#include "library/library_state.h"

namespace library {

std::optional<qint64> userListId(const Playlist& list) {
  // A server's playlist ids may be numbers too: the source type tells.
  if (list.sourceType != 0) return std::nullopt;
  bool ok = false;
  const qint64 id = list.id.toLongLong(&ok);
  if (!ok || id < ListNumber::userListFirst) return std::nullopt;
  return id;
}

// The parameters are copies because the coroutine may still need them after the caller's own
// objects are gone.
QCoro::Task<RenameResult> renameTracklist(Playlist list, QString newName, QList<Playlist> all) {
  const auto id = userListId(list);
  if (!id) co_return RenameResult::notUserList;
  // The list itself is skipped by id and source type together, since a server's list may carry the
  // same id.
  for (const Playlist& other : all)
    if (other.name == newName && !(other.id == list.id && other.sourceType == list.sourceType))
      co_return RenameResult::nameTaken;
  try {
    auto renaming = database().updateCategoryNameById(*id, newName);
    const bool renamed = co_await std::move(renaming);
    // False from the database, without an exception, counts as a taken name.
    co_return renamed ? RenameResult::renamed : RenameResult::nameTaken;
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("Renaming track list %1 failed: %2").arg(*id).arg(QString::fromUtf8(e.what())));
  }
  co_return RenameResult::failed;
}

QCoro::Task<bool> deleteTracklist(Playlist list) {
  const auto id = userListId(list);
  if (!id) co_return false;
  try {
    auto deleting = database().deleteCategoryById(*id);
    co_await std::move(deleting);
    co_return true;
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("Deleting track list %1 failed: %2").arg(*id).arg(QString::fromUtf8(e.what())));
  }
  co_return false;
}

// Empty `tracks` gives false, so nothing is sent for them.
bool addsTracks(const QList<Audio>& tracks, const QList<Audio>& shown) {
  for (const Audio& a : tracks)
    if (indexByHash(shown, a.hash) == -1) return true;
  return false;
}

QCoro::Task<bool> addToTracklist(Playlist list, QList<Audio> tracks, QList<Audio> shown) {
  // One new track is enough to send them all: with a shown, dropping a and b passes both on.
  if (!addsTracks(tracks, shown)) co_return false;
  try {
    auto adding = database().insertCategory(list.name, tracks);
    co_await std::move(adding);
    co_return true;
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("Adding tracks to %1 failed: %2").arg(list.name, QString::fromUtf8(e.what())));
  }
  co_return false;
}

}  // namespace library
