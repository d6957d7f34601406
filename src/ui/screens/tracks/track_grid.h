#pragma once

// The track grid of the library screens (all, recent, genre, cloud drives,
// favourites, search results) and the page around it.
//
// `TrackGrid` is one list view whatever the number of tracks: its model has
// one row per line of tiles and its delegate paints the tiles of a line, so
// the view lays out in constant time and builds nothing per track. As many
// columns fit as keep each no wider than playWidth x 1.46; every line is
// 62 px tall with no spacing. Tiles behave as `MusicWidget` does (hover more
// button, selection per list kind, track menu, double click handed to the
// owner) and each one is a drag source of its own track.
//
// `TrackGridPage` shows the state of a watched track list in place of the
// grid (loading, "Error: ...", the empty view) and wraps it in the A-Z
// column when asked: the column's label is the letter of the thumb, applied
// to `library::letterProvider` 500 ms after the last move. `MusicPage` is
// that page over `library::watchAudiosProvider` of one list kind and the
// chosen letter.
//
// UI thread only.

#include "foundation/state.h"
#include "ui/screens/tracks/track_items_view.h"
#include "database/enums.h"
#include "database/records.h"
#include "library/library_views.h"

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <tuple>

class QTimer;

class DraggableScrollbar;

class TrackGrid : public TrackItemsView {
  Q_OBJECT
 public:
  // `type` is the list kind whose selection the tiles use. The default
  // double click makes the shown list the queue and plays the track.
  explicit TrackGrid(MusicType type, QWidget* parent = nullptr);

  void setTracks(QList<Audio> tracks);
  const QList<Audio>& tracks() const override;
  MusicType type() const { return type_; }

  int columns() const { return columns_; }
  // A tile's rectangle in viewport coordinates (it may lie outside the viewport).
  QRect tileRect(int index) const;
  int trackAt(QPoint viewportPos) const override;

  // Opens the track menu of tile `index` (tests open it through this too).
  void openMenu(int index) override;

  static constexpr double kMaxColumnFactor = 1.46;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  class Rows;
  class Painter;
  QRect exposed_;  // of the paint under way: tiles outside it are not painted
  QRect trackRect(int index) const override { return tileRect(index); }
  // The more button of the hovered tile (the playing tile has none), else the click.
  void releaseLeft(int index, QPointF pos) override;
  int dragHoldLimit(int cardWidth) const override { return cardWidth - 1; }
  void relayout();

  MusicType type_;
  Rows* rows_;
  int columns_ = 1;
  // The indicator's box, found again only when the grid has moved or
  // changed since: a list view's rectangle of a row builds a style option.
  std::tuple<int, int, QSize, int, int> waveKey_{-1, 0, QSize(), 0, 0};
  QRect waveBox_;
};

// The loading, error or empty view laid over a list in place of its rows,
// under anything the list's owner draws on top (the A-Z column).
class StateOverlay : public QObject {
 public:
  explicit StateOverlay(QWidget* host);
  // Replaces the view shown (null: none); the overlay owns it.
  void set(QWidget* view);
  QWidget* view() const { return view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* host_;
  QPointer<QWidget> view_;
};

// The state view of a track list around a `TrackGrid`.
class TrackGridPage : public QWidget {
  Q_OBJECT
 public:
  // `emptyView` makes the view of an empty list; `letters` adds the A-Z column.
  TrackGridPage(MusicType tileType, bool letters, std::function<QWidget*()> emptyView, QWidget* parent = nullptr);

  void showLoading();
  void showError(const QString& error);
  void showTracks(QList<Audio> tracks);
  // Follows `stream`, dropping the stream followed before.
  void follow(const lumo::Stream<QList<Audio>>& stream);

  // What an error shows instead of "Error: " and its text.
  void setErrorView(std::function<QWidget*(const QString&)> errorView) { errorView_ = std::move(errorView); }

  TrackGrid* grid() const { return grid_; }
  DraggableScrollbar* scrollbar() const { return scrollbar_; }
  // The loading, error or empty view shown in place of the grid, or null.
  QWidget* stateView() const { return state_->view(); }

 protected:
  // What the followed stream's lists and failures do (show them), and what
  // a new stream to follow does first (nothing).
  virtual void delivered(const QList<Audio>& tracks) { showTracks(tracks); }
  virtual void failed(const QString& error) { showError(error); }
  virtual void following() {}

 private:
  TrackGrid* grid_;
  DraggableScrollbar* scrollbar_ = nullptr;
  StateOverlay* state_;
  std::function<QWidget*()> emptyView_;
  std::function<QWidget*(const QString&)> errorView_;
  lumo::StreamSubscription sub_;
};

// The view of an empty list: "No Music", with "设置音乐路径" when `withButton`.
QWidget* noMusicView(bool withButton, const QString& text = QStringLiteral("No Music"));
// Sets the settings page to the music sources and goes to "setting".
void openMusicSourceSettings();

// Follows `library::letterProvider` and, when mounted with a letter set,
// clears it 100 ms later (each page starts unfiltered).
void followLetter(QObject* page, std::function<void(const std::optional<QString>&)> onLetter);

// The tracks of one list kind ("最近收听", "全部", ...), A-Z filtered.
//
// A list that comes first as its first screenful, then whole
// (library::comesFirstAsScreenful): a double click on the first screenful plays
// once the whole list is in, from the whole list, so the queue never holds
// only the screenful. A list exactly a screenful long may have been whole
// already: after kWholeListWaitMs without a second delivery the page reads
// the whole list once and plays from what that read brings.
class MusicPage : public TrackGridPage {
  Q_OBJECT
 public:
  explicit MusicPage(MusicType type, QWidget* parent = nullptr);
  MusicType type() const { return type_; }
  // Whether the grid shows what may be only the start of the list.
  bool showsFirstScreenful() const { return partial_; }

  static constexpr int kWholeListWaitMs = 1000;

 protected:
  void delivered(const QList<Audio>& tracks) override;
  void failed(const QString& error) override;
  void following() override;

 private:
  // Plays the double-clicked track from `from`, if a double click waits
  // and `from` holds it; either way nothing waits any more.
  void playPendingTap(const QList<Audio>& from);
  QCoro::Task<> playPendingTapFromARead();

  MusicType type_;
  library::AudiosView view_;
  bool screenfulFirst_ = false;  // the followed list may come as its first screenful
  bool firstDelivery_ = true;
  bool partial_ = false;
  std::optional<qint64> pendingTap_;  // the hash of the track double-clicked meanwhile
  QTimer* wholeListWait_;
  quint64 following_ = 0;  // counts the lists followed, so a read for an earlier one is dropped
};
