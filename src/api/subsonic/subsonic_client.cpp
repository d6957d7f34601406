/*
 * Fetches one method's envelope through transport_ and hands it to the lenient reader for that
 * method. What a reader throws passes through the task to whoever awaits it. Listing all songs is
 * the exception: searchAllSongs gets the transport and two readers and does the requests itself.
 */
#include "api/subsonic/subsonic_client.h"

#include "api/subsonic/subsonic_payloads.h"

namespace subsonic {

QCoro::Task<QList<Album>> SubSonicClient::getAlbumList2(AlbumParams params) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getAlbumList2"), QLatin1Char('&') + params.toString());
  co_return lenient::albumList2(env);
}

QCoro::Task<QList<Artist>> SubSonicClient::getArtists() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getArtists"));
  co_return lenient::artists(env);
}

// A reply without "artist" does not throw but gives an empty Artist, so a caller has to look at
// the id to tell that nothing was found.
QCoro::Task<Artist> SubSonicClient::getArtist(QString id) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getArtist"), param(QStringLiteral("id"), id));
  co_return lenient::artist(env);
}

QCoro::Task<Album> SubSonicClient::getAlbum(QString id) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getAlbum"), param(QStringLiteral("id"), id));
  co_return lenient::album(env);
}

QCoro::Task<QList<Genre>> SubSonicClient::getGenres() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getGenres"));
  co_return lenient::genres(env);
}

QCoro::Task<QList<Playlist>> SubSonicClient::getPlaylists() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getPlaylists"));
  co_return lenient::playlists(env);
}

QCoro::Task<Playlist> SubSonicClient::getPlaylist(QString id) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getPlaylist"), param(QStringLiteral("id"), id));
  co_return lenient::playlist(env);
}

QCoro::Task<QList<Song>> SubSonicClient::getGenre(QString genre) {
  // No further page is requested: a genre of 800 songs yields 500 at most.
  const QJsonObject env = co_await transport_.get(QStringLiteral("getSongsByGenre"), param(QStringLiteral("genre"), genre),
                                                  QStringLiteral("&count=500"));
  co_return lenient::songsByGenre(env);
}

QCoro::Task<QList<Song>> SubSonicClient::getSongs() {
  // The first reader takes the raw "song" array out of a page and the second makes records of it.
  // Malformed entries drop out only in the second, so a page of 500 with two bad songs still shows
  // 500 raw entries but gives 498 records.
  auto listing = searchAllSongs(
      transport_, [](const QJsonObject& env) { return lenient::searchPage(env); },
      [](const QJsonArray& songs) { return readSongs(songs, Dialect::subsonic); });
  co_return co_await std::move(listing);
}

}  // namespace subsonic
