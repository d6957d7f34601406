/*
 * Keeps one rolling value per decimal place and paints it as two neighbouring digits sliding
 * through a clipped cell. A new value goes through `sync`, which splits its magnitude into
 * prefixes, carries existing rollers over by place and starts their animations; each animation
 * step stores the value and asks for a repaint. The sign runs on its own animation, as a fraction
 * that scales the hyphen and the room it takes. The bordered box wraps one counter and gives it a
 * fresh style when the theme changes.
 */
#include "ui/kit/material/animate_count.h"

#include "ui/kit/theme.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/text_styles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kit {

AnimateCounter::AnimateCounter(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
  signAnim_.setDuration(std::max(1, fields_.signDurationMs));
  connect(&signAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    sign_ = v.toDouble();
    updateGeometry();
    update();
  });
  sync(true);
  followTheme(this);
}

// 1234 gives 1, 12, 123, 1234. Zero needs its own case, because the loop would yield no place at
// all and the counter would show nothing.
QList<qint64> AnimateCounter::placeValues(qint64 n) {
  n = n < 0 ? -n : n;
  QList<qint64> out;
  if (n == 0) return {0};
  for (qint64 v = n; v > 0; v /= 10) out.prepend(v);
  return out;
}

void AnimateCounter::setValue(int value) {
  if (value == fields_.value) return;
  fields_.value = value;
  sync(false);
}

// Going from 99 to 100, places 1 and 2 keep their rollers and run from 99 to 100 and from 9 to 10,
// while place 3 is new and shows 1 at once. With `first` set nothing animates.
void AnimateCounter::sync(bool first) {
  const QList<qint64> places = placeValues(fields_.value);
  const int count = int(places.size());
  // Position from the right: places[count - 1] is the units (1).
  std::map<int, Roller> next;
  for (int i = 0; i < count; ++i) {
    const int position = count - i;
    const double target = double(places[i]);
    Roller r;
    auto old = rollers_.find(position);
    if (old != rollers_.end()) r = std::move(old->second);
    if (!r.animation || first) {
      // A new place shows its target at once.
      r.value = target;
      r.animation = std::make_unique<QVariantAnimation>();
    } else if (r.value != target) {
      r.animation->stop();
      // The animation is reused, so the connection from the previous change has to go; otherwise
      // each change would add another handler.
      r.animation->disconnect(this);
      r.animation->setDuration(std::max(1, fields_.durationMs));
      r.animation->setEasingCurve(fields_.curve);
      r.animation->setStartValue(r.value);
      r.animation->setEndValue(target);
      // Looks the roller up by place at each step, because the roller is moved into a new map
      // below and a reference to it would not survive.
      connect(r.animation.get(), &QVariantAnimation::valueChanged, this, [this, position](const QVariant& v) {
        auto it = rollers_.find(position);
        if (it != rollers_.end()) it->second.value = v.toDouble();
        update();
      });
      r.animation->start();
    }
    next.emplace(position, std::move(r));
  }
  // Rollers not carried over, such as the third place when 100 becomes 99, are destroyed here
  // together with their animations.
  rollers_ = std::move(next);
  const double signTarget = fields_.value < 0 ? 1.0 : 0.0;
  if (first) sign_ = signTarget;
  else if (sign_ != signTarget) {
    signAnim_.stop();
    signAnim_.setStartValue(sign_);
    signAnim_.setEndValue(signTarget);
    signAnim_.start();
  }
  updateGeometry();
  update();
}

double AnimateCounter::placeValue(int position) const {
  auto it = rollers_.find(position);
  return it == rollers_.end() ? -1 : it->second.value;
}

TextStyle AnimateCounter::effectiveStyle() const {
  TextStyle s = Typography::regular();
  s.color.reset();  // the surrounding style sets no colour
  if (fields_.textStyle) s = fields_.textStyle->mergedOnto(s);
  TextStyle tnum;
  // Tabular figures give the digits one common width, which the cell width, measured on "0",
  // relies on.
  tnum.fontFeatures = {QStringLiteral("tnum")};
  return tnum.mergedOnto(s);
}

QColor AnimateCounter::digitColor() const { return effectiveStyle().color.value_or(QColor(0xFFFF0000)); }

QSizeF AnimateCounter::cellSize() const {
  const TextStyle s = effectiveStyle();
  const QFontMetricsF fm(s.font());
  return {fm.horizontalAdvance(QLatin1Char('0')), s.lineHeight()};
}

QSize AnimateCounter::sizeHint() const {
  const QSizeF cell = cellSize();
  const QFontMetricsF fm(effectiveStyle().font());
  // The hyphen takes room in proportion to `sign_`: at 0.5 half its width is counted, so the hint
  // grows and shrinks with the slide.
  const double w = sign_ * fm.horizontalAdvance(QLatin1Char('-')) + cell.width() * rollers_.size();
  return {int(std::ceil(w)), int(std::ceil(cell.height()))};
}

void AnimateCounter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const TextStyle style = effectiveStyle();
  p.setFont(style.font());
  const QFontMetricsF fm(p.font());
  const QSizeF cell = cellSize();
  const QColor colour = digitColor();
  const double signWidth = sign_ * fm.horizontalAdvance(QLatin1Char('-'));
  const double total = signWidth + cell.width() * rollers_.size();
  double x = (width() - total) / 2;
  const double top = (height() - cell.height()) / 2;
  // Centres the font's ascent plus descent in the cell. With a cell 20 high, ascent 11 and descent
  // 3, the baseline lies (20 - 14) / 2 + 3 = 6 above the bottom.
  const double baselineFromBottom = (cell.height() - (fm.ascent() + fm.descent())) / 2 + fm.descent();

  auto drawDigit = [&](const QString& text, double cellLeft, double bottom, double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    QColor c = colour;
    // An opaque colour fades through its own alpha; a translucent one keeps its alpha and is faded
    // by the painter, so the two multiply.
    if (colour.alpha() == 255) {
      c.setAlphaF(opacity);
      p.setPen(c);
      p.setOpacity(1);
    } else {
      p.setPen(c);
      p.setOpacity(opacity);
    }
    const double dx = (cell.width() - fm.horizontalAdvance(text)) / 2;
    p.drawText(QPointF(cellLeft + dx, bottom - baselineFromBottom), text);
  };

  if (signWidth > 0.01) {
    p.save();
    p.setClipRect(QRectF(x, top, signWidth, cell.height()));
    // Moving the origin to the left edge first makes the hyphen widen from there as it is scaled.
    p.translate(x, 0);
    p.scale(sign_, 1);
    drawDigit(QStringLiteral("-"), 0, top + cell.height(), sign_);
    p.restore();
  }
  x += signWidth;
  // The map is ordered from the units up, so it is walked backwards to paint from left to right.
  for (auto it = rollers_.rbegin(); it != rollers_.rend(); ++it) {
    const double v = it->second.value;
    const double w = std::floor(v);
    // At 19.25 the 9 sits a quarter cell up at opacity 0.75, and the 0 of 20 is three quarters of
    // a cell below its resting place at 0.25.
    const double f = v - w;
    const qint64 whole = qint64(w);
    p.save();
    p.setClipRect(QRectF(x, top, cell.width(), cell.height()));
    const double bottom = top + cell.height();
    drawDigit(QString::number(((whole % 10) + 10) % 10), x, bottom - f * cell.height(), 1 - f);
    if (f > 0) drawDigit(QString::number(((whole + 1) % 10 + 10) % 10), x, bottom - (f - 1) * cell.height(), f);
    p.restore();
    x += cell.width();
  }
}

CounterBox::CounterBox(int value, QWidget* parent) : QWidget(parent) {
  AnimateCounter::Fields f;
  f.value = value;
  f.durationMs = 300;
  f.signDurationMs = 150;
  f.curve = QEasingCurve::Linear;
  f.textStyle = TextStyles::playlistCounter().withColor(Theme::scheme().primary);
  counter_ = new AnimateCounter(f, this);
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    // The style carries a fixed colour, so a theme change has to hand over a new one.
    counter_->setTextStyle(TextStyles::playlistCounter().withColor(Theme::scheme().primary));
    update();
  });
}

QSize CounterBox::sizeHint() const {
  const QSize c = counter_->sizeHint();
  // Adds the padding of both sides: a counter 10 wide makes 18, which is raised to 24.
  return {std::max(24, c.width() + 8), c.height() + 4};
}

void CounterBox::resizeEvent(QResizeEvent*) { counter_->setGeometry(rect().adjusted(4, 2, -4, -2)); }

void CounterBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Theme::scheme().secondaryContainer, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

CounterBox* counterWidget(int value, QWidget* parent) { return new CounterBox(value, parent); }

}  // namespace kit
