/*
 * Checks how a playback position is turned into a lyric line, and how a dragged slider gets its
 * label from the texts kept by second. A LyricTool remembers its last index, label and slider
 * position, so the order of calls within a test matters. Tests whose answers depend on that
 * history start from a fresh tool. The last test works on the process-wide provider and leaves an
 * empty tool in it.
 */
#include "lyrics/krc.h"
#include "lyrics/lrc.h"
#include "lyrics/lyric_tool.h"
#include "lyrics/qrc.h"

#include <gtest/gtest.h>

using namespace lumo;
using std::chrono::milliseconds;
using std::chrono::microseconds;

namespace {

LyricTool toolOf(const QString& lrc) { return LyricTool(Lrc::fromLrcText(lrc, lyricSeparator())); }

// Compares addresses, since a parsed line could hold the same empty text as the default line.
bool isDefault(const LyricLinePtr& line) { return line.get() == LrcLine::defaultLine().get(); }

}  // namespace

TEST(LyricTool, CurrentLineIsTheLastOneStartingStrictlyBeforeThePosition) {
  // Positions are given in microseconds to reach below one millisecond: 10'000'999 is cut to
  // 10,000 ms, which is not past the start of "b". At 0 no line has begun, yet the index is 0 and
  // not -1.
  struct Case {
    qint64 positionUs;
    int index;
  };
  // "a" at 0 s and "b" at 10 s.
  const Case cases[] = {
      {5'000'000, 0},
      {10'000'000, 0},  // at exactly its start "b" is not current yet
      {10'000'999, 0},  // still 10,000 whole milliseconds
      {10'001'000, 1},
      {0, 0},
  };
  for (const auto& c : cases) {
    LyricTool tool = toolOf(QStringLiteral("[00:00.00]a\n[00:10.00]b"));
    const auto found = tool.get(microseconds(c.positionUs));
    EXPECT_EQ(found.index, c.index) << c.positionUs;
  }
}

TEST(LyricTool, LineMoreThanFiveWholeSecondsAwayGivesTheDefaultLine) {
  struct Case {
    const char* lrc;
    qint64 positionMs;
    int index;
    bool line;  // the line itself (true) or the default line
  };
  // Both times are cut to whole seconds before they are compared: 15999 ms counts as 15, five away
  // from 10, while 16000 ms is six away. The distance counts before a line's start too, as the
  // last two rows show. The index still names the line when the default line is given in its
  // place.
  const Case cases[] = {
      {"[00:00.00]a\n[00:10.00]b", 20000, 1, false},
      {"[00:10.00]b", 15999, 0, true},
      {"[00:10.00]b", 16000, 0, false},
      {"[00:10.90]b", 16500, 0, false},  // 10 and 16 whole seconds, only 5.6 s apart
      {"[00:03.00]b", 1000, 0, true},
      {"[00:30.00]b", 1000, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lrc);
    LyricTool tool = toolOf(QString::fromUtf8(c.lrc));
    const auto found = tool.get(milliseconds(c.positionMs));
    EXPECT_EQ(found.index, c.index);
    EXPECT_EQ(isDefault(found.line), !c.line) << c.positionMs;
  }
}

TEST(LyricTool, ChangedIsRelativeToTheLastLookupByAnyone) {
  LyricTool tool = toolOf(QStringLiteral("[00:00.00]a\n[00:10.00]b"));
  // -1 stands for no lookup yet, so even a first answer of index 0 counts as a change.
  EXPECT_EQ(tool.currentIndex(), -1);
  EXPECT_TRUE(tool.get(milliseconds(1000)).changed);  // first lookup on a new tool
  EXPECT_FALSE(tool.get(milliseconds(1000)).changed);
  EXPECT_FALSE(tool.get(milliseconds(2000)).changed);
  EXPECT_TRUE(tool.get(milliseconds(11000)).changed);
  EXPECT_EQ(tool.currentIndex(), 1);
  // Going back in time is a change like any other; only the index of the previous lookup matters.
  EXPECT_TRUE(tool.get(milliseconds(1000)).changed);
}

TEST(LyricTool, EmptyLyricReportsTheDefaultLineChangedOnce) {
  auto tool = LyricTool::empty();
  EXPECT_TRUE(tool->textsBySecond().empty());
  EXPECT_FALSE(tool->hasLyric());
  const auto first = tool->get(milliseconds(1000));
  EXPECT_TRUE(first.changed);
  EXPECT_EQ(first.index, 0);
  EXPECT_TRUE(isDefault(first.line));
  // Neither a far position nor a jump back to 0 counts as a change, because the index stays 0.
  for (qint64 p : {1000, 50000, 0}) {
    const auto later = tool->get(milliseconds(p));
    EXPECT_FALSE(later.changed);
    EXPECT_EQ(later.index, 0);
    EXPECT_TRUE(isDefault(later.line));
  }
}

TEST(LyricTool, LinesOutOfTimeOrderFindTheHighestIndexThatBegan) {
  // Word-timed lines keep text order: the lookup goes by list position.
  LyricTool tool(Krc::fromKrcText(QStringLiteral(
      "[1000,1000]<0,1,0>a\n[4000,1000]<0,1,0>b\n[2000,1000]<0,1,0>c\n[3500,1000]<0,1,0>d")));
  // At 4500 ms all four lines have begun and the answer is index 3, although "b" at index 1 has
  // the latest start. At 3700 ms "b" has not begun, but the search goes past it to index 3.
  const std::pair<qint64, int> cases[] = {{500, 0}, {1500, 0}, {2500, 2}, {3700, 3}, {4500, 3}, {2001, 2}};
  for (const auto& [position, index] : cases) EXPECT_EQ(tool.get(milliseconds(position)).index, index) << position;

  LyricTool unsorted(Lrc::fromLrcText(QStringLiteral("[00:05.00]a\n[00:01.00]b\n[00:03.00]c")));
  // Plain LRC lines keep their text order as well: at 2000 ms only "b" has begun, and it stands at
  // index 1.
  EXPECT_EQ(unsorted.get(milliseconds(2000)).index, 1);
  EXPECT_EQ(unsorted.get(milliseconds(4000)).index, 2);
  EXPECT_EQ(unsorted.get(milliseconds(6000)).index, 2);
}

TEST(LyricTool, TextsBySecondKeepsTheFirstPlaceAndTheLastText) {
  LyricTool tool = toolOf(QStringLiteral("[00:10.20]a\n[00:10.80]b\n[00:12.00]Hello\n[00:12.00]你好\n[02:05.00]end"));
  // The keys are total seconds, so 02:05 becomes "125". The stamps 10.20 and 10.80 share the key
  // "10", where the later text wins, but of the two texts stamped 12.00 the first one stays.
  const std::vector<std::pair<QString, QString>> expected{
      {"10", "b"}, {"12", "Hello"}, {"125", "end"}};
  EXPECT_EQ(tool.textsBySecond(), expected);
}

TEST(LyricTool, SliderLabelTakesTheTextOfTheDraggedSecondOrKeepsItsOwn) {
  LyricTool tool = toolOf(QStringLiteral("[00:10.20]a\n[00:10.80]b\n[00:20.00]c"));
  EXPECT_FALSE(tool.sliderLabel().has_value());
  EXPECT_FALSE(tool.sliderPosition().has_value());
  // 10500 ms falls under the key "10", which holds "b".
  tool.set(10500);
  EXPECT_EQ(tool.sliderLabel(), QStringLiteral("b"));
  EXPECT_EQ(tool.sliderPosition(), 10500);
  tool.set(9999);  // key "9" is absent: the label stays
  EXPECT_EQ(tool.sliderLabel(), QStringLiteral("b"));
  EXPECT_EQ(tool.sliderPosition(), 9999);
  // A lookup far from every line clears the label.
  tool.get(milliseconds(60000));
  EXPECT_FALSE(tool.sliderLabel().has_value());
}

TEST(LyricTool, GapLineGivesAnEmptyLabelAtTheStart) {
  LyricTool tool(Qrc::fromQrcText(QStringLiteral("[8000,1000]a(8000,500)")));
  ASSERT_FALSE(tool.textsBySecond().empty());
  // The only line starts at 8 s, so the stretch before it has an entry of its own at second 0,
  // with no text.
  EXPECT_EQ(tool.textsBySecond().front(), (std::pair<QString, QString>{"0", ""}));
  tool.set(500);
  // An optional without a value never equals a QString, so this asks for a label that is present
  // but empty.
  EXPECT_EQ(tool.sliderLabel(), QString());
}

TEST(LyricProvider, StartsWithAnEmptyToolAndTakesNewOnes) {
  // Holds only while no earlier test in the process has left a lyric in the provider.
  EXPECT_FALSE(lyricProvider().read()->hasLyric());
  auto tool = std::make_shared<LyricTool>(Lrc::fromLrcText(QStringLiteral("[00:01.00]x")));
  lyricProvider().set(tool);
  EXPECT_EQ(lyricProvider().read().get(), tool.get());
  // Puts an empty tool back, because the provider outlives this test.
  lyricProvider().set(LyricTool::empty());
}
