#include "common/lyrics/lrc.h"

#include "common/lyrics/lyric_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumo {

using namespace lyric_text;

std::optional<LrcLine> LrcLine::fromLine(QStringView line) {
  if (trimmed(line).isEmpty()) return std::nullopt;
  const auto tag = bracketText(line);
  if (!tag) return std::nullopt;

  const QStringView rawRest = trimmed(line.sliced(find(line, u']') + 1));
  QString rest = removeTimeTags(rawRest);

  // "mm:ss.xx": only the first two parts count, so "[01:02:03]" reads 1 min 2 s.
  const qsizetype colon = tag->indexOf(u':');
  if (colon < 0) return std::nullopt;
  const qsizetype nextColon = tag->indexOf(u':', colon + 1);
  const QStringView minutesText = tag->first(colon);
  const QStringView secondsText = nextColon < 0 ? tag->sliced(colon + 1) : tag->sliced(colon + 1, nextColon - colon - 1);
  const auto minutes = tryInt(minutesText);
  if (!minutes) return std::nullopt;
  bool ok = false;
  const double seconds = secondsText.toDouble(&ok);
  if (!ok) return std::nullopt;

  // Double precision on purpose: "[00:01.005]" is 1004.999… ms and truncates to 1004.
  const double ms = (double(*minutes) * 60 + seconds) * 1000;
  // NaN, infinities and times beyond any track cannot be held as whole milliseconds.
  if (!std::isfinite(ms) || std::fabs(ms) > double(kMaxTimeMs)) return std::nullopt;

  // Trimmed in place: no second copy of the text.
  const bool blank = rest.isEmpty();
  const qsizetype kept = trimmedEnd(rest).size();
  rest.truncate(kept);
  return LrcLine(milliseconds(qint64(std::trunc(ms))), std::move(rest), blank, milliseconds(0));
}

Lrc Lrc::empty() { return Lrc(QString(), {}); }

Lrc Lrc::fromLrcText(const QString& text, const std::optional<QString>& separator) {
  std::vector<LrcLine> lines;
  forEachPiece(text, u'\n', [&](QStringView piece) {
    if (auto line = LrcLine::fromLine(piece)) lines.push_back(std::move(*line));
  });
  // Lengths follow text order, before any sorting, so they are negative where
  // the text goes back in time.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    lines[i].length = milliseconds(subTimes(lines[i + 1].start.count(), lines[i].start.count()));

  QList<LyricLinePtr> out;
  if (!separator) {
    out.reserve(qsizetype(lines.size()));
    for (auto& line : lines) out.append(std::make_shared<const LrcLine>(std::move(line)));
    return Lrc(text, std::move(out));
  }

  // A stable sort keeps a line in front of the translation that follows it.
  std::stable_sort(lines.begin(), lines.end(), [](const LrcLine& a, const LrcLine& b) { return a.start < b.start; });
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i + 1;
    while (j < lines.size() && lines[j].start == lines[i].start) ++j;
    const LrcLine& last = lines[j - 1];
    if (j == i + 1) {
      // Alone at its time: its content is trimmed already.
      out.append(std::make_shared<const LrcLine>(lines[i].start, std::move(lines[i].content), last.blank, last.length));
      i = j;
      continue;
    }
    qsizetype size = 0;
    for (std::size_t k = i; k < j; ++k) size += lines[k].content.size() + separator->size();
    QString content;
    content.reserve(size);
    for (std::size_t k = i; k < j; ++k) {
      content += lines[k].content;
      if (k + 1 < j) content += *separator;
    }
    content.truncate(trimmedEnd(content).size());
    out.append(std::make_shared<const LrcLine>(lines[i].start, std::move(content), last.blank, last.length));
    i = j;
  }
  return Lrc(text, std::move(out));
}

}  // namespace lumo
