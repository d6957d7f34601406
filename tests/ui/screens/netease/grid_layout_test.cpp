// Where the Netease grids put their tiles: the staggered placement as a
// table of spans and cells, the square cells' rectangles, and the top-list
// columns.

#include "ui/screens/netease/grid_layout.h"

#include <gtest/gtest.h>

namespace {

using grid_layout::Cell;
using netease_service::GridTile;

// Expected cells read column, row, columns spanned, rows spanned, so a large tile ends in 2, 2 and
// a small one in 1, 1.
constexpr GridTile S = netease_service::smallTile;
constexpr GridTile L = netease_service::largeTile;

struct Case {
  const char* name;
  int columns;
  QList<GridTile> spans;
  QList<Cell> cells;
};

// A run's top is set by the lowest-reaching of its columns. After three small tiles in four
// columns the columns end at 1, 1, 1, 0, so both cells of a large tile can start no higher than
// row 1 in any run; the leftmost wins and cell 3, 0 stays empty.
TEST(GridLayout, EachTileTakesTheLeftmostRunWhoseTopIsHighest) {
  const QList<Case> cases{
      {"eight columns", 8, {L, S, S, L, S, S, S, S, L},
       {{0, 0, 2, 2}, {2, 0, 1, 1}, {3, 0, 1, 1}, {4, 0, 2, 2}, {6, 0, 1, 1}, {7, 0, 1, 1}, {2, 1, 1, 1},
        {3, 1, 1, 1}, {6, 1, 2, 2}}},
      {"four columns", 4, {S, L, S, S, L, S},
       {{0, 0, 1, 1}, {1, 0, 2, 2}, {3, 0, 1, 1}, {0, 1, 1, 1}, {0, 2, 2, 2}, {3, 1, 1, 1}}},
      // A large tile skips a run with one low column and one high column.
      {"large after a gap", 4, {S, S, S, L}, {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {0, 1, 2, 2}}},
      {"small tiles only", 4, {S, S, S, S, S}, {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1}, {0, 1, 1, 1}}},
      {"nothing", 8, {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grid_layout::placeStaggered(c.spans, c.columns), c.cells) << c.name;
}

TEST(GridLayout, CellsAreSquareAndALargeTileSpansTwoCellsAndASpacing) {
  const QList<Cell> cells = grid_layout::placeStaggered({L, S, S}, 8);
  // (1000 - 7 * 8) / 8 = 118.
  EXPECT_EQ(grid_layout::cellSide(1000, 8, 8), 118);
  // The side rounds down: 947 / 8 is 118.375, which leaves 3 pixels over.
  EXPECT_EQ(grid_layout::cellSide(1003, 8, 8), 118);
  const QList<QRect> rects = grid_layout::staggeredRects(cells, 1000, 8, 8);
  // Two cells and a spacing are 2 * 118 + 8 = 244; columns step by 126, so column 2 starts at 252.
  EXPECT_EQ(rects.at(0), QRect(0, 0, 244, 244));
  EXPECT_EQ(rects.at(1), QRect(252, 0, 118, 118));
  EXPECT_EQ(rects.at(2), QRect(378, 0, 118, 118));
  EXPECT_EQ(grid_layout::extentOf(rects), 244);
  EXPECT_EQ(grid_layout::extentOf({}), 0);
}

TEST(GridLayout, TopListTilesStayAtMost240Wide) {
  struct Width {
    int width, columns, tileWidth;
  };
  // Each step past a full row adds a column: 4 * 240 + 3 * 16 = 1008 still fits four, 1009 needs
  // five.
  for (const Width& w : QList<Width>{{1000, 4, 238}, {240, 1, 240}, {241, 2, 112}, {1008, 4, 240}, {1009, 5, 189}}) {
    EXPECT_EQ(grid_layout::toplistColumns(w.width), w.columns) << w.width;
    // One tile more than a row holds, so the last one wraps.
    const QList<QRect> rects = grid_layout::toplistRects(w.columns + 1, w.width);
    EXPECT_LE(rects.at(0).width(), 240) << w.width;
    // Within 1, as 241 gives (241 - 16) / 2 = 112.5.
    EXPECT_NEAR(rects.at(0).width(), w.tileWidth, 1) << w.width;
    EXPECT_EQ(rects.at(0).height(), 176);
    // The next row starts 16 below.
    EXPECT_EQ(rects.at(w.columns), QRect(0, 192, rects.at(0).width(), 176)) << w.width;
  }
  const QList<QRect> four = grid_layout::toplistRects(4, 1000);
  EXPECT_EQ(four.at(1).left(), 238 + 16);
  EXPECT_EQ(four.at(3).right(), 999);
}

}  // namespace
