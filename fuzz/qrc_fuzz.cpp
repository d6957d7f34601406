#include "common/lyrics/qrc.h"
#include "fuzz_common.h"

#include <optional>

// The input is the QRC text, optionally followed by a NUL byte and the translation text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype nul = bytes.indexOf('\0');
  const QString text = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
  std::optional<QString> trans;
  if (nul >= 0) trans = QString::fromUtf8(bytes.mid(nul + 1));
  lumo::fuzz::exercise(lumo::Qrc::fromQrcText(text, trans));
  return 0;
}
