#pragma once

// Client of a Navidrome server (`NavidromeClient`) and its reply records.
//
// The strict reader: most keys of a reply are required, and replies read
// through `NavidromeResponse` must carry Navidrome's "type" and
// "serverVersion". A missing payload gives an empty record for single items
// and a failure for lists. Replies are decoded once by the transport (UTF-8
// unless the server names another charset); texts are not decoded again.
// Same threading and lifetime rules as SubSonicClient.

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

struct Song {
  QString id;
  QString title;
  QString album;
  QString artist;
  QString coverArt;
  QString created;
  qint64 duration = 0;
  qint64 bitRate = 0;
  qint64 size = 0;
  QString path;
  QString albumId;
  QString artistId;
  QString type;
  QString genre;
  std::optional<qint64> samplingRate;
  bool operator==(const Song&) const = default;

  enum class Rule { song, inAlbum, inPlaylist };
  static Song fromJson(const QJsonObject& map, Rule rule = Rule::song);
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

  // A map without "song" gives the empty album.
  static Album fromJson(const std::optional<QJsonObject>& map);
  static Album fromSong(const Song& song, qint64 songCount);
};

struct Artist {
  QString id;
  QString name;
  qint64 albumCount = 0;
  QList<Album> albums;
  bool operator==(const Artist&) const = default;

  static Artist fromJson(const std::optional<QJsonObject>& map);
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
  static Playlist fromJson(const std::optional<QJsonObject>& map);
};

struct SearchResult {
  std::optional<QList<Song>> songs;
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
  explicit NavidromeClient(Credentials credentials) : ServerClient(std::move(credentials)) {}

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
