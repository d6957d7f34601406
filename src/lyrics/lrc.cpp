#include "lyrics/lrc.h"

#include "lyrics/lyric_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumo {

using namespace lyric_text;

namespace {

// Seconds of a time tag as QStringView::toDouble reads them. A plain
// "digits[.digits]" of at most 15 digits is an exact integer over an exact
// power of ten, whose quotient is the correctly rounded value a decimal
// reader gives; anything else takes the general reader.
std::optional<double> readSeconds(QStringView s) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  quint64 mantissa = 0;
  int digits = 0;
  int decimals = -1;  // digits after the ".", -1 before it
  for (const QChar c : s) {
    const unsigned d = unsigned(c.unicode()) - u'0';
    if (d <= 9) {
      mantissa = mantissa * 10 + d;
      ++digits;
      if (decimals >= 0) ++decimals;
    } else if (c == u'.' && decimals < 0 && digits > 0) {
      decimals = 0;
    } else {
      digits = 99;  // not the plain form
      break;
    }
  }
  if (digits > 0 && digits <= 15 && decimals != 0) return double(mantissa) / kPowers[std::max(decimals, 0)];
  bool ok = false;
  const double value = s.toDouble(&ok);
  if (!ok) return std::nullopt;
  return value;
}

// One timed line of an LRC text, its text still a view (into the lyric text,
// or into `scratch` where time tags had to be cut out of its middle).
struct ParsedLine {
  qint64 start = 0;
  qint64 length = 0;
  QStringView text;  // without trailing white space
  bool blank = false;
};

// The usual line, "[m:ss.xx]" at its start (up to 9 digits of minutes,
// seconds in the plain form readSeconds reads exactly) and no "[" in its
// text, read in one pass with the arithmetic of parseLine; none for any
// other line, which takes the general way.
Q_ALWAYS_INLINE std::optional<ParsedLine> usualLine(QStringView line, const QChar* limit) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char16_t* const s = reinterpret_cast<const char16_t*>(line.data());
  const qsizetype n = line.size();
  if (n < 4 || s[0] != u'[') return std::nullopt;
  qsizetype i = 1;
  quint64 minutes = 0;
  for (unsigned d; i < n && i < 10 && (d = unsigned(s[i]) - u'0') <= 9; ++i) minutes = minutes * 10 + d;
  if (i == 1 || i == n || s[i] != u':') return std::nullopt;
  quint64 mantissa = 0;
  int digits = 0;
  int decimals = -1;  // digits after the ".", -1 before it
  for (++i; i < n; ++i) {
    const unsigned d = unsigned(s[i]) - u'0';
    if (d <= 9) {
      mantissa = mantissa * 10 + d;
      ++digits;
      decimals += decimals >= 0;
    } else if (s[i] == u'.' && decimals < 0 && digits > 0) {
      decimals = 0;
    } else {
      break;
    }
  }
  if (i == n || s[i] != u']' || digits == 0 || digits > 15 || decimals == 0) return std::nullopt;
  const double ms = (double(minutes) * 60 + double(mantissa) / kPowers[std::max(decimals, 0)]) * 1000;
  // Beyond any track: the general way turns it down.
  if (ms > double(kMaxTimeMs)) return std::nullopt;

  // The text, trimmed; one with a "[" (perhaps a time tag) goes the general way.
  qsizetype from = i + 1;
  qsizetype to = n;
  while (from < to && isSpace(QChar(s[from]))) ++from;
  if (hasChar(line.sliced(from, to - from), u'[', limit)) return std::nullopt;
  while (to > from && isSpace(QChar(s[to - 1]))) --to;
  return ParsedLine{qint64(std::trunc(ms)), 0, line.sliced(from, to - from), from == to};
}

// `limit` is the end of the readable text around the line.
std::optional<ParsedLine> parseLine(QStringView line, QString& scratch, const QChar* limit) {
  if (auto usual = usualLine(line, limit)) return usual;
  double ms = 0;
  qsizetype close = 0;  // the first "]"
  if (const qsizetype end = timeTagEnd(line, 0); end > 0) {
    // The usual "[mm:ss.xx]": two digits of minutes, then the seconds.
    close = end - 1;
    const auto seconds = readSeconds(line.sliced(4, close - 4));
    if (!seconds) return std::nullopt;
    ms = (double((line[1].unicode() - u'0') * 10 + (line[2].unicode() - u'0')) * 60 + *seconds) * 1000;
  } else {
    const auto tag = bracketText(line);
    if (!tag) return std::nullopt;

    // "mm:ss.xx": only the first two parts count, so "[01:02:03]" reads 1 min 2 s.
    const qsizetype colon = find(*tag, u':');
    if (colon < 0) return std::nullopt;
    const qsizetype nextColon = find(*tag, u':', colon + 1);
    const auto minutes = tryInt(tag->first(colon));
    if (!minutes) return std::nullopt;
    const auto seconds =
        readSeconds(nextColon < 0 ? tag->sliced(colon + 1) : tag->sliced(colon + 1, nextColon - colon - 1));
    if (!seconds) return std::nullopt;
    // Double precision on purpose: "[00:01.005]" is 1004.999… ms and truncates to 1004.
    ms = (double(*minutes) * 60 + *seconds) * 1000;
    close = find(line, u']');
  }
  // NaN, infinities and times beyond any track cannot be held as whole milliseconds.
  if (!std::isfinite(ms) || std::fabs(ms) > double(kMaxTimeMs)) return std::nullopt;

  const QStringView rest = removeTimeTags(trimmed(line.sliced(close + 1)), scratch);
  return ParsedLine{qint64(std::trunc(ms)), 0, trimmedEnd(rest), rest.isEmpty()};
}

// Sorts by start, stably, merging the runs that are already in order: a
// lyric followed by its translation is two runs, one merge.
void sortByStart(std::vector<ParsedLine>& lines) {
  auto before = [](const ParsedLine& a, const ParsedLine& b) { return a.start < b.start; };
  std::vector<std::size_t> runs{0};
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (before(lines[i], lines[i - 1])) runs.push_back(i);
  runs.push_back(lines.size());
  while (runs.size() > 2) {
    std::vector<std::size_t> merged{0};
    std::size_t k = 0;
    for (; k + 2 < runs.size(); k += 2) {
      std::inplace_merge(lines.begin() + qsizetype(runs[k]), lines.begin() + qsizetype(runs[k + 1]),
                         lines.begin() + qsizetype(runs[k + 2]), before);
      merged.push_back(runs[k + 2]);
    }
    if (k + 1 < runs.size()) merged.push_back(runs.back());
    runs = std::move(merged);
  }
}

}  // namespace

std::optional<LrcLine> LrcLine::fromLine(QStringView line) {
  QString scratch;
  const auto parsed = parseLine(line, scratch, line.data() + line.size());
  if (!parsed) return std::nullopt;
  return LrcLine(milliseconds(parsed->start), parsed->text.toString(), parsed->blank, milliseconds(0));
}

Lrc Lrc::empty() { return Lrc(QString(), {}); }

Lrc Lrc::fromLrcText(const QString& text, const std::optional<QString>& separator) {
  std::vector<LrcLine> lines;
  QString scratch;
  const QChar* const limit = text.constData() + text.size();
  if (!separator) {
    // Lines as they come: each text is made once, straight into its line.
    lines.reserve(std::size_t(text.size() / 32 + 8));
    forEachPiece(text, u'\n', [&](QStringView piece) {
      if (const auto line = parseLine(piece, scratch, limit))
        lines.emplace_back(milliseconds(line->start), line->text.toString(), line->blank, milliseconds(0));
    });
    // Lengths follow text order, so they are negative where the text goes back in time.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      lines[i].length = milliseconds(subTimes(lines[i + 1].start.count(), lines[i].start.count()));
    return Lrc(text, shareLines(std::move(lines)));
  }

  // Combined lines: texts stay views until the lines that share a start are joined.
  std::vector<ParsedLine> parsed;
  parsed.reserve(std::size_t(text.size() / 32 + 8));
  std::vector<QString> cut;  // texts that had time tags cut out of them
  forEachPiece(text, u'\n', [&](QStringView piece) {
    auto line = parseLine(piece, scratch, limit);
    if (!line) return;
    // A view into the scratch text keeps it: the text moves, its characters stay.
    if (!scratch.isEmpty() && line->text.data() >= scratch.constData() &&
        line->text.data() <= scratch.constData() + scratch.size())
      cut.push_back(std::move(scratch));
    parsed.push_back(*line);
  });
  // Lengths follow text order, before any sorting.
  for (std::size_t i = 0; i + 1 < parsed.size(); ++i) parsed[i].length = subTimes(parsed[i + 1].start, parsed[i].start);

  // A stable sort keeps a line in front of the translation that follows it.
  sortByStart(parsed);
  lines.reserve(parsed.size());
  for (std::size_t i = 0; i < parsed.size();) {
    std::size_t j = i + 1;
    while (j < parsed.size() && parsed[j].start == parsed[i].start) ++j;
    const ParsedLine& last = parsed[j - 1];
    QString content;
    if (j == i + 1) {
      content = parsed[i].text.toString();  // alone at its time: trimmed already
    } else {
      qsizetype size = separator->size() * qsizetype(j - i - 1);
      for (std::size_t k = i; k < j; ++k) size += parsed[k].text.size();
      content = QString(size, Qt::Uninitialized);
      QChar* out = content.data();
      auto put = [&out](QStringView piece) {
        std::copy_n(piece.data(), piece.size(), out);
        out += piece.size();
      };
      for (std::size_t k = i; k < j; ++k) {
        put(parsed[k].text);
        if (k + 1 < j) put(*separator);
      }
      content.truncate(trimmedEnd(content).size());
    }
    lines.emplace_back(milliseconds(parsed[i].start), std::move(content), last.blank, milliseconds(last.length));
    i = j;
  }
  return Lrc(text, shareLines(std::move(lines)));
}

}  // namespace lumo
