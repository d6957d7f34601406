/*
 * Shows albums and artists as cards, in a scrolling grid or a single row, and lets the user open,
 * play or drag them. The list model has one row per line of cards and holds no data: the delegate
 * reads the items from the grid and paints the whole line, while cardRect() and cardAt() convert
 * between card indexes and positions. Covers load on demand, as painting a card asks for its
 * picture and the arrival repaints the visible cards concerned. CollectionPage wraps the grid and
 * puts a loading, error or empty view over it.
 */
#include "ui/screens/tracks/collection_grid.h"

#include "ui/kit/theme.h"
#include "ui/shared/widgets/edge_fade.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/shared/track_payload.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/control_kit/typography.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"
#include "ui/kit/text_line.h"
#include "foundation/future_ops.h"
#include "foundation/placeholder_covers.h"

#include <QCoreApplication>
#include <QApplication>
#include <QCache>
#include <QPixmap>
#include <QDebug>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// The common form of an album and an artist, so that painting, playing and dragging need not look
// into the variant. `album` tells the two apart afterwards.
struct CardFacts {
  QString key, id, name, cover;
  std::optional<qint64> count;
  int sourceType = 0;
  bool album = true;
};

// `count` means songs for an album and albums for an artist. An artist's key includes its source,
// as in "artist:2:77", so equal ids from two sources stay apart in the cover tables. Missing names
// and covers become empty strings.
CardFacts factsOf(const CollectionGrid::Item& item) {
  if (const auto* a = std::get_if<Album>(&item))
    return {QStringLiteral("album:") + a->id, a->id, a->name.value_or(QString()), a->cover.value_or(QString()),
            a->songCount, a->sourceType, true};
  const auto& r = std::get<Artist>(item);
  return {QStringLiteral("artist:%1:").arg(r.sourceType) + r.id, r.id, r.name.value_or(QString()),
          r.cover.value_or(QString()), r.albumCount, r.sourceType, false};
}

// Callers drop the returned task, so errors are caught and logged here. An empty answer leaves the
// current play list as it is. `id` is taken by value because it must outlive the caller's string
// across the wait.
QCoro::Task<> playTracks(MusicType kind, int sourceType, QString id) {
  try {
    QList<Audio> tracks = co_await library::getAudios(kind, sourceType, id);
    if (!tracks.isEmpty()) play_service::updatePlayList(tracks, 0);
  } catch (const std::exception& e) {
    qWarning() << "playing the card's tracks failed:" << e.what();
  }
}

// The route and item are copies held by the coroutine, so the grid may replace its items while the
// push is still waiting. Errors end here, as nobody awaits the task.
QCoro::Task<> openDetail(QString route, CollectionGrid::Item item) {
  try {
    if (const auto* a = std::get_if<Album>(&item)) {
      const library::AlbumTarget target{*a};
      auto push = library::pushAlbumDetail(route, a->sourceType, target);
      co_await std::move(push);
    } else {
      const auto& r = std::get<Artist>(item);
      // Clears the shared album before the artist page is pushed, so that one chosen earlier is
      // not still set at that point.
      library::albumProvider().set(std::nullopt);
      const library::ArtistTarget target{r};
      auto push = library::pushArtistDetail(route, r.sourceType, target);
      co_await std::move(push);
    }
  } catch (const std::exception& e) {
    qWarning() << "opening the detail page failed:" << e.what();
  }
}

// The grid may be destroyed during the wait, hence the guarded pointer, checked before `done`
// runs. An empty cover or a failure never reaches `done`.
QCoro::Task<> askCover(QPointer<CollectionGrid> grid, QString id, int sourceType,
                       std::function<void(QString)> done) {
  try {
    const QString cover = co_await library::getArtistCoverById(id, sourceType);
    if (grid && !cover.isEmpty()) done(cover);
  } catch (const std::exception& e) {
    qWarning() << "no artist cover:" << e.what();
  }
}

using text_line::fontOf;

}  // namespace

// A row stands for one line of cards, so the view lays out and scrolls whole lines. data() stays
// empty because the delegate takes the items from the grid.
class CollectionGrid::Rows : public QAbstractListModel {
 public:
  explicit Rows(CollectionGrid* grid) : QAbstractListModel(grid), grid_(grid) {}
  void reset() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    if (parent.isValid()) return 0;
    const int n = int(grid_->items().size());
    // Rounds up so that a partly filled last line counts: 7 items in 3 columns give (7 + 2) / 3 =
    // 3 rows, and no items give 0.
    return (n + grid_->columns() - 1) / grid_->columns();
  }
  QVariant data(const QModelIndex&, int) const override { return {}; }

 private:
  CollectionGrid* grid_;
};

// Draws `face` at `at` a band of lines at a time. Qt's raster engine splits
// the blend of a picture 96 lines tall or taller into parts for its thread
// pool and waits for them: for a card that is one thread wake-up and one wait
// per part, which cost more than the blend itself (a third of a frame of
// cards while the page scrolled). Bands below that height are blended on
// this thread; the pixels are the same.
void drawInBands(QPainter& p, QPoint at, const QPixmap& face) {
  constexpr int kBand = 64;  // device lines
  const double dpr = face.devicePixelRatio();
  // A face 160 device lines tall is drawn as bands of 64, 64 and 32.
  for (int top = 0; top < face.height(); top += kBand) {
    const int lines = std::min(kBand, face.height() - top);
    const QRectF source(0, top, face.width(), lines);
    // The source is in device pixels and the target in logical ones, hence the division: at a
    // ratio of 2 the second band starts 32 below the first.
    const QRectF target(at.x(), at.y() + top / dpr, face.width() / dpr, lines / dpr);
    p.drawPixmap(target, face, source);
  }
}

// Paints whole lines of cards and keeps the finished faces. It shares the paint budget, the
// hovered card and the cover requests with the grid, so it works only with the grid that owns it.
class CollectionGrid::Painter : public QStyledItemDelegate {
 public:
  explicit Painter(CollectionGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // The gap belongs to the item's length in the scroll direction: cards of 120 with a gap of 10
    // make items 130 long. cardRect() leaves the gap out again. In grid mode a line asks for no
    // real width of its own.
    if (grid_->isRowMode()) return {grid_->cellSide() + grid_->gap_, grid_->cellSide()};
    return {1, grid_->cellSide() + grid_->gap_};
  }
  void paint(QPainter* p, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    for (int c = 0; c < grid_->columns(); ++c) {
      const int i = index.row() * grid_->columns() + c;
      // The last line may be short: with 7 items in 3 columns, row 2 holds only item 6.
      if (i >= grid_->items().size()) break;
      paintCard(*p, i);
    }
  }

 private:
  // A card's face (cover, gradient, caption) is drawn once into a pixmap
  // and reused while it scrolls: clipping to a rounded shape, the gradient
  // and shaping the caption cost more than a frame's budget across a page of
  // cards. Only faces whose cover is loaded are kept; a face still waiting
  // for its cover is cheap to paint and changes when the cover comes.
  void paintCard(QPainter& p, int i) const {
    const auto& scheme = Theme::scheme();
    const CardFacts f = factsOf(grid_->items().at(i));
    const QRect r = grid_->cardRect(i);
    const double radiusWidth = radiusWidtProvider().read();
    // Painting is what starts the search for a missing artist cover, so artists in lines that were
    // never painted cost no request. fetchCover() ignores repeats.
    if (f.cover.isEmpty() && !f.album) grid_->fetchCover(i);
    auto& cache = ImageCache::instance();
    const QString source = grid_->shownCover(i);
    const double dpr = p.device()->devicePixelRatioF();
    // Cards share one decode size whatever their actual side, so a resize needs no new decoding:
    // 160 logical pixels, or 240 at a ratio of 1.5. The lookup here and the load in awaitCover()
    // must use the same size.
    const QSize decode(int(std::ceil(160 * dpr)), int(std::ceil(160 * dpr)));
    const std::optional<QImage> img = cache.cached(source, decode);
    QPixmap* face = nullptr;
    if (img) {
      const QString key = faceKey(f, source, r.size(), dpr, radiusWidth, scheme.surface);
      face = faces_.object(key);
      // Only new faces use up the paint's budget; kept ones are free. This spreads the work of a
      // freshly loaded page over several paints.
      if (!face && grid_->facesLeft_ > 0) {
        --grid_->facesLeft_;
        auto made = std::make_unique<QPixmap>((QSizeF(r.size()) * dpr).toSize());
        made->setDevicePixelRatio(dpr);
        // The corners outside the card's shape must stay clear, or the kept face would cover the
        // view's background there.
        made->fill(Qt::transparent);
        QPainter fp(made.get());
        // Drawn at the origin rather than at the card's position, so the same pixmap serves
        // wherever the card scrolls to.
        paintFace(fp, QRect(QPoint(0, 0), r.size()), f, &*img, radiusWidth, dpr);
        fp.end();
        face = made.get();
        // The cache takes ownership. Each face has the default cost of 1, so inserting evicts
        // older faces and not this one, and `face` stays valid for the drawing below.
        faces_.insert(key, made.release());
      }
      if (!face) grid_->deferFace(i);  // this paint's faces are made
    } else {
      grid_->awaitCover(source, decode);
    }
    if (face) {
      drawInBands(p, r.topLeft(), *face);
    } else {
      p.save();
      // Reached while the cover is loading or when the budget is spent. The card gets the waiting
      // fill and its caption now, and a later repaint brings the cover.
      paintFace(p, r, f, nullptr, radiusWidth, dpr);
      p.restore();
    }
    // The play button is drawn over the face and not into it, so hovering neither changes nor
    // remakes a kept face.
    if (grid_->hoveredCard() == i) {
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      const QRectF b = grid_->playButtonRect(i);
      QPainterPath bp;
      bp.addRoundedRect(b, 8, 8);
      p.fillPath(bp, scheme.surfaceContainerLow);
      p.drawImage(QRectF(b.center().x() - 10, b.center().y() - 10, 20, 20),
                  icons::render(Icons::playArrowRounded, 20, scheme.primary, dpr));
      p.restore();
    }
  }

 public:
  // Forget the kept faces (the theme or the card shape changed).
  void dropFaces() { faces_.clear(); }

 private:
  // Holds the inputs that can change a finished face, so a new name, size or radius simply misses
  // the cache and the old face ages out. The separator keeps neighbouring fields apart: without
  // it, name "A1" with count 2 and name "A" with count 12 would both read "A12".
  static QString faceKey(const CardFacts& f, const QString& source, QSize size, double dpr, double radius,
                         const QColor& surface) {
    const QChar sep(0x1f);
    return f.key + sep + f.name + sep + (f.count ? QString::number(*f.count) : QString()) + sep + source + sep +
           QString::number(size.width()) + u'x' + QString::number(size.height()) + u'@' + QString::number(dpr) +
           sep + QString::number(radius) + sep + QString::number(surface.rgba());
  }

  // The face of card `f` in `r`: its cover (or the waiting fill when `img`
  // is null), the gradient and the caption, clipped to the card's shape.
  void paintFace(QPainter& p, const QRectF& r, const CardFacts& f, const QImage* img, double radiusWidth,
                 double dpr) const {
    const auto& scheme = Theme::scheme();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    // Albums are round and artists are rounded squares. The clip set from this shape cuts the
    // cover, the gradient and the caption alike.
    if (f.album) shape.addEllipse(r);
    else shape.addRoundedRect(r, radiusWidth - 2, radiusWidth - 2);
    p.setClipPath(shape);
    // Lies under an artist's picture and shows through where the picture is transparent.
    if (!f.album) p.fillRect(r, scheme.surface);
    if (img) p.drawImage(r, *img);
    else p.fillRect(r, scheme.surfaceContainerHighest);
    // Caption over a gradient rising from the bottom.
    QLinearGradient g(r.bottomLeft(), r.topLeft());
    // Position 0 is the bottom edge. The darkening is gone at half height, so on a 120 px card the
    // upper 60 px show the cover unchanged.
    g.setColorAt(0, QColor(0, 0, 0, int(255 * 0.9)));
    g.setColorAt(0.25, QColor(0, 0, 0, int(255 * 0.6)));
    g.setColorAt(0.5, Qt::transparent);
    g.setColorAt(1, Qt::transparent);
    p.fillRect(r, g);
    // The caption is laid out upwards from here, 7 % of the width above the bottom edge (8.4 px on
    // a 120 px card). `y` is the top of what is already placed; without a count the title takes
    // the lowest line itself.
    const double bottom = r.bottom() - r.width() * 0.07;
    const TextStyle sub = TextStyles::collectSubTitle().withColor(Qt::white);
    const QFont subFont = fontOf(sub);
    double y = bottom;
    if (f.count) {
      const QString text = f.album ? QCoreApplication::translate("Tracks", "%1 首歌").arg(*f.count)
                                   : QCoreApplication::translate("Tracks", " %1 个专辑").arg(*f.count);
      const double h = QFontMetricsF(subFont).height();
      y -= h;
      const double tw = std::min(QFontMetricsF(subFont).horizontalAdvance(text), r.width() - 40);
      // Centres icon and text as one group: 15 px of icon, 2 px of space, then the text. A 43 px
      // text makes a group of 60 that starts 30 left of the centre.
      const double x = r.center().x() - (tw + 17) / 2;
      p.drawImage(QRectF(x, y + (h - 15) / 2, 15, 15),
                  icons::render(f.album ? Icons::musicNote : track_icons::albumOutlined, 15, Qt::white, dpr));
      p.setFont(subFont);
      p.setPen(Qt::white);
      p.drawText(QRectF(x + 17, y, tw + 1, h), Qt::AlignLeft | Qt::AlignVCenter,
                 QFontMetricsF(subFont).elidedText(text, Qt::ElideRight, tw + 1));
    }
    const TextStyle title = TextStyles::collectTitle().withColor(Qt::white);
    const QFont titleFont = fontOf(title);
    const double th = QFontMetricsF(titleFont).height();
    p.setFont(titleFont);
    p.setPen(Qt::white);
    const QRectF titleRect(r.left() + 16, y - th, r.width() - 32, th);
    p.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(f.name, Qt::ElideRight, titleRect.width()));
    p.setClipping(false);
  }

  // About two pages of cards.
  mutable QCache<QString, QPixmap> faces_{120};
  CollectionGrid* grid_;
};

CollectionGrid::CollectionGrid(QString route, QWidget* parent)
    : RowListView(parent), route_(std::move(route)), rows_(new Rows(this)) {
  setObjectName(QStringLiteral("CollectionGrid"));
  setModel(rows_);
  auto* painter = new Painter(this);
  setItemDelegate(painter);
  setSelectionMode(QAbstractItemView::NoSelection);
  setViewportMargins(0, 0, 0, 0);
  // The radius is part of the face key, so a repaint is enough here. On a theme change the faces
  // are dropped first and the viewport is updated second, in the order of the two connections.
  radiusWidtProvider().watch(this, [this](double) { viewport()->update(); });
  connect(&Theme::instance(), &Theme::changed, painter, [painter] { painter->dropFaces(); });
  connect(&Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
  EdgeFade::install(this);
}

// In row mode a card is as tall as the viewport. In grid mode the columns share the width left
// after the gaps: 390 px, 3 columns and a gap of 15 give (390 - 30) / 3 = 120. The lower bound of
// 1 keeps sizes positive in a viewport that has no room yet.
int CollectionGrid::cellSide() const {
  if (rowMode_) return std::max(1, viewport()->height());
  const int w = viewport()->width();
  return columns_ > 0 ? std::max(1, (w - (columns_ - 1) * gap_) / columns_) : kCell;
}

// Turns the grid into one line that scrolls sideways. Each model row then holds a single card, so
// relayout() has to run last, once the mode and the gap are set.
void CollectionGrid::setRowMode(int gap) {
  rowMode_ = true;
  gap_ = gap;
  setFlow(QListView::LeftToRight);
  setWrapping(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  relayout();
}

// Hover and press are indexes into the old list, so they are cleared before the model resets.
// Fetched covers are stored by card key and survive, so an artist that comes back is not asked for
// again.
void CollectionGrid::setItems(QList<Item> items) {
  items_ = std::move(items);
  hovered_ = pressed_ = -1;
  rows_->reset();
}

void CollectionGrid::relayout() {
  // As many columns as keep each no wider than 120 px; a row is one column of lines.
  const int w = viewport()->width();
  // With cells of 120 and a gap of 10, a width of 380 gives 390 / 130 = 3 columns, and 381 already
  // gives 4 narrower ones.
  const int cols = rowMode_ ? 1 : std::max(1, int(std::ceil(double(w + kGap) / (kCell + kGap))));
  // Another column count moves cards to other rows, so the model must reset. With the same count
  // only the card size changed, and a layout change makes the view measure its rows again.
  if (cols != columns_) {
    columns_ = cols;
    rows_->reset();
  } else {
    rows_->layoutChanged();
  }
}

// The budget must be refilled before the base class paints, because that call runs the delegate,
// which spends it.
void CollectionGrid::paintEvent(QPaintEvent* e) {
  facesLeft_ = kFacesPerPaint;
  RowListView::paintEvent(e);
}

// Collects the cards whose faces did not fit into this paint. Only the first one starts the timer;
// the rest join its batch.
void CollectionGrid::deferFace(int index) {
  const bool first = deferred_.isEmpty();
  deferred_.insert(index);
  if (!first) return;
  QTimer::singleShot(kFrameMs, this, [this] {
    // The set is emptied before the repaints, so cards deferred by the next paint start a timer of
    // their own. The items may have been replaced by a shorter list meanwhile, hence the bounds
    // check.
    for (int i : std::exchange(deferred_, {}))
      if (i < items_.size()) viewport()->update(cardRect(i));
  });
}

void CollectionGrid::resizeEvent(QResizeEvent* e) {
  RowListView::resizeEvent(e);
  relayout();
}

// An index out of range gives an empty rectangle, which setHovered() relies on for -1. With 3
// columns, index 7 is in row 2, column 1, one side plus one gap from the row's left edge.
QRect CollectionGrid::cardRect(int index) const {
  if (index < 0 || index >= items_.size()) return {};
  const QRect row = visualRect(rows_->index(index / columns_));
  const int side = cellSide();
  return {row.left() + (index % columns_) * (side + gap_), row.top(), side, side};
}

QRect CollectionGrid::playButtonRect(int index) const {
  const QRect r = cardRect(index);
  return {r.center().x() - kPlaySize / 2, r.top() + kPlayTop, kPlaySize, kPlaySize};
}

// The reverse of cardRect(), giving -1 for gaps and empty places. With a side of 120 and a gap of
// 10, x = 125 falls in column 0 but past its 120 px, so it hits nothing. The last check also
// rejects the gap below a card, which is part of the row.
int CollectionGrid::cardAt(QPoint pos) const {
  const QModelIndex row = indexAt(pos);
  if (!row.isValid()) return -1;
  const int side = cellSide();
  const int x = pos.x() - visualRect(row).left();
  const int c = x / (side + gap_);
  if (c >= columns_ || x - c * (side + gap_) >= side) return -1;
  const int i = row.row() * columns_ + c;
  if (i >= items_.size() || !cardRect(i).contains(pos)) return -1;
  return i;
}

// An album has only its own cover; an artist without one falls back to the fetched cover, which is
// empty until the answer comes.
QString CollectionGrid::coverOf(int index) const {
  const CardFacts f = factsOf(items_.at(index));
  if (!f.cover.isEmpty() || f.album) return f.cover;
  return fetchedCovers_.value(f.key);
}

void CollectionGrid::fetchCover(int index) {
  const CardFacts f = factsOf(items_.at(index));
  if (asked_.contains(f.key)) return;
  // Marked before the request starts and never unmarked, so repaints during the wait ask nothing,
  // and an artist without a cover is not asked for again.
  asked_.insert(f.key);
  QPointer<CollectionGrid> self(this);
  askCover(self, f.id, f.sourceType, [self, key = f.key](QString cover) {
    if (!self) return;
    self->fetchedCovers_.insert(key, cover);
    // Only that artist's card: a page of artists asks for as many covers.
    self->repaintVisibleCards([&](int i) { return factsOf(self->items_.at(i)).key == key; });
  });
}

// The picture to draw, never an empty name. Items with source type 0 skip the check on remote
// addresses.
QString CollectionGrid::shownCover(int index) const {
  const QString source = coverOf(index);
  // A failed cover shows the placeholder until the cache tries it again,
  // rather than asking its server on every paint.
  const bool remote = std::visit([](const auto& r) { return r.sourceType != 0; }, items_.at(index));
  if (source.isEmpty() || (remote && !supply::isAllowedRemoteCover(source)) || ImageCache::instance().isFailing(source))
    return lumo::kPlaceholderCover;
  return source;
}

void CollectionGrid::awaitCover(const QString& source, QSize decode) {
  // One hand-over per picture, however often its cards paint meanwhile
  // (each hand-over is a watcher object).
  if (awaited_.contains(source)) return;
  awaited_.insert(source);
  lumo::continueOn(this, ImageCache::instance().load(source, {}, decode), [this, source](const QImage&) {
    // Released before the repaint, so a paint that still finds no picture can ask for it again.
    awaited_.remove(source);
    repaintCardsOf(source);
  });
}

// Both names are compared because they can differ: a card showing the placeholder matches only
// through shownCover(), and a card whose own cover has just failed only through coverOf().
void CollectionGrid::repaintCardsOf(const QString& source) {
  // Only the visible cards of that picture: a whole page of cards repainted
  // for each cover that came made the frames of a scroll while covers load.
  repaintVisibleCards([&](int i) { return coverOf(i) == source || shownCover(i) == source; });
}

void CollectionGrid::repaintVisibleCards(const std::function<bool(int)>& which) {
  const QRect area = viewport()->rect();
  QModelIndex row = indexAt(area.topLeft());
  // If no row lies at the corner, the walk starts at the first row and skips on until it reaches
  // the visible ones.
  if (!row.isValid()) row = rows_->index(0);
  for (int r = row.row(); r < rows_->rowCount(); ++r) {
    const QRect line = visualRect(rows_->index(r));
    if (!line.intersects(area)) {
      // Rows follow each other in scroll order, so the first one past the bottom or right edge
      // ends the walk; rows before the area are passed over.
      if (line.top() > area.bottom() || line.left() > area.right()) break;
      continue;
    }
    for (int c = 0; c < columns_; ++c) {
      const int i = r * columns_ + c;
      if (i >= items_.size()) break;
      if (which(i)) viewport()->update(cardRect(i));
    }
  }
}

// The coroutine starts at once and carries on after its task is dropped, so a click does not wait
// for the page.
void CollectionGrid::openCard(int index) {
  if (index < 0 || index >= items_.size()) return;
  openDetail(route_, items_.at(index));
}

void CollectionGrid::playCard(int index) {
  if (index < 0 || index >= items_.size()) return;
  const CardFacts f = factsOf(items_.at(index));
  playTracks(f.album ? MusicType::album : MusicType::artist, f.sourceType, f.id);
}

// Repaints only the card that loses the play button and the one that gains it. For -1 the
// rectangle is empty, so nothing is updated on that side.
void CollectionGrid::setHovered(int index) {
  if (index == hovered_) return;
  const QRect old = cardRect(hovered_);
  hovered_ = index;
  viewport()->update(old);
  viewport()->update(cardRect(hovered_));
}

// Remembers where the press began, for the drag check in mouseMoveEvent() and the click check in
// mouseReleaseEvent(). The base class is not called, so the list view's own press handling does
// not run.
void CollectionGrid::mousePressEvent(QMouseEvent* e) {
  pressPos_ = e->position().toPoint();
  pressed_ = cardAt(pressPos_);
  pressedOnPlay_ = pressed_ >= 0 && playButtonRect(pressed_).contains(pressPos_);
  e->accept();
}

void CollectionGrid::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if ((e->buttons() & Qt::LeftButton) && pressed_ >= 0 && pressedOnPlay_ &&
      (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
    const int index = pressed_;
    // Forgotten before the drag starts, so later moves cannot start a second drag and the release
    // does not count as a click.
    pressed_ = -1;
    const CardFacts f = factsOf(items_.at(index));
    // The tracks are asked for now, as the drag starts.
    auto payload = TrackPayload::fromTask(
        library::getAudios(f.album ? MusicType::album : MusicType::artist, f.sourceType, f.id));
    const double pw = lumo::playWidthProvider().read();
    std::optional<int> count;
    if (f.count) count = int(*f.count);
    track_tile::startDrag(this, payload, dragWidget(f.name, f.cover, count), QPoint(int(pw / 2 - 10), 10));
    return;
  }
  setHovered(cardAt(pos));
}

// A click needs press and release on the same card with the left button. The place of the release
// then decides between playing and opening. The press is cleared before the early return, so no
// old one remains.
void CollectionGrid::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const int index = cardAt(pos);
  const bool same = index >= 0 && index == pressed_;
  pressed_ = -1;
  if (!same || e->button() != Qt::LeftButton) return;
  if (playButtonRect(index).contains(pos)) playCard(index);
  else openCard(index);
}

void CollectionGrid::leaveEvent(QEvent* e) {
  RowListView::leaveEvent(e);
  // No move event follows once the pointer is outside, so the play button has to be taken away
  // here.
  setHovered(-1);
}

// ---- page ------------------------------------------------------------------------------------

CollectionPage::CollectionPage(QString route, QString emptyText, QWidget* parent)
    : QWidget(parent), grid_(new CollectionGrid(std::move(route))), emptyText_(std::move(emptyText)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid_);
  state_ = new StateOverlay(grid_);
  // The page shows the loading view until showItems() or showError() is called.
  showLoading();
}

QWidget* CollectionPage::stateView() const { return state_->view(); }

void CollectionPage::showLoading() {
  // The cards are removed in every state that puts a view over the grid, so old ones neither show
  // behind it nor take clicks.
  grid_->setItems({});
  state_->set(supply::loadingWidget());
}

void CollectionPage::showError(const QString& error) {
  grid_->setItems({});
  state_->set(supply::errorWidget(QStringLiteral("Error: ") + error));
}

void CollectionPage::showItems(QList<CollectionGrid::Item> items) {
  if (items.isEmpty()) {
    grid_->setItems({});
    state_->set(noMusicView(true, emptyText_));
    return;
  }
  // Takes the state view off again before the cards are set.
  state_->set(nullptr);
  grid_->setItems(std::move(items));
}
