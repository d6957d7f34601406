/*
 * Turns mouse, keyboard, hover and focus events into the animations and activation calls of an
 * on/off control. Events set flags and start controllers, and every controller tick schedules a
 * repaint in which the current values are read. A click or an activating key ends in the derived
 * control's handleTap(), while drag steps go to its drag hooks. The on/off value stays with the
 * derived control and is only queried here.
 */
#include "ui/kit/material/toggleable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kit {

// ---- AnimationController -----------------------------------------------------

AnimationController::AnimationController(int durationMs, double value, QObject* parent)
    : QObject(parent), durationMs_(durationMs), value_(std::clamp(value, 0.0, 1.0)) {
  // Ticks come about 60 times a second, but values are computed from elapsed time, so a late tick
  // skips ahead instead of lengthening the run.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(16);
  connect(&timer_, &QTimer::timeout, this, &AnimationController::tick);
}

void AnimationController::setValue(double v) {
  const double next = std::clamp(v, 0.0, 1.0);
  timer_.stop();
  // Setting the same value again keeps the last direction, which status() reports for a value
  // between the ends.
  if (next != value_) forward_ = next > value_;
  value_ = next;
  Q_EMIT ticked();
}

void AnimationController::stop() { timer_.stop(); }

void AnimationController::animateTo(double target) {
  target = std::clamp(target, 0.0, 1.0);
  // Already being at the target counts as forward only at 1.
  forward_ = target > value_ || (target == value_ && target == 1.0);
  if (target == value_) {
    timer_.stop();
    Q_EMIT ticked();
    return;
  }
  // Starting from the present value lets a run turn round midway without a jump. With a duration
  // of 200 and a value of 0.25, going to 1 takes 200 * 0.75 = 150 ms.
  from_ = value_;
  target_ = target;
  // The remaining fraction of the range sets the length, as a full run takes `durationMs_`.
  runMs_ = static_cast<int>(std::lround(durationMs_ * std::abs(target - value_)));
  // A distance that rounds to 0 ms is jumped at once, which also keeps tick() from dividing by
  // zero.
  if (runMs_ <= 0) {
    setValue(target);
    return;
  }
  clock_.start();
  timer_.start();
}

void AnimationController::tick() {
  const double t = std::min(1.0, static_cast<double>(clock_.elapsed()) / runMs_);
  value_ = from_ + (target_ - from_) * t;
  if (t >= 1.0) {
    // Set exactly, because status() compares with 0.0 and 1.0 and interpolation may leave a
    // rounding error. The timer stops before the signal, so listeners already see the final
    // status.
    value_ = target_;
    timer_.stop();
  }
  Q_EMIT ticked();
}

AnimationController::Status AnimationController::status() const {
  if (isAnimating()) return forward_ ? Status::forward : Status::reverse;
  if (value_ == 0.0) return Status::dismissed;
  if (value_ == 1.0) return Status::completed;
  // A controller stopped midway, say at 0.4, still reports the direction it last moved in.
  return forward_ ? Status::forward : Status::reverse;
}

// ---- colours ------------------------------------------------------------------

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  // Channels are mixed without premultiplying by alpha: halfway from transparent black to opaque
  // white is a half-opaque mid-grey.
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  QColor c;
  c.setRgbF(static_cast<float>(mix(a.redF(), b.redF())), static_cast<float>(mix(a.greenF(), b.greenF())),
            static_cast<float>(mix(a.blueF(), b.blueF())), static_cast<float>(std::clamp(mix(a.alphaF(), b.alphaF()), 0.0, 1.0)));
  return c;
}

QColor alphaBlend(const QColor& top, const QColor& bottom) {
  const double a = top.alphaF();
  if (a >= 1.0) return top;
  if (a <= 0.0) return bottom;
  const double ba = bottom.alphaF();
  const double outA = a + ba * (1 - a);
  if (outA <= 0) return QColor(Qt::transparent);
  auto ch = [&](double t, double b) { return (t * a + b * ba * (1 - a)) / outA; };
  QColor c;
  c.setRgbF(static_cast<float>(ch(top.redF(), bottom.redF())), static_cast<float>(ch(top.greenF(), bottom.greenF())),
            static_cast<float>(ch(top.blueF(), bottom.blueF())), static_cast<float>(outA));
  return c;
}

// ---- accessibility ----------------------------------------------------------------

namespace {

// One node per control: a toggle (switch) or a member of an exclusive group
// (radio), checked while on or chosen.
class ToggleableAccessible : public QAccessibleWidget {
 public:
  explicit ToggleableAccessible(Toggleable* w)
      : QAccessibleWidget(w, w->isExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // The cast holds because the factory below creates this interface for Toggleable objects
    // alone.
    auto* t = static_cast<Toggleable*>(widget());
    s.checkable = true;
    s.checked = t->isChecked();
    return s;
  }
};

// Null for other objects leaves them to Qt's remaining factories.
QAccessibleInterface* toggleableFactory(const QString&, QObject* object) {
  if (auto* t = qobject_cast<Toggleable*>(object)) return new ToggleableAccessible(t);
  return nullptr;
}

}  // namespace

// ---- Toggleable ----------------------------------------------------------------

Toggleable::Toggleable(QWidget* parent)
    : QWidget(parent),
      position_(200, 0, this),
      reaction_(switch_rules::kReactionMs, 0, this),
      hoverFade_(switch_rules::kFadeMs, 0, this),
      focusFade_(switch_rules::kFadeMs, 0, this) {
  setPositionCurves([](double t) { return curves::easeIn.transform(t); },
                    [](double t) { return curves::easeOut.transform(t); });
  for (AnimationController* a : {&position_, &reaction_, &hoverFade_, &focusFade_})
    connect(a, &AnimationController::ticked, this, qOverload<>(&QWidget::update));
  // Only tabbing gives focus; a click leaves it where it was.
  setFocusPolicy(Qt::TabFocus);
  // The static's initialiser runs once per process, when the first control is built.
  static const bool accessible = [] {
    QAccessible::installFactory(toggleableFactory);
    return true;
  }();
  Q_UNUSED(accessible);
}

void Toggleable::setPositionCurves(std::function<double(double)> curve, std::function<double(double)> reverseCurve) {
  curve_ = std::move(curve);
  reverseCurve_ = std::move(reverseCurve);
}

double Toggleable::positionValue() const {
  const double t = position_.value();
  // The ends bypass the curves, so a resting control sits exactly at 0 or 1 whatever curve is set.
  if (t == 0.0 || t == 1.0) return t;
  const bool backward = position_.status() == AnimationController::Status::reverse && reverseCurve_;
  const auto& f = backward ? reverseCurve_ : curve_;
  return f ? f(t) : t;
}

// A press is not part of this set; it shows through the reaction controller.
WidgetStates Toggleable::states() const {
  WidgetStates s;
  if (!isInteractive()) s = s.with(WidgetState::disabled);
  if (hovered_) s = s.with(WidgetState::hovered);
  if (focused_) s = s.with(WidgetState::focused);
  if (isSelected()) s = s.with(WidgetState::selected);
  return s;
}

void Toggleable::updateCursor() { setCursor(isInteractive() ? Qt::PointingHandCursor : Qt::ArrowCursor); }

void Toggleable::tap() {
  // Checked here because the key handler does not check, and because a control can lose its
  // interactivity between press and release.
  if (!isInteractive()) return;
  handleTap();
}

void Toggleable::paintRadialReaction(QPainter& p, QPointF origin, QColor inactiveReaction, QColor reaction,
                                     QColor hover, QColor focus, double splashRadius) {
  const bool active = !reaction_.isDismissed() || !hoverFade_.isDismissed() || !focusFade_.isDismissed();
  if (!active) return;
  // Each blend goes over the previous one, so focus wins over hover and hover over position once
  // their fades are complete.
  const QColor byPosition = lerpColor(inactiveReaction, reaction, position_.value());
  const QColor withHover = lerpColor(byPosition, hover, hoverFade_.value());
  const QColor colour = lerpColor(withHover, focus, focusFade_.value());
  // Under hover or focus the circle has its full radius at once and only the colour fades.
  // Otherwise it grows with the press: a splash radius of 20 at reaction 0.5 draws 10.
  const double radius = (focused_ || hovered_) ? splashRadius : splashRadius * reaction_.value();
  if (radius <= 0 || colour.alpha() == 0) return;
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawEllipse(origin, radius, radius);
  p.restore();
}

void Toggleable::mousePressEvent(QMouseEvent* e) {
  // QWidget ignores the press, which lets it travel on to the parent.
  if (e->button() != Qt::LeftButton || !isInteractive()) return QWidget::mousePressEvent(e);
  downPosition_ = e->position();
  dragX_.reset();
  reaction_.forward();
  update();
}

void Toggleable::mouseMoveEvent(QMouseEvent* e) {
  if (!downPosition_ || !acceptsDrag()) return QWidget::mouseMoveEvent(e);
  const double x = e->position().x();
  if (!dragX_) {
    // A mouse drag is recognised after 1 px; it is measured from there.
    if (std::abs(x - downPosition_->x()) < 1.0) return;
    // Pressed at x = 10, a move to 10.5 does nothing, one to 12 starts the drag, and one to 15
    // then reports a step of 3.
    dragX_ = x;
    dragStart();
    return;
  }
  const double dx = x - *dragX_;
  dragX_ = x;
  dragUpdate(dx);
}

void Toggleable::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !downPosition_) return QWidget::mouseReleaseEvent(e);
  // Read before the reset below; the hooks then run with the press already cleared.
  const bool dragged = dragX_.has_value();
  downPosition_.reset();
  dragX_.reset();
  // A drag never counts as a tap, even if it ends inside. The press reaction is reversed here only
  // for taps, so a dragEnd() override has to settle it.
  if (dragged) {
    dragEnd();
  } else {
    reaction_.reverse();
    // Releasing outside the control cancels the tap. The handler must not delete the control
    // directly, as update() still follows.
    if (rect().contains(e->position().toPoint())) tap();
  }
  update();
}

void Toggleable::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    tap();
    // Not passing the key on keeps the parent from acting on it too.
    return;
  }
  QWidget::keyPressEvent(e);
}

void Toggleable::enterEvent(QEnterEvent* e) {
  if (isInteractive()) {
    hovered_ = true;
    hoverFade_.forward();
  }
  QWidget::enterEvent(e);
}

void Toggleable::leaveEvent(QEvent* e) {
  // Cleared without asking isInteractive(), since the control may have been disabled while the
  // pointer was over it.
  hovered_ = false;
  hoverFade_.reverse();
  QWidget::leaveEvent(e);
}

void Toggleable::focusInEvent(QFocusEvent* e) {
  // The focus halo is for keyboard traversal only, as on the desktop.
  if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) {
    focused_ = true;
    focusFade_.forward();
  }
  QWidget::focusInEvent(e);
}

void Toggleable::focusOutEvent(QFocusEvent* e) {
  // Runs for every focus reason; if no halo was showing, the fade is at 0 and reverse() merely
  // emits a tick.
  focused_ = false;
  focusFade_.reverse();
  QWidget::focusOutEvent(e);
}

}  // namespace kit
