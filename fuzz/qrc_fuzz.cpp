#include "lyrics/qrc.h"
#include "fuzz_common.h"
#include "../tests/lyrics/lyric_reference.h"

#include <cstdlib>
#include <optional>

// The input is the QRC text, optionally followed by a NUL byte and the
// translation text. The reading must also be what the plain reading of the
// rules gives.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype nul = bytes.indexOf('\0');
  const QString text = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
  std::optional<QString> trans;
  if (nul >= 0) trans = QString::fromUtf8(bytes.mid(nul + 1));
  const lumo::Qrc qrc = lumo::Qrc::fromQrcText(text, trans);
  lumo::fuzz::exercise(qrc);
  if (!(lyric_reference::linesOf(qrc) == lyric_reference::qrc(text, trans))) std::abort();
  return 0;
}
