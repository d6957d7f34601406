#pragma once

// The transfer forms in which the online services deliver word-timed
// lyrics, turned back into lyric text for the KRC and QRC parsers:
//
//   KRC (Kugou)  Base64; a 4-byte header; the rest XORed with a 16-byte key
//                (key byte i & 15); a zlib stream (RFC 1950) of UTF-8
//   QRC (QQ)     hexadecimal text of a zlib stream of UTF-8, enciphered as
//                D(key3, E(key2, D(key1, block))) per 8-byte block with the
//                DES variant of qq_des.h
//
// The keys are settings (defaults: the services' public constants), so
// they are parameters here. Both decoders cap the inflated size, refuse a
// raw deflate or gzip stream and any malformed UTF-8, and say why a
// payload could not be read. Pure functions, any thread.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace lumo {

// The largest inflated lyric accepted; real lyrics are a few dozen KiB.
inline constexpr qsizetype kMaxInflatedLyricBytes = 8 * 1024 * 1024;

struct DecodedLyric {
  QString text;   // the lyric text when `error` is empty
  QString error;  // why the payload could not be read (Chinese, shown in logs)
  bool ok() const { return error.isEmpty(); }
};

using KrcKey = std::array<std::uint8_t, 16>;
KrcKey publicKrcKey();

DecodedLyric decodeKrc(QByteArrayView base64, const KrcKey& key);
// The same with the key as the 16 bytes a setting holds, in the shape the
// Kugou client takes its decoder (music_api::KuGou::KrcDecode): the text,
// or nullopt with the reason in `error`.
std::optional<QString> decodeKrcText(const QByteArray& base64, const QByteArray& key, QString* error);

struct QrcKeys {
  // Only the first 8 characters of each key are read by the cipher.
  QByteArray key1, key2, key3;
};
QrcKeys publicQrcKeys();

// Failures give the empty text with the reason; callers that only need the
// text (as the QQ client does) read `.text`.
DecodedLyric decodeQrc(QStringView hex, const QrcKeys& keys);

// The inverse of the QRC cipher passes (no compression): the tests and the
// fixtures that stand in for QQ build their payloads with it.
QByteArray encipherQrcBytes(QByteArray zlibBytes, const QrcKeys& keys);

// zlib (RFC 1950) inflation with the size cap above; nullopt with `error`
// set when the stream is not a complete zlib stream or is too large.
std::optional<QByteArray> inflateZlib(QByteArrayView stream, QString* error);

}  // namespace lumo
