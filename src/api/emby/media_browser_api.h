#pragma once

// The Emby and Jellyfin REST client: one method per list request, each
// answering the raw "Items" list, and link builders that only form
// addresses. The two servers grew from one code base; what each asks its
// own way is its `Dialect` (a path prefix, sort orders, where a playlist's
// tracks live, the stream address, the album cover rule, the token header).
// The paths and queries are the servers' own, kept exactly.
//
// Made by the service after it logged in (or restored the account) through
// a `mediabrowser::Connection`; the user id and the music library id never
// change afterwards. Links carry no credentials: the player and the image
// loader add the token header at fetch time (`Connection::headers`).

#include "api/emby/media_browser.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace mediabrowser {

struct Dialect {
  // The header the token travels in ("X-Emby-Token", "x-mediabrowser-token").
  QByteArray tokenHeader;
  // Before the all-albums and all-songs paths and the stream address ("/emby").
  QString prefix;
  // "SortBy" of the albums, all songs, and the songs of a genre or album;
  // none: the server's default order (no "SortBy" sent).
  std::optional<QString> byDate;
  // "SortBy" of an artist's albums, and of the playlists.
  std::optional<QString> artistAlbumsOrder;
  std::optional<QString> playlistsOrder;
  // A playlist's tracks: the user's items under the playlist (Emby), or the
  // playlist's own items with the user as a query value (Jellyfin).
  bool playlistItemsOfPlaylist = false;
  // The stream: ".../universal?UserId=U" (Emby) or ".../stream" (Jellyfin).
  bool universalStream = false;
  // An album's cover: its primary image item before its own primary image
  // (Emby), or the rule of any other item (Jellyfin).
  bool albumCoverItemFirst = false;
};

const Dialect& embyDialect();
const Dialect& jellyfinDialect();

}  // namespace mediabrowser

class MediaBrowserApi {
 public:
  MediaBrowserApi(const mediabrowser::Dialect& dialect, std::shared_ptr<mediabrowser::Connection> connection,
                  QString userId, QString musicId);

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
  // An album's cover, by the dialect's rule.
  std::optional<QString> getAlbumCoverLink(const QJsonObject& item) const;
  // No token in it.
  QString getStreamLink(const QString& id) const;

 private:
  QCoro::Task<QJsonArray> list(QString path, mediabrowser::Query query, QString failure);
  QString userItems() const;

  mediabrowser::Dialect dialect_;
  std::shared_ptr<mediabrowser::Connection> connection_;
  QString userId_;
  QString musicId_;
};
