#include "lyrics/krc.h"
#include "fuzz_common.h"
#include "../tests/lyrics/lyric_reference.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    lumo::fuzz::exercise(lumo::Krc::fromKrcText(text));
  } catch (const lumo::LyricError&) {
    // A language tag that does not decode: the one failure the format defines.
  }
  QString error;
  const lumo::Krc krc = lumo::Krc::fromKrcText(text, &error);
  lumo::fuzz::exercise(krc);
  // The lines (translations aside) must also be what the plain reading of the rules gives.
  auto lines = lyric_reference::linesOf(krc);
  for (auto& line : lines) line.translation.reset();
  std::optional<QString> payload;
  if (!(lines == lyric_reference::withGaps(lyric_reference::krc(text, &payload)))) std::abort();
  return 0;
}
