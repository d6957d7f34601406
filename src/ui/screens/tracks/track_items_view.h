#pragma once

// What the pointer does to the tracks of a track view: the base of the rows
// of the album and artist pages (`CollectListView`) and of the track grids
// (`TrackGrid`).
//
// A press remembers the track under it. A move with the left button held
// past the system's drag distance drags that track to the queue as the
// raised card of its tile; any other move makes the track under the pointer
// the hovered one. A release acts only on the track it was pressed on: the
// right button opens the track's menu, the left one does what the view says
// (a button of the track, or the click). A click toggles the track as the
// selection of one list kind; a double click runs the double-tap action (by
// default: the tracks become the queue and the track plays) and undoes the
// selection change of its first click. Leaving the view clears the hover.
//
// UI thread only.

#include "ui/shared/widgets/list_view.h"
#include "database/enums.h"
#include "database/records.h"

#include <functional>
#include <optional>

class TrackItemsView : public RowListView {
  Q_OBJECT
 public:
  using DoubleTap = std::function<void(const QList<Audio>& tracks, int index)>;

  virtual const QList<Audio>& tracks() const = 0;
  // The track under a viewport point, or -1.
  virtual int trackAt(QPoint viewportPos) const = 0;
  int hoveredTrack() const { return hovered_; }
  void setDoubleTap(DoubleTap onDoubleTap) { onDoubleTap_ = std::move(onDoubleTap); }

  // What a pointer does to track `index` (tests drive tracks through these too).
  void clickTrack(int index);
  void doubleClickTrack(int index);

 protected:
  // `selection`: the list kind whose selection a click toggles; `dragType`:
  // the kind of tile a dragged track shows.
  TrackItemsView(MusicType selection, MusicType dragType, QWidget* parent);

  // The tracks are new: no track is hovered or pressed any more, and the
  // current track is looked for again.
  void forgetPointer();

  // Where the current track is in tracks(), -1 when it is not there. The
  // playing indicator repaints its row 24 times a second: the place is
  // looked for only when the current track changes or the tracks are new
  // (a scan of 100,000 tracks took 1.3 to 3.9 ms).
  int playingTrack() const;

  // A hidden widget at `rect` of the viewport for a menu to stand against
  // (menus anchor to a widget, not to a rectangle); the pointer goes through it.
  QWidget* addMenuAnchor(const QString& objectName, const QRect& rect);
  // What a closing menu runs to remove its anchor: later, as the menu may still use it.
  static std::function<void()> anchorRemoval(QWidget* anchor);

  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  // Track `index`'s rectangle in viewport coordinates, empty for no track.
  virtual QRect trackRect(int index) const = 0;
  virtual void openMenu(int index) = 0;
  // What a left-button release on track `index` at `pos` does (the press was on the same track).
  virtual void releaseLeft(int index, QPointF pos) = 0;
  // The furthest right the pointer may hold a drag card `cardWidth` wide.
  virtual int dragHoldLimit(int cardWidth) const = 0;

  void setHovered(int index);

  MusicType selection_;
  MusicType dragType_;
  DoubleTap onDoubleTap_;
  int hovered_ = -1;
  int pressed_ = -1;
  QPoint pressPos_;
  std::optional<std::optional<Audio>> beforeClick_;
  // The current track's hash when playingIndex_ was found (none: look again).
  mutable std::optional<std::optional<qint64>> playingHash_;
  mutable int playingIndex_ = -1;
};
