/*
 * Drives a value from 0 to 1 and turns it into a repaint callback or a graphics effect on a
 * wrapper widget. The wrapper applies the starting value when built, starts its animation on the
 * first show, and routes each step through `apply`, which creates the effect when needed and
 * removes it at the end.
 */
#include "ui/kit/material/animated.h"

#include "ui/kit/control_kit/animation.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QResizeEvent>

namespace kit {

LocalAnimation::LocalAnimation(int milliseconds, QObject* owner, std::function<void()> onTick) : QObject(owner) {
  animation_.setDuration(std::max(0, milliseconds));
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setEasingCurve(easeInCurve());
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this, onTick](const QVariant& v) {
    value_ = v.toDouble();
    if (onTick) onTick();
  });
  // With no length the animation never runs, so the end value is set directly and `onTick` is not
  // called.
  if (milliseconds <= 0) value_ = 1;
  else animation_.start();
}

AnimateWidget::AnimateWidget(Kind kind, QWidget* child, int durationMs, QWidget* parent)
    : QWidget(parent), kind_(kind), child_(child), durationMs_(durationMs) {
  if (child_) child_->setParent(this);
  animation_.setDuration(std::max(1, durationMs_));
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setEasingCurve(easeInCurve());
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toDouble()); });
  // Applying 0 now puts the effect in place before the first show, so the child does not flash up
  // complete. Without a duration the child is shown finished.
  apply(durationMs_ <= 0 ? 1.0 : 0.0);
}

QSize AnimateWidget::sizeHint() const {
  if (!child_) return {};
  // A child made with setFixedSize has no hint of its own, only a minimum:
  // without it a layout would give the wrapper, and so the child, no room.
  return child_->sizeHint().expandedTo(child_->minimumSize());
}

void AnimateWidget::resizeEvent(QResizeEvent* e) {
  if (child_) child_->setGeometry(QRect(QPoint(0, 0), e->size()));
}

void AnimateWidget::showEvent(QShowEvent*) {
  if (started_ || durationMs_ <= 0) return;
  started_ = true;  // once, on first show
  animation_.start();
}

void AnimateWidget::apply(double v) {
  value_ = v;
  if (v >= 1.0) {
    // Qt deletes the effect that is replaced here, so no pointer to it may be kept between steps.
    setGraphicsEffect(nullptr);  // done: draw the child directly again
    return;
  }
  if (kind_ == Kind::fade) {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!e) {
      e = new QGraphicsOpacityEffect(this);
      setGraphicsEffect(e);
    }
    e->setOpacity(v);
  } else {
    auto* e = qobject_cast<ScaleEffect*>(graphicsEffect());
    if (!e) {
      e = new ScaleEffect(this);
      setGraphicsEffect(e);
    }
    e->setScale(v);
  }
}

void ScaleEffect::draw(QPainter* painter) {
  QPoint offset;
  const QPixmap pm = sourcePixmap(Qt::LogicalCoordinates, &offset);
  if (pm.isNull() || scale_ <= 0) return;
  const QSizeF size = pm.deviceIndependentSize();
  const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  // Moves the origin to the centre and back around the scaling: at 0.5 a pixmap spanning 0 to 100
  // is drawn from 25 to 75.
  painter->translate(centre);
  painter->scale(scale_, scale_);
  painter->translate(-centre);
  painter->drawPixmap(offset, pm);
  painter->restore();
}

}  // namespace kit
