#pragma once

// What the Navidrome client (navidrome_client.h) reads from an envelope,
// by the strict rules (Dialect::navidrome, subsonic_records.h).
//
// An envelope read through `NavidromeResponse` must carry Navidrome's
// "type" and "serverVersion". A record needs its id (and a song its title);
// other keys may be missing or of another JSON type and read as absent, and
// a malformed entry of a list is skipped (json_rules.h). A missing payload
// gives an empty record for single items and an ApiError for lists; a list
// the server left out as empty is empty.
//
// Pure functions of the decoded envelope (subsonic_reply.h), any thread.

#include "api/subsonic/subsonic_records.h"
#include "api/subsonic/subsonic_reply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace navidrome {

using subsonic::ApiError;

using subsonic::Album;
using subsonic::Artist;
using subsonic::Genre;
using subsonic::Playlist;
using subsonic::Song;

struct SearchResult {
  std::optional<QList<Song>> songs;
  qsizetype received = 0;  // entries in the answer, before malformed ones were skipped
  static SearchResult fromJson(const std::optional<QJsonObject>& map);
};

struct ArtistIndex {
  QList<Artist> artists;
  static ArtistIndex fromJson(const QJsonObject& map);
};

struct Artists {
  std::optional<ArtistIndex> index;
  static Artists fromJson(const std::optional<QJsonObject>& map);
};

struct NavidromeResponse {
  QString type;
  Artists artists;
  Artist artist;
  Album album;
  std::optional<QList<Genre>> genres;
  SearchResult searchResult3;
  std::optional<QList<Playlist>> playlists;
  Playlist playlist;
  std::optional<QList<Album>> albumList2;

  // Reads the "subsonic-response" envelope.
  static NavidromeResponse fromJson(const QJsonObject& envelope);
};

// Each method's result from its envelope; a list the envelope lacks is an ApiError.
QList<Album> albumList2Of(const QJsonObject& envelope);    // getAlbumList2
QList<Artist> artistsOf(const QJsonObject& envelope);      // getArtists
Artist artistOf(const QJsonObject& envelope);              // getArtist
Album albumOf(const QJsonObject& envelope);                // getAlbum
QList<Genre> genresOf(const QJsonObject& envelope);        // getGenres
QList<Playlist> playlistsOf(const QJsonObject& envelope);  // getPlaylists
Playlist playlistOf(const QJsonObject& envelope);          // getPlaylist
QList<Song> songsByGenreOf(const QJsonObject& envelope);   // getSongsByGenre
SearchResult searchResultOf(const QJsonObject& envelope);  // search3
// A page of the listing of every song (search3): the envelope's own rules
// checked, its song list found but not read (readSongs(list,
// Dialect::navidrome) reads it); none when the page has none.
std::optional<QJsonArray> searchPage(const QJsonObject& envelope);

}  // namespace navidrome
