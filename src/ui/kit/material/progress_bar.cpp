#include "ui/kit/material/progress_bar.h"

#include "ui/kit/theme.h"
#include "ui/kit/material/paint.h"

#include <QEasingCurve>
#include <QPainter>

#include <cmath>

namespace kit {

namespace {
// The standard indeterminate ring: the arc's head and tail chase each other
// over 1333 ms steps while the whole ring turns; four steps make a cycle.
constexpr double kStepMs = 1333;
constexpr double kCycleMs = kStepMs * 4;
}  // namespace

ProgressBar* ProgressBar::circular(QWidget* parent) { return new ProgressBar(32, 4, 1, parent); }

ProgressBar::ProgressBar(double size, double stroke, double padding, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke), padding_(padding) {
  setFixedSize(int(size_), int(size_));
  spin_.setStartValue(0.0);
  spin_.setEndValue(kCycleMs);
  spin_.setDuration(int(kCycleMs));
  spin_.setLoopCount(-1);
  connect(&spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    phase_ = v.toDouble();
    update();
  });
  spin_.start();
  followTheme(this);
}

void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(padding_, padding_, -padding_, -padding_);
  const QRectF ring = area.adjusted(stroke_ / 2, stroke_ / 2, -stroke_ / 2, -stroke_ / 2);
  const double step = std::fmod(phase_, kStepMs) / kStepMs;
  const int stepIndex = int(phase_ / kStepMs);
  const QEasingCurve curve(QEasingCurve::InOutCubic);
  const double head = curve.valueForProgress(std::min(1.0, step * 2)) * 290;
  const double tail = curve.valueForProgress(std::max(0.0, step * 2 - 1)) * 290;
  const double rotation = phase_ / kCycleMs * 360 * 3 + stepIndex * 290 + tail;
  const double sweep = std::max(12.0, head - tail + 12);
  QPen pen(Theme::scheme().primary, stroke_);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // Qt counts angles counter-clockwise in 1/16 degrees; the ring turns clockwise.
  p.drawArc(ring, int((90 - rotation) * 16), int(-sweep * 16));
}

}  // namespace kit
