/*
 * Checks how LRC text becomes timed lines, first line by line and then as a whole lyric. A single
 * line yields a start, a content and a blank flag; the whole lyric adds the lengths, which depend
 * on the line that follows. Given a separator, the parse also sorts by time and joins lines of one
 * start into one, as in a lyric with its translation; without one, text order stays.
 */
#include "lyrics/lrc.h"

#include <gtest/gtest.h>

#include <optional>

using namespace lumo;
using std::chrono::milliseconds;

namespace {

// A cast to a reference throws std::bad_cast on a line of another type, so the test fails instead
// of reading a wrong object.
const LrcLine& lrcAt(const Lyric& lyric, qsizetype i) { return dynamic_cast<const LrcLine&>(*lyric.lines().at(i)); }

struct LineCase {
  const char16_t* text;
  std::optional<qint64> start;  // none: the text is not a timed line
  const char16_t* content = u"";
  // Set when nothing but white space follows the time tag.
  bool blank = false;
};

}  // namespace

TEST(LrcLine, TimeTagsContentAndBlankFollowTheLineRules) {
  // The first "]" ends the time, which needs a ":"; minutes and seconds are read and a third part
  // is ignored, so "01:02:03" is 60 + 2 = 62 s. Later tags are cut from the content only in the
  // full form: "[00:11.123456]" goes, while "[0:11.12]" and "[00:20]" stay as text. The minutes of
  // the last case are refused although about 6 × 10^18 ms would still fit a qint64.
  const LineCase cases[] = {
      {u"[00:01.005]a", 1004, u"a"},  // 1004.999… truncates
      {u"[00:12.3]a", 12300, u"a"},
      {u"[0:5]a", 5000, u"a"},
      {u"[100:00.00]a", 6000000, u"a"},
      {u"[00:10.00]", 10000, u"", true},
      {u"[00:10.00]   ", 10000, u"", true},
      {u"[00:10.00]\r", 10000, u"", true},
      {u"[00:10.00] la [00:20.00]", 10000, u"la"},
      {u"[00:10.00]la [00:20]", 10000, u"la [00:20]"},
      {u"[00:10.00][00:50.00]la", 10000, u"la"},
      {u"[00:10.00]a[00:11.123456]b", 10000, u"ab"},
      {u"[00:10.00]a[0:11.12]b", 10000, u"a[0:11.12]b"},
      {u"12:34]x", 754000, u"x"},
      {u"[01:02:03]x", 62000, u"x"},
      {u"  [00:01.00]  spaced  ", 1000, u"spaced"},
      {u"[ti:Title]", std::nullopt},
      {u"[offset:0]", std::nullopt},
      {u"plain text", std::nullopt},
      {u"x]y[00:01.00]z", std::nullopt},
      {u"", std::nullopt},
      {u"   ", std::nullopt},
      {u"[00:01.00 no closing bracket", std::nullopt},
      {u"[0001.00]no colon", std::nullopt},
      {u"[00:nan]x", std::nullopt},
      {u"[00:inf]x", std::nullopt},
      {u"[99999999999999:00]x", std::nullopt},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    const auto line = LrcLine::fromLine(text);
    ASSERT_EQ(line.has_value(), c.start.has_value());
    if (!line) continue;
    EXPECT_EQ(line->start.count(), *c.start);
    EXPECT_EQ(line->content(), QString::fromUtf16(c.content));
    EXPECT_EQ(line->blank, c.blank);
    // A line on its own does not know its successor, so its length stays 0 until the whole lyric
    // is parsed.
    EXPECT_EQ(line->length.count(), 0);
  }
}

// A length is the next line's start minus the line's own, in text order: 4000 - 1000 = 3000, then
// 2000 - 4000 = -2000. The last line has no successor and keeps 0, so users of a length must be
// ready for zero and negative values.
TEST(Lrc, LengthsFollowTextOrderAndMayBeNegativeWithoutSeparator) {
  const Lrc lrc = Lrc::fromLrcText(QStringLiteral("[00:01.00]a\n[00:04.00]b\n[00:02.00]c"));
  ASSERT_EQ(lrc.lines().size(), 3);
  EXPECT_EQ(lrcAt(lrc, 0).length.count(), 3000);
  EXPECT_EQ(lrcAt(lrc, 1).length.count(), -2000);
  EXPECT_EQ(lrcAt(lrc, 2).length.count(), 0);
  // Text order is kept without a separator.
  EXPECT_EQ(lrcAt(lrc, 1).content(), QStringLiteral("b"));
}

TEST(Lrc, SeparatorCombinesLinesOfOneStartAndTakesTheLastOnesLength) {
  const QString text = QStringLiteral("[ti:Song]\n[00:01.00]Hello\n[00:05.00]World\n[00:01.00]你好\n[00:05.00]世界\n");
  const Lrc lrc = Lrc::fromLrcText(text, lyricSeparator());
  EXPECT_EQ(lrc.content(), text);
  ASSERT_EQ(lrc.lines().size(), 2);
  EXPECT_EQ(lrcAt(lrc, 0).start.count(), 1000);
  EXPECT_EQ(lrcAt(lrc, 0).content(), QStringLiteral("Hello┃你好"));
  EXPECT_EQ(lrcAt(lrc, 0).length.count(), 4000);
  EXPECT_EQ(lrcAt(lrc, 1).start.count(), 5000);
  EXPECT_EQ(lrcAt(lrc, 1).content(), QStringLiteral("World┃世界"));
  // Counted in text order, "World" would have 1000 - 5000 = -4000; the group takes the 0 of its
  // last line instead.
  EXPECT_EQ(lrcAt(lrc, 1).length.count(), 0);
}

// A group of n lines gets n - 1 separators, whether its parts are empty or not, so three lines
// with an empty middle give "a┃┃b". A reader can therefore split the content and still know which
// part came from which line.
TEST(Lrc, SeparatorKeepsEmptyPartsAndTrimsTheEnd) {
  struct Case {
    const char16_t* text;
    const char16_t* content;
  };
  const Case cases[] = {
      {u"[00:01.00]a\n[00:01.00]\n[00:01.00]b", u"a┃┃b"},
      {u"[00:01.00]a\n[00:01.00]", u"a┃"},
      {u"[00:01.00]a", u"a"},
      {u"[00:01.00]\n[00:01.00]", u"┃"},
  };
  for (const auto& c : cases) {
    const Lrc lrc = Lrc::fromLrcText(QString::fromUtf16(c.text), lyricSeparator());
    ASSERT_EQ(lrc.lines().size(), 1);
    EXPECT_EQ(lrc.lines()[0]->content(), QString::fromUtf16(c.content));
  }
}

// Lines of equal start must keep their text order when sorted, or the first group would read "┃a".
// Its blank flag comes from the empty last line, so a joined line can be blank and still have
// content.
TEST(Lrc, SeparatorSortsByTimeAndKeepsBlankOfTheGroupsLastLine) {
  const Lrc lrc = Lrc::fromLrcText(QStringLiteral("[00:03.00]c\n[00:01.00]a\n[00:02.00]b\n[00:01.00]"), lyricSeparator());
  ASSERT_EQ(lrc.lines().size(), 3);
  EXPECT_EQ(lrc.lines()[0]->content(), QStringLiteral("a┃"));
  EXPECT_TRUE(lrcAt(lrc, 0).blank);
  EXPECT_EQ(lrc.lines()[1]->content(), QStringLiteral("b"));
  EXPECT_EQ(lrc.lines()[2]->content(), QStringLiteral("c"));
}

TEST(Lrc, CarriageReturnsAreIgnored) {
  const Lrc lrc = Lrc::fromLrcText(QStringLiteral("[00:01.00]a\r\n[00:02.00]b\r\n"));
  ASSERT_EQ(lrc.lines().size(), 2);
  EXPECT_EQ(lrc.lines()[0]->content(), QStringLiteral("a"));
  EXPECT_EQ(lrc.lines()[1]->content(), QStringLiteral("b"));
}

// Untimed lines are not an error: they give no lines, and content() still returns the text
// unchanged.
TEST(Lrc, TextWithoutTimedLinesGivesNoLines) {
  for (const QString& text : {QString(), QStringLiteral("[ti:a]\n[ar:b]\nhello\n"), QStringLiteral("\n\n\n")}) {
    const Lrc lrc = Lrc::fromLrcText(text, lyricSeparator());
    EXPECT_TRUE(lrc.isEmpty());
    EXPECT_EQ(lrc.content(), text);
  }
  EXPECT_TRUE(Lrc::empty().isEmpty());
  EXPECT_EQ(Lrc::empty().content(), QString());
  EXPECT_EQ(Lrc::empty().kind(), Lyric::Kind::lrc);
}

// The lyric's own form leaves minutes above 59 as they are, so 62:03.45 stays, whereas a line's
// form carries them into hours as 1:02:03.45.
TEST(Lrc, TextFormPrintsOneTimedLinePerLine) {
  const Lrc lrc = Lrc::fromLrcText(QStringLiteral("[01:05.12]Hello\n[62:03.45]World"));
  EXPECT_EQ(lrc.toString(), QStringLiteral("[01:05.12] Hello\n[62:03.45] World"));
  EXPECT_EQ(lrc.lines()[0]->toString(), QStringLiteral("{time: 0:01:05.120000, content: Hello}"));
  EXPECT_EQ(lrc.lines()[1]->toString(), QStringLiteral("{time: 1:02:03.450000, content: World}"));
}

TEST(Lrc, ManyLinesInReverseOrderParseAndSort) {
  // Reverse time order is the worst case of an insertion sort; it must stay fast.
  QString text;
  const int n = 50000;
  // Every line has its own start, so nothing is joined and all 50000 remain. An insertion sort
  // would need about 1.25 billion moves here. The latest time, 50000 minutes, is 3,000,000,000 ms
  // and no longer fits a signed 32-bit integer.
  for (int i = n; i > 0; --i) text += QStringLiteral("[%1:00.00]l%2\n").arg(i).arg(i);
  const Lrc lrc = Lrc::fromLrcText(text, lyricSeparator());
  ASSERT_EQ(lrc.lines().size(), n);
  EXPECT_EQ(lrc.lines().first()->content(), QStringLiteral("l1"));
  EXPECT_EQ(lrc.lines().last()->content(), QStringLiteral("l%1").arg(n));
}
