#pragma once

// The cover carousel of the home banner (`SonglistSwiper`): the covers of
// the track lists, one card at a time in a 4 px frame. A card dragged by
// hand beyond 50 px (in any direction) flies off over 200 ms, tilting up to
// 15 degrees, and the next card takes its place; a shorter drag springs
// back. The cards wrap round: after the last comes the first. The banner
// turns it with `swipeUp` and sets it with `moveTo`.
//
// Grabbing a card cancels every pending debounced action of the program, so
// the banner's pending turn does not fire under the hand.
//
// UI thread only.

#include "database/models.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QPointF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class SonglistSwiper : public QWidget {
  Q_OBJECT
 public:
  // `onSwipeEnd` gets the card index a swipe ended on.
  SonglistSwiper(int index, QList<Playlist> lists, std::function<void(int)> onSwipeEnd,
                 std::function<void()> onTap = {}, QWidget* parent = nullptr);

  int index() const { return index_; }
  int count() const { return int(lists_.size()); }
  bool isSwiping() const { return flight_.state() == QAbstractAnimation::Running && flying_; }
  // The cover a card shows (the placeholder for a list without one).
  QString coverOf(int index) const;

  void swipeUp();
  // Shows card `index` at once.
  void moveTo(int index);

  // A hand drag, as the pointer does it (tests).
  void dragBy(QPointF offset);
  void release();

  static constexpr int kFrame = 4;
  static constexpr int kSwipeMs = 200;
  static constexpr double kMaxAngle = 15;
  static constexpr double kThreshold = 50;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void fly(QPointF to, bool away);
  QImage picture(int index);
  double angle() const;

  int index_ = 0;
  QList<Playlist> lists_;
  std::function<void(int)> onSwipeEnd_;
  std::function<void()> onTap_;
  QHash<QString, QImage> pictures_;  // by cover source
  QSet<QString> failed_;
  QPointF offset_;
  QPointF from_, to_;
  QPointF pressPos_;
  bool pressed_ = false, dragged_ = false, flying_ = false;
  QVariantAnimation flight_;
};
