/*
 * Changes favourites, deletes and edits tracks, and opens album and artist pages. Each track
 * change goes to two places, the database and the playback port, and tracks are matched in the
 * queue by hash. Favourite and delete writes are started without being awaited, so the queue and
 * providers change without waiting for the disk, while an edit awaits each save before it touches
 * playback. The detail pages first get their record, then fill the shared provider, then push the
 * route.
 */
#include "library/library_actions.h"

#include "foundation/log.h"
#include "database/aggregates.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "library/view_streams.h"
#include "sources/source_service.h"

#include <QSet>

#include <stdexcept>

namespace library {
namespace {

// Runs a write nobody waits for; its failure is logged, not lost.
QCoro::Task<> startWrite(QCoro::Task<> write, QString what) {
  try {
    // The task is a by-value parameter, so it lives in this coroutine's frame until the write
    // ends, even though callers drop the returned task at once.
    co_await std::move(write);
  } catch (...) {
    Log::e(what + QString::fromUtf8(" failed: ") + exceptionText(std::current_exception()));
  }
}

// Only the change matters to watchers, not the value; negating it makes each set differ from the
// last.
void flipUpdate() { updateProvider().set(!updateProvider().read()); }

}  // namespace

void toggleFavorite(const QList<Audio>& tracks, bool favorite) {
  QList<Audio> changed;
  for (const Audio& track : tracks) {
    // Tracks already in the wanted state cause no write and are not published.
    if (track.favorite == favorite) continue;
    AudioChanges change;
    change.favorite = favorite;
    startWrite(database().updateFavoriteItem(toAudio(track, change)), QStringLiteral("toggleFavorite"));
    changed.append(track);
  }
  publishFavorites(changed, favorite);
  flipUpdate();
}

// An empty queue also gives 0, so callers that need a real position must check for emptiness
// themselves.
int indexPlaylist() {
  const QList<Audio> queue = playback().queue();
  if (queue.isEmpty()) return 0;
  return indexByHash(queue, playback().current().hash);
}

void deleteAudios(const QList<Audio>& tracks) {
  PlaybackPort& play = playback();
  QList<Audio> queue = play.queue();
  const Audio current = play.current();
  int p = indexPlaylist();
  // The emptiness test is needed because indexPlaylist gives 0 for an empty queue too.
  const bool wasQueued = !queue.isEmpty() && p >= 0;

  bool currentDeleted = false;
  for (const Audio& track : tracks) {
    if (track.hash == current.hash) currentDeleted = true;
    const int i = indexByHash(queue, track.hash);
    if (i < 0) continue;
    queue.removeAt(i);
    // Keeps p on the current track's place as earlier entries go. With queue A B C D and C
    // current, p is 2; deleting A makes it 1, deleting C leaves it 1, and queue[1] is then D.
    if (i < p) --p;
  }
  const bool isEmptyTrack = current.hash == Audio::empty().hash && current.id == Audio::empty().id;

  if (queue.isEmpty()) {
    // Only a deleted current track is stopped; one that was never queued plays on.
    if (currentDeleted || wasQueued) play.setCurrent(Audio::empty(), true);
  } else if (indexByHash(queue, current.hash) < 0 && !isEmptyTrack) {
    // With D current in A B C D, deleting D leaves p at 3, and the minimum with the last index 2
    // picks C.
    if (wasQueued) {
      // The entry that moved into the current place; the one before when the
      // current track was the last entry.
      play.setCurrent(queue[qMin<qsizetype>(p, queue.size() - 1)], true);
    } else if (currentDeleted) {
      play.setCurrent(queue.first(), true);
    }
  }
  play.setQueue(queue, true);
  flipUpdate();

  // Tracks with a negative id are left out of the database delete; they have still left the queue
  // above.
  QList<Audio> stored;
  for (const Audio& track : tracks)
    if (track.id >= 0) stored.append(track);
  // A local file's track is remembered as deleted, so that no scan of its
  // folder brings it back.
  if (!stored.isEmpty()) startWrite(database().deleteFromLibrary(stored), QStringLiteral("deleteAudios"));
}

QCoro::Task<> updateAudio(QList<Audio> tracks) {
  bool queueChanged = false;
  for (const Audio& track : tracks) {
    auto saving = database().updateItem(track);
    co_await std::move(saving);
    Log::d(QString::fromUtf8("updateAudio: ") + track.toString());
    // Playback is read again after each await, because the queue and the current track may have
    // changed while the save was pending.
    PlaybackPort& play = playback();
    if (track.hash == play.current().hash) play.updateCurrent(track);
    QList<Audio> queue = play.queue();
    const int i = indexByHash(queue, track.hash);
    if (i >= 0) {
      queue[i] = track;
      // Keep the state in step at once; it is stored after the last track.
      play.setQueue(queue, false);
      queueChanged = true;
    }
  }
  if (queueChanged) playback().setQueue(playback().queue(), true);
}

QCoro::Task<Album> getAlbumItem(QString id, int sourceType) {
  if (sourceType < 1) {
    auto reading = aggregates::getAlbum(database(), id);
    co_return co_await std::move(reading);
  }
  auto asking = serviceFor(sourceType).album(id);
  co_return co_await std::move(asking);
}

QCoro::Task<Artist> getArtistItem(QString id, int sourceType) {
  if (sourceType > 0) {
    auto asking = serviceFor(sourceType).artist(id);
    co_return co_await std::move(asking);
  }
  // No lookup is made here: the id doubles as the name.
  Artist artist;
  artist.id = id;
  artist.name = id;
  artist.sourceType = sourceType;
  co_return artist;
}

QCoro::Task<> pushAlbumDetail(QString route, int sourceType, AlbumTarget target) {
  Album album;
  if (target.album) {
    // A given record wins over an id, and nothing is loaded then.
    album = *target.album;
  } else {
    if (!target.albumId) throw std::invalid_argument("pushAlbumDetail needs an album or its id");
    auto loading = getAlbumItem(*target.albumId, sourceType);
    album = co_await std::move(loading);
  }
  if (target.hash) album = toAlbum(album, *target.hash);
  // Set before the push, so that a page opened by the hook already finds this album.
  albumProvider().set(album);
  pushRoute(route, album);
}

QCoro::Task<> pushArtistDetail(QString route, int sourceType, ArtistTarget target) {
  Artist artist;
  if (target.artist) {
    artist = *target.artist;
  } else {
    if (!target.artistId) throw std::invalid_argument("pushArtistDetail needs an artist or its id");
    auto loading = getArtistItem(*target.artistId, sourceType);
    artist = co_await std::move(loading);
  }
  if (target.hash) artist = toArtist(artist, *target.hash);
  artistProvider().set(artist);
  pushRoute(route, artist);
}

}  // namespace library

namespace AudioEx {

void toggleFavorite(const Audio& track) {
  // The new value is the opposite of the flag in the passed copy, not of what the database holds,
  // so a stale copy writes its own opposite.
  AudioChanges change;
  change.favorite = !track.favorite;
  library::startWrite(library::database().updateFavoriteItem(toAudio(track, change)),
                      QStringLiteral("toggleFavorite"));
  library::publishFavorites({track}, change.favorite.value_or(false));
}

}  // namespace AudioEx
