/*
 * Parses word-timed lyrics in which a line reads "[start,length]" followed by words written as
 * text(start,length). The text is cut into lines, each line into words, and pieces that do not fit
 * are dropped without failing the parse. Translations are then attached by order, and the gap
 * lines go in last.
 */
#include "common/lyrics/qrc.h"

#include "common/lyrics/lyric_text.h"

namespace lumo {

using namespace lyric_text;

// Expects a piece already cut at ")": "Hel(1200,400" gives the content "Hel", start 1200 and
// length 400. The empty piece after a line's final ")" has no "(" and is dropped.
std::optional<QrcWord> QrcWord::fromWord(QStringView text, WordTexts* texts) {
  const qsizetype open = find(text, u'(');
  if (open < 0 || find(text, u'(', open + 1) >= 0) return std::nullopt;
  const QStringView numbers = text.sliced(open + 1);
  const qsizetype comma = find(numbers, u',');
  if (comma < 0 || find(numbers, u',', comma + 1) >= 0) return std::nullopt;
  QrcWord word;
  word.start = milliseconds(intOrZero(numbers.first(comma)));
  word.length = milliseconds(intOrZero(numbers.sliced(comma + 1)));
  word.content = texts ? (*texts)(text.first(open)) : text.first(open).toString();
  return word;
}

std::optional<QrcLine> QrcLine::fromLine(QStringView text, WordTexts* texts) {
  const auto head = lineHead(text);
  if (!head) return std::nullopt;
  QList<SyncLyricWord> words;
  words.reserve(count(head->rest, u')'));
  forEachPiece(head->rest, u')', [&](QStringView piece) {
    if (auto word = QrcWord::fromWord(piece, texts)) words.append(std::move(*word));
  });
  // A readable head is enough; a line without words is kept with an empty list.
  return QrcLine(milliseconds(head->start), milliseconds(head->length), std::move(words));
}

Qrc Qrc::empty() { return Qrc(QString(), {}, std::nullopt); }

Qrc Qrc::fromQrcText(const QString& text, const std::optional<QString>& transContent) {
  // The lines stay mutable and free of gaps until the translations are set, so a gap line cannot
  // use up a translation.
  QList<std::shared_ptr<SyncLyricLine>> lines;
  WordTexts texts;
  forEachPiece(text, u'\n', [&](QStringView piece) {
    if (auto line = QrcLine::fromLine(trimmedEnd(piece), &texts)) lines.append(std::make_shared<QrcLine>(std::move(*line)));
  });

  if (transContent) {
    qsizetype j = 0;
    forEachPiece(*transContent, u'\n', [&](QStringView piece) {
      if (j >= lines.size()) return;
      const auto tag = bracketText(piece);
      if (!tag) return;
      const qsizetype colon = tag->indexOf(u':');
      // For "[00:12.34]" the part before the colon is "00", a number, so the piece counts as a
      // lyric line.
      if (!tryInt(colon < 0 ? *tag : tag->first(colon))) return;  // header tags such as "[ti:…]"
      const QString rest = removeTimeTags(piece);
      // Tested before trimming: a time tag followed by blanks still takes its line.
      if (rest.isEmpty()) return;
      lines[j++]->translation = trimmedEnd(rest).toString();
    });
  }

  auto gap = [](qint64 start, qint64 length) {
    return std::make_shared<const QrcLine>(milliseconds(start), milliseconds(length), QList<SyncLyricWord>{});
  };
  // A first line starting at 8000 gets a gap (0, 8000) before it.
  return Qrc(text, withGapLines(std::move(lines), gap), transContent);
}

}  // namespace lumo
