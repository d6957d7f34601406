/*
 * Turns mouse events on the list's viewport into hover, selection, menu, drag and double-tap
 * actions, asking the subclass where tracks lie through trackAt, trackRect and tracks(). pressed_
 * ties a press to the release or drag that follows, and beforeClick_ ties a click to the double
 * click it may become. The selection itself lives in the library's provider, not in the view.
 * Hover, press and playing place are kept as indexes, so they hold only until the list changes and
 * forgetPointer must then be called.
 */
#include "ui/screens/tracks/track_items_view.h"

#include "ui/kit/retire.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/screens/tracks/track_tile.h"
#include "library/library_state.h"
#include "playback/play_service.h"

#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

TrackItemsView::TrackItemsView(MusicType selection, MusicType dragType, QWidget* parent)
    : RowListView(parent), selection_(selection), dragType_(dragType) {
  setSelectionMode(QAbstractItemView::NoSelection);  // the selection is the list kind's, set by clickTrack
  setDragEnabled(false);  // drags start from our own mouse handling
  onDoubleTap_ = [](const QList<Audio>& tracks, int index) { play_service::updatePlayList(tracks, index); };
  // A right click on a row opens its menu; elsewhere it is the window's.
  GestureDetector::claimButtons(this, gestures::secondary, [this](const QPointF& global) {
    return trackAt(viewport()->mapFromGlobal(global.toPoint())) >= 0;
  });
}

void TrackItemsView::forgetPointer() {
  hovered_ = -1;
  pressed_ = -1;
  playingHash_.reset();
}

int TrackItemsView::playingTrack() const {
  const std::optional<qint64> hash = lumo::playProvider().read().hash;
  // Two levels of optional: an empty playingHash_ means "look again", while one holding an empty
  // hash means "nothing is current", a result that is cached as well.
  if (!playingHash_ || *playingHash_ != hash) {
    playingHash_ = hash;
    playingIndex_ = indexByHash(tracks(), hash);
  }
  return playingIndex_;
}

void TrackItemsView::setHovered(int index) {
  if (index == hovered_) return;
  const QRect old = trackRect(hovered_);
  hovered_ = index;
  viewport()->update(old);
  viewport()->update(trackRect(hovered_));
}

void TrackItemsView::clickTrack(int index) {
  if (index < 0 || index >= tracks().size()) return;
  auto& sel = library::selectedProvider(selection_);
  // Kept before the change, so that a double click can restore it: with B selected, clicking A
  // stores B and selects A, and doubleClickTrack sets B again. A stored empty selection is
  // restored too.
  beforeClick_ = sel.read();
  const Audio& audio = tracks().at(index);
  if (sel.read() && *sel.read() == audio) sel.set(std::nullopt);
  else sel.set(audio);
}

void TrackItemsView::doubleClickTrack(int index) {
  if (index < 0 || index >= tracks().size()) return;
  // A double click is one gesture: undo the selection change of its first click.
  if (beforeClick_) library::selectedProvider(selection_).set(*beforeClick_);
  beforeClick_.reset();
  if (onDoubleTap_) onDoubleTap_(tracks(), index);
}

QWidget* TrackItemsView::addMenuAnchor(const QString& objectName, const QRect& rect) {
  auto* anchor = new QWidget(viewport());
  anchor->setObjectName(objectName);
  anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
  anchor->setGeometry(rect);
  anchor->hide();
  return anchor;
}

std::function<void()> TrackItemsView::anchorRemoval(QWidget* anchor) {
  // The anchor is a child of the viewport and may be destroyed with it before the menu closes, so
  // the callback holds a guarded pointer.
  QPointer<QWidget> guard(anchor);
  return [guard] { kit::retire(guard); };
}

void TrackItemsView::mousePressEvent(QMouseEvent* e) {
  pressed_ = trackAt(e->position().toPoint());
  pressPos_ = e->position().toPoint();
  e->accept();
}

void TrackItemsView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (pressed_ >= 0 && track_tile::dragBegins(e, pressPos_)) {
    const int index = pressed_;
    // Cleared before dragTrack, which runs the drag's own event loop until the drop; a later
    // release then finds no press to act on.
    pressed_ = -1;
    // Both points are in viewport coordinates. With a tile starting at x = 100, a press at x = 300
    // gives 200; if the limit is 179, the card is held at 179.
    const QPoint hot = pressPos_ - trackRect(index).topLeft();
    const int cardWidth = int(lumo::playWidthProvider().read());
    // The card keeps the grab's height; sideways it sits under the pointer.
    track_tile::dragTrack(this, tracks().at(index), dragType_,
                          QPoint(std::clamp(hot.x(), 0, std::max(0, dragHoldLimit(cardWidth))), hot.y()));
    return;
  }
  setHovered(trackAt(pos));
}

void TrackItemsView::mouseReleaseEvent(QMouseEvent* e) {
  const int index = trackAt(e->position().toPoint());
  const bool same = index == pressed_;
  // The release that ends a double click finds -1 here, as mouseDoubleClickEvent sets no press, so
  // it does not click the track again.
  pressed_ = -1;
  if (!same || index < 0) return;
  if (e->button() == Qt::RightButton) openMenu(index);
  else if (e->button() == Qt::LeftButton) releaseLeft(index, e->position());
}

void TrackItemsView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  doubleClickTrack(trackAt(e->position().toPoint()));
}

void TrackItemsView::leaveEvent(QEvent* e) {
  RowListView::leaveEvent(e);
  setHovered(-1);
}
