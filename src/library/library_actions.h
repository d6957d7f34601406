#pragma once

// What the library screens and the play queue do to tracks: favourites,
// deletion, edits, and opening the album or artist page of a track. Each
// keeps the play queue and the current track (`playback()`) consistent with
// the library.
//
// UI thread only. Database writes that are not awaited report no failure
// here (the database logs them).

#include "database/enums.h"
#include "database/models.h"
#include "database/records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace library {

// Sets `favorite` on each track that differs (adding the library copy where
// needed), then flips updateProvider once.
void toggleFavorite(const QList<Audio>& tracks, bool favorite);

// Removes the tracks from the queue (first entry of each hash) and the
// library rows (by row id; files stay; a local file is remembered as
// deleted, so no scan brings it back while it keeps its size). When the current track goes, the
// queue entry that took its place becomes current (the one before when it
// was the last); an emptied queue leaves the empty track. A current track
// that is not queued keeps playing unless it was deleted itself, then the
// first queue entry follows it.
void deleteAudios(const QList<Audio>& tracks);

// Saves each edited track in order, refreshes the current track and the
// queue entries of the same hash, and stores the queue when it changed.
QCoro::Task<> updateAudio(QList<Audio> tracks);

// 0 for an empty queue; else the position of the current track's hash, -1 when not queued.
int indexPlaylist();
// The first position of `hash` in `tracks`, -1 when none (records.h).
using ::indexByHash;

// What a detail page is opened with: the record itself, or its id to load it
// by; `hash` is the track it was opened from.
struct AlbumTarget {
  std::optional<Album> album = std::nullopt;
  std::optional<QString> albumId = std::nullopt;
  std::optional<qint64> hash = std::nullopt;
};
struct ArtistTarget {
  std::optional<Artist> artist = std::nullopt;
  std::optional<QString> artistId = std::nullopt;
  std::optional<qint64> hash = std::nullopt;
};

// Loads the album when only its id is given, sets albumProvider and pushes
// `route` with the album. Fails (and changes nothing) when the album cannot
// be had.
QCoro::Task<> pushAlbumDetail(QString route, int sourceType, AlbumTarget target);
QCoro::Task<> pushArtistDetail(QString route, int sourceType, ArtistTarget target);

// The database's album for source type 0, else the server's.
QCoro::Task<Album> getAlbumItem(QString id, int sourceType);
// The server's artist for a server source type; else an artist named by its id.
QCoro::Task<Artist> getArtistItem(QString id, int sourceType);

}  // namespace library

namespace AudioEx {
// Flips the track's favourite flag in the database; updateProvider is left alone.
void toggleFavorite(const Audio& track);
}  // namespace AudioEx
