/*
 * Finds the line of a lyric that is current at a playback position and the text that belongs to a
 * dragged second. The constructor precomputes the smallest start from each line on, so get() needs
 * only a binary search, while the second-to-text table waits until textsBySecond() or textAt()
 * first asks for it. The slider label ties get() and set() together: a drag sets it and a lookup
 * can clear it.
 */
#include "lyrics/lyric_tool.h"

#include <algorithm>

namespace lumo {

LyricTool::LyricTool(Lyric lyric) : lyric_(std::move(lyric)) {
  const auto& lines = lyric_.lines();
  suffixMinStart_.resize(std::size_t(lines.size()));
  qint64 least = std::numeric_limits<qint64>::max();
  // Filled from the back, so each entry needs only the one after it: starts 1000, 5000, 3000 give
  // 1000, 3000, 3000.
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    least = std::min(least, qint64(lines[i]->start.count()));
    suffixMinStart_[std::size_t(i)] = least;
  }
}

void LyricTool::makeTextsBySecond() const {
  textsMade_ = true;
  const auto& lines = lyric_.lines();
  textsBySecond_.reserve(std::size_t(lines.size()));
  for (const auto& line : lines) {
    const qint64 second = line->start.count() / 1000;
    const qsizetype cut = line->content().indexOf(kLyricSeparator);
    QString text = cut < 0 ? line->content() : line->content().left(cut);
    const auto found = secondIndex_.constFind(second);
    if (found != secondIndex_.cend()) {
      textsBySecond_[std::size_t(*found)].second = std::move(text);
    } else {
      secondIndex_.insert(second, qsizetype(textsBySecond_.size()));
      textsBySecond_.emplace_back(QString::number(second), std::move(text));
    }
  }
}

const std::vector<std::pair<QString, QString>>& LyricTool::textsBySecond() const {
  if (!textsMade_) makeTextsBySecond();
  return textsBySecond_;
}

std::shared_ptr<LyricTool> LyricTool::empty() { return std::make_shared<LyricTool>(Lrc::empty()); }

int LyricTool::lastLineBefore(qint64 positionMs) const {
  // The first i whose suffix minimum is not before the position: no line from
  // i on started before it, and line i-1 did (it holds the minimum before i).
  const auto it = std::lower_bound(suffixMinStart_.begin(), suffixMinStart_.end(), positionMs);
  const auto i = int(it - suffixMinStart_.begin());
  return i > 0 ? i - 1 : 0;
}

LyricLookup LyricTool::get(LyricPosition position, LyricPosition) {
  if (!hasLyric()) {
    // -1 marks a tool not looked up yet, so without a lyric just the first lookup reports a
    // change.
    if (currentIndex_ == -1) {
      currentIndex_ = 0;
      sliderLabel_.reset();
      return {true, 0, LrcLine::defaultLine()};
    }
    return {false, currentIndex_, LrcLine::defaultLine()};
  }
  const qint64 positionMs = std::chrono::duration_cast<std::chrono::milliseconds>(position).count();
  const int index = lastLineBefore(positionMs);
  const bool changed = index != currentIndex_;
  currentIndex_ = index;

  LyricLinePtr line = lyric_.lines()[index];
  const qint64 lineSecond = line->start.count() / 1000;
  const qint64 positionSecond = positionMs / 1000;
  // Whole seconds are compared: a start of 1000 and position 6999 are 5 apart and keep the line,
  // while 1999 and 7000 are 6 apart and lose it.
  const qint64 apart = lineSecond > positionSecond ? lineSecond - positionSecond : positionSecond - lineSecond;
  if (apart > 5) {
    sliderLabel_.reset();
    line = LrcLine::defaultLine();
  }
  return {changed, index, std::move(line)};
}

void LyricTool::set(qint64 milliseconds) {
  // A second in which no line starts leaves the former label standing; the position is recorded
  // either way.
  if (auto text = textAt(milliseconds / 1000)) sliderLabel_ = std::move(*text);
  sliderPosition_ = milliseconds;
}

std::optional<QString> LyricTool::textAt(qint64 second) const {
  if (!textsMade_) makeTextsBySecond();
  const auto found = secondIndex_.constFind(second);
  if (found == secondIndex_.cend()) return std::nullopt;
  return textsBySecond_[std::size_t(*found)].second;
}

StateProvider<LyricToolPtr>& lyricProvider() {
  static StateProvider<LyricToolPtr> provider{[] { return LyricTool::empty(); }};
  return provider;
}

}  // namespace lumo
