#pragma once

// The kit's busy spinner: `ProgressBar::circular()` is a 32 x 32 box with a
// padding of 1 holding an indeterminate ring, stroke 4 with round caps, in the
// theme's primary colour. It spins until it is removed.

#include <QVariantAnimation>
#include <QWidget>

namespace kit {

class ProgressBar : public QWidget {
  Q_OBJECT
 public:
  static ProgressBar* circular(QWidget* parent = nullptr);

  double size() const { return size_; }
  double strokeWidth() const { return stroke_; }
  double padding() const { return padding_; }
  QSize sizeHint() const override { return {int(size_), int(size_)}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ProgressBar(double size, double stroke, double padding, QWidget* parent);
  double size_, stroke_, padding_;
  double phase_ = 0;  // milliseconds into the cycle
  QVariantAnimation spin_;
};

}  // namespace kit
