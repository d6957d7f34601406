#pragma once

// Eased wheel scrolling for a list that does not scroll by itself.
//
// `SmoothScroll` hosts a scroll area and takes its wheel events: each notch
// moves the target by the notch's delta plus `step` (up for a zero or upward
// delta), held inside the list, and animates the list's scroll bar (vertical unless set) there
// with an ease-out cubic. A long jump (150 px or more from the offset before
// the last change) takes `duration` ms (a quarter of it when the target had
// to be held at an end); a short one takes 400 ms.
//
// One wheel notch (120 eighths of a degree) counts as 50 px; touchpads give
// their pixel deltas. UI thread only.

#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QAbstractScrollArea;
class QScrollBar;

struct SmoothScrollStep {
  double target = 0;  // the new current offset
  int durationMs = 0;
};

// One wheel step from the tracked offsets; `dy` > 0 scrolls down.
SmoothScrollStep smoothScrollStep(double current, double previous, double dy, double maxExtent, double step,
                                  int duration);

class SmoothScroll : public QWidget {
  Q_OBJECT
 public:
  SmoothScroll(QAbstractScrollArea* child, int step = 100, int duration = 300, QWidget* parent = nullptr);

  QAbstractScrollArea* child() const { return child_; }
  // Follows another scroll area's bar (the listener moves with it).
  void setChild(QAbstractScrollArea* child);
  double currentOffset() const { return current_; }
  double previousOffset() const { return previous_; }
  // The animation the last wheel step started.
  int lastDurationMs() const { return lastDuration_; }
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
  // A horizontal list: the wheel's vertical movement scrolls it sideways.
  void setOrientation(Qt::Orientation orientation);
  Qt::Orientation orientation() const { return orientation_; }
  // One wheel step with a vertical delta in pixels (the event path uses it too).
  void wheel(double dy);

  static constexpr double kNotchPixels = 50;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void listen();
  QScrollBar* bar() const;  // the bar of the orientation
  QPointer<QAbstractScrollArea> child_;
  QMetaObject::Connection listener_;
  int step_, duration_;
  double current_ = 0, previous_ = 0;
  int lastDuration_ = 0;
  Qt::Orientation orientation_ = Qt::Vertical;
  QVariantAnimation animation_;
};
