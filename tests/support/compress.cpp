/*
 * Compresses a whole buffer in one library call, with pack() choosing between a zlib and a brotli
 * helper. Both helpers allocate for the worst case, shrink the result to the bytes written and
 * throw std::runtime_error on failure.
 */
#include "support/compress.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <stdexcept>

namespace lumo::test {
namespace {

QByteArray deflateWith(const QByteArray& data, int windowBits) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // Asked after deflateInit2 because the bound depends on the wrapper that windowBits selected.
  QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  // Checked after deflateEnd so that the throw does not leak the stream; any other status means
  // the output is incomplete.
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

QByteArray brotli(const QByteArray& data) {
  size_t size = BrotliEncoderMaxCompressedSize(static_cast<size_t>(data.size())) + 64;
  QByteArray out(static_cast<qsizetype>(size), '\0');
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             static_cast<size_t>(data.size()), reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("BrotliEncoderCompress");
  out.resize(static_cast<qsizetype>(size));
  return out;
}

}  // namespace

QByteArray pack(const QByteArray& data, Packing packing) {
  switch (packing) {
    // zlib takes the wrapper from windowBits: 15 + 16 = 31 writes gzip, 15 a zlib header, and -15
    // no wrapper.
    case Packing::gzip: return deflateWith(data, 15 + 16);
    case Packing::zlibDeflate: return deflateWith(data, 15);
    case Packing::rawDeflate: return deflateWith(data, -15);
    case Packing::brotli: return brotli(data);
  }
  return data;
}

}  // namespace lumo::test
