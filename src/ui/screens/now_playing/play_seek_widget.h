#pragma once

// The seek block of the now-playing cover and the lyric page: the track's
// title and artist, the elapsed and remaining time and the seek slider.
//
// While the user drags, the slider shows the dragged value (shared by every
// seek block in `sliderProvider`) and its bubble shows the lyric line that
// starts in the dragged second. On release the player seeks; with a lyric the
// drop snaps to the start of a nearby line (`dragEndTarget`), and for 2 s the
// slider keeps the dropped value so it does not jump back while the player
// catches up.
//
// UI thread only.

#include "lyrics/lyric_tool.h"
#include "ui/shared/gestures/gestures.h"
#include "foundation/state.h"
#include "database/records.h"

#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace play_seek_widget {

// The slider value while some seek block is dragged (0..1).
lumo::StateProvider<double>& sliderProvider();

// position / duration in whole ms, clamped to 0..1; 0 without a duration.
double getPlayerPositionValue(qint64 positionMs, qint64 durationMs);

// What the slider shows: the dragged value while dragging, else the
// position's share, 0 when there is no duration or the position lies beyond it.
double sliderValue(bool dragging, double dragged, qint64 positionMs, qint64 durationMs);

// Steps of the slider: the duration's whole seconds when the track has a
// lyric and lasts at least a second, else 0 (continuous).
int divisions(const lumo::LyricTool& tool, qint64 durationMs);

// Where a drag released at `v` seeks to, in ms. Without a lyric the dropped
// time; with one the start of the line at the tool's last dragged position
// (the following line when the drag went backwards), when it lies less than
// 5 whole seconds from the dropped time, else the dropped time.
qint64 dragEndTarget(double v, qint64 durationMs, qint64 positionMs, lumo::LyricTool& tool);

// The milliseconds of a dragged value: round(v x duration).
qint64 draggedPosition(double v, qint64 durationMs);

inline constexpr int kHoldAfterDragMs = 2000;

}  // namespace play_seek_widget

// A horizontal slider with optional steps, tick marks and a value bubble
// shown while dragging. Drawn with the theme's colours.
class SeekSlider : public QWidget {
  Q_OBJECT
 public:
  explicit SeekSlider(QWidget* parent = nullptr);

  double value() const { return value_; }
  void setValue(double v);
  int divisions() const { return divisions_; }
  void setDivisions(int divisions);
  void setLabel(std::optional<QString> label);
  const std::optional<QString>& label() const { return label_; }
  bool isDragging() const { return dragging_; }
  // Whether ticks and bubble are drawn white (on a dark picture).
  void setOnDark(bool onDark);
  // Track, thumb and bubble in `color` instead of the theme's primary.
  void setColor(std::optional<QColor> color);

  // The value of the point `x` (steps applied).
  double valueAt(double x) const;

  QSize sizeHint() const override { return {200, 28}; }

 Q_SIGNALS:
  void dragStarted(double value);
  void changed(double value);
  void dragEnded(double value);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QRectF trackRect() const;
  // What the thumb covers at value `v`, its anti-aliased edge included.
  QRect thumbSpan(double v) const;
  double value_ = 0;
  int divisions_ = 0;
  std::optional<QString> label_;
  bool dragging_ = false;
  bool onDark_ = false;
  std::optional<QColor> color_;
};

class PlaySeekWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PlaySeekWidget(QWidget* parent = nullptr);

  SeekSlider* slider() const { return slider_; }
  bool isDragging() const { return dragging_; }
  // The title block's scale (1 full size, 0 gone while the video shows).
  double titleScale() const { return titleScale_; }
  QString elapsedText() const;
  QString remainingText() const;
  QString titleText() const;
  QString artistText() const;
  QRectF artistRect() const;
  // Runs the artist button's action.
  void openArtist();
  // The colours that may lie under the block (its owner's picture). The
  // title and times take the theme's text colour, or the inverse one where
  // that stands out better: a light cover (or the placeholder) under a dark
  // theme's light text left it unreadable.
  void setBackdrop(QList<QColor> colors);
  QColor textColor() const;
  // The artist's colour: the theme's primary, or its inverse with the text.
  QColor accentColor() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;

 private:
  void refresh();
  // The elapsed and remaining times with the line between them.
  QRect timeRowRect() const;
  void layoutChildren();
  double titleHeight() const;
  void onDragStart(double v);
  void onChanged(double v);
  void onDragEnd(double v);

  SeekSlider* slider_;
  bool dragging_ = false;
  gestures::Timer hold_;
  double titleScale_ = 1;
  QVariantAnimation titleAnimation_;
  Audio track_;
  qint64 position_ = 0, duration_ = 0;
  QList<QColor> backdrop_;
};
