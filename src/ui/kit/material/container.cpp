/*
 * Places one optional child inside a margin and a padding and paints a background behind it. The
 * constructor turns the constraints into the widget's minimum and maximum size, and the size hints
 * are clamped to those same limits. Taking the margin off the widget gives the painted box, and
 * taking the padding off that gives the child's area. Painting and fillColor choose the look in
 * the same order: the raised effect, then the decoration, then the plain fill.
 */
#include "ui/kit/material/container.h"

#include "ui/kit/theme.h"
#include "ui/kit/material/paint.h"

#include <QPainter>

#include <cmath>

namespace kit {

Container::Container(ContainerFields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
  if (fields_.child) fields_.child->setParent(this);
  const BoxConstraints c = fields_.effectiveConstraints();
  const QMarginsF m = fields_.margin;
  // The constraints describe the box without its margin, so the margin is added to get widget
  // sizes: a minimum width of 100 with 8 on either side becomes 116. A missing maximum leaves that
  // side unlimited.
  setMinimumSize(int(std::ceil(c.minWidth + m.left() + m.right())), int(std::ceil(c.minHeight + m.top() + m.bottom())));
  setMaximumSize(c.maxWidth ? int(std::ceil(*c.maxWidth + m.left() + m.right())) : QWIDGETSIZE_MAX,
                 c.maxHeight ? int(std::ceil(*c.maxHeight + m.top() + m.bottom())) : QWIDGETSIZE_MAX);
  followTheme(this);
}

void Container::setColor(std::optional<QColor> color) {
  fields_.color = std::move(color);
  update();
}

QColor Container::fillColor() const {
  const auto& s = Theme::scheme();
  if (fields_.useEffect) return effectFill(fields_.color);
  // A decoration without a colour means no fill; it does not fall back to `color` or to the
  // surface.
  if (fields_.decoration) return fields_.decoration->color.value_or(Qt::transparent);
  return fields_.color.value_or(s.surface);
}

QColor Container::effectFill(const std::optional<QColor>& color) {
  const auto& s = Theme::scheme();
  // No colour of its own: the canvas, tinted by the elevation.
  return color.value_or(tinted(s.surface, s.surfaceTint, kEffectElevation));
}

QRectF Container::boxRect() const { return QRectF(rect()).marginsRemoved(fields_.margin); }

QSize Container::clamp(QSize s) const {
  // The maximum is applied last, so it wins should the two limits conflict.
  return s.expandedTo(minimumSize()).boundedTo(maximumSize());
}

QSize Container::sizeHint() const {
  const QMarginsF m = fields_.margin + fields_.padding;
  // A plain QWidget without a layout reports -1 x -1, which would eat into the margin and padding;
  // it counts as 0 x 0 here.
  QSize inner = fields_.child ? fields_.child->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
  return clamp(QSize(int(std::ceil(inner.width() + m.left() + m.right())),
                     int(std::ceil(inner.height() + m.top() + m.bottom()))));
}

QSize Container::minimumSizeHint() const {
  const QMarginsF m = fields_.margin + fields_.padding;
  QSize inner = fields_.child ? fields_.child->minimumSizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
  return clamp(QSize(int(std::ceil(inner.width() + m.left() + m.right())),
                     int(std::ceil(inner.height() + m.top() + m.bottom()))));
}

bool Container::hasHeightForWidth() const { return fields_.child && fields_.child->hasHeightForWidth(); }

// Call it only when hasHeightForWidth is true, as it needs a child. The child is asked about the
// width left inside margin and padding: 200 with 10 on either side asks it about 180.
int Container::heightForWidth(int w) const {
  const QMarginsF m = fields_.margin + fields_.padding;
  const int inner = fields_.child->heightForWidth(int(w - m.left() - m.right()));
  return clamp(QSize(w, int(std::ceil(inner + m.top() + m.bottom())))).height();
}

void Container::resizeEvent(QResizeEvent*) { placeChild(); }

void Container::placeChild() {
  if (!fields_.child) return;
  const QRectF inner = boxRect().marginsRemoved(fields_.padding);
  // Without an alignment the child is stretched over the whole inner area; with one it keeps its
  // size hint, cut to that area.
  if (!fields_.alignment) {
    fields_.child->setGeometry(inner.toAlignedRect());
    return;
  }
  QSize s = fields_.child->sizeHint().boundedTo(inner.size().toSize());
  const Qt::Alignment a = *fields_.alignment;
  double x = inner.left(), y = inner.top();
  // An axis without a centre, right or bottom flag stays at the left or top. A 40 wide child in
  // 100 moves by 30 when centred and by 60 when aligned right.
  if (a & Qt::AlignHCenter) x += (inner.width() - s.width()) / 2;
  else if (a & Qt::AlignRight) x += inner.width() - s.width();
  if (a & Qt::AlignVCenter) y += (inner.height() - s.height()) / 2;
  else if (a & Qt::AlignBottom) y += inner.height() - s.height();
  fields_.child->setGeometry(QRect(QPoint(int(std::lround(x)), int(std::lround(y))), s));
}

void Container::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = Theme::scheme();
  if (fields_.useEffect) {
    const QRectF box = boxRect().adjusted(1, 1, -1, -2);  // room for the shadow
    const QPainterPath shape = shapePath(box, fields_.radius);
    paintShadow(p, shape, kEffectElevation, s.surfaceTint);
    p.fillPath(shape, fillColor());
    return;
  }
  const QRectF box = boxRect();
  if (fields_.decoration) {
    const auto& d = *fields_.decoration;
    const QPainterPath shape = shapePath(box, d.radius.value_or(0));
    if (d.color) p.fillPath(shape, *d.color);
    if (d.borderColor && d.borderWidth > 0) {
      p.setPen(QPen(*d.borderColor, d.borderWidth));
      p.setBrush(Qt::NoBrush);
      // A pen draws half its width on each side of the path, so the path moves in by half the
      // border to keep the whole stroke inside the box: a border of 2 is drawn 1 inside.
      const double h = d.borderWidth / 2;
      p.drawPath(shapePath(box.adjusted(h, h, -h, -h), d.radius.value_or(0)));
    }
    return;
  }
  p.fillPath(shapePath(box, fields_.radius.value_or(0)), fillColor());
}

}  // namespace kit
