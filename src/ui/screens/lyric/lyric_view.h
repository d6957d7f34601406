#pragma once

// `LyricView`: the scrolling lyric list of the lyric page. Every line of the
// current lyric (`lyricProvider`) is a `LyricViewTile`; the line current at
// the player's position plus 300 ms is emphasised and scrolled, over 300 ms,
// to 40 % of the list's height (fillers one list height tall above and below
// let the first and last lines get there). The list fades out over 30 % of
// its height at both ends and is at most twice the now-playing panel's
// width.
//
// A tap on a line seeks to the line's start cut to whole seconds (which also
// starts a paused player) and makes it current; for 1 s after a tap
// position updates still record the current index but neither redraw nor
// scroll, so the list does not jump back while the seek settles.
//
// `lyric_view::currentLyricIndex()` is the index the lists treat as current;
// it outlives every list, so a new list builds its tiles in a first update
// one frame plus the animation length after it opens.
//
// The position subscription runs only while the list is shown. A newly
// loaded lyric rebuilds the tiles at once.
//
// UI thread only.

#include "lyrics/lyric_tool.h"
#include "foundation/state.h"
#include "ui/screens/lyric/lyric_tile.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace lyric_view {
int& currentLyricIndex();
inline constexpr qint64 kLookAheadMs = 300;
inline constexpr int kScrollMs = 300;
inline constexpr int kTapLockMs = 1000;
inline constexpr double kAlignment = 0.4;
}  // namespace lyric_view

class LyricView : public QWidget {
  Q_OBJECT
 public:
  explicit LyricView(QWidget* parent = nullptr);
  ~LyricView() override;

  void updateLyricIndex(bool first = false, std::optional<qint64> position = std::nullopt);
  void scrollToLine();
  void updateLyrics();
  void tapLine(int index);

  const QList<LyricViewTile*>& lyricTiles() const { return tiles_; }
  LyricViewTile* currentTile() const;
  bool tapLock() const { return tapLock_; }
  bool isListening() const { return listening_; }
  bool isScrolling() const { return scroll_.state() == QAbstractAnimation::Running; }
  // How far the content is scrolled, and where the running scroll ends.
  double scrollOffset() const { return offset_; }
  double scrollTarget() const { return target_; }
  // The offset that puts tile `index` at 40 % of the list.
  double offsetFor(int index) const;
  // The tile's top relative to the list's top.
  double tileTop(int index) const;

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  void relayout();
  void setOffset(double offset);
  double maxOffset() const;

  QWidget* content_;
  QList<LyricViewTile*> tiles_;
  QList<int> tops_;  // each tile's top inside the content
  lumo::LyricToolPtr shownTool_;
  int shownIndex_ = -1;
  bool tapLock_ = false;
  bool listening_ = false;
  bool firstUpdateQueued_ = false;
  double offset_ = 0;
  double target_ = 0;
  QVariantAnimation scroll_;
  lumo::StreamSubscription positionSub_;
};
