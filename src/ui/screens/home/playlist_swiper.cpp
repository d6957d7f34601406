/*
 * Shows a stack of playlists as one cover card that can be dragged, thrown away or swiped up by
 * code. Drag and animation both work on offset_, the card's shift from the centre, from which
 * painting also takes the tilt. When a flight away ends, the index moves on, wrapping after the
 * last, and onSwipeEnd_ gets the new one; a card let go too early flies back and nothing is
 * reported. Covers load in the background and repaint the card on arrival.
 */
#include "ui/screens/home/playlist_swiper.h"

#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/material/paint.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "foundation/placeholder_covers.h"

#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

SonglistSwiper::SonglistSwiper(int index, QList<Playlist> lists, std::function<void(int)> onSwipeEnd,
                               std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), lists_(std::move(lists)), onSwipeEnd_(std::move(onSwipeEnd)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("SonglistSwiper"));
  // The empty case is split off because clamp needs a low bound no greater than the high one,
  // which would be -1 here.
  index_ = lists_.isEmpty() ? 0 : std::clamp(index, 0, int(lists_.size()) - 1);
  flight_.setDuration(kSwipeMs);
  flight_.setStartValue(0.0);
  flight_.setEndValue(1.0);
  connect(&flight_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double t = v.toDouble();
    offset_ = from_ + (to_ - from_) * t;
    update();
  });
  // A stop half-way does not raise finished, so a turn cut short by a drag or moveTo leaves the
  // index and the callback alone. State is settled before onSwipeEnd_ runs, so the callback finds
  // the card at rest on the new index.
  connect(&flight_, &QVariantAnimation::finished, this, [this] {
    offset_ = QPointF();
    if (!flying_) {
      update();
      return;
    }
    flying_ = false;
    if (!lists_.isEmpty()) index_ = (index_ + 1) % int(lists_.size());
    update();
    if (onSwipeEnd_) onSwipeEnd_(index_);
  });
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QString SonglistSwiper::coverOf(int index) const {
  if (index < 0 || index >= lists_.size()) return lumo::kPlaceholderCover;
  const Playlist& list = lists_[index];
  if (list.cover.isEmpty()) return lumo::kPlaceholderCover;
  // A server's cover is loaded only from the network (or our assets).
  if (list.sourceType != 0 && !supply::isAllowedRemoteCover(list.cover)) return lumo::kPlaceholderCover;
  return list.cover;
}

// Looks in this widget's map, then in the shared image cache, and only then starts a load. The
// null image stored meanwhile keeps later paints from starting the same load again and makes them
// draw the plain fill.
QImage SonglistSwiper::picture(int index) {
  QString source = coverOf(index);
  if (failed_.contains(source)) source = lumo::kPlaceholderCover;
  const auto it = pictures_.constFind(source);
  if (it != pictures_.constEnd()) return *it;
  const int side = int(std::ceil(lumo::playWidthProvider().read() * devicePixelRatioF()));
  if (auto cached = ImageCache::instance().cached(source, QSize(side, side))) {
    pictures_.insert(source, *cached);
    return *cached;
  }
  pictures_.insert(source, QImage());  // asked once
  auto* watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, source] {
    QImage image = watcher->result();
    watcher->deleteLater();
    // A failed placeholder is kept as a null image: marked as failed it would be removed and asked
    // for again at the next paint, without end.
    if (image.isNull() && source != lumo::kPlaceholderCover) {
      // A cover that fails shows the placeholder.
      failed_.insert(source);
      pictures_.remove(source);
    } else {
      pictures_.insert(source, image);
    }
    update();
  });
  watcher->setFuture(ImageCache::instance().load(source, {}, QSize(side, side)));
  return QImage();
}

double SonglistSwiper::angle() const {
  if (width() <= 0) return 0;
  // The tilt grows with the sideways shift and is full at half the width: at width 200, a shift of
  // 50 gives half of kMaxAngle.
  return std::clamp(offset_.x() / (width() / 2.0), -1.0, 1.0) * kMaxAngle;
}

void SonglistSwiper::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const auto& scheme = Theme::scheme();
  const double radius = radiusWidtProvider().read();
  const QRectF outer = QRectF(rect()).adjusted(kFrame / 2.0, kFrame / 2.0, -kFrame / 2.0, -kFrame / 2.0);
  const QRectF inner = QRectF(rect()).adjusted(kFrame, kFrame, -kFrame, -kFrame);
  p.save();
  // This clip stays put while the card moves, so a flying card vanishes at the frame's inner edge.
  p.setClipPath(kit::shapePath(inner, std::max(0.0, radius - 2)));
  if (!lists_.isEmpty()) {
    // Only the top card: nothing stands behind it while it flies.
    const QImage image = picture(index_);
    p.translate(inner.center() + offset_);
    p.rotate(angle());
    const QRectF card(-inner.width() / 2, -inner.height() / 2, inner.width(), inner.height());
    QPainterPath shape = kit::shapePath(card, std::max(0.0, radius - 2));
    p.setClipPath(shape, Qt::IntersectClip);
    if (!image.isNull()) {
      // Cover fit: fill the card, cut the longer side.
      const QSizeF s = QSizeF(image.size()).scaled(card.size(), Qt::KeepAspectRatioByExpanding);
      // An image of 300 by 200 on a card of 100 by 100 is drawn 150 by 100, losing 25 at each
      // side.
      p.drawImage(QRectF(card.center() - QPointF(s.width() / 2, s.height() / 2), s), image);
    } else {
      p.fillPath(shape, scheme.surfaceContainerHigh);
    }
  }
  p.restore();
  QPen pen(scheme.secondaryContainer, kFrame);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(kit::shapePath(outer, std::max(0.0, radius - kFrame / 2.0)));
}

void SonglistSwiper::fly(QPointF to, bool away) {
  flight_.stop();
  flying_ = away;
  from_ = offset_;
  to_ = to;
  flight_.start();
}

void SonglistSwiper::swipeUp() {
  if (lists_.isEmpty() || isSwiping()) return;
  fly(QPointF(0, -height() * 1.5), true);
}

void SonglistSwiper::moveTo(int index) {
  if (lists_.isEmpty()) return;
  flight_.stop();
  flying_ = false;
  offset_ = QPointF();
  index_ = std::clamp(index, 0, int(lists_.size()) - 1);
  update();
}

void SonglistSwiper::dragBy(QPointF offset) {
  if (lists_.isEmpty()) return;
  if (!dragged_) {
    // The hand takes over: the pending turn (and any other debounced action) goes.
    Debouncer::cancel();
    dragged_ = true;
    flight_.stop();
    flying_ = false;
  }
  offset_ = offset;
  update();
}

void SonglistSwiper::release() {
  if (!dragged_) return;
  dragged_ = false;
  const QPointF o = offset_;
  if (std::abs(o.x()) > kThreshold || std::abs(o.y()) > kThreshold) {
    // Away in the direction it was thrown.
    const double len = std::hypot(o.x(), o.y());
    // Only the direction of the drag is kept: past the threshold, a drag of (60, 80) has length
    // 100, and in a 200 by 200 widget the reach of 300 sends the card to (180, 240).
    const double reach = std::max(width(), height()) * 1.5;
    fly(o / len * reach, true);
  } else {
    fly(QPointF(), false);
  }
}

void SonglistSwiper::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  pressPos_ = event->position();
}

void SonglistSwiper::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const QPointF d = event->position() - pressPos_;
  // Below 4 pixels the press is still a tap; once a drag has begun, shorter distances are followed
  // too.
  if (!dragged_ && std::hypot(d.x(), d.y()) < 4) return;
  dragBy(d);
}

void SonglistSwiper::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return;
  pressed_ = false;
  if (dragged_) release();
  else if (onTap_ && rect().contains(event->position().toPoint())) onTap_();
}
