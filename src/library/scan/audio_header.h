#pragma once

// What an audio file's first bytes say it is, whatever its name says: the
// scan's test of "readable audio". A file counts as audio when it starts
// with the whole header of a stream a player could open: a container's
// signature with the parts a decoder reads before the first sample (an MP4's
// movie box, a WAV's format chunk, an Ogg stream's codec packet), or, for
// raw streams, two consecutive frame headers that agree (one whole frame
// when the file holds only one). An empty file, or one cut inside its
// header, is not.
//
// Plain byte checks: no decoder is loaded. Thread-safe. Compiled into the
// library and into the TagLib module (which picks its reader by it).

#include <QByteArray>
#include <QString>

#include <functional>

namespace audio_header {

enum class Format {
  none,       // not the start of an audio stream we know
  mpeg,       // MPEG audio (MP3, MP2), maybe after ID3v2 tags
  adts,       // raw AAC (ADTS or ADIF)
  flac,       // native FLAC, maybe after ID3v2 tags
  ogg,        // Ogg holding Vorbis, Opus, FLAC or Speex
  wav,        // RIFF/RF64 WAVE
  aiff,       // AIFF, AIFF-C
  mp4,        // MP4 / M4A
  asf,        // ASF (WMA)
  ape,        // Monkey's Audio
  wavPack,
  musepack,
  trueAudio,
  ac3,
  dsf,
  dff,
};

// Reads `length` bytes at `offset` (fewer at the end of the file).
using ReadAt = std::function<QByteArray(qint64 offset, qint64 length)>;

// The format of a file of `size` bytes whose bytes `read` gives.
Format formatOf(const ReadAt& read, qint64 size);
// The format of the file at `path`; none when it cannot be read.
Format formatOf(const QString& path);

// "mpeg", "flac", ... for the log.
const char* nameOf(Format format);

}  // namespace audio_header
