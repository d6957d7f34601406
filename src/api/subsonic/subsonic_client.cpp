#include "api/subsonic/subsonic_client.h"

#include "api/subsonic/json_rules.h"
#include "common/utils/log.h"

namespace subsonic {

using namespace rules;

namespace {

const QString kUnknownAlbum = QStringLiteral("[Unknown Album]");
const QString kUnknownArtist = QStringLiteral("[Unknown Artist]");

// The inner list of a list payload; a missing outer key or inner list fails.
QJsonArray payloadList(const QJsonObject& envelope, const QString& outer, const QString& inner) {
  const auto list = optList(reqPayload(envelope, outer), inner);
  if (!list) throw ApiError(QStringLiteral("reply has no \"%1\" in \"%2\"").arg(inner, outer));
  return *list;
}

QList<Song> songsOf(const QJsonObject& payload) {
  const auto songs = optList(payload, QStringLiteral("song"));
  return songs ? readEach(*songs, QStringLiteral("song"), Song::fromJson) : QList<Song>{};
}

}  // namespace

Song Song::fromJson(const QJsonObject& m) {
  Song s;
  s.id = reqText(m, QStringLiteral("id"));
  reqText(m, QStringLiteral("parent"));
  s.title = reqText(m, QStringLiteral("title"));
  s.album = defText(m, QStringLiteral("album"), kUnknownAlbum);
  s.artist = defText(m, QStringLiteral("artist"), kUnknownArtist);
  defBool(m, QStringLiteral("isDir"));
  reqText(m, QStringLiteral("coverArt"));
  reqText(m, QStringLiteral("created"));
  s.duration = reqInt(m, QStringLiteral("duration"));
  s.bitRate = reqInt(m, QStringLiteral("bitRate"));
  s.size = reqInt(m, QStringLiteral("size"));
  reqText(m, QStringLiteral("suffix"));
  reqText(m, QStringLiteral("contentType"));
  defBool(m, QStringLiteral("isVideo"));
  s.path = reqText(m, QStringLiteral("path"));
  s.albumId = defText(m, QStringLiteral("albumId"));
  s.artistId = defText(m, QStringLiteral("artistId"));
  s.type = reqText(m, QStringLiteral("type"));
  defText(m, QStringLiteral("played"));
  return s;
}

Song Song::fromPlaylistEntry(const QJsonObject& m) {
  Song s;
  s.id = reqText(m, QStringLiteral("id"));
  reqText(m, QStringLiteral("parent"));
  s.title = reqText(m, QStringLiteral("title"));
  s.album = reqText(m, QStringLiteral("album"));
  s.artist = reqText(m, QStringLiteral("artist"));
  reqBool(m, QStringLiteral("isDir"));
  reqText(m, QStringLiteral("coverArt"));
  reqText(m, QStringLiteral("created"));
  s.duration = reqInt(m, QStringLiteral("duration"));
  s.bitRate = reqInt(m, QStringLiteral("bitRate"));
  s.size = reqInt(m, QStringLiteral("size"));
  reqText(m, QStringLiteral("suffix"));
  reqText(m, QStringLiteral("contentType"));
  defBool(m, QStringLiteral("isVideo"));
  s.path = reqText(m, QStringLiteral("path"));
  s.albumId = reqText(m, QStringLiteral("albumId"));
  s.artistId = reqText(m, QStringLiteral("artistId"));
  s.type = reqText(m, QStringLiteral("type"));
  defText(m, QStringLiteral("played"));
  return s;
}

Album Album::fromJson(const QJsonObject& m) {
  Album a;
  a.songs = songsOf(m);
  a.id = defText(m, QStringLiteral("id"));
  a.name = defText(m, QStringLiteral("name"));
  a.coverArt = defText(m, QStringLiteral("coverArt"));
  a.songCount = defInt(m, QStringLiteral("songCount"));
  defText(m, QStringLiteral("created"));
  defInt(m, QStringLiteral("duration"));
  a.artist = defText(m, QStringLiteral("artist"), kUnknownArtist);
  a.artistId = defText(m, QStringLiteral("artistId"));
  return a;
}

Artist Artist::fromJson(const QJsonObject& m) {
  Artist a;
  if (const auto albums = optList(m, QStringLiteral("album"))) {
    for (const QJsonValue& v : *albums)
      a.albums.append(v.isNull() ? Album{} : Album::fromJson(object(v, QStringLiteral("album"))));
  }
  a.id = defText(m, QStringLiteral("id"));
  a.name = defText(m, QStringLiteral("name"), kUnknownArtist);
  a.albumCount = defInt(m, QStringLiteral("albumCount"));
  a.coverArt = defText(m, QStringLiteral("coverArt"));
  defText(m, QStringLiteral("artistImageUrl"));
  return a;
}

Genre Genre::fromJson(const QJsonObject& m) {
  Genre g;
  g.value = reqText(m, QStringLiteral("value"));
  reqInt(m, QStringLiteral("songCount"));
  reqInt(m, QStringLiteral("albumCount"));
  defInt(m, QStringLiteral("duration"));
  defText(m, QStringLiteral("coverArt"));
  return g;
}

Playlist Playlist::fromJson(const QJsonObject& m) {
  Playlist p;
  if (const auto entries = optList(m, QStringLiteral("entry")))
    p.songs = readEach(*entries, QStringLiteral("entry"), Song::fromPlaylistEntry);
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

QCoro::Task<QList<Album>> SubSonicClient::getAlbumList2(AlbumParams params) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getAlbumList2"), QLatin1Char('&') + params.toString());
  co_return readEach(payloadList(env, QStringLiteral("albumList2"), QStringLiteral("album")), QStringLiteral("album"),
                     Album::fromJson);
}

QCoro::Task<QList<Artist>> SubSonicClient::getArtists() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getArtists"));
  QList<Artist> out;
  for (const QJsonValue& index : payloadList(env, QStringLiteral("artists"), QStringLiteral("index"))) {
    const QJsonObject entry = object(index, QStringLiteral("index"));
    // An index letter without artists is left out by some servers' "artist" key.
    if (const auto artists = optList(entry, QStringLiteral("artist")))
      out.append(readEach(*artists, QStringLiteral("artist"), Artist::fromJson));
  }
  co_return out;
}

QCoro::Task<Artist> SubSonicClient::getArtist(QString id) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getArtist"), param(QStringLiteral("id"), id));
  const auto artist = optObject(env, QStringLiteral("artist"));
  co_return artist ? Artist::fromJson(*artist) : Artist{};
}

QCoro::Task<Album> SubSonicClient::getAlbum(QString id) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getAlbum"), param(QStringLiteral("id"), id));
  const auto album = optObject(env, QStringLiteral("album"));
  co_return album ? Album::fromJson(*album) : Album{};
}

QCoro::Task<QList<Genre>> SubSonicClient::getGenres() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getGenres"));
  co_return readEach(payloadList(env, QStringLiteral("genres"), QStringLiteral("genre")), QStringLiteral("genre"),
                     Genre::fromJson);
}

QCoro::Task<QList<Playlist>> SubSonicClient::getPlaylists() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getPlaylists"));
  co_return readEach(payloadList(env, QStringLiteral("playlists"), QStringLiteral("playlist")),
                     QStringLiteral("playlist"), Playlist::fromJson);
}

QCoro::Task<Playlist> SubSonicClient::getPlaylist(QString id) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getPlaylist"), param(QStringLiteral("id"), id));
  const auto playlist = optObject(env, QStringLiteral("playlist"));
  co_return playlist ? Playlist::fromJson(*playlist) : Playlist{};
}

QCoro::Task<QList<Song>> SubSonicClient::getGenre(QString genre) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getSongsByGenre"), param(QStringLiteral("genre"), genre),
                                                  QStringLiteral("&count=500"));
  co_return songsOf(reqPayload(env, QStringLiteral("songsByGenre")));
}

QCoro::Task<QList<Song>> SubSonicClient::getSongs() {
  QList<Song> out;
  SearchParams params;
  params.songCount = 500;
  for (int offset = 0;; offset += 500) {
    params.songOffset = offset;
    const QJsonObject env = co_await transport_.get(QStringLiteral("search3"), QStringLiteral("&query=&") + params.toString());
    const QList<Song> page = songsOf(reqPayload(env, QStringLiteral("searchResult3")));
    out.append(page);
    if (page.size() != 500) break;
  }
  co_return out;
}

}  // namespace subsonic
