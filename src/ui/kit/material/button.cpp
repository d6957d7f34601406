/*
 * Builds a button's content from its fields, lays it out by hand and paints the surface beneath
 * it. Colours and elevation are worked out on demand from the button type, the theme and the
 * hover, press and toggle state; only the elevation and the toggle's mix are stored, because they
 * animate. Input handlers change the flags and call `stateChanged`, which animates the elevation
 * and repaints. Mouse and keyboard both end in `click`, which flips a toggle and then runs the
 * action. Text and images inside do not read the button's colour themselves, so it is pushed to
 * them whenever the theme or the toggle's mix changes.
 */
#include "ui/kit/material/button.h"

#include "ui/kit/theme.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/text.h"

#include <QBoxLayout>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kit {

namespace {
constexpr double kHoverOpacity = 0.08;
constexpr double kPressOpacity = 0.10;
// Room kept free around a toggle's surface. `sizeHint` adds it and `buttonRect` takes it off
// again, so both must use the same margins.
const QMarginsF kToggleOuter(1, 0, 1, 2);
}  // namespace

Button::Button(ButtonFields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);  // the kit's cursor in every state, disabled included
  // A button without an action is left out of the tab order.
  setFocusPolicy(fields_.onChoose ? Qt::TabFocus : Qt::NoFocus);
  buildContent();
  // Starts at the resting elevation, so a new button does not animate into place.
  elevation_ = elevation();
  elevationAnim_.setDuration(kStyleAnimationMs);
  connect(&elevationAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    elevation_ = v.toDouble();
    update();
  });
  toggleFade_.setDuration(kToggleFadeMs);
  connect(&toggleFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    toggleMix_ = v.toDouble();
    propagateForeground();
    update();
  });
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    propagateForeground();
    update();
  });
  propagateForeground();
}

Button* Button::icono(const IconData& icon, std::function<void()> onChoose, IconButtonOptions o) {
  ImageFields img;
  img.icon = icon;
  img.width = o.size;
  img.color = o.color;
  ButtonFields f;
  // Created without a parent; `buildContent` puts it under the button, which then owns it.
  f.icon = new Image(img);
  f.padding = o.padding;
  f.radius = o.radius;
  f.onChoose = std::move(onChoose);
  f.type = ButtonType::icon;
  return new Button(std::move(f));
}

namespace {
ButtonFields labelled(ButtonType type, const QString& text, std::function<void()> onChoose,
                      std::optional<TextStyle> style, std::optional<double> radius) {
  ButtonFields f;
  f.text = text;
  f.onChoose = std::move(onChoose);
  f.style = std::move(style);
  f.radius = radius;
  f.type = type;
  return f;
}
}  // namespace

Button* Button::filled(const QString& text, std::function<void()> onChoose, std::optional<TextStyle> style,
                       std::optional<double> radius) {
  return new Button(labelled(ButtonType::filled, text, std::move(onChoose), std::move(style), radius));
}

Button* Button::textx(const QString& text, std::function<void()> onChoose, std::optional<double> radius,
                      std::optional<TextStyle> style) {
  return new Button(labelled(ButtonType::text, text, std::move(onChoose), std::move(style), radius));
}

Button* Button::link(const QString& text, std::function<void()> onChoose, std::optional<double> radius) {
  ButtonFields f = labelled(ButtonType::link, text, std::move(onChoose), std::nullopt, radius);
  f.padding = QMarginsF(8, 8, 8, 8);
  f.foregroundColor = QColor(0xFF2196F3);  // the standard blue
  return new Button(std::move(f));
}

// Settles what the button shows: a complete child, a single label or icon, or both in a box. The
// widgets passed in the fields become the button's own.
void Button::buildContent() {
  if (fields_.child) {
    // A complete child wins over icon, text and label.
    content_ = fields_.child;
    content_->setParent(this);
    // The unused icon and label were handed over as well and have no parent set here, so they are
    // disposed of.
    if (fields_.icon) fields_.icon->deleteLater();
    if (fields_.label) fields_.label->deleteLater();
    return;
  }
  if (fields_.label) label_ = fields_.label;
  else if (fields_.text) {
    TextFields t;
    t.text = *fields_.text;
    t.style = fields_.style;
    t.maxLines = 1;
    t.overflow = TextOverflow::ellipsis;
    label_ = new Text(t);
  }
  icon_ = fields_.icon;
  // A lone label or icon becomes the content itself, without a box. With neither, `content_` is
  // null, which is why the methods below test it.
  if (!label_ || !icon_) {
    content_ = label_ ? label_ : icon_;
    if (content_) content_->setParent(this);
    return;
  }
  // Left and right make a row, the others a column; left and top put the icon first. So right
  // gives a row with the label before the icon.
  const bool row = fields_.align == ButtonAlign::left || fields_.align == ButtonAlign::right;
  const bool iconFirst = fields_.align == ButtonAlign::left || fields_.align == ButtonAlign::top;
  QWidget* first = iconFirst ? icon_ : label_;
  QWidget* second = iconFirst ? label_ : icon_;
  auto* box = new QWidget(this);
  auto* layout = new QBoxLayout(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const auto gap = button_rules::resolveGap(fields_.gap);
  const Qt::Alignment cross = row ? Qt::AlignVCenter : Qt::AlignHCenter;
  // The expanding widget gets stretch 1 and no alignment, since with an alignment the layout would
  // keep it at its own size instead of filling the space.
  layout->addWidget(first, gap.kind == button_rules::GapKind::expandFirst ? 1 : 0,
                    gap.kind == button_rules::GapKind::expandFirst ? Qt::Alignment() : cross);
  // Layout spacing is in whole pixels: 7.6 becomes 8, and 0.3, which would round to nothing,
  // becomes 1.
  if (gap.kind == button_rules::GapKind::spacer) layout->addSpacing(std::max(1, int(std::lround(gap.spacer))));
  layout->addWidget(second, gap.kind == button_rules::GapKind::expandSecond ? 1 : 0,
                    gap.kind == button_rules::GapKind::expandSecond ? Qt::Alignment() : cross);
  content_ = box;
}

bool Button::contentExpands() const {
  if (fields_.child || !label_ || !icon_) return false;
  const auto k = button_rules::resolveGap(fields_.gap).kind;
  return k == button_rules::GapKind::expandFirst || k == button_rules::GapKind::expandSecond;
}

QMarginsF Button::padding() const { return button_rules::padding(fields_.padding, fields_.hasLabel()); }

QSizeF Button::minimumButtonSize() const { return button_rules::minimumSize(fields_.hasLabel()); }

QSize Button::contentSize() const {
  // A widget without a layout reports an invalid hint of -1 by -1; this turns it into zero before
  // padding is added.
  QSize s = content_ ? content_->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
  const QSizeF min = button_rules::contentMinimum(fields_.width, fields_.height, fields_.padding);
  return s.expandedTo(QSize(int(std::ceil(min.width())), int(std::ceil(min.height()))));
}

QSize Button::sizeHint() const {
  const QMarginsF p = padding();
  const QSize c = contentSize();
  QSizeF s(c.width() + p.left() + p.right(), c.height() + p.top() + p.bottom());
  // The minimum applies to content plus padding. A toggle's outer margin is added afterwards, so
  // it does not count towards the minimum.
  s = s.expandedTo(minimumButtonSize());
  if (fields_.type == ButtonType::toggle)
    s += QSizeF(kToggleOuter.left() + kToggleOuter.right(), kToggleOuter.top() + kToggleOuter.bottom());
  return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

QSize Button::minimumSizeHint() const { return sizeHint(); }

QRectF Button::buttonRect() const {
  QRectF r = rect();
  if (fields_.type == ButtonType::toggle) r = r.marginsRemoved(kToggleOuter);
  return r;
}

void Button::resizeEvent(QResizeEvent*) {
  if (!content_) return;
  const QRectF inner = buttonRect().marginsRemoved(padding());
  // Expanding content needs the whole inner area, or its stretched part would have no spare room
  // to take.
  if (contentExpands()) {
    content_->setGeometry(inner.toAlignedRect());
    return;
  }
  // Centred, at its own size (never larger than the room it has).
  // A content of fixed size (an icon image) keeps it and is centred too.
  const QSize s = contentSize().boundedTo(inner.size().toSize()).boundedTo(content_->maximumSize());
  const QPointF tl = inner.center() - QPointF(s.width() / 2.0, s.height() / 2.0);
  content_->setGeometry(QRect(QPoint(int(std::lround(tl.x())), int(std::lround(tl.y()))), s));
}

// Takes the look as an argument instead of reading the type, so that a toggle can ask for both of
// its looks and blend them.
QColor Button::baseBackground(ButtonType look) const {
  const auto& s = Theme::scheme();
  if (isDisabled()) {
    if (look == ButtonType::simple || look == ButtonType::filled) return withOpacity(s.onSurface, 0.12);
    return Qt::transparent;
  }
  switch (look) {
    case ButtonType::simple: return s.surfaceContainerLow;
    case ButtonType::filled: return s.primary;
    default: return Qt::transparent;
  }
}

QColor Button::baseForeground(ButtonType look) const {
  const auto& s = Theme::scheme();
  if (isDisabled()) return withOpacity(s.onSurface, 0.38);
  switch (look) {
    case ButtonType::filled: return s.onPrimary;
    case ButtonType::icon: return s.onSurfaceVariant;
    default: return s.primary;
  }
}

namespace {
// Blends each channel linearly, alpha included: 0 gives `a`, 1 gives `b`, and a quarter of the way
// from 0.2 to 0.6 is 0.3.
QColor mix(const QColor& a, const QColor& b, double t) {
  auto ch = [t](double x, double y) { return x + (y - x) * t; };
  return QColor::fromRgbF(ch(a.redF(), b.redF()), ch(a.greenF(), b.greenF()), ch(a.blueF(), b.blueF()),
                          ch(a.alphaF(), b.alphaF()));
}
}  // namespace

QColor Button::backgroundColor() const {
  // An explicit colour comes before the disabled and toggle looks, so it stays the same in all of
  // them.
  if (fields_.backgroundColor) return *fields_.backgroundColor;
  if (fields_.type == ButtonType::toggle)
    return mix(baseBackground(ButtonType::simple), baseBackground(ButtonType::filled), toggleMix_);
  return baseBackground(fields_.type);
}

QColor Button::foregroundColor() const {
  if (fields_.foregroundColor) return *fields_.foregroundColor;
  if (fields_.type == ButtonType::toggle)
    return mix(baseForeground(ButtonType::simple), baseForeground(ButtonType::filled), toggleMix_);
  return baseForeground(fields_.type);
}

QColor Button::overlayColor() const {
  if (isDisabled() || (!hovered_ && !pressed_)) return Qt::transparent;
  // A press outranks hovering, as both flags are usually set while the mouse button is down.
  const double opacity = pressed_ ? kPressOpacity : kHoverOpacity;
  if (fields_.overlayColor) return withOpacity(*fields_.overlayColor, opacity);
  QColor base = foregroundColor();
  // The foreground's own alpha is dropped, so that the overlay's strength comes from the opacity
  // alone.
  base.setAlpha(255);
  return withOpacity(base, opacity);
}

std::optional<QColor> Button::borderColor() const {
  if (fields_.type != ButtonType::outline) return std::nullopt;
  return isDisabled() ? withOpacity(Theme::scheme().onSurface, 0.12) : Theme::scheme().outline;
}

double Button::elevation() const {
  if (isDisabled()) return 0;
  // A toggle counts as raised while its mix is below one half. Raised buttons rest at 1 and rise
  // to 3 under the pointer, filled ones go from 0 to 1, and a press brings either back to rest.
  const bool raisedKind = fields_.type == ButtonType::simple || (fields_.type == ButtonType::toggle && toggleMix_ < 0.5);
  if (raisedKind) return hovered_ && !pressed_ ? 3 : 1;
  if (fields_.type == ButtonType::filled || fields_.type == ButtonType::toggle) return hovered_ && !pressed_ ? 1 : 0;
  return 0;
}

// The half-pixel inset keeps a 1 px border, which is centred on the path, on whole pixels and
// inside the button.
QPainterPath Button::shape() const { return shapePath(buttonRect().adjusted(0.5, 0.5, -0.5, -0.5), fields_.radius); }

void Button::propagateForeground() {
  const QColor fg = foregroundColor();
  const QList<QWidget*> roots = content_ ? QList<QWidget*>{content_} : QList<QWidget*>{};
  for (QWidget* root : roots) {
    // `findChildren` leaves out the widget it is called on, so content that is itself a text or an
    // image is added by hand.
    QList<Text*> texts = root->findChildren<Text*>();
    if (auto* t = qobject_cast<Text*>(root)) texts.prepend(t);
    TextStyle inherited = fields_.style.value_or(TextStyle{});
    // The button's colour replaces the one in the label style, while the rest of that style is
    // passed on.
    inherited.color = fg;
    for (Text* t : texts) t->setInheritedStyle(inherited);
    QList<Image*> images = root->findChildren<Image*>();
    if (auto* i = qobject_cast<Image*>(root)) images.prepend(i);
    for (Image* i : images) i->setInheritedColor(fg);
  }
}

void Button::stateChanged() {
  const double target = elevation();
  if (target != elevation_) {
    elevationAnim_.stop();
    // Starts from the elevation now on screen, so a change in the middle of an animation carries
    // on without a jump.
    elevationAnim_.setStartValue(elevation_);
    elevationAnim_.setEndValue(target);
    elevationAnim_.start();
  }
  update();
}

void Button::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = shape();
  const QColor shadow = fields_.shadowColor.value_or(Theme::scheme().shadow);
  paintShadow(p, path, elevation_, shadow);
  p.fillPath(path, backgroundColor());
  if (auto border = borderColor()) {
    p.setPen(QPen(*border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }
  // Painted after the fill and the border, so the hover or press tint covers both.
  p.fillPath(path, overlayColor());
}

void Button::enterEvent(QEnterEvent*) {
  hovered_ = true;
  // Icon and toggle buttons do not report hovering to the callback, though they still change their
  // look.
  if (fields_.onHover && fields_.type != ButtonType::icon && fields_.type != ButtonType::toggle) fields_.onHover(true);
  stateChanged();
}

void Button::leaveEvent(QEvent*) {
  hovered_ = false;
  // The press is dropped too, so a release that arrives after the pointer has left does not click.
  pressed_ = false;
  if (fields_.onHover && fields_.type != ButtonType::icon && fields_.type != ButtonType::toggle) fields_.onHover(false);
  stateChanged();
}

void Button::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || isDisabled()) return;
  pressed_ = true;
  stateChanged();
}

void Button::mouseReleaseEvent(QMouseEvent* e) {
  const bool was = pressed_;
  pressed_ = false;
  stateChanged();
  // The release must fall inside the widget, so dragging off cancels the click. This call stays
  // last, because the action may delete the button and no member may be touched after it.
  if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) click();
}

void Button::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) click();
  else QWidget::keyPressEvent(e);
}

void Button::click() {
  if (isDisabled()) return;
  if (fields_.type == ButtonType::toggle) {
    // Flip the selection and cross-fade to the other look.
    selected_ = !selected_;
    toggleFade_.stop();
    // Starts from the present mix: a second click at 0.4 fades from 0.4 back to 0 instead of
    // jumping to 1 first.
    toggleFade_.setStartValue(toggleMix_);
    toggleFade_.setEndValue(selected_ ? 1.0 : 0.0);
    toggleFade_.start();
  }
  // Hold a guard: the action may delete this button (a screen rebuild).
  QPointer<Button> self(this);
  // Runs a copy, because deleting the button would destroy the stored function while it is still
  // executing.
  auto action = fields_.onChoose;
  action();
  if (self) self->stateChanged();
}

}  // namespace kit
