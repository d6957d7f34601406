#pragma once

// A whole number whose digits roll like a mechanical counter.
//
// Each place is a roller keyed by its position from the right (1 = units)
// that animates from its previous prefix of the number to the new one, so
// going from 19 to 25 the units roll through 19, 20 ... 25 and the tens from
// 1 to 2; a new place shows its target at once. The minus sign slides open
// and closed over `signDuration`. Digits without a style colour are red.

#include "ui/kit/control_kit/text_style.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

#include <map>
#include <memory>

namespace kit {

class AnimateCounter : public QWidget {
  Q_OBJECT
 public:
  struct Fields {
    int value = 0;
    int durationMs = 300;
    int signDurationMs = 150;
    QEasingCurve curve = QEasingCurve::Linear;
    std::optional<TextStyle> textStyle;
  };
  explicit AnimateCounter(Fields fields, QWidget* parent = nullptr);

  int value() const { return fields_.value; }
  void setValue(int value);
  void setTextStyle(std::optional<TextStyle> style) {
    fields_.textStyle = std::move(style);
    updateGeometry();
    update();
  }

  // Place values from the left: the highest prefix first, the number itself last.
  static QList<qint64> placeValues(qint64 n);
  // Animated state, for tests: the roller value of a place (1 = units) and the sign's.
  double placeValue(int position) const;
  int placeCount() const { return int(rollers_.size()); }
  double signValue() const { return sign_; }

  TextStyle effectiveStyle() const;
  QColor digitColor() const;
  QSizeF cellSize() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Roller {
    double value = 0;
    std::unique_ptr<QVariantAnimation> animation;
  };
  void sync(bool first);
  Fields fields_;
  std::map<int, Roller> rollers_;
  double sign_ = 0;
  QVariantAnimation signAnim_;
};

// The bordered counter box of the play-queue header and the search title:
// padding 4 / 2, at least 24 wide, a 1 px secondaryContainer border with
// corners 4, holding a counter in TextStyles::playlistCounter in primary.
class CounterBox : public QWidget {
  Q_OBJECT
 public:
  explicit CounterBox(int value, QWidget* parent = nullptr);
  AnimateCounter* counter() const { return counter_; }
  void setValue(int value) { counter_->setValue(value); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  AnimateCounter* counter_;
};

CounterBox* counterWidget(int value, QWidget* parent = nullptr);

}  // namespace kit
