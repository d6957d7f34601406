#pragma once

// Client of a Navidrome server (`NavidromeClient`), with the records of the
// Subsonic family read by the strict reader (Dialect::navidrome,
// subsonic_records.h).
//
// Replies read through `NavidromeResponse` must carry Navidrome's "type" and
// "serverVersion". A record needs its id (and a song its title); other keys
// may be missing or of another JSON type and read as absent, and a malformed
// entry of a list is skipped (json_rules.h). A missing payload gives an empty
// record for single items and a failure for lists; a list the server left
// out as empty is empty. Replies are decoded once by the transport (UTF-8
// unless the server names another charset); texts are not decoded again.
// Same threading and lifetime rules as SubSonicClient.

#include "api/subsonic/subsonic_records.h"
#include "api/subsonic/subsonic_request.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace navidrome {

using subsonic::AlbumParams;
using subsonic::ApiError;
using subsonic::Credentials;
using subsonic::SearchParams;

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

class NavidromeClient : public subsonic::ServerClient {
 public:
  explicit NavidromeClient(Credentials credentials, std::optional<QString> password = std::nullopt)
      : ServerClient(std::move(credentials), std::move(password)) {}

  QCoro::Task<QList<Album>> getAlbumList2(AlbumParams params);
  QCoro::Task<QList<Artist>> getArtists();
  QCoro::Task<Artist> getArtist(QString id);
  QCoro::Task<Album> getAlbum(QString id);
  QCoro::Task<QList<Genre>> getGenres();
  QCoro::Task<QList<Playlist>> getPlaylists();
  QCoro::Task<Playlist> getPlaylist(QString id);
  QCoro::Task<QList<Song>> getGenre(QString genre);
  QCoro::Task<SearchResult> search3(SearchParams params);
  QCoro::Task<QList<Song>> getSongs();
};

}  // namespace navidrome
