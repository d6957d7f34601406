/*
 * Picks each method's payload out of the envelope and feeds it to the record readers, with the
 * dialect fixed to Subsonic. List payloads go through payloadList or reqPayload, which throw when
 * the outer key is missing, and their entries are read one by one so that a bad one is skipped.
 * Single records go through optObject and recordOf, which turn a missing payload into an empty
 * record.
 */
#include "api/subsonic/subsonic_payloads.h"

#include "api/subsonic/json_rules.h"

namespace subsonic::lenient {

using namespace rules;

namespace {

constexpr Dialect kLenient = Dialect::subsonic;

// readEach calls its reader with the entry alone, so these three wrappers supply the dialect.
Album listedAlbum(const QJsonObject& entry) { return Album::fromListEntry(entry, kLenient); }
Artist indexedArtist(const QJsonObject& entry) { return Artist::fromListEntry(entry, kLenient); }
Playlist listedPlaylist(const QJsonObject& entry) { return Playlist::fromJson(entry, kLenient); }

}  // namespace

QList<Album> albumList2(const QJsonObject& env) {
  return readEach(payloadList(env, QStringLiteral("albumList2"), QStringLiteral("album")), QStringLiteral("album"),
                  listedAlbum);
}

// Artists are nested two deep, by index letter and then by "artist"; the result is one flat list
// in the server's order. Letters holding 2 and 3 artists give 5 entries.
QList<Artist> artists(const QJsonObject& env) {
  QList<Artist> out;
  for (const QJsonValue& index : payloadList(env, QStringLiteral("artists"), QStringLiteral("index"))) {
    // An index letter without artists is left out by some servers' "artist" key.
    if (!index.isObject()) continue;
    if (const auto listed = optList(index.toObject(), QStringLiteral("artist")))
      out.append(readEach(*listed, QStringLiteral("artist"), indexedArtist));
  }
  return out;
}

// Only a missing or null "artist" gives the empty record; one of another type, such as a list,
// throws in optObject.
Artist artist(const QJsonObject& env) { return recordOf<Artist>(optObject(env, QStringLiteral("artist")), kLenient); }

Album album(const QJsonObject& env) { return recordOf<Album>(optObject(env, QStringLiteral("album")), kLenient); }

QList<Genre> genres(const QJsonObject& env) {
  return readEach(payloadList(env, QStringLiteral("genres"), QStringLiteral("genre")), QStringLiteral("genre"),
                  Genre::fromJson);
}

QList<Playlist> playlists(const QJsonObject& env) {
  return readEach(payloadList(env, QStringLiteral("playlists"), QStringLiteral("playlist")),
                  QStringLiteral("playlist"), listedPlaylist);
}

Playlist playlist(const QJsonObject& env) {
  return recordOf<Playlist>(optObject(env, QStringLiteral("playlist")), kLenient);
}

QList<Song> songsByGenre(const QJsonObject& env) {
  return songsIn(reqPayload(env, QStringLiteral("songsByGenre")), kLenient);
}

// None means the page came without songs; a reply without "searchResult3" throws instead, with the
// server's error text if it sent one.
std::optional<QJsonArray> searchPage(const QJsonObject& env) {
  return optList(reqPayload(env, QStringLiteral("searchResult3")), QStringLiteral("song"));
}

}  // namespace subsonic::lenient
