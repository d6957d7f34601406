/*
 * Turns lyric text into plain Line and Word values that can be compared with ==. Text is cut at
 * line feeds, each piece goes to lrcLine, krcLine or qrcLine, and pieces that give nullopt drop
 * out. linesOf brings the parsers' own objects into the same Line form. qrc attaches translations
 * and fills long pauses itself, whereas krc hands back bare lines and the raw payload, leaving
 * krcTranslations and withGaps to the caller. Times are milliseconds held within kMaxTime.
 */
#pragma once

// Plain readings of the LRC, KRC and QRC rules, written for clarity and not
// for speed: splits into lists, a regular expression for time tags, a copy
// per piece. The parsers must give exactly what these give; the comparison
// test and the fuzz targets feed both the same texts.

#include "lyrics/lrc.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace lyric_reference {

// The bound leaves room to add: two clamped times sum to at most 1.8e16, far below the 64-bit
// limit near 9.2e18. It is also below 2^53, so a double holds it exactly.
constexpr qint64 kMaxTime = 9'000'000'000'000'000;

struct Word {
  qint64 start = 0;
  qint64 length = 0;
  QString text;
  bool operator==(const Word&) const = default;
};

struct Line {
  qint64 start = 0;
  QString content;
  qint64 length = 0;
  bool blank = false;                  // line-timed lines only
  std::vector<Word> words;             // word-timed lines only
  std::optional<QString> translation;  // word-timed lines only
  bool operator==(const Line&) const = default;
};

using Lines = std::vector<Line>;

// Parsed lines in the reference's terms.
inline Lines linesOf(const QList<lumo::LyricLinePtr>& lines) {
  Lines out;
  for (const auto& line : lines) {
    Line r;
    r.start = line->start.count();
    r.content = line->content();
    if (const auto* sync = lumo::asSync(line)) {
      r.length = sync->length.count();
      for (qsizetype i = 0; i < sync->wordCount(); ++i) {
        const lumo::SyncLyricWord w = sync->word(i);
        r.words.push_back({w.start.count(), w.length.count(), w.content});
      }
      r.translation = sync->translation;
    } else if (const auto* lrc = dynamic_cast<const lumo::LrcLine*>(line.get())) {
      r.length = lrc->length.count();
      r.blank = lrc->blank;
    }
    out.push_back(r);
  }
  return out;
}
inline Lines linesOf(const lumo::Lyric& lyric) { return linesOf(lyric.lines()); }

// QChar::isSpace does not count U+FEFF, the byte order mark, so it is added here; a line holding
// nothing but the mark is then blank.
inline bool isSpace(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

inline QString trimEnd(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && isSpace(s[n - 1])) --n;
  return s.left(n);
}

inline QString trim(const QString& s) {
  qsizetype from = 0;
  while (from < s.size() && isSpace(s[from])) ++from;
  return trimEnd(s.mid(from));
}

inline qint64 clampTime(qint64 v) { return std::clamp(v, -kMaxTime, kMaxTime); }
// Both arguments must already lie within kMaxTime, since the clamp comes after the sum and could
// not undo an overflow.
inline qint64 addTimes(qint64 a, qint64 b) { return clampTime(a + b); }
inline qint64 subTimes(qint64 a, qint64 b) { return clampTime(a - b); }

// An optionally signed run of ASCII digits with white space around it that fits 64 bits.
inline std::optional<qint64> integer(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
  const QString s = trim(text);
  if (!form.match(s).hasMatch()) return std::nullopt;
  const bool negative = s.startsWith(QLatin1Char('-'));
  const QString digits = s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+')) ? s.mid(1) : s;
  // Long runs of leading zeros still fit.
  const QString significant = digits.size() > 1 ? digits.mid(digits.indexOf(QRegularExpression("[1-9]|0$"))) : digits;
  // The regular expression finds the first non-zero digit, or else the last zero: "0007" becomes
  // "7" and "000" becomes "0". The largest 64-bit value has 19 digits, so more cannot fit.
  if (significant.size() > 19) return std::nullopt;
  bool ok = false;
  const quint64 magnitude = significant.toULongLong(&ok);
  if (!ok) return std::nullopt;
  if (negative) {
    // The negative side reaches one further than the positive: 9223372036854775808 is accepted
    // with a minus sign. The subtraction below is unsigned because negating that value as qint64
    // would overflow.
    if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1) return std::nullopt;
    return qint64(quint64(0) - magnitude);
  }
  if (magnitude > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
  return qint64(magnitude);
}

// A malformed number counts as 0 and does not reject the line: the head "[a,500]" reads as start
// 0, length 500.
inline qint64 intOrZero(const QString& s) { return clampTime(integer(s).value_or(0)); }

inline QString removeTimeTags(QString s) {
  // Exactly two digits for minutes and seconds and at least two after the dot; "[1:02.00]" and
  // "[00:01]" stay in the text.
  static const QRegularExpression tag(QStringLiteral("\\[[0-9]{2}:[0-9]{2}\\.[0-9]{2,}\\]"));
  return s.remove(tag);
}

// Between the first "[" and the first "]"; none without a "]" or when it stands before the "[".
inline std::optional<QString> bracketText(const QString& s) {
  const qsizetype close = s.indexOf(QLatin1Char(']'));
  if (close < 0) return std::nullopt;
  const qsizetype open = s.indexOf(QLatin1Char('['));
  const qsizetype from = open < 0 ? 0 : open + 1;
  if (close < from) return std::nullopt;
  return s.mid(from, close - from);
}

inline std::optional<Line> lrcLine(const QString& line) {
  if (trim(line).isEmpty()) return std::nullopt;
  const auto tag = bracketText(line);
  if (!tag) return std::nullopt;
  // Further tags are dropped, not expanded into lines: "[00:01.00][00:05.00]x" gives one line at
  // 1000 with the text "x". Trimming comes before the removal, so a space behind a removed tag
  // stays in front of the text.
  const QString rest = removeTimeTags(trim(line.mid(line.indexOf(QLatin1Char(']')) + 1)));
  const QStringList parts = tag->split(QLatin1Char(':'));
  if (parts.size() < 2) return std::nullopt;
  // Metadata such as "[ti:x]" ends here, since "ti" is no integer.
  const auto minutes = integer(parts[0]);
  if (!minutes) return std::nullopt;
  bool ok = false;
  const double seconds = parts[1].toDouble(&ok);
  if (!ok) return std::nullopt;
  const double ms = (double(*minutes) * 60 + seconds) * 1000;
  // The check must precede the cast below: converting a double outside the qint64 range is
  // undefined. Truncation then goes toward zero, so 1234.5 ms becomes 1234.
  if (!std::isfinite(ms) || std::fabs(ms) > double(kMaxTime)) return std::nullopt;
  Line out;
  out.start = qint64(std::trunc(ms));
  out.content = trimEnd(rest);
  out.blank = rest.isEmpty();
  return out;
}

inline Lines lrc(const QString& text, const std::optional<QString>& separator) {
  Lines lines;
  for (const QString& piece : text.split(QLatin1Char('\n')))
    if (auto line = lrcLine(piece)) lines.push_back(*line);
  // Lengths come from file order, before the sort, so one is negative when the next line starts
  // earlier. The last line keeps 0.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) lines[i].length = subTimes(lines[i + 1].start, lines[i].start);
  if (!separator) return lines;
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.start < b.start; });
  Lines out;
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i;
    QStringList parts;
    while (j < lines.size() && lines[j].start == lines[i].start) parts.append(lines[j++].content);
    // The last line of a group lends its length, as the earlier ones reach merely to their twin.
    // Starts 1000, 1000, 3000 have lengths 0, 2000, 0, and the merged pair gets 2000. The stable
    // sort keeps the joined texts in file order.
    Line line = lines[j - 1];
    line.start = lines[i].start;
    line.content = trimEnd(parts.join(*separator));
    out.push_back(line);
    i = j;
  }
  return out;
}

inline std::optional<std::pair<qint64, qint64>> headNumbers(const QStringList& parts) {
  const QString head = parts[0];
  const qsizetype open = head.indexOf(QLatin1Char('['));
  const QStringList numbers = (open < 0 ? head : head.mid(open + 1)).split(QLatin1Char(','));
  if (numbers.size() != 2) return std::nullopt;
  return std::make_pair(intOrZero(numbers[0]), intOrZero(numbers[1]));
}

inline Line syncLine(qint64 start, qint64 length, std::vector<Word> words) {
  Line line;
  line.start = start;
  line.length = length;
  for (const Word& w : words) line.content += w.text;
  line.words = std::move(words);
  return line;
}

inline std::optional<Line> krcLine(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(']'));
  if (parts.size() < 2) return std::nullopt;
  const auto head = headNumbers(parts);
  if (!head) return std::nullopt;
  std::vector<Word> words;
  // Word starts are offsets from the line start. "[1000,1000]<0,500,0>krc<500,500,0> line" gives
  // words at 1000 and 1500; the empty piece before the first "<" has no ">" and is skipped, and a
  // third number is ignored.
  for (const QString& piece : parts[1].split(QLatin1Char('<'))) {
    const QStringList halves = piece.split(QLatin1Char('>'));
    if (halves.size() != 2) continue;
    const QStringList numbers = halves[0].split(QLatin1Char(','));
    if (numbers.size() < 2) continue;
    words.push_back({addTimes(head->first, intOrZero(numbers[0])), intOrZero(numbers[1]), halves[1]});
  }
  return syncLine(head->first, head->second, std::move(words));
}

inline std::optional<Line> qrcLine(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(']'));
  if (parts.size() < 2) return std::nullopt;
  const auto head = headNumbers(parts);
  if (!head) return std::nullopt;
  std::vector<Word> words;
  // Here the text stands before its "(start,length)" and starts are absolute. "qrc(1000,500)
  // line(1500,500)" splits into "qrc(1000,500", " line(1500,500" and an empty rest. A word with
  // its own "(" makes three halves and is dropped.
  for (const QString& piece : parts[1].split(QLatin1Char(')'))) {
    const QStringList halves = piece.split(QLatin1Char('('));
    if (halves.size() != 2) continue;
    const QStringList numbers = halves[1].split(QLatin1Char(','));
    if (numbers.size() != 2) continue;
    words.push_back({intOrZero(numbers[0]), intOrZero(numbers[1]), halves[0]});
  }
  return syncLine(head->first, head->second, std::move(words));
}

// Fills pauses longer than 5000 ms with wordless lines. A line at 1000 lasting 1000 and a next one
// at 8000 leave 6000, filled by a line at 2000; a pause of exactly 5000 stays open.
inline Lines withGaps(const Lines& lines) {
  Lines out;
  if (lines.empty()) return out;
  if (lines.front().start > 5000) out.push_back(syncLine(0, lines.front().start, {}));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out.push_back(lines[i]);
    if (i + 1 == lines.size()) break;
    const qint64 end = addTimes(lines[i].start, lines[i].length);
    const qint64 pause = subTimes(lines[i + 1].start, end);
    if (pause > 5000) out.push_back(syncLine(end, pause, {}));
  }
  return out;
}

// The lines of a KRC text; `payload` receives its language payload, if any.
inline Lines krc(const QString& text, std::optional<QString>* payload) {
  Lines lines;
  for (const QString& piece : text.split(QLatin1Char('\n'))) {
    // The first payload found wins, so the caller must pass a pointer to an empty optional. The
    // piece is still offered to krcLine afterwards.
    if (!*payload && !piece.isEmpty())
      if (const auto tag = bracketText(piece)) {
        const QStringList parts = tag->split(QLatin1Char(':'));
        if (parts.size() >= 2 && parts[0].contains(QLatin1String("language"))) *payload = parts[1];
      }
    if (auto line = krcLine(trimEnd(piece))) lines.push_back(*line);
  }
  return lines;
}

// Translations of a language payload; none when it does not decode.
inline std::optional<QStringList> krcTranslations(const QString& payload) {
  const auto bytes = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!bytes || payload.contains(QLatin1Char('\0'))) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonValue content = doc.object().value(QLatin1String("content"));
  if (!content.isArray()) return std::nullopt;
  QStringList out;
  for (const QJsonValue& block : content.toArray()) {
    if (!block.isObject()) return std::nullopt;
    // A block whose type is missing or no number reads as -1 and is skipped before its rows are
    // checked; in a block of type 1, one bad row discards the whole result.
    if (block.toObject().value(QLatin1String("type")).toDouble(-1) != 1) continue;
    const QJsonValue rows = block.toObject().value(QLatin1String("lyricContent"));
    if (!rows.isArray()) return std::nullopt;
    for (const QJsonValue& row : rows.toArray()) {
      if (!row.isArray()) return std::nullopt;
      if (row.toArray().isEmpty()) {
        out.append(QString());
        continue;
      }
      if (!row.toArray().first().isString()) return std::nullopt;
      out.append(row.toArray().first().toString());
    }
  }
  return out;
}

inline Lines qrc(const QString& text, const std::optional<QString>& trans) {
  Lines lines;
  for (const QString& piece : text.split(QLatin1Char('\n')))
    if (auto line = qrcLine(trimEnd(piece))) lines.push_back(*line);
  if (trans) {
    std::size_t j = 0;
    for (const QString& piece : trans->split(QLatin1Char('\n'))) {
      if (j >= lines.size()) break;
      const auto tag = bracketText(piece);
      if (!tag) continue;
      if (!integer(tag->split(QLatin1Char(':'))[0])) continue;
      const QString rest = removeTimeTags(piece);
      // Translations pair by order, not by time; the tag is merely required. A row without text
      // uses up no line, so the next row takes it.
      if (rest.isEmpty()) continue;
      lines[j++].translation = trimEnd(rest);
    }
  }
  // Gaps go in last; earlier, the inserted lines would take translations meant for sung lines.
  return withGaps(lines);
}

}  // namespace lyric_reference
