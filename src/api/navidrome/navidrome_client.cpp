#include "api/navidrome/navidrome_client.h"

#include "api/subsonic/json_rules.h"

namespace navidrome {

using namespace subsonic::rules;

namespace {

// An album's own keys, all required: the whole album entry of an artist, and
// what getAlbum's album holds besides its songs.
Album albumWithoutSongs(const QJsonObject& m) {
  Album a;
  a.id = reqText(m, QStringLiteral("id"));
  a.name = reqText(m, QStringLiteral("name"));
  a.coverArt = reqText(m, QStringLiteral("coverArt"));
  a.songCount = reqInt(m, QStringLiteral("songCount"));
  reqText(m, QStringLiteral("created"));
  reqInt(m, QStringLiteral("duration"));
  a.artist = reqText(m, QStringLiteral("artist"));
  a.artistId = reqText(m, QStringLiteral("artistId"));
  return a;
}

QList<Song> songsOf(const QJsonArray& songs) {
  return readEach(songs, QStringLiteral("song"), [](const QJsonObject& o) { return Song::fromJson(o); });
}

Artist indexedArtist(const QJsonObject& m) {
  Artist a;
  a.id = reqText(m, QStringLiteral("id"));
  a.name = reqText(m, QStringLiteral("name"));
  a.albumCount = reqInt(m, QStringLiteral("albumCount"));
  reqText(m, QStringLiteral("coverArt"));
  reqText(m, QStringLiteral("artistImageUrl"));
  return a;
}

}  // namespace

Song Song::fromJson(const QJsonObject& m, Rule rule) {
  const bool loose = rule == Rule::song;
  Song s;
  s.id = reqText(m, QStringLiteral("id"));
  reqText(m, QStringLiteral("parent"));
  s.title = reqText(m, QStringLiteral("title"));
  s.album = reqText(m, QStringLiteral("album"));
  s.artist = reqText(m, QStringLiteral("artist"));
  reqBool(m, QStringLiteral("isDir"));
  s.coverArt = reqText(m, QStringLiteral("coverArt"));
  s.created = reqText(m, QStringLiteral("created"));
  s.duration = reqInt(m, QStringLiteral("duration"));
  s.bitRate = loose ? defInt(m, QStringLiteral("bitRate")) : reqInt(m, QStringLiteral("bitRate"));
  s.size = loose ? defInt(m, QStringLiteral("size")) : reqInt(m, QStringLiteral("size"));
  s.genre = defText(m, QStringLiteral("genre"));
  s.samplingRate = optInt(m, QStringLiteral("samplingRate"));
  if (loose) {
    defText(m, QStringLiteral("suffix"));
    defText(m, QStringLiteral("contentType"));
    defBool(m, QStringLiteral("isVideo"));
    s.path = defText(m, QStringLiteral("path"));
    s.albumId = defText(m, QStringLiteral("albumId"));
  } else {
    reqText(m, QStringLiteral("suffix"));
    reqText(m, QStringLiteral("contentType"));
    reqBool(m, QStringLiteral("isVideo"));
    s.path = reqText(m, QStringLiteral("path"));
    s.albumId = reqText(m, QStringLiteral("albumId"));
  }
  s.artistId = reqText(m, QStringLiteral("artistId"));
  s.type = loose ? defText(m, QStringLiteral("type")) : reqText(m, QStringLiteral("type"));
  defText(m, QStringLiteral("played"));
  return s;
}

Album Album::fromJson(const std::optional<QJsonObject>& map) {
  if (!map || !map->contains(QStringLiteral("song"))) return {};
  const QJsonObject& m = *map;
  auto songs = readEach(reqList(m, QStringLiteral("song")), QStringLiteral("song"),
                        [](const QJsonObject& o) { return Song::fromJson(o, Song::Rule::inAlbum); });
  Album a = albumWithoutSongs(m);
  a.songs = std::move(songs);
  return a;
}

Album Album::fromSong(const Song& song, qint64 songCount) {
  Album a;
  a.id = song.id;
  a.coverArt = song.coverArt;
  a.artist = song.artist;
  a.artistId = song.artistId;
  a.name = song.album;
  a.songCount = songCount;
  return a;
}

Artist Artist::fromJson(const std::optional<QJsonObject>& map) {
  if (!map) return {};
  const QJsonObject& m = *map;
  Artist a;
  if (const auto albums = optList(m, QStringLiteral("album"))) a.albums = readEach(*albums, QStringLiteral("album"), albumWithoutSongs);
  const Artist head = indexedArtist(m);
  a.id = head.id;
  a.name = head.name;
  a.albumCount = head.albumCount;
  return a;
}

Genre Genre::fromJson(const QJsonObject& m) {
  Genre g;
  g.value = reqText(m, QStringLiteral("value"));
  defInt(m, QStringLiteral("songCount"));
  defInt(m, QStringLiteral("albumCount"));
  defInt(m, QStringLiteral("duration"));
  defText(m, QStringLiteral("coverArt"));
  return g;
}

Playlist Playlist::fromJson(const std::optional<QJsonObject>& map) {
  if (!map) return {};
  const QJsonObject& m = *map;
  Playlist p;
  if (const auto entries = optList(m, QStringLiteral("entry")))
    p.songs = readEach(*entries, QStringLiteral("entry"),
                       [](const QJsonObject& o) { return Song::fromJson(o, Song::Rule::inPlaylist); });
  p.id = reqText(m, QStringLiteral("id"));
  p.name = reqText(m, QStringLiteral("name"));
  defText(m, QStringLiteral("comment"));
  reqText(m, QStringLiteral("owner"));
  reqBool(m, QStringLiteral("public"));
  reqInt(m, QStringLiteral("songCount"));
  reqInt(m, QStringLiteral("duration"));
  reqText(m, QStringLiteral("created"));
  reqText(m, QStringLiteral("changed"));
  p.coverArt = reqText(m, QStringLiteral("coverArt"));
  return p;
}

SearchResult SearchResult::fromJson(const std::optional<QJsonObject>& map) {
  SearchResult r;
  if (!map) return r;
  if (const auto artists = optList(*map, QStringLiteral("artist")))
    for (const QJsonValue& v : *artists) Artist::fromJson(object(v, QStringLiteral("artist")));
  if (const auto albums = optList(*map, QStringLiteral("album")))
    for (const QJsonValue& v : *albums) Album::fromJson(object(v, QStringLiteral("album")));
  if (const auto songs = optList(*map, QStringLiteral("song"))) r.songs = songsOf(*songs);
  return r;
}

ArtistIndex ArtistIndex::fromJson(const QJsonObject& m) {
  ArtistIndex index;
  for (const QJsonValue& entry : reqList(m, QStringLiteral("index")))
    index.artists.append(readEach(reqList(object(entry, QStringLiteral("index")), QStringLiteral("artist")),
                                  QStringLiteral("artist"), indexedArtist));
  return index;
}

Artists Artists::fromJson(const std::optional<QJsonObject>& map) {
  Artists a;
  if (!map) return a;
  optText(*map, QStringLiteral("ignoredArticles"));
  a.index = ArtistIndex::fromJson(*map);
  return a;
}

NavidromeResponse NavidromeResponse::fromJson(const QJsonObject& env) {
  NavidromeResponse r;
  reqText(env, QStringLiteral("status"));
  reqText(env, QStringLiteral("version"));
  r.type = reqText(env, QStringLiteral("type"));
  reqText(env, QStringLiteral("serverVersion"));
  for (const char* key : {"error", "error-code", "url", "albums", "license", "musicFolders", "indexes", "directory"})
    optObject(env, QLatin1String(key));
  r.artists = Artists::fromJson(optObject(env, QStringLiteral("artists")));
  r.artist = Artist::fromJson(optObject(env, QStringLiteral("artist")));
  r.album = Album::fromJson(optObject(env, QStringLiteral("album")));
  if (const auto genres = optObject(env, QStringLiteral("genres")))
    r.genres = readEach(reqList(*genres, QStringLiteral("genre")), QStringLiteral("genre"), Genre::fromJson);
  r.searchResult3 = SearchResult::fromJson(optObject(env, QStringLiteral("searchResult3")));
  if (const auto albums = optObject(env, QStringLiteral("albumList2"))) {
    r.albumList2 = readEach(reqList(*albums, QStringLiteral("album")), QStringLiteral("album"), [](const QJsonObject& entry) {
      const Song song = Song::fromJson(entry);
      return Album::fromSong(song, reqInt(entry, QStringLiteral("songCount")));
    });
  }
  if (const auto playlists = optObject(env, QStringLiteral("playlists")))
    r.playlists = readEach(reqList(*playlists, QStringLiteral("playlist")), QStringLiteral("playlist"),
                           [](const QJsonObject& o) { return Playlist::fromJson(o); });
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
  QList<Song> out;
  SearchParams params;
  params.songCount = 500;
  for (int offset = 0;; offset += 500) {
    params.songOffset = offset;
    const SearchResult page = co_await search3(params);
    const qsizetype count = page.songs ? page.songs->size() : 0;
    if (page.songs) out.append(*page.songs);
    if (count != 500) break;
  }
  co_return out;
}

}  // namespace navidrome
