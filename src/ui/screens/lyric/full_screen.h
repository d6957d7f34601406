#pragma once

// `FullScreen`: the playing track's video (its render context taken over
// from the small surface), or its cover when it has none,
// over the whole window on black (root routes "full_screen" and
// "lyricfull_screen"). Controls that show while the pointer moves: the close
// button and a 300 x 80 frosted bar with its own seek slider, the times and
// previous / play / next. The mouse wheel steps the volume by 5 and shows
// the level at the top until 1 s after the last step.
//
// The bar's slider seeks the player itself (and the video): a paused player
// stays paused. Its drop snaps to a lyric line within 4 s, as the seek
// block's does, and it keeps the dropped value for 1 s.
//
// Leaving (the close button, a right click, the mouse's back button) puts
// the video back into the small surface and goes back one step.
//
// UI thread only.

#include "foundation/state.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class GestureDetector;
class PointerFade;
class SeekSlider;

namespace full_screen {
inline constexpr int kVolumeShownMs = 1000;
inline constexpr int kHoldAfterDragMs = 1000;
// The exit action of every way out.
void exit();
// The level shown: "NN%" (0 while muted, the volume cut to an integer).
QString volumeText();
}  // namespace full_screen

// The frosted control bar.
class FullScreenBar : public QWidget {
  Q_OBJECT
 public:
  explicit FullScreenBar(QWidget* parent = nullptr);
  SeekSlider* slider() const { return slider_; }
  bool isDragging() const { return dragging_; }
  QString elapsedText() const { return elapsed_; }
  QString remainingText() const { return remaining_; }

  void dragStarted(double v);
  void dragMoved(double v);
  void dragEnded(double v);

  QSize sizeHint() const override { return {300, 80}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void refresh();

  SeekSlider* slider_;
  QWidget* buttons_;
  bool dragging_ = false;
  QString elapsed_, remaining_;
};

// The level indicator at the top.
class VolumeIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit VolumeIndicator(QWidget* parent = nullptr);
  double opacity() const { return opacity_; }
  // Where it is going: shown or hidden.
  bool isShowing() const { return showing_; }
  QString text() const { return full_screen::volumeText(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QVariantAnimation animation_;
  double opacity_ = 0;
  bool showing_ = false;
};

class FullScreen : public QWidget {
  Q_OBJECT
 public:
  // Registers the page under "FullScreen".
  static void registerPage();

  explicit FullScreen(QWidget* parent = nullptr);

  PointerFade* controls() const { return fade_; }
  QWidget* closeButton() const { return close_; }
  FullScreenBar* bar() const { return bar_; }
  VolumeIndicator* volumeIndicator() const { return volume_; }
  // The video surface or the cover.
  QWidget* picture() const { return picture_; }
  bool showsVideo() const { return showsVideo_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  void buildPicture();
  void placeControls();

  QWidget* picture_ = nullptr;
  bool showsVideo_ = false;
  GestureDetector* layer_;
  QWidget* controlsLayer_;
  PointerFade* fade_;
  QWidget* close_;
  FullScreenBar* bar_;
  VolumeIndicator* volume_;
};
