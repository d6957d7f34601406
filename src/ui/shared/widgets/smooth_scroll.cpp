/*
 * Turns wheel events on the hosted list's viewport into animated moves of its scroll bar. The
 * event filter converts a wheel event to pixels and passes them to wheel(), which gets a target
 * and a duration from smoothScrollStep and restarts the one animation. Each animated value is
 * written to the bar, and the bar's own signal feeds current_ and previous_, so moves from
 * elsewhere are tracked too.
 */
#include "ui/shared/widgets/smooth_scroll.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

// With current and previous 0, dy 50 and step 100 the target is 150, which keeps the full
// duration. If maxExtent is 100 the target is held at 100, and the short-move rule then replaces
// the quarter duration with 400.
SmoothScrollStep smoothScrollStep(double current, double previous, double dy, double maxExtent, double step,
                                  int duration) {
  SmoothScrollStep s;
  double target = dy > 0 ? current + dy + step : current + dy - step;
  s.target = target;
  s.durationMs = duration;
  if (target > maxExtent) {
    s.target = maxExtent;
    s.durationMs = duration / 4;
  }
  if (s.target < 0) {
    s.target = 0;
    s.durationMs = duration / 4;
  }
  if (std::abs(s.target - previous) < 150) s.durationMs = 400;
  return s;
}

SmoothScroll::SmoothScroll(QAbstractScrollArea* child, int step, int duration, QWidget* parent)
    : QWidget(parent), step_(step), duration_(duration) {
  animation_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    if (child_) bar()->setValue(static_cast<int>(std::lround(v.toDouble())));
  });
  setChild(child);
}

void SmoothScroll::setChild(QAbstractScrollArea* child) {
  if (child_ == child) return;
  animation_.stop();
  if (child_) {
    // The listener and the filter have to come off while child_ still names the old list.
    disconnect(listener_);
    child_->viewport()->removeEventFilter(this);
  }
  child_ = child;
  if (!child_) return;
  child_->setParent(this);
  child_->setGeometry(rect());
  // Reparenting hides a widget, so it has to be shown again.
  child_->show();
  child_->viewport()->installEventFilter(this);
  listen();
}

void SmoothScroll::listen() {
  listener_ = connect(bar(), &QScrollBar::valueChanged, this, [this](int value) {
    previous_ = current_;
    current_ = value;
  });
}

QScrollBar* SmoothScroll::bar() const {
  return orientation_ == Qt::Vertical ? child_->verticalScrollBar() : child_->horizontalScrollBar();
}

void SmoothScroll::setOrientation(Qt::Orientation orientation) {
  if (orientation == orientation_) return;
  animation_.stop();
  if (child_) disconnect(listener_);
  orientation_ = orientation;
  // The two bars have unrelated offsets, so both tracked values restart from the new bar.
  current_ = previous_ = child_ ? bar()->value() : 0;
  if (child_) listen();
}

void SmoothScroll::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

void SmoothScroll::wheel(double dy) {
  if (!child_) return;
  const SmoothScrollStep s = smoothScrollStep(current_, previous_, dy, bar()->maximum(), step_, duration_);
  // Holds the target only until the bar first moves; the listener then puts the real value back.
  current_ = s.target;
  lastDuration_ = s.durationMs;
  animation_.stop();
  animation_.setStartValue(static_cast<double>(bar()->value()));
  animation_.setEndValue(s.target);
  // A duration below 4 gives 0 when quartered, hence the floor of 1 ms.
  animation_.setDuration(std::max(1, s.durationMs));
  animation_.start();
}

bool SmoothScroll::eventFilter(QObject* watched, QEvent* event) {
  if (child_ && watched == child_->viewport() && event->type() == QEvent::Wheel) {
    const auto* e = static_cast<QWheelEvent*>(event);
    // Only vertical movement counts; down is positive, as the offsets grow.
    const double dy = !e->pixelDelta().isNull() ? -e->pixelDelta().y() : -e->angleDelta().y() / 120.0 * kNotchPixels;
    wheel(dy);
    return true;  // the list itself never scrolls by the wheel
  }
  return QWidget::eventFilter(watched, event);
}
