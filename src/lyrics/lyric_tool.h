#pragma once

// `LyricTool`: the current-line lookup over the current track's lyric, and
// `lyricProvider`, which holds the tool of the current track.
//
// One tool is shared by every lyric view and seek slider: a lookup by one of
// them moves `currentIndex` for all, so "changed" is relative to the most
// recent lookup by any caller. The lyric cache puts a new tool into the
// provider whenever a track becomes current, and a chosen search or scrape
// result does the same; a tool is never reset in place.
//
// Lookups compare whole milliseconds (a position is cut toward zero): a line
// is current from just after its start, so at exactly its start the previous
// line still is. A line more than 5 whole seconds away from the position is
// answered with `LrcLine::defaultLine()` (nothing to show).
//
// Made on any thread, then used on the UI thread only; no locking.

#include "lyrics/lrc.h"
#include "lyrics/lyric.h"
#include "foundation/state.h"

#include <QHash>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumo {

// Player positions keep microseconds; `std::chrono::milliseconds` converts implicitly.
using LyricPosition = std::chrono::microseconds;

struct LyricLookup {
  bool changed = false;
  int index = 0;
  LyricLinePtr line;
};

class LyricTool {
 public:
  explicit LyricTool(Lyric lyric);

  // A tool over an `Lrc` without lines.
  static std::shared_ptr<LyricTool> empty();

  const Lyric& lyric() const { return lyric_; }

  // The line current at `position`. `duration` is accepted for the callers'
  // convenience and does not change the answer.
  LyricLookup get(LyricPosition position, LyricPosition duration = LyricPosition::zero());

  // Records a dragged slider position (whole milliseconds) and takes the
  // label of that second when some line starts in it.
  void set(qint64 milliseconds);

  // Whole seconds of a line start ("0", "1", … in line order) to that line's
  // text before its first "┃". Several lines in one second: the last one's
  // text at the first one's place. Empty exactly when the lyric has no lines.
  // Made when first asked for (a slider drag): it reads every line's words.
  const std::vector<std::pair<QString, QString>>& textsBySecond() const;
  // The text of one second, or none when no line starts in it.
  std::optional<QString> textAt(qint64 second) const;
  bool hasLyric() const { return !lyric_.lines().isEmpty(); }

  int currentIndex() const { return currentIndex_; }
  const std::optional<QString>& sliderLabel() const { return sliderLabel_; }
  const std::optional<qint64>& sliderPosition() const { return sliderPosition_; }

 private:
  int lastLineBefore(qint64 positionMs) const;

  void makeTextsBySecond() const;

  Lyric lyric_;
  mutable bool textsMade_ = false;
  mutable std::vector<std::pair<QString, QString>> textsBySecond_;
  mutable QHash<qint64, qsizetype> secondIndex_;
  // suffixMinStart_[i] = the smallest start among lines i…n-1. It is
  // non-decreasing, which lets a binary search find the highest index whose
  // start is before a position even when lines are not in time order.
  std::vector<qint64> suffixMinStart_;
  int currentIndex_ = -1;
  std::optional<QString> sliderLabel_;
  std::optional<qint64> sliderPosition_;
};

using LyricToolPtr = std::shared_ptr<LyricTool>;

// The tool of the current track; starts as `LyricTool::empty()`.
StateProvider<LyricToolPtr>& lyricProvider();

}  // namespace lumo
