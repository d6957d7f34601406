/*
 * Draws one mark of a single-choice group, and a row of such marks with labels. A tap changes
 * nothing in the mark itself: handleTap reports the mark's value, the owner answers with
 * setGroupValue, and that starts the animation paintEvent follows. In RadioList the owner is
 * choose(), which stores the index and hands it to each mark before it tells the outside.
 */
#include "ui/kit/material/radio.h"

#include "ui/kit/theme.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kit {

using namespace radio_rules;

// radius_ reads fields_, not the moved-from parameter, so fields_ has to stay declared before
// radius_.
Radio::Radio(RadioFields fields, QWidget* parent) : Toggleable(parent), fields_(std::move(fields)), radius_(fields_.radius) {
  position_.setDuration(kToggleMs);
  // Set without animation, so a mark that starts out chosen is shown filled at once.
  position_.setValue(isSelected() ? 1 : 0);
  setFixedSize(sizeHint());
  updateCursor();
  followTheme(this);
}

QSize Radio::sizeHint() const { return radioSize(TapTargetSize::shrinkWrap).toSize(); }

void Radio::setGroupValue(int groupValue) {
  const bool was = isSelected();
  fields_.groupValue = groupValue;
  // Animates only when this mark gains or loses the choice: when the group goes from 0 to 2, mark
  // 1 stays still.
  if (isSelected() != was) position_.animateTo(isSelected() ? 1 : 0);
  update();
}

void Radio::handleTap() {
  // Tapping the mark already chosen reports nothing.
  if (!isSelected() && fields_.onChanged) fields_.onChanged(fields_.value);
}

QRectF Radio::outerRect() const {
  const QPointF c = QRectF(rect()).center();
  return {c.x() - kOuterSide / 2, c.y() - kOuterSide / 2, kOuterSide, kOuterSide};
}

QRectF Radio::innerRect() const {
  const QPointF c = QRectF(rect()).center();
  const double half = innerSide(positionValue()) / 2;
  return {c.x() - half, c.y() - half, 2 * half, 2 * half};
}

// Blends the unselected and selected colours by position, so the colour changes in step with the
// inner square's size.
QColor Radio::markColor() const {
  const auto& scheme = Theme::scheme();
  const WidgetStates s = states();
  return lerpColor(fillColor(s.without(WidgetState::selected), scheme), fillColor(s.with(WidgetState::selected), scheme),
                   positionValue());
}

void Radio::paintEvent(QPaintEvent*) {
  const auto& scheme = Theme::scheme();
  const WidgetStates s = states();
  const WidgetStates on = s.with(WidgetState::selected), off = s.without(WidgetState::selected);
  QColor hover = overlayColor(s.with(WidgetState::hovered), scheme);
  QColor focus = overlayColor(s.with(WidgetState::focused), scheme);
  const QColor pressOn = overlayColor(on.with(WidgetState::pressed), scheme);
  const QColor pressOff = overlayColor(off.with(WidgetState::pressed), scheme);
  // While pressed, hover and focus take the press colour of the current selection, so the three
  // agree.
  if (downPosition()) hover = focus = isSelected() ? pressOn : pressOff;

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintRadialReaction(p, QRectF(rect()).center(), pressOff, pressOn, hover, focus, kSplashRadius);

  const QColor colour = markColor();
  // The stroke is centred on the square's edge, as the outline of a 16 px ring is.
  p.setPen(QPen(colour, kStrokeWidth));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(outerRect(), radius_, radius_);
  const QRectF inner = innerRect();
  // Left out only at rest at 0; a mark losing the choice keeps its square while it shrinks.
  if (!(position_.atRest() && position_.value() == 0.0) && inner.width() > 0) {
    p.setBrush(colour);
    p.drawRoundedRect(inner, radius_ / 2, radius_ / 2);
  }
}

// ---- RadioList -----------------------------------------------------------------------

RadioList::RadioList(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)), value_(fields_.value) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < fields_.labels.size(); ++i) {
    if (i > 0) row->addStretch(1);  // equal space between, first at the start, last at the end
    auto* entry = new QWidget(this);
    auto* l = new QHBoxLayout(entry);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    RadioFields rf;
    rf.value = i;
    rf.groupValue = value_;
    rf.radius = fields_.radius;
    // choose() looks up fields_.onChanged at each tap, so setFields can swap the callback without
    // touching the marks.
    rf.onChanged = [this](int v) { choose(v); };
    auto* radio = new Radio(rf, entry);
    radios_.append(radio);
    l->addWidget(radio, 0, Qt::AlignVCenter);
    auto* label = new Text(fields_.labels[i], std::nullopt, entry);
    label->setMinimumWidth(label->sizeHint().width());  // a label never wraps
    l->addWidget(label, 0, Qt::AlignVCenter);
    row->addWidget(entry);
  }
}

void RadioList::setFields(Fields fields) {
  // Only the callback may change; the chosen index stays the user's.
  fields_.onChanged = std::move(fields.onChanged);
}

void RadioList::choose(int index) {
  // The new choice is in place before the callback runs, so a callback that asks value() gets the
  // new index.
  value_ = index;
  for (Radio* r : radios_) r->setGroupValue(value_);
  if (fields_.onChanged) fields_.onChanged(index);
}

}  // namespace kit
