#pragma once

// `AlbumSwiper`: the stack of album covers on the artist page. The current
// card lies on top; behind it up to two more, each at 0.88 of its size and
// 20 px lower. The top card follows a drag in any direction, tilting up to
// 15°; let go 50 px or more from its place along either axis it flies off
// that way and the next card (after the last, the first) comes on top,
// otherwise it springs back; both take 200 ms. A click on the top card runs
// `onTap`.
//
// With two covers or more the swiper moves on by itself: each time it is
// shown or a swipe ends it schedules a swipe up 3000 ms later in the
// Debouncer's shared unkeyed slot, so anything else that takes that slot,
// and any drag of a card (which cancels every pending debounce), puts the
// advance off until the next swipe.
//
// UI thread only.

#include <QPointF>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class AlbumSwiper : public QWidget {
  Q_OBJECT
 public:
  using SwipeEnd = std::function<void(int previous, int next)>;

  AlbumSwiper(int index, QStringList covers, SwipeEnd onSwipeEnd, std::function<void()> onTap,
              QWidget* parent = nullptr);

  int currentIndex() const { return index_; }
  const QStringList& covers() const { return covers_; }
  // The cards drawn behind the top one (0, 1 or 2).
  int cardsBehind() const;
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
  QPointF offset() const { return offset_; }
  // The tilt of the top card in degrees.
  double tilt() const;

  // Puts card `index` on top at once (a chip chose it); no swipe end.
  void moveTo(int index);
  // Flies the top card off upwards (the automatic advance).
  void swipeUp();
  // Schedules the automatic advance (the shared slot).
  void scheduleAdvance();

  static constexpr int kAdvanceMs = 3000, kAnimationMs = 200, kThreshold = 50, kBehindOffset = 20;
  static constexpr double kMaxTilt = 15, kBehindScale = 0.88;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QRectF cardRect() const;
  void animateTo(QPointF target, bool flyOff);
  void finishSwipe();

  int index_;
  QStringList covers_;
  SwipeEnd onSwipeEnd_;
  std::function<void()> onTap_;
  QPointF offset_, from_, to_;
  QPointF pressAt_;
  bool pressed_ = false, dragged_ = false, flying_ = false;
  QVariantAnimation animation_;
};
