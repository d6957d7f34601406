#pragma once

// The track rows of a detail page (album, artist) under the page's header.
//
// `CollectListView` is one list view whatever the number of tracks: the
// model has one row per track (after an optional header row, a widget the
// page supplies that scrolls with the rows), and the delegate paints each
// row as `CollectListTile` draws it: " 01" (or the playing indicator), the
// title ("Music Name" when it has none), the bitrate line, the more / add /
// heart buttons while the pointer is over the row, and the length in a 30 px
// box (or the size in a 50 px one).
//
// Every detail-page list shares one selection, `selectedProvider(album)`: a
// click toggles it, the row menu sets it while open and clears it on
// closing; a double click runs the page's play action and leaves the
// selection as it was. A row drags its track to the queue with the raised
// tile card of the track grids.
//
// UI thread only.

#include "ui/screens/tracks/track_items_view.h"
#include "database/enums.h"
#include "database/records.h"

#include <QPointer>

#include <optional>

namespace collect_row {

inline constexpr int kHeight = 62;
inline constexpr int kLeadingWidth = 30;
inline constexpr int kButtonSize = 32;
inline constexpr int kButtonGap = 8;

// " 01" for index 0: index + 1, at least two digits, a blank in front.
QString positionText(int index);
// "Music Name" for a track without a title.
QString titleText(const Audio& audio);
// "320kbps · 44.1kHz": only with both a size and a non-zero length.
std::optional<QString> bitrateText(const Audio& audio);
// The length ("75:00"), or without one the size ("3.7MB", "0.0MB").
QString trailingText(const Audio& audio);
// 30 px with a length, 50 px without.
int trailingWidth(const Audio& audio);

enum class Button { none, more, add, favorite };
// Where the hover buttons of a row in `rect` are (more, add, favorite).
QRectF buttonRect(const QRectF& rect, const Audio& audio, Button which);

}  // namespace collect_row

class CollectListView : public TrackItemsView {
  Q_OBJECT
 public:
  // `isAlbum`: the rows of an album page (menu "查看艺人"), else of an artist
  // page ("查看专辑"); `routeName` is the page's route. The default double
  // click makes the list the queue and plays the row.
  CollectListView(bool isAlbum, QString routeName, QWidget* parent = nullptr);

  void setTracks(QList<Audio> tracks);
  const QList<Audio>& tracks() const override;
  // A widget shown above the rows and scrolled with them (the view owns it).
  void setHeader(QWidget* header);
  QWidget* header() const { return header_; }
  bool isAlbum() const { return isAlbum_; }
  const QString& routeName() const { return routeName_; }

  // A track row's rectangle in viewport coordinates.
  QRect rowRect(int index) const;
  int trackAt(QPoint viewportPos) const override;

  // What the pointer does to a button of row `index` (tests press buttons through it).
  void pressButton(int index, collect_row::Button which);
  // The open menu's anchor (the row's more button), or null.
  QWidget* menuAnchor() const { return anchor_; }

 Q_SIGNALS:
  // A row's heart marked or unmarked its track; the row already shows the
  // new flag. Pages whose tracks no database view re-delivers keep it too.
  void favoriteToggled(int index, bool favorite);

 protected:
  void resizeEvent(QResizeEvent*) override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  class Rows;
  class Painter;
  QRect trackRect(int index) const override { return rowRect(index); }
  void openMenu(int index) override;
  // A hover button of the hovered row, else the click.
  void releaseLeft(int index, QPointF pos) override;
  int dragHoldLimit(int cardWidth) const override { return cardWidth / 2; }
  void placeHeader();
  int firstTrackRow() const { return header_ ? 1 : 0; }

  bool isAlbum_;
  QString routeName_;
  Rows* rows_;
  QPointer<QWidget> header_;
  QPointer<QWidget> anchor_;
};
