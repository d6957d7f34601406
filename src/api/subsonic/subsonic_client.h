#pragma once

// Client of a Subsonic server (`SubSonicClient`).
//
// The lenient reader (Dialect::subsonic, subsonic_records.h): payloads are
// read straight from the envelope by key path, and most missing keys fall
// back to defaults ("[Unknown Artist]").
// A missing payload gives an empty record for single items and a failure
// for lists; a list the server left out as empty is empty; a malformed entry
// of a list is skipped (json_rules.h). All operations are coroutines on the UI thread; the client is
// immutable once made, so several may run at once. Keep the client alive
// (hold its shared_ptr) until an operation completes.

#include "api/subsonic/subsonic_records.h"
#include "api/subsonic/subsonic_request.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace subsonic {

class SubSonicClient : public ServerClient {
 public:
  explicit SubSonicClient(Credentials credentials, std::optional<QString> password = std::nullopt)
      : ServerClient(std::move(credentials), std::move(password)) {}

  QCoro::Task<QList<Album>> getAlbumList2(AlbumParams params);
  QCoro::Task<QList<Artist>> getArtists();
  QCoro::Task<Artist> getArtist(QString id);
  QCoro::Task<Album> getAlbum(QString id);
  QCoro::Task<QList<Genre>> getGenres();
  QCoro::Task<QList<Playlist>> getPlaylists();
  QCoro::Task<Playlist> getPlaylist(QString id);
  // getSongsByGenre, at most 500 songs.
  QCoro::Task<QList<Song>> getGenre(QString genre);
  // Every song of the server through search3, 500 a page.
  QCoro::Task<QList<Song>> getSongs();
};

}  // namespace subsonic
