#pragma once

// What the Subsonic client (subsonic_client.h) reads from each method's
// envelope, by the lenient rules (Dialect::subsonic, subsonic_records.h):
// a missing payload gives an empty record for single items and an ApiError
// for lists; a list the server left out as empty is empty; a malformed
// entry of a list is skipped.
//
// Pure functions of the decoded envelope (subsonic_reply.h), any thread.

#include "api/subsonic/subsonic_records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace subsonic::lenient {

QList<Album> albumList2(const QJsonObject& envelope);   // getAlbumList2
QList<Artist> artists(const QJsonObject& envelope);     // getArtists
Artist artist(const QJsonObject& envelope);             // getArtist
Album album(const QJsonObject& envelope);               // getAlbum
QList<Genre> genres(const QJsonObject& envelope);       // getGenres
QList<Playlist> playlists(const QJsonObject& envelope); // getPlaylists
Playlist playlist(const QJsonObject& envelope);         // getPlaylist
QList<Song> songsByGenre(const QJsonObject& envelope);  // getSongsByGenre
// search3: the page's song list, none when the page has none; the songs
// themselves are read with readSongs(list, Dialect::subsonic).
std::optional<QJsonArray> searchPage(const QJsonObject& envelope);

}  // namespace subsonic::lenient
