#include "library/scan/audio_header.h"

#include <QFile>

#include <array>
#include <cstring>
#include <optional>

namespace audio_header {
namespace {

// How far past the tags a raw stream's first frame may start: encoders and
// taggers leave padding or junk there.
constexpr qint64 kSyncWindow = 64 * 1024;

quint32 be32(const QByteArray& b, qsizetype at) {
  return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8) |
         quint32(quint8(b[at + 3]));
}

quint32 le32(const QByteArray& b, qsizetype at) {
  return quint32(quint8(b[at])) | (quint32(quint8(b[at + 1])) << 8) | (quint32(quint8(b[at + 2])) << 16) |
         (quint32(quint8(b[at + 3])) << 24);
}

quint64 be64(const QByteArray& b, qsizetype at) { return (quint64(be32(b, at)) << 32) | be32(b, at + 4); }

bool startsWith(const QByteArray& b, qsizetype at, const char* text) {
  const qsizetype n = qsizetype(std::strlen(text));
  return b.size() >= at + n && std::memcmp(b.constData() + at, text, size_t(n)) == 0;
}

// The end of the ID3v2 tags at the start of the file (0 when there are none).
qint64 afterId3v2(const ReadAt& read, qint64 size) {
  qint64 at = 0;
  for (int tags = 0; tags < 4; ++tags) {  // a few files carry more than one
    const QByteArray h = read(at, 10);
    if (h.size() < 10 || !startsWith(h, 0, "ID3")) break;
    const auto syncSafe = [&](int i) { return quint8(h[i]) & 0x7f; };
    const qint64 body = (qint64(syncSafe(6)) << 21) | (syncSafe(7) << 14) | (syncSafe(8) << 7) | syncSafe(9);
    const bool footer = quint8(h[5]) & 0x10;
    at += 10 + body + (footer ? 10 : 0);
    if (at >= size) break;
  }
  return at;
}

// ---- raw streams: a frame header, and the length of its frame ----

struct Frame {
  qint64 length = 0;
  int kind = 0;  // frames of one stream share it
};

std::optional<Frame> mpegFrame(const QByteArray& b, qsizetype at) {
  if (b.size() < at + 4) return std::nullopt;
  const quint8 b0 = quint8(b[at]), b1 = quint8(b[at + 1]), b2 = quint8(b[at + 2]);
  if (b0 != 0xff || (b1 & 0xe0) != 0xe0) return std::nullopt;
  const int version = (b1 >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5, 1: reserved
  const int layer = (b1 >> 1) & 3;    // 3: I, 2: II, 1: III, 0: reserved (ADTS)
  const int bitrateIndex = b2 >> 4;
  const int rateIndex = (b2 >> 2) & 3;
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return std::nullopt;
  static constexpr int kBitrates[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 layer I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 layers II, III
  };
  static constexpr int kRates[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
  const qint64 bitrate = qint64(kBitrates[table][bitrateIndex]) * 1000;
  const qint64 rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const int padding = (b2 >> 1) & 1;
  qint64 length = 0;
  if (layer == 3) length = (12 * bitrate / rate + padding) * 4;
  else if (layer == 1 && !mpeg1) length = 72 * bitrate / rate + padding;
  else length = 144 * bitrate / rate + padding;
  return Frame{length, (version << 4) | (layer << 2) | rateIndex};
}

std::optional<Frame> adtsFrame(const QByteArray& b, qsizetype at) {
  if (b.size() < at + 7) return std::nullopt;
  const quint8 b1 = quint8(b[at + 1]), b2 = quint8(b[at + 2]);
  if (quint8(b[at]) != 0xff || (b1 & 0xf6) != 0xf0) return std::nullopt;
  const int rateIndex = (b2 >> 2) & 0xf;
  if (rateIndex > 12) return std::nullopt;
  const qint64 length = (qint64(quint8(b[at + 3]) & 3) << 11) | (qint64(quint8(b[at + 4])) << 3) | (quint8(b[at + 5]) >> 5);
  if (length < 7) return std::nullopt;
  return Frame{length, rateIndex};
}

std::optional<Frame> ac3Frame(const QByteArray& b, qsizetype at) {
  if (b.size() < at + 5 || quint8(b[at]) != 0x0b || quint8(b[at + 1]) != 0x77) return std::nullopt;
  const int rateCode = quint8(b[at + 4]) >> 6;
  const int sizeCode = quint8(b[at + 4]) & 0x3f;
  if (rateCode == 3 || sizeCode >= 38) return std::nullopt;
  // Words per frame at 48 kHz (the table's first column); 44.1 and 32 kHz
  // frames are longer, which only the second header's place would tell.
  static constexpr int kWords48[19] = {64, 80, 96, 112, 128, 160, 192, 224, 256, 320,
                                       384, 448, 512, 640, 768, 896, 1024, 1152, 1280};
  qint64 words = kWords48[sizeCode / 2];
  if (rateCode == 1) words = qint64(words) * 48000 / 44100 + (sizeCode & 1);
  if (rateCode == 2) words = words * 3 / 2;
  return Frame{words * 2, rateCode};
}

using FrameTest = std::optional<Frame> (*)(const QByteArray&, qsizetype);

// A raw stream: a frame within the sync window after `start` whose next
// frame header follows where its length says (or which ends the file).
bool rawStream(const ReadAt& read, qint64 size, qint64 start, FrameTest test) {
  const QByteArray window = read(start, kSyncWindow + 8);
  for (qsizetype at = 0; at + 4 <= window.size() && at < kSyncWindow; ++at) {
    if (quint8(window[at]) != 0xff && quint8(window[at]) != 0x0b) continue;
    const auto first = test(window, at);
    if (!first) continue;
    const qint64 next = start + at + first->length;
    if (next > size) continue;  // cut inside its first frame
    if (next + 4 > size) return true;  // the file holds that one frame
    const QByteArray following = read(next, 8);
    const auto second = test(following, 0);
    if (second && second->kind == first->kind) return true;
  }
  return false;
}

// ---- containers ----

// The top-level boxes of an MP4: the movie box (what a player reads before
// any sample) must be there whole.
bool mp4WithMovie(const ReadAt& read, qint64 size) {
  qint64 at = 0;
  for (int boxes = 0; boxes < 64 && at + 8 <= size; ++boxes) {
    const QByteArray h = read(at, 16);
    if (h.size() < 8) return false;
    qint64 length = be32(h, 0);
    if (length == 1) {
      if (h.size() < 16) return false;
      length = qint64(be64(h, 8));
    } else if (length == 0) {
      length = size - at;
    }
    if (length < 8) return false;
    if (boxes == 0 && !startsWith(h, 4, "ftyp")) return false;
    if (startsWith(h, 4, "moov")) return at + length <= size;
    at += length;
  }
  return false;
}

// RIFF and IFF files: the chunk `wanted` is there whole, before `size`.
bool chunkPresent(const ReadAt& read, qint64 size, qint64 first, const char* wanted, bool littleEndian) {
  qint64 at = first;
  for (int chunks = 0; chunks < 64 && at + 8 <= size; ++chunks) {
    const QByteArray h = read(at, 8);
    if (h.size() < 8) return false;
    const qint64 length = littleEndian ? le32(h, 4) : be32(h, 4);
    if (startsWith(h, 0, wanted)) return at + 8 + length <= size;
    at += 8 + length + (length & 1);  // chunks are padded to even lengths
  }
  return false;
}

// An Ogg stream's first page carries its codec's identification packet.
bool oggWithAudio(const QByteArray& head) {
  if (head.size() < 27 || quint8(head[4]) != 0) return false;
  const int segments = quint8(head[26]);
  const qsizetype packet = 27 + segments;
  return startsWith(head, packet, "\x01vorbis") || startsWith(head, packet, "OpusHead") ||
         startsWith(head, packet, "\x7f" "FLAC") || startsWith(head, packet, "Speex   ");
}

Format containerOf(const ReadAt& read, qint64 size, const QByteArray& head) {
  if (startsWith(head, 0, "OggS")) return oggWithAudio(head) ? Format::ogg : Format::none;
  if ((startsWith(head, 0, "RIFF") || startsWith(head, 0, "RF64")) && startsWith(head, 8, "WAVE"))
    return chunkPresent(read, size, 12, "fmt ", true) ? Format::wav : Format::none;
  if (startsWith(head, 0, "FORM") && (startsWith(head, 8, "AIFF") || startsWith(head, 8, "AIFC")))
    return chunkPresent(read, size, 12, "COMM", false) ? Format::aiff : Format::none;
  if (startsWith(head, 4, "ftyp")) return mp4WithMovie(read, size) ? Format::mp4 : Format::none;
  static const char kAsfHeader[16] = {'\x30', '\x26', '\xb2', '\x75', '\x8e', '\x66', '\xcf', '\x11',
                                      '\xa6', '\xd9', '\x00', '\xaa', '\x00', '\x62', '\xce', '\x6c'};
  if (head.size() >= 30 && std::memcmp(head.constData(), kAsfHeader, 16) == 0)
    return qint64(le32(head, 16)) <= size ? Format::asf : Format::none;
  // Signatures followed by a fixed header of at least these many bytes.
  const struct {
    const char* signature;
    qint64 header;
    Format format;
  } fixed[] = {{"MAC ", 52, Format::ape},      {"wvpk", 32, Format::wavPack}, {"MPCK", 16, Format::musepack},
               {"MP+", 28, Format::musepack},  {"TTA1", 22, Format::trueAudio}, {"ADIF", 16, Format::adts},
               {"FRM8", 16, Format::dff}};
  for (const auto& f : fixed) {
    if (startsWith(head, 0, f.signature)) return size >= f.header ? f.format : Format::none;
  }
  if (startsWith(head, 0, "DSD ")) return size >= 80 && startsWith(head, 28, "fmt ") ? Format::dsf : Format::none;
  return Format::none;
}

}  // namespace

Format formatOf(const ReadAt& read, qint64 size) {
  if (size <= 0) return Format::none;
  const QByteArray head = read(0, 4096);
  if (const Format container = containerOf(read, size, head); container != Format::none) return container;
  // Raw streams and FLAC may follow ID3v2 tags.
  const qint64 start = afterId3v2(read, size);
  if (start >= size) return Format::none;
  const QByteArray first = start == 0 ? head.left(64) : read(start, 64);
  if (startsWith(first, 0, "fLaC")) {
    // The stream-info block, always first, is what a decoder starts from.
    return first.size() >= 8 && (quint8(first[4]) & 0x7f) == 0 && start + 42 <= size ? Format::flac : Format::none;
  }
  if (rawStream(read, size, start, &mpegFrame)) return Format::mpeg;
  if (rawStream(read, size, start, &adtsFrame)) return Format::adts;
  if (rawStream(read, size, start, &ac3Frame)) return Format::ac3;
  return Format::none;
}

Format formatOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Format::none;
  const ReadAt read = [&file](qint64 offset, qint64 length) {
    if (!file.seek(offset)) return QByteArray();
    return file.read(length);
  };
  return formatOf(read, file.size());
}

const char* nameOf(Format format) {
  switch (format) {
    case Format::none: return "none";
    case Format::mpeg: return "mpeg";
    case Format::adts: return "adts";
    case Format::flac: return "flac";
    case Format::ogg: return "ogg";
    case Format::wav: return "wav";
    case Format::aiff: return "aiff";
    case Format::mp4: return "mp4";
    case Format::asf: return "asf";
    case Format::ape: return "ape";
    case Format::wavPack: return "wavpack";
    case Format::musepack: return "musepack";
    case Format::trueAudio: return "trueaudio";
    case Format::ac3: return "ac3";
    case Format::dsf: return "dsf";
    case Format::dff: return "dff";
  }
  return "none";
}

}  // namespace audio_header
