/*
 * Turns a decoded envelope into records by the strict dialect. Most readers build a whole
 * NavidromeResponse, which checks the envelope's required texts and reads whatever payloads are
 * present, and then take the one part they need. Lists are held as optionals, so that a missing
 * payload (an ApiError) stays distinct from an empty list. songsByGenreOf and searchPage take
 * their songs straight from the envelope instead.
 */
#include "api/navidrome/navidrome_response.h"

#include "api/subsonic/json_rules.h"

namespace navidrome {

using namespace subsonic::rules;

using subsonic::Dialect;

namespace {

constexpr Dialect kStrict = Dialect::navidrome;

// These three bind the strict dialect, giving readEach a reader that takes the entry alone.
Album listedAlbum(const QJsonObject& entry) { return Album::fromListEntry(entry, kStrict); }
Artist indexedArtist(const QJsonObject& entry) { return Artist::fromListEntry(entry, kStrict); }
Playlist listedPlaylist(const QJsonObject& entry) { return Playlist::fromJson(entry, kStrict); }

}  // namespace

SearchResult SearchResult::fromJson(const std::optional<QJsonObject>& map) {
  SearchResult r;
  if (!map) return r;
  if (const auto songs = optList(*map, QStringLiteral("song"))) {
    // Counted on the raw array: 500 entries of which 2 are malformed give received 500 and 498
    // songs. Without a "song" array songs stays unset and received 0.
    r.received = songs->size();
    r.songs = subsonic::readSongs(*songs, kStrict);
  }
  return r;
}

// An index letter without artists may leave its "artist" key out.
ArtistIndex ArtistIndex::fromJson(const QJsonObject& m) {
  ArtistIndex index;
  // The artists of all index entries are joined into one list in the server's order; the letters
  // themselves are dropped.
  for (const QJsonValue& entry : optList(m, QStringLiteral("index")).value_or(QJsonArray())) {
    if (!entry.isObject()) continue;
    if (const auto artists = optList(entry.toObject(), QStringLiteral("artist")))
      index.artists.append(readEach(*artists, QStringLiteral("artist"), indexedArtist));
  }
  return index;
}

// index is left unset only when the "artists" object is absent. An object without any "index"
// still sets it, to an empty list, and artistsOf relies on that difference.
Artists Artists::fromJson(const std::optional<QJsonObject>& map) {
  Artists a;
  if (!map) return a;
  a.index = ArtistIndex::fromJson(*map);
  return a;
}

NavidromeResponse NavidromeResponse::fromJson(const QJsonObject& env) {
  NavidromeResponse r;
  // Read for the check alone: an envelope lacking one of these texts is refused, but the value of
  // "status" is not compared here.
  reqText(env, QStringLiteral("status"));
  reqText(env, QStringLiteral("version"));
  r.type = reqText(env, QStringLiteral("type"));
  reqText(env, QStringLiteral("serverVersion"));
  r.artists = Artists::fromJson(optObject(env, QStringLiteral("artists")));
  // An absent object gives an empty record, so an envelope that carries only "album" passes
  // through here without an error.
  r.artist = subsonic::recordOf<Artist>(optObject(env, QStringLiteral("artist")), kStrict);
  r.album = subsonic::recordOf<Album>(optObject(env, QStringLiteral("album")), kStrict);
  // Servers leave an empty list out of its payload object.
  const auto listIn = [&env](const char* outer, const char* inner) -> std::optional<QJsonArray> {
    const auto payload = optObject(env, QLatin1String(outer));
    // Absent object and absent list differ: {"genres": {}} gives an empty list, while an envelope
    // without "genres" gives none, which genresOf turns into an ApiError.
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

QList<Album> albumList2Of(const QJsonObject& env) {
  const auto r = NavidromeResponse::fromJson(env);
  if (!r.albumList2) throw ApiError(QStringLiteral("reply has no \"albumList2\""));
  return *r.albumList2;
}

QList<Artist> artistsOf(const QJsonObject& env) {
  const auto r = NavidromeResponse::fromJson(env);
  if (!r.artists.index) throw ApiError(QStringLiteral("reply has no \"artists\""));
  return r.artists.index->artists;
}

// Single items do not throw for a missing payload; the caller gets an empty record and has to tell
// by its contents.
Artist artistOf(const QJsonObject& env) { return NavidromeResponse::fromJson(env).artist; }

Album albumOf(const QJsonObject& env) { return NavidromeResponse::fromJson(env).album; }

QList<Genre> genresOf(const QJsonObject& env) {
  const auto r = NavidromeResponse::fromJson(env);
  if (!r.genres) throw ApiError(QStringLiteral("reply has no \"genres\""));
  return *r.genres;
}

QList<Playlist> playlistsOf(const QJsonObject& env) {
  const auto r = NavidromeResponse::fromJson(env);
  if (!r.playlists) throw ApiError(QStringLiteral("reply has no \"playlists\""));
  return *r.playlists;
}

Playlist playlistOf(const QJsonObject& env) { return NavidromeResponse::fromJson(env).playlist; }

QList<Song> songsByGenreOf(const QJsonObject& env) {
  // Does not build a NavidromeResponse, so the texts demanded there are not demanded here.
  return subsonic::songsIn(reqPayload(env, QStringLiteral("songsByGenre")), kStrict);
}

SearchResult searchResultOf(const QJsonObject& env) { return NavidromeResponse::fromJson(env).searchResult3; }

std::optional<QJsonArray> searchPage(const QJsonObject& env) {
  // The envelope's own rules, without reading the songs here.
  QJsonObject rest = env;
  // Removed from a copy, env itself stays whole for the lookup below. The response is then built
  // only for the exceptions its checks may throw, and its value is discarded.
  rest.remove(QStringLiteral("searchResult3"));
  NavidromeResponse::fromJson(rest);
  const auto result = optObject(env, QStringLiteral("searchResult3"));
  if (!result) return std::nullopt;
  // None stands for a missing "searchResult3" as well as for one without "song"; a "song" array
  // that is present but empty comes back as an empty array.
  return optList(*result, QStringLiteral("song"));
}

}  // namespace navidrome
