#pragma once

// Animation helpers of the screens.
//
// `LocalAnimation` is a view's own 0-to-1 animation (ease-in), started once
// when made and owned by the view; later changes of its length do not restart
// it. `Fade` and `Scale` run one when they are first shown and show their
// child at that opacity or scale (about the centre); rebuilding the wrapper
// does not replay it.

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace kit {

class LocalAnimation : public QObject {
  Q_OBJECT
 public:
  // Calls `onTick` (usually the owner's update) on every frame.
  LocalAnimation(int milliseconds, QObject* owner, std::function<void()> onTick = {});
  double value() const { return value_; }
  bool isRunning() const { return animation_.state() == QAbstractAnimation::Running; }

 private:
  QVariantAnimation animation_;
  double value_ = 0;
};

class AnimateWidget : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { fade, scale };
  AnimateWidget(Kind kind, QWidget* child, int durationMs, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  double value() const { return value_; }
  int durationMs() const { return durationMs_; }
  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void apply(double v);
  Kind kind_;
  QWidget* child_;
  int durationMs_;
  double value_ = 0;
  bool started_ = false;
  QVariantAnimation animation_;
};

class Fade : public AnimateWidget {
  Q_OBJECT
 public:
  Fade(QWidget* child, int durationMs, QWidget* parent = nullptr) : AnimateWidget(Kind::fade, child, durationMs, parent) {}
};

class Scale : public AnimateWidget {
  Q_OBJECT
 public:
  Scale(QWidget* child, int durationMs, QWidget* parent = nullptr) : AnimateWidget(Kind::scale, child, durationMs, parent) {}
};

// Draws its widget scaled about the centre.
class ScaleEffect : public QGraphicsEffect {
  Q_OBJECT
 public:
  using QGraphicsEffect::QGraphicsEffect;
  void setScale(double s) {
    scale_ = s;
    update();
  }
  double scale() const { return scale_; }

 protected:
  void draw(QPainter* painter) override;

 private:
  double scale_ = 1;
};

}  // namespace kit
