#pragma once

// Real audio files for tests and the scan benchmark.
//
// One short seed file per format is encoded with ffmpeg (once per process,
// cached in a temporary folder); a fixture is a copy of the seed with its
// tags written by TagLib. Copy + retag is far faster than encoding, and it
// lets a test put exactly the tags, pictures and lyrics it wants into each
// format (ffmpeg cannot attach pictures to Ogg and writes MP3 lyrics as TXXX).

#include <QByteArray>
#include <QList>
#include <QString>

namespace lumo::test {

enum class AudioKind { mp3, flac, ogg, m4a, opus, wav };

struct FixturePicture {
  QByteArray bytes;
  QString mimeType = QStringLiteral("image/jpeg");
  int pictureType = 3;  // front cover
};

struct FixtureTags {
  QString title;
  QString artist;
  QString album;
  QString genre;
  QString lyrics;
  int year = 0;
  int track = 0;
  QList<FixturePicture> pictures;
};

QString extensionOf(AudioKind kind);

// Path of the cached seed of `kind` (about 0.5 s of a tone); empty and a
// failed assertion message in the log when ffmpeg fails. `seedFolder` empty:
// a process-wide temporary folder.
QString seedFile(AudioKind kind, const QString& seedFolder = {});

// Encodes `seconds` of a tone into `path` with ffmpeg, without tags.
bool encodeTone(const QString& path, AudioKind kind, double seconds);

// Writes the tags (replacing what the file had). False when TagLib cannot.
bool writeTags(const QString& path, AudioKind kind, const FixtureTags& tags);

// Copies the seed of `kind` to `path` (folders made as needed) and tags it.
bool makeTrack(const QString& path, AudioKind kind, const FixtureTags& tags, const QString& seedFolder = {});

// A small real image: a JPEG or PNG of a solid colour chosen by `variant`.
QByteArray jpegImage(int variant);
QByteArray pngImage(int variant);

// Writes bytes to a file (folders made as needed).
bool writeFile(const QString& path, const QByteArray& bytes);

}  // namespace lumo::test
