/*
 * Each list call is turned into a path and an ordered set of query pairs, then handed through
 * `list` to the shared connection, which sends the request and parses the answer. Ids that become
 * part of a path are percent-encoded here with `part`; ids in a query are passed raw, because the
 * connection encodes query values itself. The link builders send nothing: they join the
 * connection's base URL with fields of an item or with an id. Failures of a list surface as
 * exceptions from the awaited task, worded with the message given beside each query.
 */
#include "api/emby/emby_api.h"

#include <QUrl>

namespace {

using mediabrowser::kAlbumFields;
using mediabrowser::kFalse;
using mediabrowser::kTrue;

// Keeps an id inside one path segment: "a/b" becomes "a%2Fb" and adds no level to the path. Do not
// use it on query values, which would then be encoded twice.
QString part(const QString& id) { return mediabrowser::pathPart(id); }

}  // namespace

EmbyApi::EmbyApi(std::shared_ptr<mediabrowser::Connection> connection, QString userId, QString musicId)
    : connection_(std::move(connection)), userId_(std::move(userId)), musicId_(std::move(musicId)) {}

// Goes through the free `items` rather than the connection's own method, because that one takes
// the shared pointer by value and so keeps the connection alive even if this object is destroyed
// while the request runs.
QCoro::Task<QJsonArray> EmbyApi::list(QString path, mediabrowser::Query query, QString failure) {
  return mediabrowser::items(connection_, std::move(path), std::move(query), std::move(failure));
}

// "Limit" caps the answer and no second request follows: of 620 albums, at most 500 are asked for.
QCoro::Task<QJsonArray> EmbyApi::getAlbums() {
  return list(QStringLiteral("/emby/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("IncludeItemTypes"), QStringLiteral("MusicAlbum")},
               {QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load albums"));
}

// The artist id is sent twice, under "ArtistIds" and "AlbumArtistIds". `kAlbumFields` already
// holds "%2C" and is encoded again on sending, so replacing those by plain commas would change
// what the server receives.
QCoro::Task<QJsonArray> EmbyApi::getAlbumsByArtist(QString artistId) {
  return list(QStringLiteral("/Items"),
              {{QStringLiteral("ArtistIds"), artistId},
               {QStringLiteral("SortOrder"), QStringLiteral("Descending")},
               {QStringLiteral("IncludeItemTypes"), QStringLiteral("MusicAlbum")},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Fields"), kAlbumFields},
               {QStringLiteral("Limit"), QStringLiteral("100")},
               {QStringLiteral("StartIndex"), QStringLiteral("0")},
               {QStringLiteral("CollapseBoxSetItems"), kFalse},
               {QStringLiteral("AlbumArtistIds"), artistId}},
              QStringLiteral("Failed to load albums by artist"));
}

// Scoped by the music library id instead of the user id, so the result depends on the `musicId`
// given at construction.
QCoro::Task<QJsonArray> EmbyApi::getGenres() {
  return list(QStringLiteral("/Genres"), {{QStringLiteral("ParentId"), musicId_}}, QStringLiteral("Failed to load genres"));
}

// With an empty query the address gets no "?" at all. No "Limit" is sent either, so the answer
// size is bounded only by the connection's byte cap.
QCoro::Task<QJsonArray> EmbyApi::getArtists() {
  return list(QStringLiteral("/Artists"), {}, QStringLiteral("Failed to load artists"));
}

QCoro::Task<QJsonArray> EmbyApi::getPlaylists() {
  return list(QStringLiteral("/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
               {QStringLiteral("IncludeItemTypes"), QStringLiteral("Playlist")},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Fields"), QStringLiteral("PrimaryImageAspectRatio%2CSortName%2CCanDelete")},
               {QStringLiteral("StartIndex"), QStringLiteral("0")}},
              QStringLiteral("Failed to load playlists"));
}

QCoro::Task<QJsonArray> EmbyApi::getSongsByGenre(QString genreId) {
  return list(QStringLiteral("/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("GenreIds"), genreId},
               {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load songs by genre"));
}

// The playlist is addressed as a parent item, without the type filter and "Recursive" that the
// other song lists send.
QCoro::Task<QJsonArray> EmbyApi::getPlaylistSongs(QString playlistId) {
  return list(QStringLiteral("/emby/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("Fields"), QStringLiteral("PrimaryImageAspectRatio")},
               {QStringLiteral("Limit"), QStringLiteral("500")},
               {QStringLiteral("ParentId"), playlistId}},
              QStringLiteral("Failed to load songs in playlist"));
}

QCoro::Task<QJsonArray> EmbyApi::getSongsByArtist(QString artistId) {
  return list(QStringLiteral("/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("ArtistIds"), artistId},
               {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load songs by artist"));
}

// An album's songs are found by parent id, an artist's by the "ArtistIds" filter; the rest of the
// two queries is the same.
QCoro::Task<QJsonArray> EmbyApi::getSongsByAlbum(QString albumId) {
  return list(QStringLiteral("/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("ParentId"), albumId},
               {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load songs by album"));
}

// Differs from `getAlbums` only in the item type and the failure message, so the cap of 500 holds
// here for the whole library.
QCoro::Task<QJsonArray> EmbyApi::getAllSongs() {
  return list(QStringLiteral("/emby/Users/") + part(userId_) + QStringLiteral("/Items"),
              {{QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
               {QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
               {QStringLiteral("Recursive"), kTrue},
               {QStringLiteral("Limit"), QStringLiteral("500")}},
              QStringLiteral("Failed to load songs"));
}

std::optional<QString> EmbyApi::getCoverLink(const QJsonObject& item) const {
  return mediabrowser::coverLink(connection_->baseUrl(), item);
}

std::optional<QString> EmbyApi::getArtistActLink(const QJsonObject& item) const {
  return mediabrowser::albumCoverLink(connection_->baseUrl(), item);
}

// Both ids are encoded here because this link never passes through `queryText`. For id "42" and
// user "u 1" the base URL is followed by "/emby/Audio/42/universal?UserId=u%201".
// `isMediaBrowserLink` recognises this path shape, so the two must change together.
QString EmbyApi::getStreamLink(const QString& id) const {
  return connection_->baseUrl() + QStringLiteral("/emby/Audio/") + part(id) + QStringLiteral("/universal?UserId=") +
         QString::fromLatin1(QUrl::toPercentEncoding(userId_));
}
