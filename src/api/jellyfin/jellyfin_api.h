#pragma once

// The Jellyfin REST client: Emby's twin (api/emby/emby_api.h) with its own
// paths and sort orders, no "/emby" prefix on the lists, the album cover
// taken like any other item's, and a plain stream address.

#include "api/emby/media_browser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class JellyfinApi {
 public:
  JellyfinApi(std::shared_ptr<mediabrowser::Connection> connection, QString userId, QString musicId);

  const mediabrowser::Connection& connection() const { return *connection_; }
  const QString& userId() const { return userId_; }
  const QString& musicId() const { return musicId_; }

  QCoro::Task<QJsonArray> getAlbums();
  QCoro::Task<QJsonArray> getAlbumsByArtist(QString artistId);
  QCoro::Task<QJsonArray> getGenres();
  QCoro::Task<QJsonArray> getArtists();
  QCoro::Task<QJsonArray> getPlaylists();
  QCoro::Task<QJsonArray> getSongsByGenre(QString genreId);
  QCoro::Task<QJsonArray> getPlaylistSongs(QString playlistId);
  QCoro::Task<QJsonArray> getSongsByArtist(QString artistId);
  QCoro::Task<QJsonArray> getSongsByAlbum(QString albumId);
  QCoro::Task<QJsonArray> getAllSongs();

  std::optional<QString> getCoverLink(const QJsonObject& item) const;
  // "/Audio/{id}/stream": no user and no token in it.
  QString getStreamLink(const QString& id) const;

 private:
  QCoro::Task<QJsonArray> list(QString path, mediabrowser::Query query, QString failure);

  std::shared_ptr<mediabrowser::Connection> connection_;
  QString userId_;
  QString musicId_;
};
