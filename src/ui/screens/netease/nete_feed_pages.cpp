/*
 * Shows one feed of cards as a scrolling grid, with a loading and an error view before it or a
 * plain text instead of it. The concrete pages differ in the arguments they hand to NeteFeedPage,
 * whose constructor starts the load. load() awaits the feed, and showGrid() makes the tiles, hands
 * them to a NeteGrid and ties that grid to the viewport's width. Each view goes through
 * showContent(), which replaces the previous one and records which is up.
 */
#include "ui/screens/netease/nete_feed_pages.h"

#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "ui/kit/material/text.h"
#include "ui/kit/retire.h"
#include "ui/kit/text_styles.h"
#include "ui/screens/netease/nete_album_detail.h"
#include "ui/screens/netease/nete_tiles.h"
#include "ui/shared/routers/router_view.h"
#include "ui/shared/supply/supply.h"
#include "ui/shared/widgets/edge_fade.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using netease_service::AlbumFeed;
using netease_service::GridTile;

namespace {
constexpr int kStaggeredSpacing = 8;

// Follows the viewport's width: the grid is as wide as the view and as tall
// as its tiles need.
class WidthFollower : public QObject {
 public:
  // The grid is the parent, so the filter is deleted together with the grid it calls.
  WidthFollower(QScrollArea* area, NeteGrid* grid) : QObject(grid), area_(area), grid_(grid) {
    area->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) grid_->relayout(area_->viewport()->width());
    // False passes the event on, so the viewport still handles its own resize.
    return false;
  }

 private:
  QScrollArea* area_;
  NeteGrid* grid_;
};
}  // namespace

NeteGrid::NeteGrid(QList<NeteCardTile*> tiles, QList<GridTile> spans, int columns, QWidget* parent)
    : QWidget(parent), tiles_(std::move(tiles)), columns_(columns) {
  setObjectName(QStringLiteral("neteGrid"));
  // The tiles arrive without a parent; from here on the grid owns them.
  for (NeteCardTile* t : tiles_) t->setParent(this);
  if (columns_ > 0) {
    // One tile per card: tiles beyond the cards are not used; a card
    // without a tile (never from the generators) stands small.
    spans.resize(tiles_.size(), netease_service::smallTile);
    cells_ = grid_layout::placeStaggered(spans, columns_);
  }
}

void NeteGrid::relayout(int width) {
  // The top-list grid ignores spans, so cells_ stays empty for it and the tile count is enough.
  // Either branch gives one rectangle per tile in tile order, which the indexing below relies on.
  const QList<QRect> rects = columns_ > 0 ? grid_layout::staggeredRects(cells_, width, columns_, kStaggeredSpacing)
                                          : grid_layout::toplistRects(int(tiles_.size()), width);
  for (int i = 0; i < tiles_.size(); ++i) tiles_[i]->setGeometry(rects[i]);
  // The scroll area does not resize its widget, so the grid must set its own size here or there
  // would be nothing to scroll.
  setFixedSize(width, grid_layout::extentOf(rects));
}

NeteFeedPage::NeteFeedPage(QString route, int columns, bool fade, Feed feed, std::function<void()> retry,
                           QWidget* parent)
    : QWidget(parent),
      route_(std::move(route)),
      feed_(std::move(feed)),
      retry_(std::move(retry)),
      columns_(columns),
      fade_(fade) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Read once, at construction: a later change of the text shows only on a page made after it.
  const QString permission = sNetePermission().get();
  if (!permission.isEmpty()) {
    // The switch's own words, shown as plain text.
    TextFields f;
    f.text = permission;
    f.style = TextStyles::searchTitle();
    f.textAlign = Qt::AlignCenter;
    auto* text = new kit::Text(f);
    text->setObjectName(QStringLiteral("netePermission"));
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->addWidget(text, 0, 0, Qt::AlignCenter);
    showContent(box, View::permission);
    return;
  }
  // The feed is asked while the base class is still being constructed, so the feed callback must
  // not count on anything the concrete page sets up in its own constructor body.
  load();
}

QCoro::Task<> NeteFeedPage::load() {
  showContent(supply::loadingWidget(), View::loading);
  QPointer<NeteFeedPage> self(this);
  std::optional<AlbumFeed> got;
  QString failed;
  try {
    auto watching = feed_();
    got = co_await std::move(watching);
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("%1: the Netease feed failed: %2").arg(route_, QString::fromUtf8(e.what())));
    failed = failure::cannotReach(QCoreApplication::translate("Netease", "网易云音乐"), e);
  }
  // The page can be deleted while the feed is awaited; the members may be touched only after this
  // check.
  if (!self) co_return;
  // An empty result means the catch block ran, so the failure text is filled in by now.
  if (!got) {
    showContent(supply::errorWidget(failed,
                                    [this] {
                                      // The order matters: retry_() lets the feed build again,
                                      // while load() alone would watch the build that has already
                                      // failed.
                                      retry_();
                                      load();
                                    }),
                View::error);
    co_return;
  }
  showGrid(*got);
}

void NeteFeedPage::showGrid(const AlbumFeed& feed) {
  QList<NeteCardTile*> tiles;
  tiles.reserve(feed.cards.size());
  for (const NeteAlbum& card : feed.cards) {
    if (columns_ > 0) tiles.append(new NeteAlbumWidget(card, route_));
    else tiles.append(new NeteToplistWidget(card));
  }
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("neteScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The grid's height follows from its width and its tiles, so relayout() sets the size and the
  // scroll area must leave it alone.
  scroll->setWidgetResizable(false);
  // The page's background shows through, as on the other scrolling pages.
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  auto* grid = new NeteGrid(std::move(tiles), feed.tiles, columns_);
  scroll->setWidget(grid);
  grid->setAutoFillBackground(false);
  new WidthFollower(scroll, grid);
  // The first layout cannot wait for a resize event: the viewport may already have its size, and
  // until a resize came the tiles would stand unplaced.
  grid->relayout(scroll->viewport()->width());
  EdgeFade::install(scroll);
  scroll_ = scroll;
  grid_ = grid;
  // With a fade the wrapper is the page's content, but scroll_ still names the scroll area itself,
  // so scrollArea() answers the same either way.
  showContent(fade_ ? supply::buildFade(scroll) : scroll, View::grid);
}

void NeteFeedPage::showContent(QWidget* content, View view) {
  // The error view's retry button leads here through load(), so the content being replaced can be
  // the one whose callback is still running. On the first call there is none.
  if (content_) kit::retire(content_);
  content_ = content;
  view_ = view;
  layout()->addWidget(content);
  content->show();
}

PopularPage::PopularPage(QWidget* parent)
    : NeteFeedPage(
          QStringLiteral("popular"), 8, false, [] { return netease_service::popularProvider().watch(); },
          [] { netease_service::popularProvider().retry(); }, parent) {
  setObjectName(QStringLiteral("PopularPage"));
}

namespace {
// Adapts a plain list of cards to the feed type the base page expects. The tile spans stay empty,
// which is fine because the page passes 0 columns and that grid never reads them.
QCoro::Task<AlbumFeed> toplistFeed() {
  auto watching = netease_service::toplistProvider().watch();
  AlbumFeed feed;
  feed.cards = co_await std::move(watching);
  co_return feed;
}
}  // namespace

ToplistPage::ToplistPage(QWidget* parent)
    : NeteFeedPage(QStringLiteral("toplist"), 0, true, toplistFeed, [] { netease_service::toplistProvider().retry(); },
                   parent) {
  setObjectName(QStringLiteral("ToplistPage"));
}

// Four columns make large cells: in a view 800 wide each is (800 - 24) / 4 = 194 pixels, against
// 93 with the popular page's eight.
LightSidePage::LightSidePage(QWidget* parent)
    : NeteFeedPage(
          QStringLiteral("light_side"), 4, true, [] { return netease_service::lightSideProvider().watch(); },
          [] { netease_service::lightSideProvider().retry(); }, parent) {
  setObjectName(QStringLiteral("LightSidePage"));
}

DarkSidePage::DarkSidePage(QWidget* parent)
    : NeteFeedPage(
          QStringLiteral("dark_side"), 4, true, [] { return netease_service::darkSideProvider().watch(); },
          [] { netease_service::darkSideProvider().retry(); }, parent) {
  setObjectName(QStringLiteral("DarkSidePage"));
}

void registerNetePages() {
  auto& registry = pageRegistry();
  registry.insert(QStringLiteral("PopularPage"), [](const RouteState&) { return new PopularPage; });
  registry.insert(QStringLiteral("ToplistPage"), [](const RouteState&) { return new ToplistPage; });
  registry.insert(QStringLiteral("LightSidePage"), [](const RouteState&) { return new LightSidePage; });
  registry.insert(QStringLiteral("DarkSidePage"), [](const RouteState&) { return new DarkSidePage; });
  // One detail class serves several feeds, so it takes its route name from the state instead of a
  // fixed string.
  registry.insert(QStringLiteral("NeteAlbumDetail"),
                  [](const RouteState& state) { return new NeteAlbumDetail(state.name); });
}
