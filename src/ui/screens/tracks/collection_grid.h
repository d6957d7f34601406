#pragma once

// The album and artist cards of the library pages and the search results.
//
// `CollectionGrid` is one list view whatever the number of cards: a model row
// is a line of 120 px square cards, 24 px apart, painted by its delegate. A
// card shows its cover (a disc for albums, a rounded square for artists), a
// caption over a dark gradient with the name and the count (" 首歌",
// " 个专辑"), and, while the pointer is over it, a play button 24 px from the
// top. A click on the card opens its detail page under the grid's route; the
// play button plays the card's tracks from the first; dragging the play
// button carries them to the queue. The tracks are asked for only when the
// button is clicked or the drag starts, never when cards are built.
//
// An artist without a cover asks its source for one the first time its card
// is painted, once, and repaints when the answer comes.
//
// A card whose picture is still loading shows the waiting face; when the
// picture comes, the visible cards that show it repaint, and only they.
//
// UI thread only.

#include "ui/shared/widgets/list_view.h"
#include "database/enums.h"
#include "database/models.h"
#include "database/records.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <variant>

class StateOverlay;


class CollectionGrid : public RowListView {
  Q_OBJECT
 public:
  using Item = std::variant<Album, Artist>;

  // `route`: the detail route a click opens ("homeablum_detail").
  explicit CollectionGrid(QString route, QWidget* parent = nullptr);

  // One line of cards as tall as the view, `gap` px apart, scrolling
  // sideways (the search results' rows).
  void setRowMode(int gap);
  bool isRowMode() const { return rowMode_; }

  void setItems(QList<Item> items);
  const QList<Item>& items() const { return items_; }
  int columns() const { return columns_; }
  int cellSide() const;
  QRect cardRect(int index) const;
  QRect playButtonRect(int index) const;
  int cardAt(QPoint viewportPos) const;
  int hoveredCard() const { return hovered_; }
  // The cover a card shows (an artist's fetched one once it came).
  QString coverOf(int index) const;
  // The picture a card is painted with: its cover, or the placeholder when
  // it has none, may not be fetched, or failed.
  QString shownCover(int index) const;

  // What the pointer does to card `index` (tests use them too).
  void openCard(int index);
  void playCard(int index);

  static constexpr int kCell = 120, kGap = 24, kPlaySize = 28, kPlayTop = 24;
  // Card faces one paint makes at most (see paintEvent).
  static constexpr int kFacesPerPaint = 12;
  // The interval after which the cards left over by a paint are painted.
  static constexpr int kFrameMs = 16;

 protected:
  // Making a card's face (its cover clipped to the card's shape, the
  // gradient, the caption) is the dearest part of a card's paint; the faces
  // are kept. When a page's covers come together (after a jump, or as a
  // page opens), a paint makes at most kFacesPerPaint of them: the other
  // cards keep their waiting face for that frame and are painted kFrameMs
  // later, so no frame of a scroll holds the whole page's faces.
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  class Rows;
  class Painter;
  friend class Painter;
  void relayout();
  void setHovered(int index);
  void fetchCover(int index);
  // The cards of `source` repaint when its picture comes.
  void awaitCover(const QString& source, QSize decode);
  void repaintCardsOf(const QString& source);
  // The visible cards for which `which(index)` holds.
  void repaintVisibleCards(const std::function<bool(int)>& which);
  // Card `index` waits for a later paint to make its face.
  void deferFace(int index);

  QString route_;
  bool rowMode_ = false;
  int gap_ = kGap;
  QList<Item> items_;
  Rows* rows_;
  int columns_ = 1;
  int hovered_ = -1, pressed_ = -1;
  bool pressedOnPlay_ = false;
  QPoint pressPos_;
  QHash<QString, QString> fetchedCovers_;  // artist key -> cover
  QSet<QString> asked_;
  QSet<QString> awaited_;  // pictures whose load a paint is waiting for
  int facesLeft_ = kFacesPerPaint;  // in the paint under way
  QSet<int> deferred_;              // cards whose face waits for the next frame
};

// The album or artist page's grid with its loading, error and empty states.
class CollectionPage : public QWidget {
  Q_OBJECT
 public:
  CollectionPage(QString route, QString emptyText, QWidget* parent = nullptr);
  CollectionGrid* grid() const { return grid_; }
  QWidget* stateView() const;
  void showLoading();
  void showError(const QString& error);
  void showItems(QList<CollectionGrid::Item> items);

 private:
  CollectionGrid* grid_;
  QString emptyText_;
  StateOverlay* state_;
};
