#include "fuzz_common.h"
#include "lyrics/lyric_service.h"

// The first byte picks the cache extension; the rest is the file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const QString extensions[] = {QStringLiteral(".qrc"), QStringLiteral(".krc"), QStringLiteral(".lrc")};
  const QString& extension = extensions[data[0] % 3];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  QString problem;
  lumo::fuzz::exercise(lyric_service::parseCacheFile(bytes, extension, &problem));
  return 0;
}
