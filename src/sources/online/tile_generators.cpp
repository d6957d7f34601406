#include "sources/online/tile_generators.h"

#include <QRandomGenerator>

#include <memory>

namespace netease_service {
namespace {

QString key(int row, int column) { return QString::number(row) + QLatin1Char('-') + QString::number(column); }

// The cell's entry: true, false, or absent (counts as neither).
bool is(const Occupancy& occupied, int row, int column, bool value) {
  const auto it = occupied.constFind(key(row, column));
  return it != occupied.constEnd() && *it == value;
}

// The walk both generators share: where it stands, what it placed.
struct Walk {
  explicit Walk(int columns) : width(columns) {}
  int width;
  int row = 0;
  int column = 0;
  int extra = 0;
  Occupancy occupied;
  QList<GridTile> tiles;

  void advance(int columns) {
    column += columns;
    if (column >= width) {
      column = 0;
      ++row;
    }
  }

  // One tile at the current cell.
  void choose(const Draw& draw) {
    const int weight = calculateRandomValue(occupied, row, column);
    // A large tile must leave one more column to its right in the row.
    if (draw(weight) > 3 && column + 2 < width) {
      tiles.append(largeTile);
      markOccupied(occupied, row, column);
      extra += 2;
      advance(2);
    } else {
      tiles.append(smallTile);
      occupied.insert(key(row, column), true);
      advance(1);
    }
  }
};

int ceilDiv(int n, int d) { return (n + d - 1) / d; }

}  // namespace

Draw unseededDraw() {
  return [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
}

Draw seededDraw(quint32 seed) {
  auto generator = std::make_shared<QRandomGenerator>(seed);
  return [generator](int bound) { return int(generator->bounded(bound)); };
}

int calculateRandomValue(const Occupancy& occupied, int row, int column) {
  int w = is(occupied, row - 1, column, false) && is(occupied, row - 1, column + 1, false) ? 4 : 6;
  const bool twoToTheLeft = column > 1;
  if (twoToTheLeft && is(occupied, row, column - 1, false) && is(occupied, row, column - 2, false)) w -= 2;
  if (is(occupied, row - 1, column, true) && is(occupied, row - 1, column + 1, true)) w += 1;
  if (twoToTheLeft && is(occupied, row, column - 1, true) && is(occupied, row, column - 2, true)) w += 1;
  return w;
}

void markOccupied(Occupancy& occupied, int row, int column) {
  occupied.insert(key(row, column), false);
  occupied.insert(key(row, column + 1), false);
  occupied.insert(key(row + 1, column), false);
  occupied.insert(key(row + 1, column + 1), false);
}

QList<GridTile> generatePatternWithConstraints(int n, const Draw& draw) {
  if (n <= 0) return {};
  Walk walk(ceilDiv(n, 8));
  // A cell a large tile of the row above covers still gets a tile here: the
  // popular grid places cards densely and only borrows the weights.
  for (int i = 0; i < n + walk.extra; ++i) walk.choose(draw);
  return walk.tiles;
}

QList<GridTile> sideGeneratePatternWithConstraints(int n, const Draw& draw) {
  if (n <= 0) return {};
  Walk walk(ceilDiv(n, 4));
  for (int i = 0; i < n + walk.extra; ++i) {
    if (walk.occupied.contains(key(walk.row, walk.column))) {
      walk.occupied.insert(key(walk.row, walk.column), false);
      walk.advance(1);
    } else {
      walk.choose(draw);
    }
  }
  return walk.tiles;
}

}  // namespace netease_service
