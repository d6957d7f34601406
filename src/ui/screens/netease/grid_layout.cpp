/*
 * Turns tile spans and a width into pixel rectangles for two kinds of grid, without keeping state
 * between calls. The staggered kind takes two steps: placeStaggered chooses whole cells, then
 * staggeredRects scales them, so both need the same column count. The top-list kind goes straight
 * from a tile count to rectangles, and extentOf measures either result.
 */
#include "ui/screens/netease/grid_layout.h"

#include <algorithm>
#include <cmath>

namespace grid_layout {

QList<Cell> placeStaggered(const QList<netease_service::GridTile>& spans, int columns) {
  QList<Cell> cells;
  if (columns <= 0) return cells;
  cells.reserve(spans.size());
  // The first free row of each column.
  QList<int> tops(columns, 0);
  for (const auto& span : spans) {
    const int width = std::clamp(span.columnSpan, 1, columns);
    int bestColumn = 0;
    int bestTop = -1;
    for (int c = 0; c + width <= columns; ++c) {
      const int top = *std::max_element(tops.begin() + c, tops.begin() + c + width);
      // The strict comparison keeps the leftmost of equal runs. With tops 2, 0, 0, 1 a tile two
      // columns wide sees 2, 0 and 1, and takes column 1, row 0.
      if (bestTop < 0 || top < bestTop) {
        bestTop = top;
        bestColumn = c;
      }
    }
    const int height = std::max(span.rowSpan, 1);
    for (int c = bestColumn; c < bestColumn + width; ++c) tops[c] = bestTop + height;
    cells.append({bestColumn, bestTop, width, height});
  }
  return cells;
}

int cellSide(int width, int columns, int spacing) {
  if (columns <= 0) return 0;
  // Width 805, 8 columns and spacing 8 give 749 / 8 = 93, with 5 pixels over.
  return std::max(0, (width - (columns - 1) * spacing) / columns);
}

QList<QRect> staggeredRects(const QList<Cell>& cells, int width, int columns, int spacing) {
  // Whole pixels, so every tile is exactly square; the few pixels the
  // division leaves stay free at the right.
  const int side = cellSide(width, columns, spacing);
  const int pitch = side + spacing;
  QList<QRect> rects;
  rects.reserve(cells.size());
  for (const Cell& c : cells)
    rects.append(QRect(c.column * pitch, c.row * pitch, c.columnSpan * pitch - spacing, c.rowSpan * pitch - spacing));
  return rects;
}

int extentOf(const QList<QRect>& rects) {
  int bottom = 0;
  for (const QRect& r : rects) bottom = std::max(bottom, r.y() + r.height());
  return bottom;
}

int toplistColumns(int width) {
  const int pitch = kToplistMaxWidth + kToplistSpacing;
  // Width 1000 gives 1016 / 256 = 3.97, so 4 columns, each 238 wide.
  return std::max(1, int(std::ceil(double(width + kToplistSpacing) / pitch)));
}

QList<QRect> toplistRects(int count, int width) {
  const int columns = toplistColumns(width);
  const double tile = std::max(0.0, double(width - (columns - 1) * kToplistSpacing) / columns);
  const double pitch = tile + kToplistSpacing;
  QList<QRect> rects;
  rects.reserve(count);
  for (int i = 0; i < count; ++i) {
    const int column = i % columns;
    // Rounding both edges from the exact pitch keeps rounding errors from adding up across a row.
    const int left = int(std::lround(column * pitch));
    const int right = int(std::lround(column * pitch + tile));
    rects.append(QRect(left, (i / columns) * (kToplistHeight + kToplistSpacing), right - left, kToplistHeight));
  }
  return rects;
}

}  // namespace grid_layout
