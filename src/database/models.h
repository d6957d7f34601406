#pragma once

// The view records of the library screens: albums, artists, genres and user
// track lists. None has a table; they are built from `audios` rows (the
// aggregate queries) or from a media server's answers. Plain values.

#include <QString>

#include <optional>

struct Album {
  QString id;
  std::optional<QString> name;
  std::optional<QString> cover;
  std::optional<qint64> songCount;
  std::optional<QString> artist;
  std::optional<QString> artistId;
  std::optional<qint64> duration;  // seconds
  std::optional<QString> description;
  int sourceType = 0;  // SourceType index
  std::optional<qint64> hash;

  bool operator==(const Album&) const = default;
};

struct Artist {
  QString id;
  std::optional<QString> name;
  std::optional<QString> cover;
  std::optional<qint64> albumCount;
  std::optional<qint64> songCount;
  std::optional<qint64> duration;
  std::optional<QString> description;
  int sourceType = 0;
  std::optional<qint64> hash;

  bool operator==(const Artist&) const = default;
};

struct Genre {
  QString id;
  QString name;
  int sourceType = 0;

  // The genre with empty id and name, source 0: the first state of the genre views.
  static Genre empty() { return Genre{}; }

  bool operator==(const Genre&) const = default;
};

struct Playlist {
  QString id;
  QString name;
  QString cover;
  int sourceType = 0;

  bool operator==(const Playlist&) const = default;
};
