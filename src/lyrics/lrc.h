#pragma once

// LRC, the line-timed lyric text: lines of "[mm:ss.xx]" followed by text.
//
// Parsing never fails: whatever is not a timed lyric line (blank lines,
// header tags such as "[ti:…]", times that are not numbers, no closing
// bracket) is passed over, and a text without one timed line gives an `Lrc`
// without lines.
//
// With a separator (the cache and the Netease lyric give "┃"), lines that
// share a start (a line and its translation) become one line whose content
// is their texts joined by the separator, and the lines are sorted by time.
// Without one, lines stay separate and in text order.

#include "lyrics/lyric.h"

namespace lumo {

class Lrc : public Lyric {
 public:
  static Lrc fromLrcText(const QString& text, const std::optional<QString>& separator = std::nullopt);
  static Lrc empty();

 private:
  Lrc(QString content, QList<LyricLinePtr> lines) : Lyric(Kind::lrc, std::move(content), std::move(lines)) {}
};

}  // namespace lumo
