#pragma once

// The Emby REST client: one method per list request, each answering the
// raw "Items" list, and link builders that only form addresses.
//
// Made by the Emby service after it logged in (or restored the account)
// through the same `mediabrowser::Connection`; the user id and the music
// library id never change afterwards. Three of the lists go through the
// "/emby" prefix, three name no user: the paths are the server's own, kept
// exactly. Links carry no credentials: the player and the image loader add
// the token header at fetch time (`Connection::headers`).

#include "api/emby/media_browser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class EmbyApi {
 public:
  EmbyApi(std::shared_ptr<mediabrowser::Connection> connection, QString userId, QString musicId);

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
  // An album's cover: the item's own primary image comes last.
  std::optional<QString> getArtistActLink(const QJsonObject& item) const;
  // "/emby/Audio/{id}/universal?UserId=U": no token in it.
  QString getStreamLink(const QString& id) const;

 private:
  QCoro::Task<QJsonArray> list(QString path, mediabrowser::Query query, QString failure);

  std::shared_ptr<mediabrowser::Connection> connection_;
  QString userId_;
  QString musicId_;
};
