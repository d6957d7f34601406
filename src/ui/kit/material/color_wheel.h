#pragma once

// The colour-wheel swatch: a rounded square (corners 8) filled with a full
// sweep of hues and a white glow fading out from its centre to half the
// shorter side. It stands for "a colour taken from the cover" among plain
// colour swatches; it has no input.

#include <QSizeF>
#include <QWidget>

class QPainter;

namespace kit {

class ColorWheel : public QWidget {
  Q_OBJECT
 public:
  explicit ColorWheel(QWidget* parent = nullptr);
  // Draws the swatch filling (0, 0, size).
  static void paint(QPainter& p, QSizeF size);
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace kit
