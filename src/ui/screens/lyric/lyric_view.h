#pragma once

// `LyricView`: the scrolling lyric list of the lyric page, one widget that
// paints the lines on screen. Every line of the current lyric
// (`lyricProvider`) has a `LyricLineLook` (its text measured, its glyphs
// prepared only once drawn); the line current at the player's position plus
// 300 ms is emphasised and scrolled, over 300 ms, to 40 % of the list's
// height (room one list height tall above and below lets the first and last
// lines get there). The list fades out over 30 % of its height at both ends
// and is at most twice the now-playing panel's width. A line under the
// pointer shows a rounded tap area.
//
// A tap on a line seeks to the line's start cut to whole seconds (which also
// starts a paused player) and makes it current; for 1 s after a tap
// position updates still record the current index but neither redraw nor
// scroll, so the list does not jump back while the seek settles.
//
// `lyric_view::currentLyricIndex()` is the index the lists treat as current;
// it outlives every list, so a new list builds its lines in a first update
// one frame plus the animation length after it opens.
//
// What repaints: a scroll step the whole list, copying each line's picture
// (drawn once while it stays on screen); the sung line only the words
// whose fill changed, sampled every 33 ms while the player plays, copied
// from two pictures of the line (all faint, all lit) drawn once; a current
// gap only its dots. The position subscription, the sampler and the dots run
// only while the list is shown. A newly loaded lyric rebuilds the lines at
// once.
//
// UI thread only.

#include "lyrics/lyric_tool.h"
#include "foundation/state.h"
#include "ui/screens/lyric/lyric_tile.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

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

  // The lines as drawn, in lyric order.
  int lineCount() const { return static_cast<int>(looks_.size()); }
  // A line's look, made when first asked for.
  const LyricLineLook& look(int index) const;
  // How many lines have been laid out at the list's width: those around
  // the current line and those shown, not the whole lyric (the others'
  // heights are estimated until they come near).
  int linesLaidOut() const;
  // The line drawn as current, or -1.
  int currentRow() const;
  // Line `index`'s box in the list's coordinates, and the line under `point` (or -1).
  QRect rowRect(int index) const;
  int rowAt(QPoint point) const;
  // The line whose tap area shows under the pointer, or -1.
  int hoveredRow() const { return hovered_; }
  bool tapLock() const { return tapLock_; }
  bool isListening() const { return listening_; }
  bool isScrolling() const { return scroll_.state() == QAbstractAnimation::Running; }
  // The current gap's dots, while they show.
  LyricTransitionTileController* gapController() const { return gap_; }
  lyric_tile::PositionSampler* sampler() const { return sampler_; }
  // The position the sung line shows; the sampler sets it while the player plays.
  void setPosition(qint64 positionMs);
  qint64 shownPosition() const { return position_; }
  // How many lines the last paint that drew any drew: those on screen
  // (only those that changed), however long the lyric.
  int linesLastPainted() const { return linesLastPainted_; }
  // How many times the sung line was drawn from its text: once a line and
  // size; a word's fill only copies between those two pictures.
  int sungLineDrawnCount() const { return sungDrawnCount_; }
  // The sung line as last brought up to date (null before its first paint).
  const QImage& sungLinePicture() const { return sung_.now; }
  // How far the content is scrolled, and where the running scroll ends.
  double scrollOffset() const { return offset_; }
  double scrollTarget() const { return target_; }
  // The offset that puts line `index` at 40 % of the list.
  double offsetFor(int index) const;
  // The line's top relative to the list's top.
  double tileTop(int index) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void relayout();
  // Lays out the lines `first` to `last` that are not yet (at the width
  // now) and sets the tops again; the shift of the lines above `anchor`
  // (their estimates replaced) moves the offset with them, so what shows
  // stays in place. True when a height changed.
  bool layOut(int first, int last, int anchor);
  // Lays out the lines on screen and a few beside them.
  bool layOutShown();
  void setTops();
  void setOffset(double offset);
  double maxOffset() const;
  // Starts or stops the sampler and the dots as shown, playing and the
  // current line ask.
  void followCurrent();
  void setHovered(int index);
  // The line whose box holds (or last began above) height `y` of the list.
  int lineAtY(int y) const;
  void updateRow(int index);
  // Marks `area` as changed and asks for its repaint.
  void redraw(const QRect& area);
  // The picture of a line that does not change while shown (all but the
  // sung line and the gap's dots), drawn at its first paint.
  const QImage& drawnLine(const LyricLineLook& look, QSize size, qreal dpr);
  // The sung line at the shown position, brought up to date over `area`
  // (the line's coordinates) from two pictures of it drawn once: before its
  // first word and after its last.
  const QImage& sungLine(const LyricLineLook& look, QSize size, qreal dpr, const QRect& area);

  // Made when first needed (a lyric of 20,000 lines makes those shown).
  mutable std::vector<std::unique_ptr<LyricLineLook>> looks_;
  std::vector<int> heights_;  // at laidOutWidth_; -1: not laid out, estimated
  int laidOutWidth_ = -1;
  std::vector<int> tops_;  // each line's top below the room above the lines
  int linesHeight_ = 0;
  lumo::LyricToolPtr shownTool_;
  int shownIndex_ = -1;
  bool tapLock_ = false;
  bool listening_ = false;
  bool firstUpdateQueued_ = false;
  double offset_ = 0;
  double target_ = 0;
  int hovered_ = -1;
  int pressed_ = -1;
  qint64 position_ = 0;
  int linesLastPainted_ = 0;
  lyric_tile::PositionSampler* sampler_;
  QPointer<LyricTransitionTileController> gap_;
  lumo::LyricLinePtr gapLine_;
  QImage frame_;  // the faded lines as last drawn, copied over the page
  lyric_tile::EdgeFade fade_;  // the ends' fade at frame_'s height
  QRegion stale_;  // where `frame_` no longer shows the lines
  struct Drawn {
    QImage image;
    bool painted = true;  // drawn in the last whole paint: still on screen
  };
  QHash<const LyricLineLook*, Drawn> drawn_;
  struct Sung {
    lumo::LyricLinePtr line;
    QImage unlit, lit, now;
  };
  Sung sung_;
  // How many times the sung line's pictures were drawn from its text.
  int sungDrawnCount_ = 0;
  QVariantAnimation scroll_;
  lumo::StreamSubscription positionSub_;
};
