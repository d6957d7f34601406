#pragma once

// KRC, Kugou's word-timed lyric text (already decoded from the service's
// encrypted payload by the online client):
//
//   [language:<Base64 of UTF-8 JSON>]          translations
//   [1000,2000]<0,500,0>Hel<500,500,0>lo       a line: start, length; words
//                                              with offsets from the line start
//
// Lines keep text order. Gap lines (no words) are inserted where the singing
// pauses for more than 5 s, and before a first line that starts after 5 s.
//
// Malformed lines and words are passed over and numbers that do not read as
// integers count as 0. The one failure is a language tag whose payload is
// not Base64 of UTF-8 JSON of the expected shape: `fromKrcText` then throws
// `LyricError`, unless the caller asks for the lines anyway by passing
// `translationError`, which receives the reason while the lyric comes back
// without translations.

#include "lyrics/lyric.h"

namespace lumo {

struct KrcWord : SyncLyricWord {
  // "<offset,duration,x>text" without its "<"; start = line start + offset.
  static std::optional<KrcWord> fromWord(QStringView text, milliseconds lineStart);
};

struct KrcLine final : SyncLyricLine {
  using SyncLyricLine::SyncLyricLine;
  static std::optional<KrcLine> fromLine(QStringView text);
};

class Krc : public Lyric {
 public:
  static Krc fromKrcText(const QString& text, QString* translationError = nullptr);
  static Krc empty();

 private:
  Krc(QString content, QList<LyricLinePtr> lines) : Lyric(Kind::krc, std::move(content), std::move(lines)) {}
};

}  // namespace lumo
