#pragma once

// The A-Z column of the long track and genre lists.
//
// `DraggableScrollbar` wraps a scroll area and keeps, at its right edge, a
// 28-wide column of the letters A to Z beside it (the list ends left of the
// column, so the letters never cover the rows' ends) and a 20 x 42
// arrow-shaped thumb laid over both. An invalid `thumbColor` follows the
// theme's primary colour.
// The thumb follows the list's scroll position, but dragging it does not
// scroll the list: it picks a letter. From a drag's start until the letter is
// cleared, every change asks `labelBuilder(offset, fraction)` for the text
// shown left of the thumb (fraction 0 with the thumb at the top, 1 at the
// bottom). A right click or the mouse's back button on the list clears the
// letter (`library::letterProvider` set to none) and sends the thumb to the
// top. Column and thumb are hidden until the pointer rests over the column
// for 500 ms or the list scrolls; they hide 1 s after the last scroll or
// 1000 ms after the pointer leaves the column.
//
// `letterLabelBuilder()` is the builder the library pages use: it turns the
// fraction into a letter and publishes it to `letterProvider` 500 ms after
// the last change (the Debouncer's shared slot).
//
// UI thread only. The scroll area must scroll by pixels.

#include "ui/kit/control_kit/text_style.h"
#include "ui/kit/material/toggleable.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// "A" .. "Z".
const QStringList& letterItems();
// The letter of a thumb fraction: clamped to [0, 0.99], times 26, floored.
QString letterForFraction(double fraction);

class DraggableScrollbar : public QWidget {
  Q_OBJECT
 public:
  using LabelBuilder = std::function<QString(double offset, double fraction)>;

  DraggableScrollbar(QAbstractScrollArea* child, QColor thumbColor, LabelBuilder labelBuilder,
                     QWidget* parent = nullptr);

  static constexpr double kThumbHeight = 42, kThumbWidth = 20, kThumbRightPadding = 4, kColumnWidth = 28;
  static constexpr int kShowHideMs = 300, kHideDelayMs = 1000;

  QAbstractScrollArea* child() const { return child_; }
  double barOffset() const { return barOffset_; }
  double viewOffset() const { return viewOffset_; }
  bool isDragInProcess() const { return dragging_; }
  QString labelText() const { return label_; }
  double thumbVisibility() const { return thumbAnimation_.value(); }
  double labelVisibility() const { return labelAnimation_.value(); }
  double barMaxScrollExtent() const { return height() - kThumbHeight; }
  // The thumb with its label, in this widget's coordinates; empty while hidden.
  QRect thumbRect() const;
  QWidget* thumbLayer() const { return thumbLayer_; }

  // The drag and clear steps as the pointer drives them (tests use them too).
  void dragStart();
  void dragUpdate(double dy);
  void clear();

  // Paints the label text as the library pages show it.
  void setLabelStyle(const TextStyle& style) { labelStyle_ = style; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  friend class ThumbLayer;
  friend class LetterColumn;
  void scrolled(int value);
  void refreshLabel();
  void placeLayers();
  void setColumnHovered(bool hovered);
  void startFadeOut();
  void runForward(kit::AnimationController& a);

  QAbstractScrollArea* child_;
  QColor thumbColor_;
  LabelBuilder labelBuilder_;
  TextStyle labelStyle_;
  QWidget* column_ = nullptr;
  QWidget* thumbLayer_ = nullptr;
  double barOffset_ = 0, viewOffset_ = 0;
  int lastScrollValue_ = 0;
  bool dragging_ = false;
  bool columnHovered_ = false;
  QString label_;
  kit::AnimationController thumbAnimation_, labelAnimation_;
  QTimer fadeOut_;
};

// The library pages' label builder (see above).
DraggableScrollbar::LabelBuilder letterLabelBuilder();
