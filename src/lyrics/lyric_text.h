#pragma once

// Text helpers shared by the three lyric parsers (internal to the library).
//
// Every helper walks its input once; none of them backtracks, so a parser
// built from them stays linear in the size of its input whatever the text.

#include "lyrics/lyric.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumo::lyric_text {

// White space as lyric files use it: Unicode spaces, plus the byte-order mark
// that editors leave at the start of a file.
// Above U+3000 (the last Unicode space) only the mark is one: lyric lines
// often end in Chinese text, which then skips Qt's table lookup.
inline bool isSpace(QChar c) { return c.unicode() > 0x3000 ? c.unicode() == 0xFEFF : c.isSpace(); }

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

// Whether `c` stands in `s`; the text is readable up to `limit`. A lyric
// line's text is tested 16 characters at a time: a yes-or-no answer needs
// no position, so nothing waits on where the character stands.
inline bool hasChar(QStringView s, char16_t c, const QChar* limit) {
  const QChar* p = s.data();
  const QChar* const e = p + s.size();
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(short(c));
  for (; p < e && limit - p >= 16; p += 16) {
    const __m128i lo = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wanted);
    const __m128i hi = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), wanted);
    unsigned bits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
    if (e - p < 16) bits &= (1u << (e - p)) - 1;
    if (bits) return true;
  }
#else
  (void)limit;
#endif
  for (; p < e; ++p)
    if (p->unicode() == c) return true;
  return false;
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

// intOrZero over [b, e). Almost every number of a lyric is a short run of
// digits: those are read here without a view or a trim; the rest goes the
// general way.
inline qint64 intOrZero(const QChar* b, const QChar* e) {
  const qsizetype n = e - b;
  if (n > 0 && n <= 18) {
    qint64 v = 0;
    for (const QChar* p = b; p < e; ++p) {
      const unsigned d = unsigned(p->unicode()) - u'0';
      if (d > 9) return intOrZero(QStringView(b, e));
      v = v * 10 + d;
    }
    return clampTime(v);
  }
  return intOrZero(QStringView(b, e));
}

// A run of 1 to 18 ASCII digits at `p`: stores its value and returns its
// end; null when there is none or it is longer. The word scanners read the
// usual numbers with it as they pass them and leave the rest to intOrZero.
inline const QChar* digitsAt(const QChar* p, const QChar* e, qint64& value) {
  const QChar* const b = p;
  quint64 v = 0;
  for (; p < e; ++p) {
    const unsigned d = unsigned(p->unicode()) - u'0';
    if (d > 9) break;
    v = v * 10 + d;
  }
  if (p == b || p - b > 18) return nullptr;
  value = clampTime(qint64(v));
  return p;
}

// The end (one past the "]") of a time tag "[dd:dd.dd…]" (two digits, ":",
// two digits, ".", two or more digits, "]"; ASCII digits only) whose "["
// stands at `i`, or -1 when none stands there.
qsizetype timeTagEnd(QStringView s, qsizetype i);

// Removes every time tag wherever it stands.
QString removeTimeTags(QStringView s);
// The same as a view: `s` itself, or what follows its leading tags, when
// nothing else goes; otherwise the text built in `scratch`.
QStringView removeTimeTags(QStringView s, QString& scratch);

// Numbers of a word-timed line head: "[start,length]". Splits at the first
// "]"; the numbers are what follows the first "[" before it (the whole head
// when it has none). None unless there are exactly two numbers. `rest` is
// everything after the first "]": the word text is the part of it before its
// first "]", where the word scanners stop.
struct LineHead {
  qint64 start = 0;
  qint64 length = 0;
  QStringView rest;
  bool plain = false;  // "[digits,digits]" at the very start
};
std::optional<LineHead> lineHead(QStringView line);

// The KRC language probe of one line: the payload of a "[…language…:payload]"
// tag, or none.
std::optional<QStringView> languagePayload(QStringView line);

// Lines of one lyric live in one block, and the lyric's pointers share it
// (no allocation per line); a line kept after its lyric keeps the block. The
// block keeps the text the lines were parsed from, where word-timed lines
// read their words.
template <typename Line>
QList<LyricLinePtr> shareLines(std::vector<Line>&& lines, const QString& text = QString()) {
  struct Block {
    QString text;
    std::vector<Line> lines;
  };
  const auto block = std::make_shared<const Block>(Block{text, std::move(lines)});
  QList<LyricLinePtr> out;
  out.reserve(qsizetype(block->lines.size()));
  for (const Line& line : block->lines) out.append(LyricLinePtr(block, &line));
  return out;
}

// Collects the parsed lines of a word-timed lyric with the gap lines between
// them: a lead-in when the first line starts more than 5 s in, and one after
// every line that is followed by more than 5 s of silence. Lines keep text
// order (overlapping or backwards lines add no gap).
template <typename Line>
class GapLines {
  // Growing the vector moves lines; a copy would read each line's words.
  static_assert(std::is_nothrow_move_constructible_v<Line>);

 public:
  explicit GapLines(std::vector<Line>& out) : out_(out) {}

  void append(Line&& line) {
    constexpr qint64 kGap = 5000;
    const qint64 start = line.start.count();
    if (parsed_.empty()) {
      if (start > kGap) out_.push_back(gap(0, start));
    } else if (const qint64 pause = subTimes(start, end_); pause > kGap) {
      out_.push_back(gap(end_, pause));
    }
    end_ = addTimes(start, line.length.count());
    parsed_.push_back(out_.size());
    out_.push_back(std::move(line));
  }
  // The parsed lines (not the gaps), in order.
  qsizetype parsedCount() const { return qsizetype(parsed_.size()); }
  Line& parsed(qsizetype i) { return out_[parsed_[std::size_t(i)]]; }

 private:
  static Line gap(qint64 start, qint64 length) { return Line(milliseconds(start), milliseconds(length)); }
  std::vector<Line>& out_;
  std::vector<std::size_t> parsed_;
  qint64 end_ = 0;
};

// Gathers the words of one line as a line's reader finds them. The readers
// of a thread share one collector, so reading a line allocates only what the
// line keeps.
class WordCollector {
 public:
  using WordSpan = SyncLyricLine::WordSpan;

  static WordCollector& ofThisThread() {
    thread_local WordCollector collector;
    collector.count_ = 0;
    collector.chars_ = 0;
    return collector;
  }
  void add(qint64 start, qint64 length, const QChar* text, qsizetype size) {
    if (count_ == qsizetype(spans_.size())) spans_.resize(2 * spans_.size() + 16);
    spans_[std::size_t(count_++)] = {milliseconds(start), milliseconds(length), chars_, size};
    if (chars_ + size > qsizetype(text_.size())) text_.resize(std::max<std::size_t>(2 * text_.size(), std::size_t(chars_ + size)));
    QChar* const out = text_.data() + chars_;
    for (qsizetype k = 0; k < size; ++k) out[k] = text[k];  // a few characters: no memcpy call
    chars_ += size;
  }
  // Valid until the thread's next read.
  SyncLyricLine::Words words() const {
    QString content(chars_, Qt::Uninitialized);
    std::copy_n(text_.data(), chars_, content.data());
    return {std::move(content), std::span<const WordSpan>(spans_.data(), std::size_t(count_))};
  }

 private:
  WordCollector() = default;
  std::vector<WordSpan> spans_;
  std::vector<QChar> text_;
  qsizetype count_ = 0;
  qsizetype chars_ = 0;
};

}  // namespace lumo::lyric_text
