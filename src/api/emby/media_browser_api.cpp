/*
 * Serves Emby and Jellyfin with one set of methods, reading the points where they differ from a
 * `Dialect` chosen at construction. A list method builds its path from `userItems` or a fixed
 * route, adds the dialect's prefix where needed, and lets `present` drop the sort entries the
 * dialect leaves unset. `list` then passes the result to the shared connection, which encodes,
 * sends and checks it. Cover and stream links are only put together from the base URL, with no
 * request made.
 */
#include "api/emby/media_browser_api.h"

#include <QUrl>

#include <initializer_list>
#include <utility>

namespace mediabrowser {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// Each unset sort order means that "SortBy" is not sent at all, which is different from sending it
// empty.
const Dialect& embyDialect() {
  static const Dialect emby{
      .tokenHeader = "X-Emby-Token",
      .prefix = QStringLiteral("/emby"),
      .byDate = std::nullopt,
      .artistAlbumsOrder = std::nullopt,
      .playlistsOrder = std::nullopt,
      .playlistItemsOfPlaylist = false,
      .universalStream = true,
      .albumCoverItemFirst = true,
  };
  return emby;
}

// The empty prefix makes `prefix + userItems()` equal to the plain path, so callers need no branch
// for it. The "%2C" in the sort orders is encoded once more on sending and goes out as "%252C".
const Dialect& jellyfinDialect() {
  static const Dialect jellyfin{
      .tokenHeader = "x-mediabrowser-token",
      .prefix = QString(),
      .byDate = QStringLiteral("DateCreated%2CSortName"),
      .artistAlbumsOrder = QStringLiteral("PremiereDate%2CProductionYear%2CSortname"),
      .playlistsOrder = QStringLiteral("SortName"),
      .playlistItemsOfPlaylist = true,
      .universalStream = false,
      .albumCoverItemFirst = false,
  };
  return jellyfin;
}

}  // namespace mediabrowser

namespace {

using mediabrowser::kAlbumFields;
using mediabrowser::kFalse;
using mediabrowser::kTrue;
using mediabrowser::Query;

// For ids placed in a path only; query values are encoded later by `queryText`.
QString part(const QString& id) { return mediabrowser::pathPart(id); }

// A query without the entries whose value the dialect leaves out.
Query present(std::initializer_list<std::pair<QString, std::optional<QString>>> entries) {
  // Keeps the order of the entries. Only an unset value is dropped: an empty text stays and goes
  // out as "Name=". With the Emby dialect the five entries of `getAlbums` become four, with
  // Jellyfin all five remain.
  Query out;
  for (const auto& [name, value] : entries)
    if (value) out.append({name, *value});
  return out;
}

}  // namespace

MediaBrowserApi::MediaBrowserApi(const mediabrowser::Dialect& dialect,
                                 std::shared_ptr<mediabrowser::Connection> connection, QString userId, QString musicId)
    : dialect_(dialect), connection_(std::move(connection)), userId_(std::move(userId)), musicId_(std::move(musicId)) {}

// The shared pointer is handed over by value, so a request that is still running keeps the
// connection even when this object is gone.
QCoro::Task<QJsonArray> MediaBrowserApi::list(QString path, Query query, QString failure) {
  return mediabrowser::items(connection_, std::move(path), std::move(query), std::move(failure));
}

// Starts with "/" and carries no prefix, so a caller can put the dialect's prefix in front: for
// user "u", "/emby/Users/u/Items" on Emby and "/Users/u/Items" on Jellyfin.
QString MediaBrowserApi::userItems() const { return QStringLiteral("/Users/") + part(userId_) + QStringLiteral("/Items"); }

// At most 500 albums come back, since no further page is requested. Without a "SortBy", as on
// Emby, the server's own default decides what "Ascending" applies to.
QCoro::Task<QJsonArray> MediaBrowserApi::getAlbums() {
  return list(dialect_.prefix + userItems(),
              present({{QStringLiteral("IncludeItemTypes"), QStringLiteral("MusicAlbum")},
                       {QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
                       {QStringLiteral("SortBy"), dialect_.byDate},
                       {QStringLiteral("Recursive"), kTrue},
                       {QStringLiteral("Limit"), QStringLiteral("500")}}),
              QStringLiteral("Failed to load albums"));
}

// The route has neither prefix nor user for both dialects. The artist id is sent under two names,
// and the dialect's sort order comes last in the query.
QCoro::Task<QJsonArray> MediaBrowserApi::getAlbumsByArtist(QString artistId) {
  return list(QStringLiteral("/Items"),
              present({{QStringLiteral("ArtistIds"), artistId},
                       {QStringLiteral("SortOrder"), QStringLiteral("Descending")},
                       {QStringLiteral("IncludeItemTypes"), QStringLiteral("MusicAlbum")},
                       {QStringLiteral("Recursive"), kTrue},
                       {QStringLiteral("Fields"), kAlbumFields},
                       {QStringLiteral("Limit"), QStringLiteral("100")},
                       {QStringLiteral("StartIndex"), QStringLiteral("0")},
                       {QStringLiteral("CollapseBoxSetItems"), kFalse},
                       {QStringLiteral("AlbumArtistIds"), artistId},
                       {QStringLiteral("SortBy"), dialect_.artistAlbumsOrder}}),
              QStringLiteral("Failed to load albums by artist"));
}

// Limited to the music library by its id; neither the dialect nor the user plays a part.
QCoro::Task<QJsonArray> MediaBrowserApi::getGenres() {
  return list(QStringLiteral("/Genres"), {{QStringLiteral("ParentId"), musicId_}}, QStringLiteral("Failed to load genres"));
}

QCoro::Task<QJsonArray> MediaBrowserApi::getArtists() {
  return list(QStringLiteral("/Artists"), {}, QStringLiteral("Failed to load artists"));
}

// Uses the path without the prefix on both servers, unlike `getAlbums` and `getAllSongs`. No
// "Limit" is sent, so the number of playlists is left to the server.
QCoro::Task<QJsonArray> MediaBrowserApi::getPlaylists() {
  return list(userItems(),
              present({{QStringLiteral("SortBy"), dialect_.playlistsOrder},
                       {QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
                       {QStringLiteral("IncludeItemTypes"), QStringLiteral("Playlist")},
                       {QStringLiteral("Recursive"), kTrue},
                       {QStringLiteral("Fields"), QStringLiteral("PrimaryImageAspectRatio%2CSortName%2CCanDelete")},
                       {QStringLiteral("StartIndex"), QStringLiteral("0")}}),
              QStringLiteral("Failed to load playlists"));
}

// No "SortOrder" accompanies the sort key, here and in `getSongsByAlbum`, so the direction is the
// server's default.
QCoro::Task<QJsonArray> MediaBrowserApi::getSongsByGenre(QString genreId) {
  return list(userItems(),
              present({{QStringLiteral("GenreIds"), genreId},
                       {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
                       {QStringLiteral("SortBy"), dialect_.byDate},
                       {QStringLiteral("Recursive"), kTrue},
                       {QStringLiteral("Limit"), QStringLiteral("500")}}),
              QStringLiteral("Failed to load songs by genre"));
}

QCoro::Task<QJsonArray> MediaBrowserApi::getPlaylistSongs(QString playlistId) {
  const QString failure = QStringLiteral("Failed to load songs in playlist");
  // Two different routes lead to the same kind of list. With this flag the playlist is part of the
  // path and the user moves into the query, raw because it is encoded there on sending. Otherwise
  // the user is in the path and the playlist is the "ParentId" of an ordinary item listing.
  if (dialect_.playlistItemsOfPlaylist)
    return list(QStringLiteral("/Playlists/") + part(playlistId) + QStringLiteral("/Items"),
                {{QStringLiteral("Fields"), QStringLiteral("PrimaryImageAspectRatio")},
                 {QStringLiteral("EnableImageTypes"), QStringLiteral("Primary%2CBackdrop%2CBanner%2CThumb")},
                 {QStringLiteral("UserId"), userId_},
                 {QStringLiteral("Limit"), QStringLiteral("500")}},
                failure);
  return list(dialect_.prefix + userItems(),
              {{QStringLiteral("Fields"), QStringLiteral("PrimaryImageAspectRatio")},
               {QStringLiteral("Limit"), QStringLiteral("500")},
               {QStringLiteral("ParentId"), playlistId}},
              failure);
}

// Nothing here depends on the dialect, so the query is a plain list that needs no `present`.
// Adding a dialect value means wrapping it as the neighbouring methods do.
QCoro::Task<QJsonArray> MediaBrowserApi::getSongsByArtist(QString artistId) {
  return list(userItems(),
              {{QStringLiteral("ArtistIds"), artistId},
               {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load songs by artist"));
}

QCoro::Task<QJsonArray> MediaBrowserApi::getSongsByAlbum(QString albumId) {
  return list(userItems(),
              present({{QStringLiteral("ParentId"), albumId},
                       {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
                       {QStringLiteral("SortBy"), dialect_.byDate},
                       {QStringLiteral("Recursive"), kTrue},
                       {QStringLiteral("Limit"), QStringLiteral("500")}}),
              QStringLiteral("Failed to load songs by album"));
}

// The same request as `getAlbums` with another item type, so its cap of 500 applies to the songs
// of the whole library.
QCoro::Task<QJsonArray> MediaBrowserApi::getAllSongs() {
  return list(dialect_.prefix + userItems(),
              present({{QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
                       {QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
                       {QStringLiteral("SortBy"), dialect_.byDate},
                       {QStringLiteral("Recursive"), kTrue},
                       {QStringLiteral("Limit"), QStringLiteral("500")}}),
              QStringLiteral("Failed to load songs"));
}

// The dialect is not consulted: the image links contain "/emby/Items/" for both servers.
std::optional<QString> MediaBrowserApi::getCoverLink(const QJsonObject& item) const {
  return mediabrowser::coverLink(connection_->baseUrl(), item);
}

// The flag changes only which image wins when an item names several. With a single image source,
// both branches give the same link.
std::optional<QString> MediaBrowserApi::getAlbumCoverLink(const QJsonObject& item) const {
  if (dialect_.albumCoverItemFirst) return mediabrowser::albumCoverLink(connection_->baseUrl(), item);
  return getCoverLink(item);
}

// For id "42" and user "u", the base URL is followed by "/emby/Audio/42/universal?UserId=u" on
// Emby and by "/Audio/42/stream" on Jellyfin, which names no user. `isMediaBrowserLink` tests for
// exactly these two path endings, so a new form has to be added to its pattern as well.
QString MediaBrowserApi::getStreamLink(const QString& id) const {
  const QString audio = connection_->baseUrl() + dialect_.prefix + QStringLiteral("/Audio/") + part(id);
  if (dialect_.universalStream)
    return audio + QStringLiteral("/universal?UserId=") + QString::fromLatin1(QUrl::toPercentEncoding(userId_));
  return audio + QStringLiteral("/stream");
}
