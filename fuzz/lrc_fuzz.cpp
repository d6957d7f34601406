#include "common/lyrics/lrc.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  lumo::fuzz::exercise(lumo::Lrc::fromLrcText(text));
  lumo::fuzz::exercise(lumo::Lrc::fromLrcText(text, lumo::lyricSeparator()));
  return 0;
}
