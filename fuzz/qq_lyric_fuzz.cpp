#include "api/qq/qq_lyric_reader.h"
#include "lyrics/lyric_decode.h"

#include <zlib.h>

#include <cstdlib>

namespace {

QString decode(const QString& hex) { return lumo::decodeQrc(hex, lumo::publicQrcKeys()).text; }

QByteArray enciphered(const QByteArray& text) {
  uLongf length = compressBound(uLong(text.size()));
  QByteArray zlib(qsizetype(length), '\0');
  compress2(reinterpret_cast<Bytef*>(zlib.data()), &length, reinterpret_cast<const Bytef*>(text.constData()),
            uLong(text.size()), Z_BEST_SPEED);
  zlib.truncate(qsizetype(length));
  zlib += QByteArray((8 - zlib.size() % 8) % 8, '\0');
  return lumo::encipherQrcBytes(zlib, lumo::publicQrcKeys()).toHex();
}

void check(const music_api::QqLyricReading& reading) {
  const auto textOrNull = [](const QVariant& v) { return v.isNull() || v.typeId() == QMetaType::QString; };
  if (!textOrNull(reading.lyric) || !textOrNull(reading.trans)) std::abort();
  if (!reading.ok() && (!reading.lyric.isNull() || !reading.trans.isNull())) std::abort();
}

}  // namespace

// First byte even: the rest is the reply of the lyric endpoint as it
// arrives. Odd: the rest is the inner lyric XML, enciphered and wrapped the
// way the service does, so the fuzzer reaches the inner reading too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  if (data[0] % 2 == 0) {
    check(music_api::readQqLyric(QString::fromUtf8(rest), decode));
    return 0;
  }
  const QByteArray reply = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!--<QrcInfos><miniversion=\"1\" /><lyric>"
                           "<content><![CDATA[" + enciphered(rest) + "]]></content><contentts><![CDATA[" +
                           enciphered(rest.left(rest.size() / 2)) + "]]></contentts></lyric></QrcInfos>-->";
  check(music_api::readQqLyric(QString::fromUtf8(reply), decode));
  return 0;
}
