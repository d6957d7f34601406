#include "lyrics/krc.h"
#include "lyrics/krc_language.h"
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

  // The same bytes as a language tag's JSON: what the quick reader takes,
  // Qt's JSON reader must read alike.
  const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
  if (const auto quick = lumo::krc_language::quickTranslations(json)) {
    try {
      if (lumo::krc_language::generalTranslations(json) != *quick) std::abort();
    } catch (const lumo::LyricError&) {
      std::abort();
    }
  }
  return 0;
}
