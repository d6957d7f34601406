#pragma once

// Albums, artists, genres and user track lists built from the `audios` rows
// (none of them has a table of its own).
//
// Albums and artists aggregate the library list (category 0) only; genres
// read every row of every list; track lists read the lists numbered 100 and
// up. The album, artist and genre watches run once per listening: writes to
// `audios` do not re-run them (the library views listen again when their
// inputs change). The track-list watch follows every write to `audios`.
//
// The unfiltered album and artist lists (type normal) keep their latest
// rows between listenings until `audios` is written (db::KeptRead): a page
// that opens again, or after keepGroupListsWarm, gets them at once, the same
// rows a fresh run would give.
//
// Rows without an album (artist) id, such as the library copy of a favourite
// from a source without albums, take their name as id; a row with neither is
// left out and the rest of the list is still delivered.
//
// Calls come from the UI thread; the queries run on the database worker and
// every keyword is a bound parameter. Failures fail the task or arrive as
// errors on the stream.

#include "foundation/state.h"
#include "database/enums.h"
#include "database/models.h"
#include "database/tables.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class AppDatabase;

namespace aggregates {

// The statements, exactly as sent (before a filter's condition is added).
QString albumStatement();
QString artistStatement();
QString genreStatement();
// What the album and artist lists run: the same rows as the statement with
// `condition` added, in the same order, each group's subqueries run once.
QString albumListStatement(const QString& condition = {});
QString artistListStatement(const QString& condition = {});

// One aggregate row to a record; none when the row has neither id nor name.
std::optional<Album> albumFromJson(const SqlRow& row);
std::optional<Artist> artistFromJson(const SqlRow& row);

// The first row (any list) of that album id: id and name are the id, the
// cover is that row's. Fails (DatabaseError) when no row has it.
QCoro::Task<Album> getAlbum(AppDatabase& db, QString albumId);

// Filtered by `type`: parent = the albums whose tracks have artist id
// `keyword`; favorite = with a favourite library track; search = name holds
// `keyword` (LIKE, A-Z case ignored).
lumo::Stream<QList<Album>> watchAlbumItems(AppDatabase& db, QString keyword, GetDataType type);
// As albums; `parent` has no artist list: the stream ends without a value.
lumo::Stream<QList<Artist>> watchArtistItems(AppDatabase& db, QString keyword, GetDataType type);

// Runs the unfiltered album list's statement, then the artist list's, on
// the worker and keeps their rows; after writes to `audios` each runs again
// once the writes have stopped for `quietMs`. For the time after start-up,
// when the library is idle: their statements take about a tenth of a second
// on a library of 100,000 tracks, and they give way to every other job the
// database is sent meanwhile (a search, a page, a favourite), starting again
// once the worker is free. `db` must outlive the runs it starts.
void keepGroupListsWarm(AppDatabase& db, int quietMs = 3000);

// Every "/"-separated part of every genre, trimmed, once; id = name.
QCoro::Task<QList<Genre>> getGenreItems(AppDatabase& db);
lumo::Stream<QList<Genre>> watchGenreItems(AppDatabase& db);

// The user track lists that hold tracks, ascending id: id = the list number,
// cover = the first track cover of the list, else kFallbackCover.
QCoro::Task<QList<Playlist>> getTracklistItems(AppDatabase& db);
// Re-delivered after each write to `audios`. The list names are read again
// (without waiting) at each delivery, so a renamed or new list shows from the
// delivery after that read.
lumo::Stream<QList<Playlist>> watchTracklistItems(AppDatabase& db);

// Builds the playlists from the lists and the rows of categories >= 100.
QList<Playlist> buildPlaylists(const QList<Category>& lists, const QList<Audio>& rows);

}  // namespace aggregates

// Copies with `hash` set (for the detail pages).
Album toAlbum(const Album& album, qint64 hash);
Artist toArtist(const Artist& artist, qint64 hash);
