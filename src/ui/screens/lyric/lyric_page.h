#pragma once

// `LyricsPage`: the lyric page over the whole window (root route "lyric").
// The playing track's cover (1.5 × playWidth, "player_cover") with the
// playback controls (`LyricOpWidget`) on the left, the lyric list on the
// right ("无歌词" when the lyric has no lines), over a slowly moving
// background in four colours of the cover's palette. A close button at the
// top left shows while the pointer moves. A right click or the mouse's back
// button closes the queue and lyric-search panels and leaves the page; a
// drag from the window's top strip moves the window.
//
// `LyricOpWidget`, 260 high: the seek block (its text set off against the
// background's colours), the transport row (queue, previous, the 56 × 56
// play button, next, "词") and the white volume slider (0 while muted; a
// press sets the value under the pointer, shown in a bubble while held).
//
// UI thread only.

#include "foundation/state.h"
#include "foundation/material_color/swatch.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class LyricView;
class PlaySeekWidget;
class PointerFade;
class GestureDetector;

namespace lyric_page {
// Exactly four colours: the provider's list padded with random colours or
// cut to four, in the provider itself, so later builds keep them.
QList<QColor> getColors();
// Leaves the page: closes the queue and lyric-search panels, then the root
// router goes back.
void back();
// The colour of a large text over the background's `colors` ("无歌词"): the
// theme's primary or its inverse where one keeps a contrast of 3:1 (large
// text) with every colour, else the theme's text colour or its inverse,
// whichever stands out more.
QColor largeTextColor(const QList<QColor>& colors);
}  // namespace lyric_page

// The moving background: four colour fields drawn into a small image a few
// times a second and scaled up, while the player plays (paused, it stands).
// Its frames are every sixth of the eye's clock (`kit::frameClock()`), so a
// new one is flushed with the words' fill of that frame, not in a frame of
// its own; between them, what repaints over it only copies it.
class MeshBackground : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClockFramesPerFrame = 6;
  static constexpr int kFrameMs = 250;
  static constexpr QSize kImageSize{48, 32};
  explicit MeshBackground(QList<QColor> colors, QWidget* parent = nullptr);
  void setColors(QList<QColor> colors);
  const QList<QColor>& colors() const { return colors_; }
  bool isMoving() const { return moving_; }
  // The small image at time `t` seconds.
  static QImage frame(const QList<QColor>& colors, double t);

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void follow();

  QList<QColor> colors_;
  QImage image_;
  bool moving_ = false;
  qint64 shownRun_ = 0;  // the run of the clock's frames the image was made in
  double t_ = 0;
};

class LyricOpWidget : public QWidget {
  Q_OBJECT
 public:
  explicit LyricOpWidget(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {400, 260}; }
  PlaySeekWidget* seek() const { return seek_; }

 private:
  PlaySeekWidget* seek_;
};

class LyricsPage : public QWidget {
  Q_OBJECT
 public:
  // Registers the page under "LyricsPage" for the root route "lyric".
  static void registerPage();

  explicit LyricsPage(QWidget* parent = nullptr);

  PointerFade* controls() const { return fade_; }
  QWidget* closeButton() const { return close_; }
  MeshBackground* background() const { return background_; }
  // The lyric list, or null while "无歌词" shows.
  LyricView* lyricView() const;
  QWidget* noLyric() const;
  QWidget* cover() const { return cover_; }
  LyricOpWidget* opWidget() const { return op_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void showLyric(bool hasLyric);

  MeshBackground* background_;
  GestureDetector* layer_;
  QWidget* content_;
  QWidget* cover_ = nullptr;
  LyricOpWidget* op_ = nullptr;
  QWidget* right_ = nullptr;
  QWidget* lyricSide_ = nullptr;
  std::optional<bool> showsLyric_;
  PointerFade* fade_;
  QWidget* close_;
};
