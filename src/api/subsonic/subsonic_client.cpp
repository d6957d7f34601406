#include "api/subsonic/subsonic_client.h"

#include "api/subsonic/json_rules.h"
#include "foundation/log.h"

namespace subsonic {

using namespace rules;

namespace {

const QString kUnknownAlbum = QStringLiteral("[Unknown Album]");
const QString kUnknownArtist = QStringLiteral("[Unknown Artist]");

QList<Song> songsOf(const QJsonObject& payload) {
  const auto songs = optList(payload, QStringLiteral("song"));
  return songs ? readEach(*songs, QStringLiteral("song"), Song::fromJson) : QList<Song>{};
}

}  // namespace

// Only the id and the title are needed; everything else real servers may
// leave out (a song without art has no "coverArt", an untagged one no album).
Song Song::fromJson(const QJsonObject& m) {
  Song s;
  s.id = idText(m, QStringLiteral("id"));
  s.title = idText(m, QStringLiteral("title"));
  s.album = looseText(m, QStringLiteral("album")).value_or(kUnknownAlbum);
  s.artist = looseText(m, QStringLiteral("artist")).value_or(kUnknownArtist);
  s.coverArt = looseText(m, QStringLiteral("coverArt"));
  s.duration = looseInt(m, QStringLiteral("duration"));
  s.bitRate = looseInt(m, QStringLiteral("bitRate")).value_or(0);
  s.size = looseInt(m, QStringLiteral("size")).value_or(0);
  s.path = looseText(m, QStringLiteral("path")).value_or(QString());
  s.albumId = looseText(m, QStringLiteral("albumId")).value_or(QString());
  s.artistId = looseText(m, QStringLiteral("artistId")).value_or(QString());
  s.type = looseText(m, QStringLiteral("type")).value_or(QString());
  return s;
}

Album Album::fromJson(const QJsonObject& m) {
  Album a;
  a.songs = songsOf(m);
  a.id = looseText(m, QStringLiteral("id")).value_or(QString());
  a.name = firstText(m, {"name", "title", "album"});
  a.coverArt = looseText(m, QStringLiteral("coverArt")).value_or(QString());
  a.songCount = looseInt(m, QStringLiteral("songCount")).value_or(0);
  a.artist = looseText(m, QStringLiteral("artist")).value_or(kUnknownArtist);
  a.artistId = looseText(m, QStringLiteral("artistId")).value_or(QString());
  return a;
}

Artist Artist::fromJson(const QJsonObject& m) {
  Artist a;
  if (const auto albums = optList(m, QStringLiteral("album"))) {
    for (const QJsonValue& v : *albums)
      if (v.isObject() || v.isNull()) a.albums.append(v.isNull() ? Album{} : Album::fromJson(v.toObject()));
  }
  a.id = looseText(m, QStringLiteral("id")).value_or(QString());
  a.name = looseText(m, QStringLiteral("name")).value_or(kUnknownArtist);
  a.albumCount = looseInt(m, QStringLiteral("albumCount")).value_or(0);
  a.coverArt = looseText(m, QStringLiteral("coverArt")).value_or(QString());
  return a;
}

Genre Genre::fromJson(const QJsonObject& m) {
  Genre g;
  g.value = idText(m, QStringLiteral("value"));
  return g;
}

// Real servers leave out "changed" and "coverArt" (and more) on playlists.
Playlist Playlist::fromJson(const QJsonObject& m) {
  Playlist p;
  if (const auto entries = optList(m, QStringLiteral("entry")))
    p.songs = readEach(*entries, QStringLiteral("entry"), Song::fromJson);
  p.id = idText(m, QStringLiteral("id"));
  p.name = looseText(m, QStringLiteral("name")).value_or(QString());
  p.coverArt = looseText(m, QStringLiteral("coverArt")).value_or(QString());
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
    // An index letter without artists is left out by some servers' "artist" key.
    if (!index.isObject()) continue;
    if (const auto artists = optList(index.toObject(), QStringLiteral("artist")))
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
  auto listing = searchAllSongs(
      transport_,
      [](const QJsonObject& env) { return optList(reqPayload(env, QStringLiteral("searchResult3")), QStringLiteral("song")); },
      [](const QJsonArray& songs) { return readEach(songs, QStringLiteral("song"), Song::fromJson); });
  co_return co_await std::move(listing);
}

}  // namespace subsonic
