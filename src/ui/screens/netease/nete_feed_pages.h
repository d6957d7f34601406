#pragma once

// The four Netease tabs: `PopularPage` ("/popular"), `ToplistPage`
// ("/toplist"), `LightSidePage` ("/light_side") and `DarkSidePage`
// ("/dark_side").
//
// While the remote switch text "netePermission" is set a page shows that
// text alone (TextStyles::searchTitle) and never asks its feed. Otherwise it
// watches its feed (netease_service's OnceFeed: one build per run, shared by
// every visit): the loading view, then the grid of cover tiles in a scroll
// view whose top and bottom edges fade, or the error view naming what failed
// ("无法连接 网易云音乐：连接超时") with "重试", which asks the feed again. The
// grid fades in on every page but the popular one.
//
// The grids lay their tiles out themselves (grid_layout.h): a staggered grid
// of square cells, 8 columns on the popular page and 4 on the side pages,
// spacing 8; the top lists as many columns as keep a tile at most 240 wide,
// 176 high, spacing 16.
//
// UI thread only.

#include "sources/online/netease_service.h"
#include "ui/screens/netease/grid_layout.h"

#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class NeteCardTile;


// The tiles of one feed, placed at the width the grid is given.
class NeteGrid : public QWidget {
  Q_OBJECT
 public:
  // `columns` 0: the top-list grid; else a staggered grid of that many
  // columns with `spans` (one per tile).
  NeteGrid(QList<NeteCardTile*> tiles, QList<netease_service::GridTile> spans, int columns,
           QWidget* parent = nullptr);

  const QList<NeteCardTile*>& tiles() const { return tiles_; }
  // Places every tile for `width` and takes the height they need.
  void relayout(int width);

 private:
  QList<NeteCardTile*> tiles_;
  QList<grid_layout::Cell> cells_;
  int columns_;
};

class NeteFeedPage : public QWidget {
  Q_OBJECT
 public:
  enum class View { permission, loading, error, grid };
  View view() const { return view_; }
  // The grid's scroll view and grid, once the data came (else null).
  QScrollArea* scrollArea() const { return scroll_; }
  NeteGrid* grid() const { return grid_; }
  const QString& route() const { return route_; }

 protected:
  using Feed = std::function<QCoro::Task<netease_service::AlbumFeed>()>;
  // `columns` 0: the top-list grid; `retry` lets the feed build again after a failure.
  NeteFeedPage(QString route, int columns, bool fade, Feed feed, std::function<void()> retry, QWidget* parent);

 private:
  QCoro::Task<> load();
  void showContent(QWidget* content, View view);
  void showGrid(const netease_service::AlbumFeed& feed);

  QString route_;
  Feed feed_;
  std::function<void()> retry_;
  int columns_;
  bool fade_;
  View view_ = View::loading;
  QPointer<QWidget> content_;
  QPointer<QScrollArea> scroll_;
  QPointer<NeteGrid> grid_;
};

class PopularPage : public NeteFeedPage {
  Q_OBJECT
 public:
  explicit PopularPage(QWidget* parent = nullptr);
};

class ToplistPage : public NeteFeedPage {
  Q_OBJECT
 public:
  explicit ToplistPage(QWidget* parent = nullptr);
};

class LightSidePage : public NeteFeedPage {
  Q_OBJECT
 public:
  explicit LightSidePage(QWidget* parent = nullptr);
};

class DarkSidePage : public NeteFeedPage {
  Q_OBJECT
 public:
  explicit DarkSidePage(QWidget* parent = nullptr);
};

// Registers the four pages and the detail page (NeteAlbumDetail) in
// pageRegistry() under their route tables' page names.
void registerNetePages();
