#include "common/lyrics/krc.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    lumo::fuzz::exercise(lumo::Krc::fromKrcText(text));
  } catch (const lumo::LyricError&) {
    // A language tag that does not decode: the one failure the format defines.
  }
  QString error;
  lumo::fuzz::exercise(lumo::Krc::fromKrcText(text, &error));
  return 0;
}
