#pragma once

// Client of a Navidrome server (`NavidromeClient`), with the records of the
// Subsonic family read by the strict reader (navidrome_response.h).
//
// Replies are decoded once by the transport (UTF-8 unless the server names
// another charset); texts are not decoded again. Same threading and
// lifetime rules as SubSonicClient.

#include "api/navidrome/navidrome_response.h"
#include "api/subsonic/subsonic_records.h"
#include "api/subsonic/subsonic_request.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace navidrome {

using subsonic::AlbumParams;
using subsonic::Credentials;
using subsonic::SearchParams;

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
