#pragma once

// The reply records of the Subsonic family: a Subsonic server and Navidrome
// (which speaks the same REST interface with extras) answer in one shape and
// are read into the same records, each by its own rules (`Dialect`).
//
// In both, a song needs its id and title, a playlist its id and a genre its
// value; other keys may be missing or of another JSON type and read as
// absent, and a malformed entry of a list is skipped (json_rules.h).
// Subsonic (the lenient reader): an album or artist needs nothing, and a
// missing album or artist name reads as "[Unknown Album]" / "[Unknown
// Artist]". Entries of lists are read whole.
// Navidrome (the strict reader): an album needs its id, an artist its id and
// name; missing names read as "". Entries of album lists and artist indexes
// are read without their songs or albums.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace subsonic {

enum class Dialect { subsonic, navidrome };

struct Song {
  QString id;
  QString title;
  QString album;
  QString artist;
  // A song without art: none from Subsonic, "" from Navidrome.
  std::optional<QString> coverArt;
  QString created;  // Navidrome only
  std::optional<qint64> duration;  // seconds
  qint64 bitRate = 0;
  qint64 size = 0;
  QString path;
  QString albumId;
  QString artistId;
  QString type;
  QString genre;                       // Navidrome only
  std::optional<qint64> samplingRate;  // Navidrome only
  bool operator==(const Song&) const = default;

  static Song fromJson(const QJsonObject& map, Dialect dialect);
};

// The songs of a "song" list.
QList<Song> readSongs(const QJsonArray& songs, Dialect dialect);
// The songs of a payload's "song" list; none when it has no such list.
QList<Song> songsIn(const QJsonObject& payload, Dialect dialect);

struct Album {
  QString id;
  QString name;
  QString coverArt;
  qint64 songCount = 0;
  QString artist;
  QString artistId;
  QList<Song> songs;
  bool operator==(const Album&) const = default;

  // getAlbum's album. Navidrome: a map without "song" is the empty album.
  static Album fromJson(const QJsonObject& map, Dialect dialect);
  // An entry of getAlbumList2 or of an artist's albums.
  static Album fromListEntry(const QJsonObject& entry, Dialect dialect);
};

struct Artist {
  QString id;
  QString name;
  qint64 albumCount = 0;
  QString coverArt;  // Subsonic only
  QList<Album> albums;
  bool operator==(const Artist&) const = default;

  // getArtist's artist.
  static Artist fromJson(const QJsonObject& map, Dialect dialect);
  // An entry of getArtists' index.
  static Artist fromListEntry(const QJsonObject& entry, Dialect dialect);
};

struct Genre {
  QString value;
  bool operator==(const Genre&) const = default;

  static Genre fromJson(const QJsonObject& map);
};

struct Playlist {
  QString id;
  QString name;
  QString coverArt;
  QList<Song> songs;
  bool operator==(const Playlist&) const = default;

  static Playlist fromJson(const QJsonObject& map, Dialect dialect);
};

// A single record's payload (getAlbum, getArtist, getPlaylist); a reply
// without one gives the empty record.
template <typename Record>
Record recordOf(const std::optional<QJsonObject>& payload, Dialect dialect) {
  return payload ? Record::fromJson(*payload, dialect) : Record{};
}

}  // namespace subsonic
