/*
 * Shows tracks as a grid of tiles and wraps the grid in a page that follows a stream of track
 * lists. A model row is a line of tiles, so the grid and its model must hold the same column
 * count; relayout() sets both. The page's follow() subscribes and hands deliveries and errors to
 * delivered() and failed(), which lead to tiles or an overlay view. MusicPage extends these hooks
 * for lists that come first as a screenful and then whole: a double click made in between is kept
 * by hash and played from the whole list.
 */
#include "ui/screens/tracks/track_grid.h"

#include "ui/kit/retire.h"
#include "ui/shared/routers/router.h"
#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/shared/widgets/draggable_scrollbar.h"
#include "ui/shared/widgets/edge_fade.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/shared/widgets/play_wave.h"
#include "ui/kit/material/button.h"
#include "ui/shared/state/setting_state.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPaintEvent>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// ---- model and delegate -----------------------------------------------------------

// One row per line of tiles.
class TrackGrid::Rows : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  void setTracks(QList<Audio> tracks, int columns) {
    beginResetModel();
    tracks_ = std::move(tracks);
    columns_ = std::max(1, columns);
    endResetModel();
  }
  void setColumns(int columns) {
    if (columns == columns_) return;
    beginResetModel();
    columns_ = std::max(1, columns);
    endResetModel();
  }
  const QList<Audio>& tracks() const { return tracks_; }
  int columns() const { return columns_; }
  int rowCount(const QModelIndex& parent = {}) const override {
    if (parent.isValid()) return 0;
    // Rounds up: 10 tracks in 4 columns take (10 + 3) / 4 = 3 lines, and 0 tracks take none. Both
    // setters hold columns_ at 1 or more, which this division needs.
    return int((tracks_.size() + columns_ - 1) / columns_);
  }
  QVariant data(const QModelIndex&, int) const override { return {}; }

 private:
  QList<Audio> tracks_;
  int columns_ = 1;
};

class TrackGrid::Painter : public QStyledItemDelegate {
 public:
  explicit Painter(TrackGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {1, track_tile::kHeight}; }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& tracks = grid_->tracks();
    const int cols = grid_->columns();
    const double cellWidth = double(option.rect.width()) / cols;
    const double radius = radiusWidtProvider().read();
    const auto playingHash = lumo::playProvider().read().hash;
    const auto& selected = library::selectedProvider(grid_->type()).read();
    const double dpr = p->device()->devicePixelRatioF();
    QWidget* viewport = grid_->viewport();
    // A cover can arrive after the viewport is gone, so the callback checks this pointer before it
    // asks for a repaint.
    QPointer<QWidget> guard(viewport);
    for (int c = 0; c < cols; ++c) {
      const int i = index.row() * cols + c;
      if (i >= tracks.size()) break;
      const Audio& audio = tracks.at(i);
      track_tile::Look look;
      look.radius = radius;
      look.playing = playingHash == audio.hash;
      look.hovered = grid_->hoveredTrack() == i;
      look.selected = selected && *selected == audio;
      const QRectF cell(option.rect.left() + c * cellWidth, option.rect.top(), cellWidth, option.rect.height());
      // Tiles outside the repainted area are skipped before their cover is asked for. A null
      // exposed_ means the paint did not come through paintEvent(), and then no tile is skipped.
      if (!grid_->exposed_.isNull() && !cell.intersects(grid_->exposed_)) continue;
      look.exposed = grid_->exposed_;
      QImage cover;
      if (track_tile::needsCover(cell, look))
        cover = track_tile::cover(track_tile::coverSource(audio), dpr, viewport, [guard] {
          if (guard) guard->update();
        });
      track_tile::paint(*p, cell, audio, look, cover, play_wave::motion().value());
    }
  }

 private:
  TrackGrid* grid_;
};

// ---- grid ---------------------------------------------------------------------------

TrackGrid::TrackGrid(MusicType type, QWidget* parent)
    : TrackItemsView(type, type, parent), type_(type), rows_(new Rows(this)) {
  setObjectName(QStringLiteral("TrackGrid"));
  setModel(rows_);
  setItemDelegate(new Painter(this));
  setSpacing(0);
  auto repaint = [this](const auto&) { viewport()->update(); };
  lumo::playProvider().watch(this, repaint);
  library::selectedProvider(type_).watch(this, repaint);
  radiusWidtProvider().watch(this, repaint);
  lumo::playWidthProvider().watch(this, [this](double) { relayout(); });
  connect(&Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
  connect(&play_wave::motion(), &play_wave::Motion::changed, this, [this] {
    const int i = playingTrack();
    if (i < 0) return;
    // The key holds what tileRect() depends on. While it stays the same, an animation step reuses
    // waveBox_ and repaints that box alone. Anything new that moves tiles has to join the key, or
    // the repaint would go to the old place.
    const auto key = std::make_tuple(i, verticalScrollBar()->value(), viewport()->size(), columns_, rows_->rowCount());
    if (key != waveKey_) {
      waveKey_ = key;
      waveBox_ = track_tile::waveRect(tileRect(i));
    }
    viewport()->update(waveBox_);
  });
  EdgeFade::install(this);
}

void TrackGrid::paintEvent(QPaintEvent* e) {
  exposed_ = e->rect();
  TrackItemsView::paintEvent(e);
  exposed_ = QRect();
}

void TrackGrid::setTracks(QList<Audio> tracks) {
  forgetPointer();
  rows_->setTracks(std::move(tracks), columns_);
}

const QList<Audio>& TrackGrid::tracks() const { return rows_->tracks(); }

// Picks the smallest column count that keeps tiles within maxWidth: 1000 px with a maximum of 300
// gives ceil(3.33) = 4 tiles of 250 px. The floor of 1.0 prevents a division by zero, and a
// viewport without width still gets one column.
void TrackGrid::relayout() {
  const double maxWidth = std::max(1.0, lumo::playWidthProvider().read() * kMaxColumnFactor);
  const int width = viewport()->width();
  columns_ = std::max(1, int(std::ceil(width / maxWidth)));
  rows_->setColumns(columns_);
}

void TrackGrid::resizeEvent(QResizeEvent* e) {
  TrackItemsView::resizeEvent(e);
  relayout();
}

QRect TrackGrid::tileRect(int index) const {
  if (index < 0 || index >= tracks().size()) return {};
  const QRect row = visualRect(rows_->index(index / columns_));
  const double w = double(viewport()->width()) / columns_;
  const int c = index % columns_;
  // The edges are rounded, not the width, so neighbours meet without a gap: 1000 px in 3 columns
  // has edges at 0, 333, 667 and 1000.
  return QRect(int(std::round(c * w)), row.top(), int(std::round((c + 1) * w)) - int(std::round(c * w)),
               track_tile::kHeight);
}

int TrackGrid::trackAt(QPoint pos) const {
  const QModelIndex row = indexAt(pos);
  if (!row.isValid() || viewport()->width() <= 0) return -1;
  // x = 700 in 1000 px with 3 columns gives 2100 / 1000 = 2, which in row 1 is tile 1 * 3 + 2 = 5.
  // Blank cells after the last track give -1.
  const int c = std::clamp(int(pos.x() * columns_ / viewport()->width()), 0, columns_ - 1);
  const int i = row.row() * columns_ + c;
  return i < tracks().size() ? i : -1;
}

void TrackGrid::openMenu(int index) {
  if (index < 0 || index >= tracks().size()) return;
  // The menu needs a widget to stand against: an invisible one on the tile.
  QWidget* anchor = addMenuAnchor(QStringLiteral("tileAnchor"), tileRect(index));
  track_tile::showAudioMenu(anchor, tracks().at(index), type_, anchorRemoval(anchor));
}

void TrackGrid::releaseLeft(int index, QPointF pos) {
  // The more button counts on the hovered tile, unless that track is playing; otherwise a release
  // there is a plain click.
  const bool onMore = hoveredTrack() == index && lumo::playProvider().read().hash != tracks().at(index).hash &&
                      track_tile::moreButtonRect(tileRect(index)).contains(pos);
  if (onMore) openMenu(index);
  else clickTrack(index);
}

// ---- page -----------------------------------------------------------------------------

void openMusicSourceSettings() {
  settingProvider().set(SettingType::meta);
  router().go(QStringLiteral("setting"));
}

QWidget* noMusicView(bool withButton, const QString& text) {
  QWidget* button = nullptr;
  if (withButton)
    button =
        kit::Button::textx(QCoreApplication::translate("Tracks", "设置音乐路径"), [] { openMusicSourceSettings(); });
  return supply::emptyWidget(text, button);
}

void followLetter(QObject* page, std::function<void(const std::optional<QString>&)> onLetter) {
  auto& letter = library::letterProvider();
  letter.watch(page, onLetter);
  // A letter already set is used once: the page gets it below, and 100 ms later it is set back to
  // none, a change the watcher registered above can see.
  if (letter.read()) Debouncer::call([] { library::letterProvider().set(std::nullopt); }, 100);
  onLetter(letter.read());
}

TrackGridPage::TrackGridPage(MusicType tileType, bool letters, std::function<QWidget*()> emptyView, QWidget* parent)
    : QWidget(parent), grid_(new TrackGrid(tileType)), emptyView_(std::move(emptyView)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (letters) {
    // Thumb and label in the theme's primary colour, whatever it is when they paint.
    scrollbar_ = new DraggableScrollbar(grid_, QColor(), letterLabelBuilder());
    TextStyle label;
    label.size = 28;
    label.weight = 700;
    scrollbar_->setLabelStyle(label);
    layout->addWidget(scrollbar_);
  } else {
    layout->addWidget(grid_);
  }
  state_ = new StateOverlay(grid_);
  showLoading();
}

StateOverlay::StateOverlay(QWidget* host) : QObject(host), host_(host) { host->installEventFilter(this); }

// Null takes the overlay away and leaves the host bare. A new view becomes a child of the host,
// and eventFilter() keeps it at the host's size.
void StateOverlay::set(QWidget* view) {
  kit::retire(view_);
  view_ = view;
  if (view) {
    view->setParent(host_);
    view->setGeometry(host_->rect());
    view->show();
  }
}

bool StateOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize && view_) view_->setGeometry(host_->rect());
  return QObject::eventFilter(watched, event);
}

void TrackGridPage::showLoading() {
  grid_->setTracks({});
  state_->set(supply::loadingWidget());
}

void TrackGridPage::showError(const QString& error) {
  grid_->setTracks({});
  state_->set(errorView_ ? errorView_(error) : supply::errorWidget(QStringLiteral("Error: ") + error));
}

void TrackGridPage::showTracks(QList<Audio> tracks) {
  if (tracks.isEmpty()) {
    grid_->setTracks({});
    state_->set(emptyView_ ? emptyView_() : nullptr);
    return;
  }
  state_->set(nullptr);
  grid_->setTracks(std::move(tracks));
}

// The old subscription is cancelled first, so that its deliveries do not land in the new list.
// following() resets a subclass's state before listen(), so it is ready whenever the first
// delivery comes.
void TrackGridPage::follow(const lumo::Stream<QList<Audio>>& stream) {
  sub_.cancel();
  showLoading();
  following();
  sub_ = stream.listen(
      this, [this](const QList<Audio>& tracks) { delivered(tracks); },
      [this](const QString& error) { failed(error); });
}

MusicPage::MusicPage(MusicType type, QWidget* parent)
    : TrackGridPage(type, true,
                    [type] { return noMusicView(type != MusicType::recent && type != MusicType::genre); }, parent),
      type_(type),
      wholeListWait_(new QTimer(this)) {
  setObjectName(QStringLiteral("MusicPage"));
  wholeListWait_->setSingleShot(true);
  wholeListWait_->setInterval(kWholeListWaitMs);
  // A list of exactly a screenful may be whole: no second delivery comes.
  connect(wholeListWait_, &QTimer::timeout, this, [this] { playPendingTapFromARead(); });
  grid()->setDoubleTap([this](const QList<Audio>& tracks, int index) {
    // A partial list is not played, as the queue would hold just the screenful. The hash is kept
    // because the index can differ in the whole list. A further double click replaces the track
    // but does not restart a running timer, so it cannot prolong the wait.
    if (!partial_) return play_service::updatePlayList(tracks, index);
    pendingTap_ = tracks.at(index).hash;
    if (!wholeListWait_->isActive()) wholeListWait_->start();
  });
  followLetter(this, [this](const std::optional<QString>& letter) {
    view_ = library::AudiosView{};
    view_.letter = letter;
    screenfulFirst_ = library::comesFirstAsScreenful(type_, view_);
    follow(library::watchAudiosProvider(type_, view_));
  });
}

void MusicPage::following() {
  ++following_;
  firstDelivery_ = true;
  partial_ = false;
  pendingTap_.reset();
  wholeListWait_->stop();
}

void MusicPage::delivered(const QList<Audio>& tracks) {
  // Partial takes all three conditions. A first delivery of another length is already the whole
  // list, and a second one is taken as whole whatever its length.
  partial_ = screenfulFirst_ && firstDelivery_ && tracks.size() == library::kFirstScreenful;
  firstDelivery_ = false;
  TrackGridPage::delivered(tracks);
  if (!partial_) playPendingTap(grid()->tracks());
}

void MusicPage::failed(const QString& error) {
  partial_ = false;
  TrackGridPage::failed(error);
  playPendingTap({});  // nothing shown: a waiting double click is dropped
}

void MusicPage::playPendingTap(const QList<Audio>& from) {
  wholeListWait_->stop();
  if (!pendingTap_) return;
  const qint64 hash = *pendingTap_;
  // Cleared before playing, so one double click plays once, whether the delivery or the timer's
  // read comes first. A hash not found in `from` drops the click.
  pendingTap_.reset();
  const int index = indexByHash(from, hash);
  if (index >= 0) play_service::updatePlayList(from, index);
}

// The read waits behind the whole read the list asked for on the same
// worker, so when it answers either that delivery has played the track or
// the list shown was whole all along; what it brings is whole either way.
QCoro::Task<> MusicPage::playPendingTapFromARead() {
  // The page may be destroyed while the read is awaited; after that point it is reached through
  // this pointer, which is then null.
  QPointer<MusicPage> self(this);
  const quint64 asked = following_;
  QList<Audio> whole;
  try {
    auto reading = library::readWholeList(type_, view_);
    whole = co_await std::move(reading);
  } catch (const std::exception& e) {
    qWarning() << "reading the whole list for a double click failed:" << e.what();
  }
  // The result is dropped if the page is gone, follows another list by now, or has settled its
  // double click meanwhile. After a failed read `whole` is empty, so playPendingTap() finds no
  // track and the click is dropped.
  if (!self || self->following_ != asked || !self->pendingTap_) co_return;
  // The same length as the list shown: that list was whole.
  if (whole.size() == self->grid()->tracks().size()) self->partial_ = false;
  self->playPendingTap(whole);
}
