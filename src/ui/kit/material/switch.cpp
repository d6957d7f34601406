/*
 * Draws a sliding on/off control and runs its taps, drags and animations. The owner holds the say
 * over the value: a tap or a finished drag only calls onChanged, and after construction
 * fields_.value changes in setValue alone. position_ carries the thumb between 0 (off) and 1 (on),
 * while reaction_ carries the press. frame() turns both, with the widget states, into sizes,
 * colours and a place for the thumb; paintEvent and the public getters read from it.
 */
#include "ui/kit/material/switch.h"

#include "ui/kit/theme.h"
#include "ui/kit/material/paint.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace kit {

using namespace switch_rules;

namespace {
double lerp(double a, double b, double t) { return a + (b - a) * t; }
QSizeF circle(double r) { return {2 * r, 2 * r}; }
}  // namespace

Switch::Switch(SwitchFields fields, QWidget* parent) : Toggleable(parent), fields_(std::move(fields)) {
  position_.setDuration(kToggleMs);
  position_.setValue(fields_.value ? 1 : 0);
  reaction_.setDuration(kReactionMs);
  setFixedSize(sizeHint());
  updateCursor();
  followTheme(this);
  setAccessibleName(QStringLiteral("switch"));
}

Switch::Switch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : Switch(SwitchFields{value, std::move(onChanged), std::nullopt, 16}, parent) {}

QSize Switch::sizeHint() const {
  const QSizeF logical = switchSize(target_);
  return QSizeF(logical.width() * scale_, logical.height() * scale_).toSize();
}

void Switch::setScale(double scale) {
  // Zero, negative and NaN scales become 1, since dragUpdate divides by scale_.
  scale_ = scale > 0 ? scale : 1.0;
  setFixedSize(sizeHint());
  update();
}

void Switch::setTapTargetSize(TapTargetSize size) {
  target_ = size;
  setFixedSize(sizeHint());
  update();
}

void Switch::setOnChanged(std::function<void(bool)> onChanged) {
  fields_.onChanged = std::move(onChanged);
  updateCursor();
  update();
}

void Switch::setValue(bool value) {
  if (value != fields_.value) {
    const double v = position_.value();
    // Part-way, as after a drag, the curves in use stay, so the thumb goes on from where it is
    // without a jump.
    if (!position_.isAnimating() && (v == 0.0 || v == 1.0)) {
      // A change from rest overshoots a little and settles (Material 3).
      setPositionCurves([](double t) { return curves::easeOutBack.transform(t); },
                        [](double t) { return flipped(curves::easeOutBack, t); });
    }
    fields_.value = value;
    position_.animateTo(value ? 1 : 0);
  }
  // Runs for an unchanged value too, so a drag the owner turned down is settled here as well.
  build();
}

// Settles a drag once: the first call after dragEnd raised the flag sends the thumb to the owner's
// value, and later calls only repaint. setValue must store the new value before it calls this.
void Switch::build() {
  if (needsPositionAnimation_) {
    needsPositionAnimation_ = false;
    position_.animateTo(fields_.value ? 1 : 0);
  }
  update();
}

void Switch::handleTap() {
  if (fields_.onChanged) fields_.onChanged(!fields_.value);
}

void Switch::dragStart() { reaction_.forward(); }

void Switch::dragUpdate(double dx) {
  setPositionCurves({}, {});  // linear while dragged
  // Turns widget pixels into a share of the thumb's travel. With a logical width of 56, a drag of
  // 8 px is 8 / 16 = 0.5 at scale 1 and 0.25 at scale 2. Right-to-left turns the sign, as frame()
  // mirrors the thumb there.
  const double delta = dx / scale_ / (switchSize(target_).width() - 40);
  position_.setValue(position_.value() + (rtl() ? -delta : delta));
}

void Switch::dragEnd() {
  const bool wanted = dragOutcome(positionValue());
  if (wanted != fields_.value && fields_.onChanged) {
    // Raised before the callback, because the owner may call setValue inside it and so reach
    // build() at once. The timer then covers an owner that does nothing; with this as its context,
    // it is dropped if the switch is gone by then.
    needsPositionAnimation_ = true;
    fields_.onChanged(!fields_.value);
    // The owner's rebuild: an owner that kept the old value gets its thumb back.
    QTimer::singleShot(0, this, [this] { build(); });
  } else {
    position_.animateTo(fields_.value ? 1 : 0);
  }
  reaction_.reverse();
}

// More than a read, although const: the pressed radii and the skip flag are kept from one call to
// the next, and calls from the getters count as frames too.
Switch::Frame Switch::frame() const {
  const auto& scheme = Theme::scheme();
  const WidgetStates s = states();
  const WidgetStates on = s.with(WidgetState::selected), off = s.without(WidgetState::selected);
  const bool hasIcon = fields_.thumbIcon.has_value();
  const double offR = offThumbRadius(hasIcon);
  const double v = positionValue();
  const double r = reaction_.value();

  // Pressed radii; skipped every other frame while the press runs backwards.
  const bool reactionBackward = reaction_.status() == AnimationController::Status::reverse;
  if (reactionBackward && !skipPressedUpdate_) skipPressedUpdate_ = true;
  else skipPressedUpdate_ = false;
  if (!skipPressedUpdate_) {
    // At either end only the thumb size of that end follows the press, and the other is reset to
    // its resting radius; these later checks override the first one. Between the ends, with the
    // press not completed, the last radii stay. At v = 0 and r = 0.5 the off radius is halfway
    // from offR to the pressed one.
    if (reaction_.status() == AnimationController::Status::completed) {
      pressedOff_ = lerp(offR, kPressedThumbRadius, r);
      pressedOn_ = lerp(kOnThumbRadius, kPressedThumbRadius, r);
    }
    if (v == 0.0) {
      pressedOff_ = lerp(offR, kPressedThumbRadius, r);
      pressedOn_ = kOnThumbRadius;
    }
    if (v == 1.0) {
      pressedOn_ = lerp(kOnThumbRadius, kPressedThumbRadius, r);
      pressedOff_ = offR;
    }
  }
  // Resting radii serve until a frame at an end, or with the press completed, has set the pressed
  // ones.
  const QSizeF offSize = circle(pressedOff_.value_or(offR));
  const QSizeF onSize = circle(pressedOn_.value_or(kOnThumbRadius));

  Frame f;
  // A fully held press has one fixed size, wherever the thumb is.
  if (reaction_.status() == AnimationController::Status::completed) {
    f.thumb = circle(kPressedThumbRadius);
  } else {
    const auto st = position_.status();
    const bool forward = st == AnimationController::Status::dismissed || st == AnimationController::Status::forward;
    // Qualified because inside the class the plain name would find Switch's own thumbSize().
    f.thumb = switch_rules::thumbSize(position_.value(), forward, offSize, onSize);
  }

  const double t = position_.value();
  const bool running = position_.isAnimating();
  const bool backward = position_.status() == AnimationController::Status::reverse;
  // Colours ease on the controller's value with curves of their own, not on positionValue(), which
  // the thumb's place uses.
  f.c = backward ? curves::easeIn.transform(t) : curves::easeOut.transform(t);

  f.trackColor = lerpColor(switch_rules::trackColor(off, scheme), switch_rules::trackColor(on, scheme), f.c);
  const auto outlineOff = trackOutlineColor(off, scheme);
  // Relies on the selected states having an outline colour whenever the unselected ones do. With
  // none for the off state, outlineColor stays empty and paintEvent draws no outline.
  if (outlineOff) f.outlineColor = lerpColor(*outlineOff, *trackOutlineColor(on, scheme), f.c);

  const QColor active = switch_rules::thumbColor(on, scheme), inactive = switch_rules::thumbColor(off, scheme);
  const QColor activePressed = switch_rules::thumbColor(on.with(WidgetState::pressed), scheme);
  const QColor inactivePressed = switch_rules::thumbColor(off.with(WidgetState::pressed), scheme);
  QColor thumb;
  // A running change starts from the pressed colour of the side it leaves and ends at the resting
  // colour of the side it reaches. Going back to off, f.c falls from 1 (activePressed) to 0
  // (inactive).
  if (!reaction_.isDismissed())  // held or easing in or out
    thumb = lerpColor(inactivePressed, activePressed, f.c);
  else if (running && !backward)
    thumb = lerpColor(inactivePressed, active, f.c);
  else if (running && backward)
    thumb = lerpColor(inactive, activePressed, f.c);
  else
    thumb = lerpColor(inactive, active, f.c);
  // The track never shows through the thumb.
  f.thumbColor = alphaBlend(thumb, scheme.surface);

  const QColor iconOn = switch_rules::iconColor(on, scheme), iconOff = switch_rules::iconColor(off, scheme);
  f.iconColor = lerpColor(iconOff, iconOn, f.c);

  // Right-to-left mirrors the place only: 0.25 is drawn at 0.75, while colours and sizes keep the
  // unmirrored position.
  const double p = rtl() ? 1.0 - v : v;
  f.origin = switch_rules::thumbOrigin(switchSize(target_), f.thumb, p);
  return f;
}

QSizeF Switch::thumbSize() const { return frame().thumb; }
QPointF Switch::thumbOrigin() const { return frame().origin; }
QColor Switch::thumbColor() const { return frame().thumbColor; }
QColor Switch::trackColor() const { return frame().trackColor; }

void Switch::paintEvent(QPaintEvent*) {
  const auto& scheme = Theme::scheme();
  const Frame f = frame();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale_, scale_);  // everything below is in the control's own 56-wide units

  const QSizeF logical = switchSize(target_);
  const QPointF T = trackOrigin(logical);
  QPainterPath track;
  track.addRoundedRect(QRectF(T, QSizeF(kTrackWidth, kTrackHeight)), kTrackRadius, kTrackRadius);
  p.fillPath(track, f.trackColor);
  if (f.outlineColor && f.outlineColor->alpha() > 0) {
    QPen pen(*f.outlineColor, kOutlineWidth);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A stroke straddles its path, so the path is drawn in by 1 on each side to bring the outline
    // inward.
    p.drawRoundedRect(QRectF(T + QPointF(1, 1), QSizeF(kTrackWidth - 2, kTrackHeight - 2)), kTrackRadius, kTrackRadius);
  }

  // Halo at the thumb's centre line.
  const WidgetStates s = states();
  const WidgetStates on = s.with(WidgetState::selected), off = s.without(WidgetState::selected);
  auto overlay = [&](WidgetStates st) { return overlayColor(st, scheme).value_or(QColor(Qt::transparent)); };
  // Half the height, not the width: while the thumb is stretched, the halo sits on its left round
  // end.
  const QPointF haloCentre(f.origin.x() + f.thumb.height() / 2, logical.height() / 2.0);
  paintRadialReaction(p, haloCentre, overlay(off.with(WidgetState::pressed)), overlay(on.with(WidgetState::pressed)),
                      overlay(s.with(WidgetState::hovered)), overlay(s.with(WidgetState::focused)), fields_.splashRadius);

  // Thumb: a stadium of the current size, no shadow.
  const QRectF thumbRect(f.origin, f.thumb);
  p.setPen(Qt::NoPen);
  p.setBrush(f.thumbColor);
  const double rr = std::min(thumbRect.width(), thumbRect.height()) / 2;
  p.drawRoundedRect(thumbRect, rr, rr);

  if (fields_.thumbIcon) {
    // Rendered at the device ratio times scale_, because the painter is already scaled and would
    // otherwise enlarge a smaller image.
    const QImage icon = icons::render(*fields_.thumbIcon, kIconSize, f.iconColor, devicePixelRatioF() * scale_);
    p.drawImage(QRectF(f.origin + QPointF((f.thumb.width() - kIconSize) / 2, (f.thumb.height() - kIconSize) / 2),
                       QSizeF(kIconSize, kIconSize)),
                icon);
  }
}

}  // namespace kit
