#pragma once

// Text helpers shared by the three lyric parsers (internal to the library).
//
// Every helper walks its input once; none of them backtracks, so a parser
// built from them stays linear in the size of its input whatever the text.

#include "common/lyrics/lyric.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace lumo::lyric_text {

// White space as lyric files use it: Unicode spaces, plus the byte-order mark
// that editors leave at the start of a file.
inline bool isSpace(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

// Most pieces searched here are a few characters long, where a plain scan
// beats QStringView::indexOf's setup; long ones (a language tag) go to Qt's
// vectorised search.
inline qsizetype find(QStringView s, char16_t c, qsizetype from = 0) {
  const qsizetype n = s.size();
  if (n - from > 64) return s.indexOf(QChar(c), from);
  const QChar* data = s.data();
  for (qsizetype i = from; i < n; ++i)
    if (data[i].unicode() == c) return i;
  return -1;
}

inline qsizetype count(QStringView s, char16_t c) {
  qsizetype n = 0;
  for (const QChar ch : s) n += ch.unicode() == c;
  return n;
}

inline QStringView trimmedEnd(QStringView s) {
  qsizetype n = s.size();
  while (n > 0 && isSpace(s[n - 1])) --n;
  return s.first(n);
}

inline QStringView trimmed(QStringView s) {
  qsizetype from = 0;
  while (from < s.size() && isSpace(s[from])) ++from;
  return trimmedEnd(s.sliced(from));
}

// Calls `f(piece)` for each piece of `text` split at `sep` (as a split would,
// empty pieces included) without building a list.
template <typename F>
void forEachPiece(QStringView text, QChar sep, F&& f) {
  qsizetype from = 0;
  while (true) {
    const qsizetype at = find(text, sep.unicode(), from);
    if (at < 0) {
      f(text.sliced(from));
      return;
    }
    f(text.sliced(from, at - from));
    from = at + 1;
  }
}

// The text between the first "[" and the first "]" (from the start when the
// text has no "["); none when there is no "]" or it stands before the "[".
inline std::optional<QStringView> bracketText(QStringView s) {
  const qsizetype close = find(s, u']');
  if (close < 0) return std::nullopt;
  const qsizetype open = find(s, u'[');
  const qsizetype from = open < 0 ? 0 : open + 1;
  if (close < from) return std::nullopt;
  return s.sliced(from, close - from);
}

// An optionally signed run of ASCII digits, white space around it allowed;
// none when it is not one or does not fit 64 bits. Hand-written: the lyric
// formats read tens of thousands of numbers per lyric.
inline std::optional<qint64> tryInt(QStringView s) {
  s = trimmed(s);
  bool negative = false;
  if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) {
    negative = s[0] == u'-';
    s = s.sliced(1);
  }
  if (s.isEmpty()) return std::nullopt;
  quint64 value = 0;
  for (const QChar c : s) {
    const char16_t u = c.unicode();
    if (u < u'0' || u > u'9') return std::nullopt;
    if (value > (quint64(std::numeric_limits<qint64>::max()) + 1 - (u - u'0')) / 10) return std::nullopt;
    value = value * 10 + (u - u'0');
  }
  if (!negative && value > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
  return negative ? qint64(quint64(0) - value) : qint64(value);
}

// The largest time a lyric holds, in milliseconds (some 285,000 years): small
// enough that any time converts to microseconds, as player positions are
// kept, without overflow. Garbage carries bigger numbers.
inline constexpr qint64 kMaxTimeMs = 9'000'000'000'000'000;

inline qint64 clampTime(qint64 v) { return std::clamp(v, -kMaxTimeMs, kMaxTimeMs); }

// Word-timed formats count a number that does not read as an integer as 0;
// one beyond any time is held at the largest time.
inline qint64 intOrZero(QStringView s) { return clampTime(tryInt(s).value_or(0)); }

// Sums and differences of times stay times (no overflow, no wrap-around).
inline qint64 addTimes(qint64 a, qint64 b) { return clampTime(a + b); }
inline qint64 subTimes(qint64 a, qint64 b) { return clampTime(a - b); }

// Word texts repeat within a lyric (a syllable, "la", a common word). One
// parse makes each distinct short text once and lets its words share it
// (implicit sharing), instead of one allocation per word. The keys point
// into the text being parsed: a WordTexts lives no longer than that text.
class WordTexts {
 public:
  QString operator()(QStringView text) {
    if (text.size() > kLongest) return text.toString();
    const auto it = seen_.constFind(text);
    if (it != seen_.cend()) return *it;
    QString value = text.toString();
    if (seen_.size() < kMost) seen_.insert(text, value);
    return value;
  }

 private:
  static constexpr qsizetype kLongest = 16;
  static constexpr qsizetype kMost = 4096;
  QHash<QStringView, QString> seen_;
};

// Removes every time tag "[dd:dd.dd…]" (two digits, ":", two digits, ".",
// two or more digits, "]"; ASCII digits only) wherever it stands.
QString removeTimeTags(QStringView s);

// Numbers of a word-timed line head: "[start,length]". Splits at the first
// "]"; the numbers are what follows the first "[" before it (the whole head
// when it has none). None unless there are exactly two numbers. `rest` is the
// text between the first and the second "]".
struct LineHead {
  qint64 start = 0;
  qint64 length = 0;
  QStringView rest;
};
std::optional<LineHead> lineHead(QStringView line);

// Inserts the gap lines of the word-timed formats: a lead-in when the first
// line starts more than 5 s in, and one after every line that is followed by
// more than 5 s of silence. `makeGap(start, length)` builds a line of the
// caller's kind.
template <typename MakeGap>
QList<LyricLinePtr> withGapLines(QList<std::shared_ptr<SyncLyricLine>> lines, MakeGap makeGap) {
  constexpr qint64 kGap = 5000;
  QList<LyricLinePtr> out;
  out.reserve(lines.size() + lines.size() / 4 + 1);
  if (lines.isEmpty()) return out;
  if (lines.first()->start.count() > kGap) out.append(makeGap(0, lines.first()->start.count()));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const qint64 end = addTimes(lines[i]->start.count(), lines[i]->length.count());
    out.append(std::move(lines[i]));
    if (i + 1 == lines.size()) break;
    const qint64 pause = subTimes(lines[i + 1]->start.count(), end);
    if (pause > kGap) out.append(makeGap(end, pause));
  }
  return out;
}

}  // namespace lumo::lyric_text
