#include "lyrics/lrc.h"
#include "fuzz_common.h"
#include "../tests/lyrics/lyric_reference.h"

#include <cstdlib>

// Each reading must also be what the plain reading of the rules gives.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const auto& separator : {std::optional<QString>(), std::optional<QString>(lumo::lyricSeparator())}) {
    const lumo::Lrc lrc = lumo::Lrc::fromLrcText(text, separator);
    lumo::fuzz::exercise(lrc);
    if (!(lyric_reference::linesOf(lrc) == lyric_reference::lrc(text, separator))) std::abort();
  }
  return 0;
}
