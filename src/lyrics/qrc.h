#pragma once

// QRC, QQ music's word-timed lyric text (already decoded by the online
// client), with an optional LRC-like translation text:
//
//   [1000,2000]Hel(1000,500)lo(1500,500)       a line: start, length; words
//                                              with absolute times
//
// Translations are matched by order, not by time: the k-th timed, non-empty
// translation line goes to the k-th lyric line. Gap lines as for KRC.
// Parsing never fails: malformed lines and words are passed over and numbers
// that do not read as integers count as 0.

#include "lyrics/lyric.h"

namespace lumo {

struct QrcWord : SyncLyricWord {
  // "text(start,duration" without its ")".
  static std::optional<QrcWord> fromWord(QStringView text);
};

struct QrcLine final : SyncLyricLine {
  using SyncLyricLine::SyncLyricLine;
  static std::optional<QrcLine> fromLine(QStringView text);
};

class Qrc : public Lyric {
 public:
  static Qrc fromQrcText(const QString& text, const std::optional<QString>& transContent = std::nullopt);
  static Qrc empty();

 private:
  Qrc(QString content, QList<LyricLinePtr> lines, std::optional<QString> trans)
      : Lyric(Kind::qrc, std::move(content), std::move(lines), std::move(trans)) {}
};

}  // namespace lumo
