#include "api/subsonic/subsonic_client.h"

#include "api/subsonic/json_rules.h"

namespace subsonic {

using namespace rules;

namespace {

constexpr Dialect kLenient = Dialect::subsonic;

Album listedAlbum(const QJsonObject& entry) { return Album::fromListEntry(entry, kLenient); }
Artist indexedArtist(const QJsonObject& entry) { return Artist::fromListEntry(entry, kLenient); }
Playlist listedPlaylist(const QJsonObject& entry) { return Playlist::fromJson(entry, kLenient); }

}  // namespace

QCoro::Task<QList<Album>> SubSonicClient::getAlbumList2(AlbumParams params) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getAlbumList2"), QLatin1Char('&') + params.toString());
  co_return readEach(payloadList(env, QStringLiteral("albumList2"), QStringLiteral("album")), QStringLiteral("album"),
                     listedAlbum);
}

QCoro::Task<QList<Artist>> SubSonicClient::getArtists() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getArtists"));
  QList<Artist> out;
  for (const QJsonValue& index : payloadList(env, QStringLiteral("artists"), QStringLiteral("index"))) {
    // An index letter without artists is left out by some servers' "artist" key.
    if (!index.isObject()) continue;
    if (const auto artists = optList(index.toObject(), QStringLiteral("artist")))
      out.append(readEach(*artists, QStringLiteral("artist"), indexedArtist));
  }
  co_return out;
}

QCoro::Task<Artist> SubSonicClient::getArtist(QString id) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getArtist"), param(QStringLiteral("id"), id));
  co_return recordOf<Artist>(optObject(env, QStringLiteral("artist")), kLenient);
}

QCoro::Task<Album> SubSonicClient::getAlbum(QString id) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getAlbum"), param(QStringLiteral("id"), id));
  co_return recordOf<Album>(optObject(env, QStringLiteral("album")), kLenient);
}

QCoro::Task<QList<Genre>> SubSonicClient::getGenres() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getGenres"));
  co_return readEach(payloadList(env, QStringLiteral("genres"), QStringLiteral("genre")), QStringLiteral("genre"),
                     Genre::fromJson);
}

QCoro::Task<QList<Playlist>> SubSonicClient::getPlaylists() {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getPlaylists"));
  co_return readEach(payloadList(env, QStringLiteral("playlists"), QStringLiteral("playlist")),
                     QStringLiteral("playlist"), listedPlaylist);
}

QCoro::Task<Playlist> SubSonicClient::getPlaylist(QString id) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getPlaylist"), param(QStringLiteral("id"), id));
  co_return recordOf<Playlist>(optObject(env, QStringLiteral("playlist")), kLenient);
}

QCoro::Task<QList<Song>> SubSonicClient::getGenre(QString genre) {
  const QJsonObject env = co_await transport_.get(QStringLiteral("getSongsByGenre"), param(QStringLiteral("genre"), genre),
                                                  QStringLiteral("&count=500"));
  co_return songsIn(reqPayload(env, QStringLiteral("songsByGenre")), kLenient);
}

QCoro::Task<QList<Song>> SubSonicClient::getSongs() {
  auto listing = searchAllSongs(
      transport_,
      [](const QJsonObject& env) { return optList(reqPayload(env, QStringLiteral("searchResult3")), QStringLiteral("song")); },
      [](const QJsonArray& songs) { return readSongs(songs, kLenient); });
  co_return co_await std::move(listing);
}

}  // namespace subsonic
