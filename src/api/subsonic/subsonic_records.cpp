#include "api/subsonic/subsonic_records.h"

#include "api/subsonic/json_rules.h"

namespace subsonic {

using namespace rules;

namespace {

QString unknownAlbum(Dialect d) { return d == Dialect::subsonic ? QStringLiteral("[Unknown Album]") : QString(); }
QString unknownArtist(Dialect d) { return d == Dialect::subsonic ? QStringLiteral("[Unknown Artist]") : QString(); }

// A key Navidrome's records cannot do without; Subsonic's take `fallback`.
QString neededText(const QJsonObject& m, const QString& key, Dialect d, const QString& fallback = {}) {
  return d == Dialect::navidrome ? idText(m, key) : looseText(m, key).value_or(fallback);
}

// An album's own keys: an album entry of an artist or of an album list, and
// what getAlbum's album holds besides its songs. Current Navidrome names the
// album "name" and sends no "title", "isDir" or "parent"; older answers and
// other servers name it "title" or "album". Art may be missing.
Album albumWithoutSongs(const QJsonObject& m, Dialect d) {
  Album a;
  a.id = neededText(m, QStringLiteral("id"), d);
  a.name = firstText(m, {"name", "title", "album"});
  a.coverArt = looseText(m, QStringLiteral("coverArt")).value_or(QString());
  a.songCount = looseInt(m, QStringLiteral("songCount")).value_or(0);
  a.artist = looseText(m, QStringLiteral("artist")).value_or(unknownArtist(d));
  a.artistId = looseText(m, QStringLiteral("artistId")).value_or(QString());
  return a;
}

Artist artistWithoutAlbums(const QJsonObject& m, Dialect d) {
  Artist a;
  a.id = neededText(m, QStringLiteral("id"), d);
  a.name = neededText(m, QStringLiteral("name"), d, unknownArtist(d));
  a.albumCount = looseInt(m, QStringLiteral("albumCount")).value_or(0);
  // Navidrome's artists carry no cover id: their cards ask for a cover by id.
  if (d == Dialect::subsonic) a.coverArt = looseText(m, QStringLiteral("coverArt")).value_or(QString());
  return a;
}

QList<Album> albumsOfArtist(const QJsonArray& albums, Dialect d) {
  if (d == Dialect::navidrome)
    return readEach(albums, QStringLiteral("album"),
                    [](const QJsonObject& o) { return albumWithoutSongs(o, Dialect::navidrome); });
  // Subsonic reads an artist's albums without readEach: a null entry is an
  // empty album, another entry that is no object is passed over, and an
  // album that breaks a rule fails the artist.
  QList<Album> out;
  for (const QJsonValue& v : albums)
    if (v.isObject() || v.isNull()) out.append(v.isNull() ? Album{} : Album::fromJson(v.toObject(), Dialect::subsonic));
  return out;
}

}  // namespace

// Only the id and the title are needed; the rest may be missing (a song
// without art, an untagged file) or of another JSON type, and reads as absent.
Song Song::fromJson(const QJsonObject& m, Dialect d) {
  Song s;
  s.id = idText(m, QStringLiteral("id"));
  s.title = idText(m, QStringLiteral("title"));
  s.album = looseText(m, QStringLiteral("album")).value_or(unknownAlbum(d));
  s.artist = looseText(m, QStringLiteral("artist")).value_or(unknownArtist(d));
  s.coverArt = looseText(m, QStringLiteral("coverArt"));
  s.duration = looseInt(m, QStringLiteral("duration"));
  s.bitRate = looseInt(m, QStringLiteral("bitRate")).value_or(0);
  s.size = looseInt(m, QStringLiteral("size")).value_or(0);
  s.path = looseText(m, QStringLiteral("path")).value_or(QString());
  s.albumId = looseText(m, QStringLiteral("albumId")).value_or(QString());
  s.artistId = looseText(m, QStringLiteral("artistId")).value_or(QString());
  s.type = looseText(m, QStringLiteral("type")).value_or(QString());
  if (d == Dialect::navidrome) {
    if (!s.coverArt) s.coverArt = QString();
    s.created = looseText(m, QStringLiteral("created")).value_or(QString());
    s.genre = looseText(m, QStringLiteral("genre")).value_or(QString());
    s.samplingRate = looseInt(m, QStringLiteral("samplingRate"));
  }
  return s;
}

QList<Song> readSongs(const QJsonArray& songs, Dialect d) {
  return readEach(songs, QStringLiteral("song"), [d](const QJsonObject& o) { return Song::fromJson(o, d); });
}

QList<Song> songsIn(const QJsonObject& payload, Dialect d) {
  const auto songs = optList(payload, QStringLiteral("song"));
  return songs ? readSongs(*songs, d) : QList<Song>{};
}

Album Album::fromJson(const QJsonObject& m, Dialect d) {
  if (d == Dialect::navidrome && !m.contains(QStringLiteral("song"))) return {};
  QList<Song> songs = songsIn(m, d);
  Album a = albumWithoutSongs(m, d);
  a.songs = std::move(songs);
  return a;
}

Album Album::fromListEntry(const QJsonObject& entry, Dialect d) {
  return d == Dialect::subsonic ? fromJson(entry, d) : albumWithoutSongs(entry, d);
}

Artist Artist::fromJson(const QJsonObject& m, Dialect d) {
  Artist a = artistWithoutAlbums(m, d);
  if (const auto albums = optList(m, QStringLiteral("album"))) a.albums = albumsOfArtist(*albums, d);
  return a;
}

Artist Artist::fromListEntry(const QJsonObject& entry, Dialect d) {
  return d == Dialect::subsonic ? fromJson(entry, d) : artistWithoutAlbums(entry, d);
}

Genre Genre::fromJson(const QJsonObject& m) {
  Genre g;
  g.value = idText(m, QStringLiteral("value"));
  return g;
}

// Real servers leave out "changed" and "coverArt" (and more) on playlists.
Playlist Playlist::fromJson(const QJsonObject& m, Dialect d) {
  Playlist p;
  if (const auto entries = optList(m, QStringLiteral("entry")))
    p.songs = readEach(*entries, QStringLiteral("entry"), [d](const QJsonObject& o) { return Song::fromJson(o, d); });
  p.id = idText(m, QStringLiteral("id"));
  p.name = looseText(m, QStringLiteral("name")).value_or(QString());
  p.coverArt = looseText(m, QStringLiteral("coverArt")).value_or(QString());
  return p;
}

}  // namespace subsonic
