/*
 * Undoes the content codings of a body one after another, with zlib for gzip and deflate and the
 * brotli library for br. decodeContent feeds each step's output to the next through decodeOne,
 * which picks the decoder, and an empty optional from one step ends the chain. Both decoders grow
 * their output chunk by chunk and check the cap after each chunk, so the output runs at most one
 * chunk past it before they fail.
 */
#include "foundation/content_encoding.h"

#include <QList>

#include <brotli/decode.h>
#include <zlib.h>

namespace Http {
namespace {

constexpr qsizetype kChunk = 64 * 1024;

// windowBits: 15 + 16 gzip only, 15 zlib only, -15 raw deflate.
std::optional<QByteArray> inflateWith(QByteArrayView in, int windowBits, qsizetype maxBytes) {
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  QByteArray out;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    const qsizetype at = out.size();
    out.resize(at + kChunk);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    z.avail_out = kChunk;
    status = inflate(&z, Z_NO_FLUSH);
    // Cuts the buffer back to what inflate wrote: with 1000 bytes of the chunk unused, 64536 of
    // its 65536 stay.
    out.resize(at + kChunk - z.avail_out);
    const bool stuck = status == Z_BUF_ERROR && z.avail_in == 0;
    // A stream cut short ends here: with its input used up inflate makes no progress and returns
    // Z_BUF_ERROR, so the loop cannot spin.
    if ((status != Z_OK && status != Z_STREAM_END) || stuck || out.size() > maxBytes) {
      inflateEnd(&z);
      return std::nullopt;
    }
  }
  inflateEnd(&z);
  return out;
}

std::optional<QByteArray> unbrotli(QByteArrayView in, qsizetype maxBytes) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  size_t availIn = static_cast<size_t>(in.size());
  const uint8_t* nextIn = reinterpret_cast<const uint8_t*>(in.data());
  QByteArray out;
  // This start value lets the loop run once. The whole body is given at once, so a truncated one
  // leaves with NEEDS_MORE_INPUT and fails the success test below.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    const qsizetype at = out.size();
    out.resize(at + kChunk);
    size_t availOut = kChunk;
    uint8_t* nextOut = reinterpret_cast<uint8_t*>(out.data() + at);
    result = BrotliDecoderDecompressStream(state, &availIn, &nextIn, &availOut, &nextOut, nullptr);
    out.resize(at + kChunk - static_cast<qsizetype>(availOut));
    if (out.size() > maxBytes) break;
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out.size() > maxBytes) return std::nullopt;
  return out;
}

std::optional<QByteArray> decodeOne(QByteArrayView body, const QByteArray& coding, qsizetype maxBytes) {
  if (coding.isEmpty() || coding == "identity") {
    if (body.size() > maxBytes) return std::nullopt;
    return body.toByteArray();
  }
  if (coding == "gzip" || coding == "x-gzip") return inflateWith(body, 15 + 16, maxBytes);
  if (coding == "deflate") {
    // Servers send both the zlib form the standard names and bare deflate.
    if (auto zlibForm = inflateWith(body, 15, maxBytes)) return zlibForm;
    return inflateWith(body, -15, maxBytes);
  }
  if (coding == "br") return unbrotli(body, maxBytes);
  return std::nullopt;
}

}  // namespace

std::optional<QByteArray> decodeContent(QByteArrayView body, QByteArrayView encoding, qsizetype maxBytes) {
  QList<QByteArray> codings = encoding.toByteArray().toLower().split(',');
  std::optional<QByteArray> data = body.toByteArray();
  // "deflate, gzip" undoes gzip first, then deflate. An empty encoding splits into one empty
  // coding, which passes the body through within the cap.
  for (auto it = codings.crbegin(); it != codings.crend() && data; ++it) data = decodeOne(*data, it->trimmed(), maxBytes);
  return data;
}

}  // namespace Http
