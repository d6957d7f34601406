#pragma once

// What the home banner does to the track list it shows: rename, delete, and
// add dropped tracks.
//
// A shown list is a `Playlist`: a user track list of the library (source
// type 0, its number as the id) or a media server's playlist. Rename and
// delete act on the user list of that number only, never by name: a
// server playlist that shares a user list's name leaves that list alone, and
// a server playlist itself is never renamed or deleted from here.
//
// UI thread only. Failures of the database are logged and reported as
// "nothing changed".

#include "database/models.h"
#include "database/records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace library {

// The user list number of `list`, none for a media server's playlist.
std::optional<qint64> userListId(const Playlist& list);

enum class RenameResult { renamed, notUserList, nameTaken, failed };

// Renames the user list `list` to `newName`, unless another list of `all`
// (user list or server playlist) or of the library already has that name.
QCoro::Task<RenameResult> renameTracklist(Playlist list, QString newName, QList<Playlist> all);

// Deletes the user list `list` and its tracks; false when nothing was deleted.
QCoro::Task<bool> deleteTracklist(Playlist list);

// Whether any of `tracks` is not among `shown` (by hash).
bool addsTracks(const QList<Audio>& tracks, const QList<Audio>& shown);

// Adds `tracks` to the user list named like `list` (made when none has that
// name), unless every one of them is among `shown`; false when nothing was
// sent.
QCoro::Task<bool> addToTracklist(Playlist list, QList<Audio> tracks, QList<Audio> shown);

}  // namespace library
