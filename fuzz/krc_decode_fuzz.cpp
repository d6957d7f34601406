#include "lyrics/lyric_decode.h"

#include <QStringDecoder>

#include <zlib.h>

#include <cstdlib>

// First byte even: the rest is a KRC payload as the service sends it, which
// must decode or fail with a reason. Odd: the rest is lyric text, which must
// come back unchanged through the service's form (zlib, XOR, Base64).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  const lumo::KrcKey key = lumo::publicKrcKey();
  if (data[0] % 2 == 0) {
    const lumo::DecodedLyric decoded = lumo::decodeKrc(rest, key);
    if (!decoded.ok() && !decoded.text.isEmpty()) std::abort();
    return 0;
  }
  QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = strict(rest);
  if (strict.hasError()) return 0;
  uLongf length = compressBound(uLong(rest.size()));
  QByteArray body(qsizetype(length), '\0');
  if (compress2(reinterpret_cast<Bytef*>(body.data()), &length, reinterpret_cast<const Bytef*>(rest.constData()),
                uLong(rest.size()), Z_BEST_SPEED) != Z_OK)
    std::abort();
  body.truncate(qsizetype(length));
  for (qsizetype i = 0; i < body.size(); ++i) body[i] = char(uint8_t(body[i]) ^ key[size_t(i & 15)]);
  const lumo::DecodedLyric decoded = lumo::decodeKrc(("krc1" + body).toBase64(), key);
  if (!decoded.ok() || decoded.text != text) std::abort();
  return 0;
}
