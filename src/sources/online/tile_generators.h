#pragma once

// The tile sizes of the staggered album grids (popular, light side, dark
// side). Nothing is stored: each delivery of a feed walks an imagined grid of
// W columns cell by cell and draws, for each cell, whether a large (2 x 2) or
// a small (1 x 1) tile starts there; the range of the draw depends on the
// tiles already placed above and to the left (`calculateRandomValue`).
//
// Pure functions. The random source is an argument: `unseededDraw()` for
// the program, `seededDraw(seed)` for tests and benchmarks that must repeat.

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace netease_service {

struct GridTile {
  int columnSpan = 1;
  int rowSpan = 1;
  friend bool operator==(const GridTile&, const GridTile&) = default;
};
inline constexpr GridTile smallTile{1, 1};
inline constexpr GridTile largeTile{2, 2};

// Cell "r-c" → true: a small tile stands there; false: one of the four cells
// of a large tile. A cell without an entry is neither.
using Occupancy = QHash<QString, bool>;

// A uniform integer in 0 .. bound - 1 (bound > 0).
using Draw = std::function<int(int bound)>;
Draw unseededDraw();
Draw seededDraw(quint32 seed);

// The weight w (2 .. 8) of the cell: the draw for it is uniform in 0 .. w - 1,
// and a draw above 3 starts a large tile.
int calculateRandomValue(const Occupancy& occupied, int row, int column);
// Marks the four cells of a large tile at (row, column) as false.
void markOccupied(Occupancy& occupied, int row, int column);

// The popular page's tiles: W = ceil(n / 8); at least n tiles.
QList<GridTile> generatePatternWithConstraints(int n, const Draw& draw);
// The light- and dark-side pages' tiles: W = ceil(n / 4); cells under a
// large tile of the row above get no tile; at least n tiles.
QList<GridTile> sideGeneratePatternWithConstraints(int n, const Draw& draw);

// min(k, size) distinct items of `items` in the order drawn; [] when k <= 0.
template <typename T>
QList<T> sampleSize(QList<T> items, int k, const Draw& draw) {
  QList<T> out;
  if (k <= 0) return out;
  while (out.size() < k && !items.isEmpty()) out.append(items.takeAt(draw(int(items.size()))));
  return out;
}

}  // namespace netease_service
