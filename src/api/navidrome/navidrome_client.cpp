#include "api/navidrome/navidrome_client.h"

#include "api/subsonic/json_rules.h"

namespace navidrome {

using namespace subsonic::rules;

using subsonic::Dialect;

namespace {

constexpr Dialect kStrict = Dialect::navidrome;

Album listedAlbum(const QJsonObject& entry) { return Album::fromListEntry(entry, kStrict); }
Artist indexedArtist(const QJsonObject& entry) { return Artist::fromListEntry(entry, kStrict); }
Playlist listedPlaylist(const QJsonObject& entry) { return Playlist::fromJson(entry, kStrict); }

}  // namespace

SearchResult SearchResult::fromJson(const std::optional<QJsonObject>& map) {
  SearchResult r;
  if (!map) return r;
  if (const auto songs = optList(*map, QStringLiteral("song"))) {
    r.received = songs->size();
    r.songs = subsonic::readSongs(*songs, kStrict);
  }
  return r;
}

// An index letter without artists may leave its "artist" key out.
ArtistIndex ArtistIndex::fromJson(const QJsonObject& m) {
  ArtistIndex index;
  for (const QJsonValue& entry : optList(m, QStringLiteral("index")).value_or(QJsonArray())) {
    if (!entry.isObject()) continue;
    if (const auto artists = optList(entry.toObject(), QStringLiteral("artist")))
      index.artists.append(readEach(*artists, QStringLiteral("artist"), indexedArtist));
  }
  return index;
}

Artists Artists::fromJson(const std::optional<QJsonObject>& map) {
  Artists a;
  if (!map) return a;
  a.index = ArtistIndex::fromJson(*map);
  return a;
}

NavidromeResponse NavidromeResponse::fromJson(const QJsonObject& env) {
  NavidromeResponse r;
  reqText(env, QStringLiteral("status"));
  reqText(env, QStringLiteral("version"));
  r.type = reqText(env, QStringLiteral("type"));
  reqText(env, QStringLiteral("serverVersion"));
  r.artists = Artists::fromJson(optObject(env, QStringLiteral("artists")));
  r.artist = subsonic::recordOf<Artist>(optObject(env, QStringLiteral("artist")), kStrict);
  r.album = subsonic::recordOf<Album>(optObject(env, QStringLiteral("album")), kStrict);
  // Servers leave an empty list out of its payload object.
  const auto listIn = [&env](const char* outer, const char* inner) -> std::optional<QJsonArray> {
    const auto payload = optObject(env, QLatin1String(outer));
    if (!payload) return std::nullopt;
    return optList(*payload, QLatin1String(inner)).value_or(QJsonArray());
  };
  if (const auto genres = listIn("genres", "genre")) r.genres = readEach(*genres, QStringLiteral("genre"), Genre::fromJson);
  r.searchResult3 = SearchResult::fromJson(optObject(env, QStringLiteral("searchResult3")));
  if (const auto albums = listIn("albumList2", "album"))
    r.albumList2 = readEach(*albums, QStringLiteral("album"), listedAlbum);
  if (const auto playlists = listIn("playlists", "playlist"))
    r.playlists = readEach(*playlists, QStringLiteral("playlist"), listedPlaylist);
  r.playlist = subsonic::recordOf<Playlist>(optObject(env, QStringLiteral("playlist")), kStrict);
  return r;
}

QCoro::Task<QList<Album>> NavidromeClient::getAlbumList2(AlbumParams params) {
  const auto r = NavidromeResponse::fromJson(
      co_await transport_.get(QStringLiteral("getAlbumList2"), QLatin1Char('&') + params.toString()));
  if (!r.albumList2) throw ApiError(QStringLiteral("reply has no \"albumList2\""));
  co_return *r.albumList2;
}

QCoro::Task<QList<Artist>> NavidromeClient::getArtists() {
  const auto r = NavidromeResponse::fromJson(co_await transport_.get(QStringLiteral("getArtists")));
  if (!r.artists.index) throw ApiError(QStringLiteral("reply has no \"artists\""));
  co_return r.artists.index->artists;
}

QCoro::Task<Artist> NavidromeClient::getArtist(QString id) {
  const auto r = NavidromeResponse::fromJson(
      co_await transport_.get(QStringLiteral("getArtist"), subsonic::param(QStringLiteral("id"), id)));
  co_return r.artist;
}

QCoro::Task<Album> NavidromeClient::getAlbum(QString id) {
  const auto r = NavidromeResponse::fromJson(
      co_await transport_.get(QStringLiteral("getAlbum"), subsonic::param(QStringLiteral("id"), id)));
  co_return r.album;
}

QCoro::Task<QList<Genre>> NavidromeClient::getGenres() {
  const auto r = NavidromeResponse::fromJson(co_await transport_.get(QStringLiteral("getGenres")));
  if (!r.genres) throw ApiError(QStringLiteral("reply has no \"genres\""));
  co_return *r.genres;
}

QCoro::Task<QList<Playlist>> NavidromeClient::getPlaylists() {
  const auto r = NavidromeResponse::fromJson(co_await transport_.get(QStringLiteral("getPlaylists")));
  if (!r.playlists) throw ApiError(QStringLiteral("reply has no \"playlists\""));
  co_return *r.playlists;
}

QCoro::Task<Playlist> NavidromeClient::getPlaylist(QString id) {
  const auto r = NavidromeResponse::fromJson(
      co_await transport_.get(QStringLiteral("getPlaylist"), subsonic::param(QStringLiteral("id"), id)));
  co_return r.playlist;
}

QCoro::Task<QList<Song>> NavidromeClient::getGenre(QString genre) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getSongsByGenre"),
                                                  subsonic::param(QStringLiteral("genre"), genre), QStringLiteral("&count=500"));
  co_return subsonic::songsIn(reqPayload(env, QStringLiteral("songsByGenre")), kStrict);
}

QCoro::Task<SearchResult> NavidromeClient::search3(SearchParams params) {
  const auto r = NavidromeResponse::fromJson(
      co_await transport_.get(QStringLiteral("search3"), QStringLiteral("&query=&") + params.toString()));
  co_return r.searchResult3;
}

QCoro::Task<QList<Song>> NavidromeClient::getSongs() {
  auto listing = searchAllSongs(
      transport_,
      [](const QJsonObject& env) -> std::optional<QJsonArray> {
        // The envelope's own rules, without reading the songs here.
        QJsonObject rest = env;
        rest.remove(QStringLiteral("searchResult3"));
        NavidromeResponse::fromJson(rest);
        const auto result = optObject(env, QStringLiteral("searchResult3"));
        if (!result) return std::nullopt;
        return optList(*result, QStringLiteral("song"));
      },
      [](const QJsonArray& songs) { return subsonic::readSongs(songs, kStrict); });
  co_return co_await std::move(listing);
}

}  // namespace navidrome
