#pragma once

// The base the kit's switch and radio share: interaction states (hovered,
// focused, pressed, selected, disabled), tap and keyboard activation, and the
// four animations of a toggleable control: its position (0 off .. 1 on), the
// press reaction (100 ms), and the hover and focus fades (50 ms each). It
// also draws the halo (the radial reaction) at an origin the control gives.
//
// `AnimationController` is the 0-to-1 controller these run on: animating
// to a target takes the controller's duration scaled by the distance left,
// and its status tells whether it rests or runs forward or backward.

#include "ui/kit/control_kit/toggle_rules.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace kit {

class AnimationController : public QObject {
  Q_OBJECT
 public:
  enum class Status { dismissed, forward, reverse, completed };

  AnimationController(int durationMs, double value, QObject* parent = nullptr);

  double value() const { return value_; }
  // Jumps to `v` (clamped to 0..1) and stops any animation.
  void setValue(double v);
  void setDuration(int ms) { durationMs_ = ms; }
  int duration() const { return durationMs_; }
  void animateTo(double target);
  void forward() { animateTo(1); }
  void reverse() { animateTo(0); }
  void stop();

  bool isAnimating() const { return timer_.isActive(); }
  Status status() const;
  bool isDismissed() const { return status() == Status::dismissed; }
  // Neither running nor at 0: still to be drawn.
  bool atRest() const { return !isAnimating(); }

 Q_SIGNALS:
  void ticked();

 private:
  void tick();
  int durationMs_;
  double value_;
  double from_ = 0, target_ = 0;
  int runMs_ = 0;
  bool forward_ = true;
  QElapsedTimer clock_;
  QTimer timer_;
};

class Toggleable : public QWidget {
  Q_OBJECT
 public:
  explicit Toggleable(QWidget* parent = nullptr);

  // The states the colours are resolved from (selected comes from the control).
  WidgetStates states() const;
  bool isHovered() const { return hovered_; }
  bool isFocusedState() const { return focused_; }
  std::optional<QPointF> downPosition() const { return downPosition_; }

  AnimationController& position() { return position_; }
  AnimationController& reaction() { return reaction_; }
  AnimationController& hoverFade() { return hoverFade_; }
  AnimationController& focusFade() { return focusFade_; }
  // The position through its curve: `curve` while it runs forward or rests,
  // `reverseCurve` while it runs backward (none: the forward curve).
  double positionValue() const;
  void setPositionCurves(std::function<double(double)> curve, std::function<double(double)> reverseCurve);

  // Test and keyboard entry point: what a completed tap does.
  void tap();
  // For assistive technology: whether the control shows "on" / "chosen",
  // and whether it is one of a mutually exclusive group (a radio).
  bool isChecked() const { return isSelected(); }
  virtual bool isExclusive() const { return false; }

 protected:
  virtual bool isInteractive() const = 0;
  virtual bool isSelected() const = 0;
  virtual void handleTap() = 0;
  // Horizontal drags (the switch); the default ignores them.
  virtual bool acceptsDrag() const { return false; }
  virtual void dragStart() {}
  virtual void dragUpdate(double) {}
  virtual void dragEnd() {}

  // The halo: a circle at `origin` whose colour blends the four colours by
  // position, hover fade and focus fade, of radius `splashRadius` while
  // hovered or focused, else `splashRadius` x the press reaction.
  void paintRadialReaction(QPainter& p, QPointF origin, QColor inactiveReaction, QColor reaction, QColor hover,
                           QColor focus, double splashRadius);
  void updateCursor();

  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

  AnimationController position_;
  AnimationController reaction_;
  AnimationController hoverFade_;
  AnimationController focusFade_;

 private:
  std::function<double(double)> curve_, reverseCurve_;
  std::optional<QPointF> downPosition_;
  std::optional<double> dragX_;  // last x of a recognised drag
  bool hovered_ = false, focused_ = false;
};

QColor lerpColor(const QColor& a, const QColor& b, double t);
// `top` alpha-blended over an opaque-or-not `bottom`.
QColor alphaBlend(const QColor& top, const QColor& bottom);

}  // namespace kit
