#include "lyrics/lyric_decode.h"

#include <QStringDecoder>

#include <zlib.h>

#include <cstdlib>

// First byte even: the rest is QRC hex text as the service sends it, which
// must decode or give "" with a reason. Odd: the rest is lyric text, which
// must come back unchanged through the service's form (zlib, zero padding
// to whole blocks, the three cipher passes, hex).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  const lumo::QrcKeys keys = lumo::publicQrcKeys();
  if (data[0] % 2 == 0) {
    const lumo::DecodedLyric decoded = lumo::decodeQrc(QString::fromLatin1(rest), keys);
    if (!decoded.ok() && !decoded.text.isEmpty()) std::abort();
    return 0;
  }
  QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = strict(rest);
  if (strict.hasError() || text.isEmpty()) return 0;
  uLongf length = compressBound(uLong(rest.size()));
  QByteArray zlib(qsizetype(length), '\0');
  if (compress2(reinterpret_cast<Bytef*>(zlib.data()), &length, reinterpret_cast<const Bytef*>(rest.constData()),
                uLong(rest.size()), Z_BEST_SPEED) != Z_OK)
    std::abort();
  zlib.truncate(qsizetype(length));
  zlib += QByteArray((8 - zlib.size() % 8) % 8, '\0');
  const QString hex = QString::fromLatin1(lumo::encipherQrcBytes(zlib, keys).toHex().toUpper());
  const lumo::DecodedLyric decoded = lumo::decodeQrc(hex, keys);
  if (!decoded.ok() || decoded.text != text) std::abort();
  return 0;
}
