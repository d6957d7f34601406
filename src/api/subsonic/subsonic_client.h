#pragma once

// Client of a Subsonic server (`SubSonicClient`) and its reply records.
//
// The lenient reader: payloads are read straight from the envelope by key
// path, and most missing keys fall back to defaults ("[Unknown Artist]").
// A missing payload gives an empty record for single items and a failure
// for lists; a list the server left out as empty is empty; a malformed entry
// of a list is skipped (json_rules.h). All operations are coroutines on the UI thread; the client is
// immutable once made, so several may run at once. Keep the client alive
// (hold its shared_ptr) until an operation completes.

#include "api/subsonic/subsonic_request.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace subsonic {

struct Song {
  QString id;
  QString title;
  QString album;
  QString artist;
  std::optional<QString> coverArt;
  std::optional<qint64> duration;  // seconds
  qint64 bitRate = 0;
  qint64 size = 0;
  QString path;
  QString albumId;
  QString artistId;
  QString type;
  bool operator==(const Song&) const = default;

  static Song fromJson(const QJsonObject& map);
};

struct Album {
  QString id;
  QString name;
  QString coverArt;
  qint64 songCount = 0;
  QString artist;
  QString artistId;
  QList<Song> songs;
  bool operator==(const Album&) const = default;

  static Album fromJson(const QJsonObject& map);
};

struct Artist {
  QString id;
  QString name;
  qint64 albumCount = 0;
  QString coverArt;
  QList<Album> albums;
  bool operator==(const Artist&) const = default;

  static Artist fromJson(const QJsonObject& map);
};

struct Genre {
  QString value;
  bool operator==(const Genre&) const = default;

  static Genre fromJson(const QJsonObject& map);
};

struct Playlist {
  QString id;
  QString name;
  QString coverArt;
  QList<Song> songs;
  bool operator==(const Playlist&) const = default;

  static Playlist fromJson(const QJsonObject& map);
};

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
