/*
 * Paints a stack of covers and moves the top one by drag or timer. Both go through animateTo,
 * which runs one animation from the present offset to a target. When a flight ends, finishSwipe
 * moves index_ on, reports the change and schedules the next advance; when a card springs back it
 * simply rests. The cards are not widgets: index_ and offset_ are the state, and paintEvent draws
 * the stack from them.
 */
#include "ui/screens/detail/album_swiper.h"

#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/shared/supply/radius.h"
#include "foundation/placeholder_covers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

// index_ is clamped against the parameter covers, which the next initialiser moves from, so index_
// must stay declared before covers_ in the class. An empty list gives index 0.
AlbumSwiper::AlbumSwiper(int index, QStringList covers, SwipeEnd onSwipeEnd, std::function<void()> onTap,
                         QWidget* parent)
    : QWidget(parent),
      index_(covers.isEmpty() ? 0 : std::clamp(index, 0, int(covers.size()) - 1)),
      covers_(std::move(covers)),
      onSwipeEnd_(std::move(onSwipeEnd)),
      onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("AlbumSwiper"));
  animation_.setDuration(kAnimationMs);
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double t = v.toDouble();
    offset_ = from_ + (to_ - from_) * t;
    update();
  });
  // Runs only when the animation reaches its end. A stop() half way does not come here, so a
  // flight broken off changes no index and reports no swipe.
  connect(&animation_, &QVariantAnimation::finished, this, [this] {
    offset_ = to_;
    if (flying_) finishSwipe();
    update();
  });
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// No cover or one gives 0, two give 1, three or more give 2.
int AlbumSwiper::cardsBehind() const { return std::min<int>(2, std::max<int>(0, covers_.size() - 1)); }

// Grows with the sideways offset and is full at half a card's width: on a card 300 wide an offset
// of 75 gives 7.5 degrees. The floor of 1 keeps the divisor positive while the widget has no size.
double AlbumSwiper::tilt() const {
  const double half = std::max(1.0, cardRect().width() / 2);
  return std::clamp(offset_.x() / half, -1.0, 1.0) * kMaxTilt;
}

// The deeper bottom margin leaves room for the cards behind. In a 300 px square the card is 280 by
// 270, and one at 0.88 and 20 px lower shows 3.8 px beneath it.
QRectF AlbumSwiper::cardRect() const { return QRectF(rect()).adjusted(10, 10, -10, -20); }

// Breaks off a running flight, whose swipe end is then not reported. An advance already scheduled
// stays scheduled.
void AlbumSwiper::moveTo(int index) {
  if (covers_.isEmpty()) return;
  animation_.stop();
  flying_ = false;
  offset_ = {};
  index_ = std::clamp(index, 0, int(covers_.size()) - 1);
  update();
}

void AlbumSwiper::swipeUp() {
  // An advance that falls into a running animation is dropped, so it cannot restart the flight.
  if (covers_.size() < 2 || isAnimating()) return;
  animateTo(QPointF(0, -height() * 1.5), true);
}

// The callback may come when the swiper is gone or hidden. The QPointer covers the first; in the
// second case the advance lapses, and showEvent schedules a new one.
void AlbumSwiper::scheduleAdvance() {
  if (covers_.size() < 2) return;
  QPointer<AlbumSwiper> self(this);
  Debouncer::call(
      [self] {
        if (self && self->isVisible()) self->swipeUp();
      },
      kAdvanceMs, {}, this);
}

void AlbumSwiper::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  scheduleAdvance();
}

void AlbumSwiper::animateTo(QPointF target, bool flyOff) {
  animation_.stop();
  from_ = offset_;
  to_ = target;
  flying_ = flyOff;
  animation_.start();
}

// Index and offset change together, so the next card appears at rest. Flights start only with two
// covers or more, so the modulo has a divisor; with three covers 2 is followed by 0. The callback
// runs once the state is settled.
void AlbumSwiper::finishSwipe() {
  flying_ = false;
  offset_ = {};
  const int previous = index_;
  index_ = (index_ + 1) % int(covers_.size());
  update();
  if (onSwipeEnd_) onSwipeEnd_(previous, index_);
  scheduleAdvance();
}

void AlbumSwiper::paintEvent(QPaintEvent*) {
  if (covers_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 10, 10);
  p.setClipPath(clip);
  const QRectF card = cardRect();
  const double radius = std::max(0.0, radiusWidtProvider().read() - 2);
  const double dpr = devicePixelRatioF();
  QPointer<AlbumSwiper> self(this);
  auto drawCard = [&](int i) {
    const QString source = covers_.at(i).isEmpty() ? lumo::kPlaceholderCover : covers_.at(i);
    // A null image gives a plain surface for now; the callback asks for a repaint and does nothing
    // once the swiper is gone.
    const QImage img = track_tile::cover(source, dpr, this, [self] { if (self) self->update(); },
                                         int(std::ceil(std::max(card.width(), card.height()))));
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    p.save();
    p.setClipPath(shape, Qt::IntersectClip);
    if (img.isNull()) {
      p.fillRect(card, Theme::scheme().surfaceContainerHighest);
    } else {
      // Cover the card, cropping the longer side.
      const QSizeF s = QSizeF(img.size()).scaled(card.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(card.center().x() - s.width() / 2, card.center().y() - s.height() / 2, s.width(), s.height()),
                  img);
    }
    p.restore();
  };
  const int n = int(covers_.size());
  // Painted from the back forwards. The cards behind share one place and scale, so the next card
  // lies over the one after it.
  for (int k = cardsBehind(); k >= 1; --k) {
    p.save();
    // Moving the origin to the card's centre and back makes the scale act about that centre; the
    // tilt below works the same way.
    p.translate(card.center() + QPointF(0, kBehindOffset));
    p.scale(kBehindScale, kBehindScale);
    p.translate(-card.center());
    drawCard((index_ + k) % n);
    p.restore();
  }
  p.save();
  p.translate(card.center() + offset_);
  p.rotate(tilt());
  p.translate(-card.center());
  drawCard(index_);
  p.restore();
}

void AlbumSwiper::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || isAnimating() || covers_.isEmpty()) return;
  pressed_ = true;
  dragged_ = false;
  pressAt_ = e->position();
}

void AlbumSwiper::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_) return;
  const QPointF d = e->position() - pressAt_;
  // Shorter moves still count as a click. Once dragged_ is set, the card follows even back within
  // this distance.
  if (!dragged_ && d.manhattanLength() < QApplication::startDragDistance()) return;
  dragged_ = true;
  // A dragged card puts every pending debounce off, the advance among them.
  Debouncer::cancel();
  // A lone cover stays put, yet its release no longer counts as a click.
  if (covers_.size() < 2) return;
  offset_ = d;
  update();
}

void AlbumSwiper::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_ || e->button() != Qt::LeftButton) return;
  pressed_ = false;
  if (!dragged_) {
    if (onTap_) onTap_();
    return;
  }
  const QPointF d = offset_;
  if (std::abs(d.x()) >= kThreshold || std::abs(d.y()) >= kThreshold) {
    const double far = std::max(width(), height()) * 1.5;
    // The longer axis decides the way out and the other keeps its value: in a 300 px square a
    // release at (60, -20) flies to (450, -20), while one at (30, 40) springs back.
    const QPointF away = std::abs(d.x()) >= std::abs(d.y()) ? QPointF(d.x() > 0 ? far : -far, d.y())
                                                             : QPointF(d.x(), d.y() > 0 ? far : -far);
    animateTo(away, true);
  } else {
    animateTo({}, false);
  }
}
