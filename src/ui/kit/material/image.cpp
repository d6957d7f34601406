/*
 * Shows an icon, or a picture that may arrive later, with optional tint, crop, rotation, fade-in
 * and raised tile. Showing or resizing the widget calls request, which picks a decoding size and
 * fills `picture_` from an asset, the cache or a pending load, then asks for a repaint. Painting
 * goes through paintTile for a raised tile or straight to paintPicture, and drawPicture does the
 * tinting, fitting and clipping. With keepDrawn on, the finished drawing stays in `drawn_` and is
 * copied until something recorded in `drawnFrom_` changes.
 */
#include "ui/kit/material/image.h"

#include "ui/kit/theme.h"
#include "ui/kit/control_kit/assets.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/material/container.h"
#include "ui/kit/material/paint.h"
#include "foundation/future_ops.h"
#include "foundation/placeholder_covers.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kit {

Image::Image(ImageFields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
  if (fields_.child) {
    fields_.child->setParent(this);
    // A raised tile hides the child, and resizeEvent places the child only in the other case.
    fields_.child->setVisible(!fields_.useEffect);
  }
  // Two given sides fix the size, and an icon with only a width becomes a square of it. An icon
  // without a width is 24 x 24 unless it is a raised tile; other pictures are left to the layout.
  if (fields_.width && fields_.height) setFixedSize(int(std::ceil(*fields_.width)), int(std::ceil(*fields_.height)));
  else if (fields_.width && fields_.kind() == ImageFields::Kind::icon)
    setFixedSize(int(std::ceil(*fields_.width)), int(std::ceil(*fields_.width)));
  else if (fields_.kind() == ImageFields::Kind::icon && !fields_.useEffect) setFixedSize(24, 24);
  if (fields_.onTap) setCursor(Qt::PointingHandCursor);
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    opacity_ = v.toDouble();
    update();
  });
  followTheme(this);
}

Image* Image::avatar(const QString& src, AvatarOptions o, QWidget* parent) {
  ImageFields f;
  f.src = src;
  f.backgroundColor = o.backgroundColor;
  f.cacheWidth = f.cacheHeight = o.cacheSize;
  f.child = o.child;
  f.color = o.color;
  f.durationMs = o.durationMs;
  f.fit = o.fit;
  f.httpHeaders = o.httpHeaders;
  f.onTap = std::move(o.onTap);
  f.padding = o.padding;
  f.placeholder = o.placeholder;
  f.radius = o.radius;
  f.width = f.height = o.size;
  f.useEffect = o.useEffect;
  return new Image(std::move(f), parent);
}

void Image::setInheritedColor(std::optional<QColor> color) {
  inheritedColor_ = std::move(color);
  update();
}

// The image's own colour beats the inherited one. With neither, an icon falls back to a theme
// colour in paintPicture and a picture stays untinted.
std::optional<QColor> Image::tint() const { return fields_.color ? fields_.color : inheritedColor_; }

QColor Image::tileColor() const {
  return Container::effectFill(fields_.backgroundColor);
}

QSize Image::sizeHint() const {
  const double w = fields_.width.value_or(fields_.kind() == ImageFields::Kind::icon ? 24 : 48);
  return {int(std::ceil(w)), int(std::ceil(fields_.height.value_or(w)))};
}

QRectF Image::pictureRect() const {
  QRectF r = rect();
  // This inset must match the one in paintTile, or the picture would no longer line up with its
  // tile. Padding moves the picture only on a tile; elsewhere resizeEvent applies it to the child.
  if (fields_.useEffect) r = r.adjusted(1, 1, -1, -2);
  if (fields_.useEffect && fields_.padding) r = r.marginsRemoved(*fields_.padding);
  return r;
}

void Image::showEvent(QShowEvent*) { request(); }
void Image::resizeEvent(QResizeEvent*) {
  if (fields_.child && !fields_.useEffect) {
    QRectF r = rect();
    if (fields_.padding) r = r.marginsRemoved(*fields_.padding);
    fields_.child->setGeometry(r.toAlignedRect());
  }
  request();
}

// Rounds each side up to a multiple of 32, so small size changes don't cause a new decode: 100 and
// 120 both give 128, while 129 gives 160.
QSize Image::decodedSize(QSize pixels) {
  auto step = [](int v) { return std::max(16, int(std::ceil(v / 32.0)) * 32); };
  return QSize(step(pixels.width()), step(pixels.height()));
}

void Image::request() {
  const auto kind = fields_.kind();
  if (kind == ImageFields::Kind::icon) return;  // drawn directly
  const double dpr = devicePixelRatioF();
  // Sizes are in device pixels from here on: 48 logical pixels at a ratio of 2 ask for 96. A cache
  // size replaces the widget's own size only when both of its sides are given.
  QSize target = pictureRect().size().toSize() * dpr;
  if (fields_.cacheWidth && fields_.cacheHeight)
    target = QSize(int(*fields_.cacheWidth * dpr), int(*fields_.cacheHeight * dpr));
  // An empty target means there is no area to fill yet; a later resize asks again.
  if (target.isEmpty() || target == requestedFor_) return;
  target = decodedSize(target);
  // `requestedFor_` holds the rounded size, so the comparison is repeated after rounding. It is
  // recorded before the load starts, which keeps further calls from starting the same load while
  // it is pending.
  if (target == requestedFor_) return;
  requestedFor_ = target;
  // Only the newest size is wanted: an older hand-over still waiting goes,
  // so a picture resized many times while its load runs (a grid laid out
  // anew while covers load) is handed its picture once, not once a size in
  // one turn of the event loop, and never an older size after a newer one.
  delete handOver_;
  // The asset and cache branches return without making a new hand-over, so a stale pointer would
  // be deleted again by the next request.
  handOver_ = nullptr;

  const QString src = kind == ImageFields::Kind::placeholder ? fields_.placeholder.value_or(lumo::kPlaceholderCover)
                                                              : fields_.src;
  if (kind == ImageFields::Kind::svg && !src.startsWith(QLatin1String("http"))) {
    // A vector source that is not a network address is an application asset.
    picture_ = assets::load(src.startsWith(QLatin1String("assets")) ? src : QString(), target);
    update();
    return;
  }
  auto& cache = ImageCache::instance();
  // A cached picture appears at once and at full opacity. This branch returns before the code that
  // emits `loaded`.
  if (auto hit = cache.cached(src, target)) {
    picture_ = *hit;
    opacity_ = 1;
    update();
    return;
  }
  const bool fades = kind == ImageFields::Kind::network;
  // A hand-over of this picture's own (future_ops.h): a future takes a single
  // Qt continuation, so with then(this, ...) the pictures sharing one pending
  // load (one album's cover in a list) replaced each other's, and only the
  // last one ever got the picture.
  handOver_ = new QObject(this);
  lumo::continueOn(handOver_, cache.load(src, fields_.httpHeaders, target), [this, fades](const QImage& img) {
    // A null image means the load gave no picture: it still replaces the old one, but without a
    // fade, and `loaded` reports false.
    picture_ = img;
    if (fades && !img.isNull()) {
      fade_.setDuration(fields_.durationMs.value_or(300));
      // Set before the repaint, so the new picture is not seen at full strength for a moment
      // before it fades in.
      opacity_ = 0;
      fade_.start();
    }
    update();
    Q_EMIT loaded(!img.isNull());
  });
}

void Image::mouseReleaseEvent(QMouseEvent* e) {
  if (fields_.onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) fields_.onTap();
  QWidget::mouseReleaseEvent(e);
}

namespace {
// Returns where to draw and writes to `sourceRect` which part of the source to use. Only `cover`
// narrows the source: 200 x 100 into a 50 x 50 box uses the 100 x 100 part at (50, 0). `contain`
// draws all of it at 50 x 25, centred.
QRectF fitted(BoxFit fit, const QSizeF& src, const QRectF& box, QRectF* sourceRect) {
  *sourceRect = QRectF(QPointF(0, 0), src);
  // An empty source has no aspect ratio, and the fitWidth and fitHeight cases would divide by
  // zero.
  if (src.isEmpty()) return box;
  QSizeF out = src;
  switch (fit) {
    case BoxFit::fill: return box;
    case BoxFit::contain: out = src.scaled(box.size(), Qt::KeepAspectRatio); break;
    case BoxFit::cover: {
      // Crop the source to the box's aspect ratio, centred.
      const QSizeF crop = box.size().scaled(src, Qt::KeepAspectRatio);
      *sourceRect = QRectF(QPointF((src.width() - crop.width()) / 2, (src.height() - crop.height()) / 2), crop);
      return box;
    }
    case BoxFit::fitWidth: out = QSizeF(box.width(), src.height() * box.width() / src.width()); break;
    case BoxFit::fitHeight: out = QSizeF(src.width() * box.height() / src.height(), box.height()); break;
    case BoxFit::none: out = src; break;
    case BoxFit::scaleDown:
      out = (src.width() > box.width() || src.height() > box.height()) ? src.scaled(box.size(), Qt::KeepAspectRatio) : src;
      break;
  }
  // The result is centred and may reach beyond the box, as with `none` and a large source; the
  // clip in drawPicture cuts it.
  return QRectF(box.center() - QPointF(out.width() / 2, out.height() / 2), out);
}
}  // namespace

void Image::paintPicture(QPainter& p, const QRectF& box) {
  const auto kind = fields_.kind();
  if (kind == ImageFields::Kind::icon) {
    const double size = fields_.width.value_or(24);
    const QColor color = tint().value_or(Theme::scheme().onSurfaceVariant);
    const QImage img = icons::render(*fields_.icon, size, color, devicePixelRatioF());
    const QRectF target(box.center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    p.drawImage(target, img);
    return;
  }
  if (picture_.isNull()) return;
  // The kept copy is in the widget's own coordinates, so it is used only with an untransformed
  // painter. A raised tile is kept whole by paintEvent in the same `drawn_`, so its picture is not
  // kept separately here.
  if (keepDrawn_ && !fields_.useEffect && p.transform().type() == QTransform::TxNone) {
    DrawnFrom from;
    from.box = box;
    p.save();
    // Opacity is applied to the copy, not drawn into it, so a fade does not force a redraw at each
    // step.
    p.setOpacity(opacity_);
    drawKept(p, from, [this, box](QPainter& into) { drawPicture(into, box); });
    p.restore();
    return;
  }
  p.save();
  p.setOpacity(opacity_);
  drawPicture(p, box);
  p.restore();
}

// Completes the caller's key with what every kept drawing depends on, and runs `draw` only when
// the key differs or nothing is kept. Anything new that affects the drawing must become part of
// the key, or the old drawing stays on screen.
void Image::drawKept(QPainter& p, const DrawnFrom& from, const std::function<void(QPainter&)>& draw) {
  DrawnFrom made = from;
  made.dpr = devicePixelRatioF();
  made.pixels = (QSizeF(size()) * made.dpr).toSize();
  made.picture = picture_.cacheKey();
  made.tint = tint().value_or(QColor());
  if (drawn_.isNull() || made != drawnFrom_) {
    drawn_ = QImage(made.pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so `draw` can work in logical units: a 48 x 48 widget at a
    // ratio of 1.5 fills 72 x 72 pixels.
    drawn_.setDevicePixelRatio(made.dpr);
    // A new QImage has undefined contents, which would show wherever nothing is drawn.
    drawn_.fill(Qt::transparent);
    QPainter into(&drawn_);
    into.setRenderHints(p.renderHints());
    draw(into);
    drawnFrom_ = made;
    ++drawnCount_;
  }
  p.drawImage(QPointF(0, 0), drawn_);
}

void Image::keepDrawn(bool keep) {
  keepDrawn_ = keep;
  // Frees the memory; a null `drawn_` also forces a fresh drawing when keeping is turned on again.
  if (!keep) drawn_ = QImage();
}

void Image::drawPicture(QPainter& p, const QRectF& box) const {
  QImage img = picture_;
  if (auto c = tint()) {
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tp(&img);
    // SourceIn keeps the picture's alpha and replaces its colours, so the shape comes out in the
    // tint. Painting detaches `img`, so `picture_` keeps its own colours.
    tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tp.fillRect(img.rect(), *c);
  }
  QRectF source;
  const QRectF target = fitted(fields_.fit, img.size() / img.devicePixelRatio(), box, &source);
  // fitted works in logical units, while drawImage expects the source in the image's own pixels.
  source = QRectF(source.topLeft() * img.devicePixelRatio(), source.size() * img.devicePixelRatio());
  p.save();
  if (fields_.radius && *fields_.radius > 0) p.setClipPath(shapePath(box, *fields_.radius));
  else p.setClipRect(box);
  p.drawImage(target, img, source);
  p.restore();
}

void Image::paintTile(QPainter& p) {
  const QRectF tile = QRectF(rect()).adjusted(1, 1, -1, -2);
  const QPainterPath shape = shapePath(tile, fields_.radius);
  paintShadow(p, shape, Container::kEffectElevation, Theme::scheme().surfaceTint);
  p.fillPath(shape, tileColor());
  // The clip comes after the shadow, which must reach outside the shape, and before the picture,
  // which must not.
  p.setClipPath(shape);
  paintPicture(p, pictureRect());
}

void Image::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  if (keepDrawn_ && fields_.useEffect && fields_.angle == 0) {
    // The shadow, the rounded clip and the scaled picture cost far more than
    // a copy, and none of them changes when only what lies below does.
    DrawnFrom from;
    from.tile = tileColor().rgba();
    from.shadow = Theme::scheme().surfaceTint.rgba();
    // The opacity belongs to the key here because it affects only the picture, not the shadow or
    // the fill, so it is drawn into the kept tile.
    from.opacity = opacity_;
    drawKept(p, from, [this](QPainter& into) { paintTile(into); });
    return;
  }
  if (fields_.angle != 0) {
    // Moves the origin to the centre, turns, and moves it back, so the image spins in place.
    // `angle` is in radians and QPainter wants degrees: half of pi becomes 90.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(fields_.angle * 180.0 / M_PI);
    p.translate(-width() / 2.0, -height() / 2.0);
  }
  if (fields_.useEffect) paintTile(p);
  else paintPicture(p, pictureRect());
}

}  // namespace kit
