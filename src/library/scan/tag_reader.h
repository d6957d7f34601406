#pragma once

// Reading the tags, audio properties and embedded pictures of one audio file
// with TagLib, into plain values.
//
// Thread-safe: every call opens its own TagLib file, so scan workers call it
// in parallel. Nothing is written to the file.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tag_reader {

// One picture: embedded in the tags, or a side-car image next to the file.
struct Picture {
  QByteArray bytes;
  QString mimeType;     // "" when the format does not say and we cannot tell
  int pictureType = 0;  // the ID3v2/FLAC picture-type number
};

struct AudioMetadata {
  QString title;
  QString artist;
  QString album;
  QString language;
  QString lyrics;
  std::optional<int> year;
  std::optional<int> trackNumber;
  std::optional<int> duration;  // whole seconds, fraction dropped
  QStringList genres;
  std::optional<int> bitrate;     // kbit/s
  std::optional<int> samplerate;  // Hz
  QList<Picture> pictures;
};

// The file's bytes pick the reader (a file may carry another format's
// extension; see audio_header.h); where they name no format we know, its
// extension does.
enum class ReadStatus {
  ok,              // tags and properties read
  noTagReader,     // audio by its header, in a format TagLib does not read (raw AAC, AC3, DSD): no fields
  tagsUnreadable,  // audio by its header, but its reader fails on it (damaged tags, cut short): no fields
  invalid,         // not audio: no audio header and no valid file for its extension's reader (garbage, empty)
  unreadable,      // the file cannot be opened
};

struct ReadResult {
  ReadStatus status = ReadStatus::unreadable;
  AudioMetadata metadata;
};

// `withPictures` false leaves the pictures out (their bytes are the bulk of
// a read).
ReadResult readMetadata(const QString& path, bool withPictures = true);

// The mime type of image bytes by their signature; "" when they are not one
// of the image formats a cover can be (JPEG, PNG, GIF, BMP, WebP).
QString imageMimeType(const QByteArray& bytes);

// The name of a picture-type number: 3 "coverFront", 4 "coverBack", any
// number without a name "other".
QString pictureTypeName(int pictureType);

}  // namespace tag_reader
