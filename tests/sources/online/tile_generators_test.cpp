// The tile layout generators with seeded random sources: the weight rule as
// a table of neighbour patterns, and the shapes every run must keep.

#include "sources/online/tile_generators.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace netease_service;

namespace {

// Runs `generate` over many seeds.
template <typename F>
void forSeeds(F check, quint32 seeds = 400) {
  for (quint32 seed = 1; seed <= seeds; ++seed) {
    // Names the seed in a failure's output, so the same layout can be built again. An ASSERT
    // inside `check` returns from that lambda only, so the loop still goes on to the next seed.
    SCOPED_TRACE(seed);
    check(seed);
  }
}

TEST(TileGenerators, NoCardsNoTiles) {
  EXPECT_TRUE(generatePatternWithConstraints(0, seededDraw(1)).isEmpty());
  EXPECT_TRUE(sideGeneratePatternWithConstraints(0, seededDraw(1)).isEmpty());
}

TEST(TileGenerators, FewCardsAreAllSmall) {
  // W of 1 or 2 leaves no room for a large tile with a column to its right.
  forSeeds([](quint32 seed) {
    // The width here is (n + 7) / 8 columns: 16 cards give 23 / 8 = 2, and 17 would be the first
    // count to give 3.
    for (int n = 1; n <= 16; ++n)
      for (const GridTile& t : generatePatternWithConstraints(n, seededDraw(seed))) ASSERT_EQ(t, smallTile) << n;
    // The side layout is (n + 3) / 4 columns wide: 8 cards give 11 / 4 = 2, and 9 would give 3.
    for (int n = 1; n <= 8; ++n)
      for (const GridTile& t : sideGeneratePatternWithConstraints(n, seededDraw(seed))) ASSERT_EQ(t, smallTile) << n;
  }, 100);
}

// `occupied` is keyed "row-column". A cell is false where a large tile covers it and true where a
// small one does; a missing key means nothing is placed there.
struct WeightCase {
  const char* name;
  Occupancy occupied;
  int row, column, weight;
};

TEST(TileGenerators, WeightFollowsTheNeighbours) {
  // The rows fit a base of 6, plus 1 for a pair of small cells and minus 2 for a pair of large
  // ones, counted separately above (columns c and c + 1) and to the left (c - 2 and c - 1). Under
  // a large tile with small ones to the left, that is 6 - 2 + 1 = 5.
  const std::vector<WeightCase> cases{
      {"nothing above", {}, 0, 0, 6},
      {"nothing above, later column", {}, 0, 5, 6},
      {"both above false", {{"0-3", false}, {"0-4", false}}, 1, 3, 4},
      {"only one above false", {{"0-3", false}, {"0-4", true}}, 1, 3, 6},
      {"both above true", {{"0-3", true}, {"0-4", true}}, 1, 3, 7},
      {"two small tiles to the left from column 2", {{"2-0", true}, {"2-1", true}}, 2, 2, 7},
      {"two small tiles to the left in column 1 do not count", {{"2-0", true}, {"2--1", true}}, 2, 1, 6},
      {"two large-tile cells to the left", {{"0-3", false}, {"0-4", false}}, 0, 5, 4},
      {"under a large tile, large to the left", {{"0-4", false}, {"0-5", false}, {"1-2", false}, {"1-3", false}},
       1, 4, 2},
      {"small above and small to the left", {{"0-4", true}, {"0-5", true}, {"1-2", true}, {"1-3", true}}, 1, 4, 8},
      {"under a large tile, small to the left", {{"0-4", false}, {"0-5", false}, {"1-2", true}, {"1-3", true}}, 1, 4,
       5},
  };
  for (const auto& c : cases) EXPECT_EQ(calculateRandomValue(c.occupied, c.row, c.column), c.weight) << c.name;
}

TEST(TileGenerators, MarkOccupiedSetsTheFourCellsFalse) {
  // Cell 3-4 starts as true, so the test also shows that marking overwrites an earlier entry.
  Occupancy occupied{{"3-4", true}};
  markOccupied(occupied, 2, 3);
  EXPECT_EQ(occupied, (Occupancy{{"2-3", false}, {"2-4", false}, {"3-3", false}, {"3-4", false}}));
}

TEST(TileGenerators, NeverShorterThanTheCards) {
  forSeeds([](quint32 seed) {
    for (int n : {1, 9, 17, 33, 50, 100, 101}) {
      ASSERT_GE(generatePatternWithConstraints(n, seededDraw(seed)).size(), n);
      ASSERT_GE(sideGeneratePatternWithConstraints(n, seededDraw(seed)).size(), n);
    }
  });
}

TEST(TileGenerators, LargeTilesAppearAndNeverStandSideBySideInTheFirstRow) {
  int large = 0;
  forSeeds([&large](quint32 seed) {
    for (int n : {60, 100}) {
      for (const bool side : {false, true}) {
        const auto tiles = side ? sideGeneratePatternWithConstraints(n, seededDraw(seed))
                                : generatePatternWithConstraints(n, seededDraw(seed));
        // For 60 cards this is 63 / 4 = 15 columns in the side layout and 67 / 8 = 8 in the
        // popular one.
        const int width = side ? (n + 3) / 4 : (n + 7) / 8;
        // Walk the first row: a large tile is never directly followed by another.
        int column = 0;
        bool previousLarge = false;
        for (const GridTile& t : tiles) {
          // Once the spans reach the width, the next tile belongs to a later row, where this rule
          // is not checked.
          if (column >= width) break;
          const bool isLarge = t == largeTile;
          ASSERT_FALSE(isLarge && previousLarge) << "n " << n << (side ? " side" : " popular");
          // Counted over the whole run of seeds, since a single layout may hold no large tile.
          large += isLarge;
          previousLarge = isLarge;
          column += t.columnSpan;
        }
      }
    }
  });
  EXPECT_GT(large, 0);  // the rule is exercised, not vacuous
}

TEST(TileGenerators, OneSeedGivesOneLayout) {
  EXPECT_EQ(generatePatternWithConstraints(100, seededDraw(7)), generatePatternWithConstraints(100, seededDraw(7)));
  EXPECT_EQ(sideGeneratePatternWithConstraints(40, seededDraw(7)),
            sideGeneratePatternWithConstraints(40, seededDraw(7)));
}

TEST(TileGenerators, SampleSizeDrawsDistinctItems) {
  const QList<int> items{1, 2, 3, 4, 5, 6, 7};
  EXPECT_TRUE(sampleSize(items, 0, seededDraw(1)).isEmpty());
  EXPECT_TRUE(sampleSize(items, -3, seededDraw(1)).isEmpty());
  EXPECT_TRUE(sampleSize(QList<int>(), 3, seededDraw(1)).isEmpty());
  bool reordered = false;
  forSeeds([&](quint32 seed) {
    // Asking for 20 of 7 items gives the 7, compared as sets because the order is random.
    const auto all = sampleSize(items, 20, seededDraw(seed));
    ASSERT_EQ(all.size(), items.size());
    ASSERT_EQ(QSet<int>(all.begin(), all.end()), QSet<int>(items.begin(), items.end()));
    // One seed may happen to return the input order, so a change is required from at least one of
    // the 50.
    reordered = reordered || all != items;
    const auto three = sampleSize(items, 3, seededDraw(seed));
    ASSERT_EQ(three.size(), 3);
    ASSERT_EQ(QSet<int>(three.begin(), three.end()).size(), 3);
  }, 50);
  EXPECT_TRUE(reordered);
}

}  // namespace
