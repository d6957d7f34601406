/*
 * Asks a Jellyfin server for lists of albums, genres, artists, playlists and songs, and forms
 * cover and stream addresses. Each list method only picks a path, query pairs and a failure text,
 * and passes them through `list` to `mediabrowser::items` together with the shared connection. The
 * user id goes into most of the paths, while the library id narrows only the genre list. The link
 * builders start no request; they work from the connection's base address.
 */
#include "api/jellyfin/jellyfin_api.h"

#include <QUrl>

namespace {

using mediabrowser::kAlbumFields;
using mediabrowser::kFalse;
using mediabrowser::kTrue;
// The comma between the two sort keys is already written as %2C. Encoding this value a second time
// would turn it into %252C, which no longer reads as a list of two keys.
const QString kByDate = QStringLiteral("DateCreated%2CSortName");

// Ids placed between slashes go through here, since a slash or question mark inside one would
// change the path. Ids sent as query values are handed over as they are.
QString part(const QString& id) { return mediabrowser::pathPart(id); }

}  // namespace

JellyfinApi::JellyfinApi(std::shared_ptr<mediabrowser::Connection> connection, QString userId, QString musicId)
    : connection_(std::move(connection)), userId_(std::move(userId)), musicId_(std::move(musicId)) {}

// Not a coroutine itself: it returns the task that `items` makes, so the caller awaits that task
// directly. The strings are taken by value and moved on, which leaves no reference to a caller's
// temporary here.
QCoro::Task<QJsonArray> JellyfinApi::list(QString path, mediabrowser::Query query, QString failure) {
  return mediabrowser::items(connection_, std::move(path), std::move(query), std::move(failure));
}

// Oldest entries come first, and names settle equal dates. One request asks for 500 albums at most
// and no further page is requested, so of 620 albums at least 120 stay out.
QCoro::Task<QJsonArray> JellyfinApi::getAlbums() {
  return list(QStringLiteral("/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("IncludeItemTypes"), QStringLiteral("MusicAlbum")},
               {QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
               {QStringLiteral("SortBy"), kByDate},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load albums"));
}

// Newest releases first, unlike the other album list. The artist id is sent twice, as `ArtistIds`
// and as `AlbumArtistIds`, and the path names no user. At most 100 albums are asked for, starting
// at index 0.
QCoro::Task<QJsonArray> JellyfinApi::getAlbumsByArtist(QString artistId) {
  return list(QStringLiteral("/Items"),
              {{QStringLiteral("ArtistIds"), artistId},
               {QStringLiteral("SortOrder"), QStringLiteral("Descending")},
               {QStringLiteral("IncludeItemTypes"), QStringLiteral("MusicAlbum")},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Fields"), kAlbumFields},
               {QStringLiteral("Limit"), QStringLiteral("100")},
               {QStringLiteral("StartIndex"), QStringLiteral("0")},
               {QStringLiteral("CollapseBoxSetItems"), kFalse},
               {QStringLiteral("AlbumArtistIds"), artistId},
               {QStringLiteral("SortBy"), QStringLiteral("PremiereDate%2CProductionYear%2CSortname")}},
              QStringLiteral("Failed to load albums by artist"));
}

// The one list narrowed to the music library; without `ParentId` the request would name no library
// at all.
QCoro::Task<QJsonArray> JellyfinApi::getGenres() {
  return list(QStringLiteral("/Genres"), {{QStringLiteral("ParentId"), musicId_}}, QStringLiteral("Failed to load genres"));
}

// Sends no query, so neither the user, the library nor a limit is part of the request.
QCoro::Task<QJsonArray> JellyfinApi::getArtists() {
  return list(QStringLiteral("/Artists"), {}, QStringLiteral("Failed to load artists"));
}

// Sends no `Limit`, unlike the album and song lists, so the number of playlists is left to the
// server.
QCoro::Task<QJsonArray> JellyfinApi::getPlaylists() {
  return list(QStringLiteral("/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("SortBy"), QStringLiteral("SortName")},
               {QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
               {QStringLiteral("IncludeItemTypes"), QStringLiteral("Playlist")},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Fields"), QStringLiteral("PrimaryImageAspectRatio%2CSortName%2CCanDelete")},
               {QStringLiteral("StartIndex"), QStringLiteral("0")}},
              QStringLiteral("Failed to load playlists"));
}

// Names the sort keys but no `SortOrder`, so the direction is the server's default.
QCoro::Task<QJsonArray> JellyfinApi::getSongsByGenre(QString genreId) {
  return list(QStringLiteral("/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("GenreIds"), genreId},
               {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
               {QStringLiteral("SortBy"), kByDate},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load songs by genre"));
}

// The playlist id is in the path here, so the user has to travel as a query value. No `SortBy` is
// sent: the tracks come in the order the server gives them.
QCoro::Task<QJsonArray> JellyfinApi::getPlaylistSongs(QString playlistId) {
  return list(QStringLiteral("/Playlists/") + part(playlistId) + QStringLiteral("/Items"),
              {{QStringLiteral("Fields"), QStringLiteral("PrimaryImageAspectRatio")},
               {QStringLiteral("EnableImageTypes"), QStringLiteral("Primary%2CBackdrop%2CBanner%2CThumb")},
               {QStringLiteral("UserId"), userId_},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load songs in playlist"));
}

QCoro::Task<QJsonArray> JellyfinApi::getSongsByArtist(QString artistId) {
  return list(QStringLiteral("/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("ArtistIds"), artistId},
               {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load songs by artist"));
}

// The album is treated as the parent item, whereas genre and artist songs are found by a filter on
// their ids.
QCoro::Task<QJsonArray> JellyfinApi::getSongsByAlbum(QString albumId) {
  return list(QStringLiteral("/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("ParentId"), albumId},
               {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
               {QStringLiteral("SortBy"), kByDate},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load songs by album"));
}

QCoro::Task<QJsonArray> JellyfinApi::getAllSongs() {
  return list(QStringLiteral("/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
               {QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
               {QStringLiteral("SortBy"), kByDate},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load songs"));
}

std::optional<QString> JellyfinApi::getCoverLink(const QJsonObject& item) const {
  return mediabrowser::coverLink(connection_->baseUrl(), item);
}

// The base address is joined directly to a path that begins with a slash, so a base ending in one
// would give a double slash.
QString JellyfinApi::getStreamLink(const QString& id) const {
  return connection_->baseUrl() + QStringLiteral("/Audio/") + part(id) + QStringLiteral("/stream");
}
