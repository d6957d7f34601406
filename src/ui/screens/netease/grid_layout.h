#pragma once

// Where the tiles of the Netease grids stand. Pure functions of the tiles'
// spans and the width at hand, so the pages and their tests share one
// answer.
//
// The staggered grids (popular, light side, dark side) have square cells in
// a fixed number of columns; tiles go in card order, and each takes the
// leftmost run of columns whose top (the lowest free row over the run) is
// the highest up. A 2 x 2 tile is two cells plus one spacing each way.
//
// The top-list grid has as many columns as keep a tile at most 240 wide
// (ceil((width + spacing) / (240 + spacing))), each tile 176 high.

#include "sources/online/tile_generators.h"

#include <QList>
#include <QRect>

namespace grid_layout {

// A tile's place in whole cells.
struct Cell {
  int column = 0;
  int row = 0;
  int columnSpan = 1;
  int rowSpan = 1;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The cells of the tiles in order; a span wider than the grid is narrowed
// to it.
QList<Cell> placeStaggered(const QList<netease_service::GridTile>& spans, int columns);

// The side of one square cell, in whole pixels.
int cellSide(int width, int columns, int spacing);
// The rectangles of `cells` in a grid `width` wide.
QList<QRect> staggeredRects(const QList<Cell>& cells, int width, int columns, int spacing);
// The height the rectangles need (0 for none).
int extentOf(const QList<QRect>& rects);

inline constexpr int kToplistMaxWidth = 240;
inline constexpr int kToplistHeight = 176;
inline constexpr int kToplistSpacing = 16;

int toplistColumns(int width);
// The rectangles of `count` top-list tiles in a grid `width` wide.
QList<QRect> toplistRects(int count, int width);

}  // namespace grid_layout
