/*
 * Draws a raised card and a list row around widgets that the caller supplies and the constructors
 * reparent. Both keep their settings in `fields_` and place their children again on each resize.
 * Surface colours are read from the theme while painting, but a tile's texts and icons hold their
 * own colours, so applyStyles has to push new ones into them after a theme or selection change.
 * Mouse events on the tile set flags and request a repaint, and the tap callback runs on release.
 */
#include "ui/kit/material/card.h"

#include "ui/kit/theme.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/text.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kit {

Card::Card(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
  // The child is optional; once reparented it is owned and deleted by the card.
  if (fields_.child) fields_.child->setParent(this);
  followTheme(this);
}

QMarginsF Card::margin() const { return fields_.margin.value_or(QMarginsF(kMargin, kMargin, kMargin, kMargin)); }

QColor Card::color() const { return Theme::scheme().surfaceContainerLow; }

QSize Card::sizeHint() const {
  const QMarginsF m = margin();
  const QSize inner = fields_.child ? fields_.child->sizeHint() : QSize(0, 0);
  // Rounded up so that a fractional margin never costs the child a pixel. A 100 x 20 child with
  // the default margin asks for 108 x 28.
  return {int(std::ceil(inner.width() + m.left() + m.right())), int(std::ceil(inner.height() + m.top() + m.bottom()))};
}

void Card::resizeEvent(QResizeEvent*) {
  if (fields_.child) fields_.child->setGeometry(QRectF(rect()).marginsRemoved(margin()).toAlignedRect());
}

void Card::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).marginsRemoved(margin());
  const QPainterPath shape = shapePath(box, fields_.radius.value_or(kRadius));
  // The shadow goes first, so the fill then covers the part of it that lies under the card.
  paintShadow(p, shape, kElevation, Theme::scheme().shadow);
  p.fillPath(shape, color());
}

ListTile::ListTile(ListTileFields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
  for (QWidget* w : {fields_.leading, fields_.title, fields_.subtitle, fields_.trailing})
    if (w) w->setParent(this);
  setAttribute(Qt::WA_Hover);
  // The tile takes keyboard focus only when there is a callback to tell about it; otherwise
  // tabbing passes it by.
  setFocusPolicy(fields_.onFocusChange ? Qt::StrongFocus : Qt::NoFocus);
  if (fields_.onTap) setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The height depends only on `subtitle` and `dense`, which setSelected leaves alone, so fixing
  // it once here is enough.
  setFixedHeight(tileHeight());
  applyStyles();
  // A repaint alone would leave the children in the old theme's colours, so they are restyled
  // first. With `this` as context the connection ends with the tile.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    applyStyles();
    update();
  });
}

void ListTile::setSelected(bool selected) {
  fields_.selected = selected;
  applyStyles();
  update();
}

int ListTile::tileHeight() const {
  if (fields_.subtitle) return fields_.dense ? 64 : 72;
  return fields_.dense ? 48 : 56;
}

QMarginsF ListTile::contentPadding() const { return fields_.contentPadding.value_or(QMarginsF(16, 0, 24, 0)); }

QSize ListTile::sizeHint() const { return {300, tileHeight()}; }

void ListTile::applyStyles() {
  const auto& s = Theme::scheme();
  const QColor titleColor = fields_.selected ? s.primary : s.onSurface;
  const QColor subColor = fields_.selected ? s.primary : s.onSurfaceVariant;
  const QColor iconColor = fields_.selected ? s.primary : s.onSurfaceVariant;
  TextStyle title = Typography::bodyLarge().withColor(titleColor);
  if (fields_.dense) title = title.withSize(13);
  // qobject_cast gives null both for an empty slot and for a widget of another class, so custom
  // widgets keep their own look.
  if (auto* t = qobject_cast<Text*>(fields_.title)) t->setInheritedStyle(title);
  if (auto* t = qobject_cast<Text*>(fields_.subtitle)) t->setInheritedStyle(Typography::bodyMedium().withColor(subColor));
  for (QWidget* w : {fields_.leading, fields_.trailing}) {
    if (auto* img = qobject_cast<Image*>(w)) img->setInheritedColor(iconColor);
    if (auto* t = qobject_cast<Text*>(w)) t->setInheritedStyle(Typography::labelSmall().withColor(subColor));
  }
}

void ListTile::resizeEvent(QResizeEvent*) { layoutChildren(); }

// Takes the leading widget from the left and the trailing one from the right, and gives the texts
// what remains. In a 300 wide tile with default padding the row runs from 16 to 276; a 24 wide
// leading and a 40 wide trailing widget leave the texts 56 to 220, so 164.
void ListTile::layoutChildren() {
  const QRectF inner = QRectF(rect()).marginsRemoved(contentPadding());
  double left = inner.left(), right = inner.right();
  auto centreY = [&](QSize s) { return int(std::lround(inner.center().y() - s.height() / 2.0)); };
  if (fields_.leading) {
    const QSize s = fields_.leading->sizeHint().boundedTo(inner.size().toSize());
    fields_.leading->setGeometry(QRect(QPoint(int(left), centreY(s)), s));
    // At least 24 is reserved, so titles line up below each other even where a leading widget is
    // narrower.
    left += std::max(24, s.width()) + kGap;
  }
  if (fields_.trailing) {
    const QSize s = fields_.trailing->sizeHint().boundedTo(inner.size().toSize());
    fields_.trailing->setGeometry(QRect(QPoint(int(std::lround(right - s.width())), centreY(s)), s));
    right -= s.width() + kGap;
  }
  // In a very narrow tile the two sides can meet or cross; the texts then get width 0, not a
  // negative one.
  const int w = std::max(0, int(right - left));
  const int th = fields_.title ? fields_.title->sizeHint().height() : 0;
  const int sh = fields_.subtitle ? fields_.subtitle->sizeHint().height() : 0;
  // Title and subtitle are centred as one block: heights 24 and 20 in a 72 high tile start at 14
  // and 38.
  const int top = int(std::lround(inner.center().y() - (th + sh) / 2.0));
  if (fields_.title) fields_.title->setGeometry(int(left), top, w, th);
  if (fields_.subtitle) fields_.subtitle->setGeometry(int(left), top + th, w, sh);
}

void ListTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = Theme::scheme();
  const QPainterPath shape = shapePath(rect(), fields_.radius.value_or(0));
  if (fields_.selected && fields_.selectedTileColor) p.fillPath(shape, *fields_.selectedTileColor);
  // The overlay lies above the selection fill, and press wins over hover. `pressed_` is set only
  // when there is an `onTap`, so a tile without one shows neither.
  if (pressed_) p.fillPath(shape, fields_.splashColor.value_or(withOpacity(s.onSurface, 0.10)));
  else if (hovered_ && fields_.onTap) p.fillPath(shape, withOpacity(s.onSurface, 0.08));
}

void ListTile::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}
void ListTile::leaveEvent(QEvent*) {
  hovered_ = false;
  pressed_ = false;
  update();
}
void ListTile::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && fields_.onTap) {
    pressed_ = true;
    update();
  }
}
// A tap needs a press that this tile accepted and a release inside it. The flag is cleared before
// the callback runs, so the callback meets the tile already at rest.
void ListTile::mouseReleaseEvent(QMouseEvent* e) {
  const bool was = pressed_;
  pressed_ = false;
  update();
  if (was && rect().contains(e->position().toPoint()) && fields_.onTap) fields_.onTap();
}
void ListTile::focusInEvent(QFocusEvent*) {
  if (fields_.onFocusChange) fields_.onFocusChange(true);
}
void ListTile::focusOutEvent(QFocusEvent*) {
  if (fields_.onFocusChange) fields_.onFocusChange(false);
}

}  // namespace kit
