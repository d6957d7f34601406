/*
 * Each call sends a GET through the base class's transport_ and hands the decoded envelope to the
 * matching reader of navidrome_response.h, so no JSON is picked apart here. getSongs is the
 * exception: it passes searchAllSongs the transport and two callbacks that find and read a page.
 * An ApiError thrown by a reader leaves the coroutine and is rethrown where the caller awaits the
 * task.
 */
#include "api/navidrome/navidrome_client.h"

namespace navidrome {

QCoro::Task<QList<Album>> NavidromeClient::getAlbumList2(AlbumParams params) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getAlbumList2"), QLatin1Char('&') + params.toString());
  co_return albumList2Of(env);
}

QCoro::Task<QList<Artist>> NavidromeClient::getArtists() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getArtists"));
  co_return artistsOf(env);
}

QCoro::Task<Artist> NavidromeClient::getArtist(QString id) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getArtist"), subsonic::param(QStringLiteral("id"), id));
  co_return artistOf(env);
}

QCoro::Task<Album> NavidromeClient::getAlbum(QString id) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getAlbum"), subsonic::param(QStringLiteral("id"), id));
  co_return albumOf(env);
}

QCoro::Task<QList<Genre>> NavidromeClient::getGenres() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getGenres"));
  co_return genresOf(env);
}

QCoro::Task<QList<Playlist>> NavidromeClient::getPlaylists() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getPlaylists"));
  co_return playlistsOf(env);
}

QCoro::Task<Playlist> NavidromeClient::getPlaylist(QString id) {
  const QJsonObject env =
      co_await transport_.get(QStringLiteral("getPlaylist"), subsonic::param(QStringLiteral("id"), id));
  co_return playlistOf(env);
}

QCoro::Task<QList<Song>> NavidromeClient::getGenre(QString genre) {
  // One request with count=500 and no offset: the result is a single page, not a walk through the
  // whole genre.
  const QJsonObject env = co_await transport_.get(QStringLiteral("getSongsByGenre"),
                                                  subsonic::param(QStringLiteral("genre"), genre), QStringLiteral("&count=500"));
  co_return songsByGenreOf(env);
}

QCoro::Task<SearchResult> NavidromeClient::search3(SearchParams params) {
  // The query is sent empty, so nothing but params narrows the answer.
  const QJsonObject env =
      co_await transport_.get(QStringLiteral("search3"), QStringLiteral("&query=&") + params.toString());
  co_return searchResultOf(env);
}

QCoro::Task<QList<Song>> NavidromeClient::getSongs() {
  // Finding and reading are kept apart: searchPage yields the raw array or none, readSongs the
  // records. The raw entries can thus be counted even where malformed ones are skipped.
  auto listing = searchAllSongs(
      transport_, [](const QJsonObject& env) { return searchPage(env); },
      [](const QJsonArray& songs) { return subsonic::readSongs(songs, subsonic::Dialect::navidrome); });
  co_return co_await std::move(listing);
}

}  // namespace navidrome
