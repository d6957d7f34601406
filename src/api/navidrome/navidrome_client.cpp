#include "api/navidrome/navidrome_client.h"

#include "api/subsonic/json_rules.h"

namespace navidrome {

using namespace subsonic::rules;

namespace {

// An album's own keys: an album entry of an artist or of an album list, and
// what getAlbum's album holds besides its songs. Current Navidrome names the
// album "name" and sends no "title", "isDir" or "parent"; older answers name
// it "title" or "album". Art may be missing.
Album albumWithoutSongs(const QJsonObject& m) {
  Album a;
  a.id = idText(m, QStringLiteral("id"));
  a.name = firstText(m, {"name", "title", "album"});
  a.coverArt = looseText(m, QStringLiteral("coverArt")).value_or(QString());
  a.songCount = looseInt(m, QStringLiteral("songCount")).value_or(0);
  a.artist = looseText(m, QStringLiteral("artist")).value_or(QString());
  a.artistId = looseText(m, QStringLiteral("artistId")).value_or(QString());
  return a;
}

QList<Song> songsOf(const QJsonArray& songs) {
  return readEach(songs, QStringLiteral("song"), Song::fromJson);
}

Artist indexedArtist(const QJsonObject& m) {
  Artist a;
  a.id = idText(m, QStringLiteral("id"));
  a.name = idText(m, QStringLiteral("name"));
  a.albumCount = looseInt(m, QStringLiteral("albumCount")).value_or(0);
  return a;
}

}  // namespace

// Only the id and the title are needed; the rest may be missing (a song
// without art, an untagged file) or of another JSON type, and reads as absent.
Song Song::fromJson(const QJsonObject& m) {
  Song s;
  s.id = idText(m, QStringLiteral("id"));
  s.title = idText(m, QStringLiteral("title"));
  s.album = looseText(m, QStringLiteral("album")).value_or(QString());
  s.artist = looseText(m, QStringLiteral("artist")).value_or(QString());
  s.coverArt = looseText(m, QStringLiteral("coverArt")).value_or(QString());
  s.created = looseText(m, QStringLiteral("created")).value_or(QString());
  s.duration = looseInt(m, QStringLiteral("duration"));
  s.bitRate = looseInt(m, QStringLiteral("bitRate")).value_or(0);
  s.size = looseInt(m, QStringLiteral("size")).value_or(0);
  s.genre = looseText(m, QStringLiteral("genre")).value_or(QString());
  s.samplingRate = looseInt(m, QStringLiteral("samplingRate"));
  s.path = looseText(m, QStringLiteral("path")).value_or(QString());
  s.albumId = looseText(m, QStringLiteral("albumId")).value_or(QString());
  s.artistId = looseText(m, QStringLiteral("artistId")).value_or(QString());
  s.type = looseText(m, QStringLiteral("type")).value_or(QString());
  return s;
}

Album Album::fromJson(const std::optional<QJsonObject>& map) {
  if (!map || !map->contains(QStringLiteral("song"))) return {};
  const QJsonObject& m = *map;
  auto songs = songsOf(optList(m, QStringLiteral("song")).value_or(QJsonArray()));
  Album a = albumWithoutSongs(m);
  a.songs = std::move(songs);
  return a;
}

Album Album::fromListEntry(const QJsonObject& entry) { return albumWithoutSongs(entry); }

Artist Artist::fromJson(const std::optional<QJsonObject>& map) {
  if (!map) return {};
  const QJsonObject& m = *map;
  Artist a = indexedArtist(m);
  if (const auto albums = optList(m, QStringLiteral("album"))) a.albums = readEach(*albums, QStringLiteral("album"), albumWithoutSongs);
  return a;
}

Genre Genre::fromJson(const QJsonObject& m) {
  Genre g;
  g.value = idText(m, QStringLiteral("value"));
  return g;
}

// Real servers leave out "changed" and "coverArt" (and more) on playlists.
Playlist Playlist::fromJson(const std::optional<QJsonObject>& map) {
  if (!map) return {};
  const QJsonObject& m = *map;
  Playlist p;
  if (const auto entries = optList(m, QStringLiteral("entry"))) p.songs = readEach(*entries, QStringLiteral("entry"), Song::fromJson);
  p.id = idText(m, QStringLiteral("id"));
  p.name = looseText(m, QStringLiteral("name")).value_or(QString());
  p.coverArt = looseText(m, QStringLiteral("coverArt")).value_or(QString());
  return p;
}

SearchResult SearchResult::fromJson(const std::optional<QJsonObject>& map) {
  SearchResult r;
  if (!map) return r;
  if (const auto songs = optList(*map, QStringLiteral("song"))) {
    r.received = songs->size();
    r.songs = songsOf(*songs);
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
  r.artist = Artist::fromJson(optObject(env, QStringLiteral("artist")));
  r.album = Album::fromJson(optObject(env, QStringLiteral("album")));
  // Servers leave an empty list out of its payload object.
  const auto listIn = [&env](const char* outer, const char* inner) -> std::optional<QJsonArray> {
    const auto payload = optObject(env, QLatin1String(outer));
    if (!payload) return std::nullopt;
    return optList(*payload, QLatin1String(inner)).value_or(QJsonArray());
  };
  if (const auto genres = listIn("genres", "genre")) r.genres = readEach(*genres, QStringLiteral("genre"), Genre::fromJson);
  r.searchResult3 = SearchResult::fromJson(optObject(env, QStringLiteral("searchResult3")));
  if (const auto albums = listIn("albumList2", "album"))
    r.albumList2 = readEach(*albums, QStringLiteral("album"), Album::fromListEntry);
  if (const auto playlists = listIn("playlists", "playlist"))
    r.playlists = readEach(*playlists, QStringLiteral("playlist"), [](const QJsonObject& o) { return Playlist::fromJson(o); });
  r.playlist = Playlist::fromJson(optObject(env, QStringLiteral("playlist")));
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
  const auto songs = optList(reqPayload(env, QStringLiteral("songsByGenre")), QStringLiteral("song"));
  co_return songs ? songsOf(*songs) : QList<Song>{};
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
      [](const QJsonArray& songs) { return songsOf(songs); });
  co_return co_await std::move(listing);
}

}  // namespace navidrome
