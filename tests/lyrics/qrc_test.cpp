/*
 * Checks the QRC parser against results written out by hand: word times, the form of a word, the
 * spread of a separate translation text over the lines, gap lines and trailing blanks. Texts go in
 * through Qrc::fromQrcText and come back as a list of lines, which syncAt reads as word-timed
 * ones; single words go straight to QrcWord::fromWord. Gap lines take places in that list too, so
 * an expected index holds only for the start times given in its text. The translation tests share
 * one song of three lines.
 */
#include "lyrics/qrc.h"

#include <gtest/gtest.h>

using namespace lumo;
using std::chrono::milliseconds;

namespace {

// The line belongs to the lyric, so the lyric must stay in a variable while the reference is used.
// The index must exist, which is why the tests assert the number of lines first.
const SyncLyricLine& syncAt(const Lyric& lyric, qsizetype i) { return *asSync(lyric.lines().at(i)); }

// The header tag gives no line and the starts lie close together, so a, b and c are at 0, 1 and 2
// with no gap line between them.
const QString kThreeLines = QStringLiteral(
    "[ti:song]\n"
    "[1000,1000]a(1000,500)\n"
    "[2000,1000]b(2000,500)\n"
    "[3000,1000]c(3000,500)\n");

}  // namespace

TEST(Qrc, LineWithWordsUsesAbsoluteTimes) {
  const Qrc qrc = Qrc::fromQrcText(QStringLiteral("[1000,2000]Hel(1000,500)lo(1500,500)"));
  ASSERT_EQ(qrc.lines().size(), 1);
  const auto& line = syncAt(qrc, 0);
  EXPECT_EQ(line.start.count(), 1000);
  EXPECT_EQ(line.length.count(), 2000);
  EXPECT_EQ(line.content(), QStringLiteral("Hello"));
  ASSERT_EQ(line.wordCount(), 2);
  EXPECT_EQ(line.word(0), (SyncLyricWord{milliseconds(1000), milliseconds(500), QStringLiteral("Hel")}));
  // Starts at 1500 as written; counted from the line's start it would be 2500.
  EXPECT_EQ(line.word(1), (SyncLyricWord{milliseconds(1500), milliseconds(500), QStringLiteral("lo")}));
  EXPECT_EQ(qrc.kind(), Lyric::Kind::qrc);
  EXPECT_FALSE(qrc.transContent().has_value());
}

TEST(QrcWord, NeedsOneOpeningParenthesisAndExactlyTwoNumbers) {
  struct Case {
    const char* text;
    bool word;
    qint64 start = 0, length = 0;
    const char* content = "";
  };
  // The pieces come without their closing parenthesis. A number that cannot be read becomes 0 and
  // the word stays, as "la(x,500" shows, while a wrong count of numbers refuses the word.
  const Case cases[] = {
      {"la(1000,500", true, 1000, 500, "la"},
      {"(1000,500", true, 1000, 500, ""},
      {"la(x,500", true, 0, 500, "la"},
      {"la(1000", false},
      {"la(1000,500,0", false},
      {"l(a(1000,500", false},  // a word whose text holds "(" is dropped
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto word = QrcWord::fromWord(QString::fromUtf8(c.text));
    ASSERT_EQ(word.has_value(), c.word);
    if (!word) continue;
    EXPECT_EQ(word->start.count(), c.start);
    EXPECT_EQ(word->length.count(), c.length);
    EXPECT_EQ(word->content, QString::fromUtf8(c.content));
  }
}

TEST(Qrc, TranslationsGoToLinesByOrderNotTime) {
  // The second tag has nothing after it and is passed over, so B goes to the second line although
  // its time is that of the third.
  const QString trans = QStringLiteral("[ti:x]\n[00:01.00]A\n[00:02.00]\n[00:03.00]B");
  const Qrc qrc = Qrc::fromQrcText(kThreeLines, trans);
  ASSERT_EQ(qrc.lines().size(), 3);
  EXPECT_EQ(syncAt(qrc, 0).translation, QStringLiteral("A"));
  EXPECT_EQ(syncAt(qrc, 1).translation, QStringLiteral("B"));
  EXPECT_FALSE(syncAt(qrc, 2).translation.has_value());
  EXPECT_EQ(qrc.transContent(), trans);
  EXPECT_EQ(qrc.content(), kThreeLines);
}

TEST(Qrc, TranslationPiecesFollowTheirRules) {
  struct Case {
    const char* trans;
    // A nullopt means the line got no translation, an empty QString that it got an empty one.
    QList<std::optional<QString>> translations;
  };
  const Case cases[] = {
      // A time tag followed only by blanks is not empty before trimming: an empty translation.
      {"[00:01.00]  \n[00:02.00]B", {QString(), QStringLiteral("B"), std::nullopt}},
      // Header tags and pieces without a closing bracket are passed over.
      {"[ar:x]\n[offset:0]\nno bracket\n[00:01.00]A", {QStringLiteral("A"), std::nullopt, std::nullopt}},
      // The times are not used, only the order.
      {"[00:09.00]C\n[00:01.00]A", {QStringLiteral("C"), QStringLiteral("A"), std::nullopt}},
      // Only "[dd:dd.dd…]" tags are removed; other brackets stay.
      {"[00:01.00]A [00:02]\n[00:02.00]B[00:03.00]", {QStringLiteral("A [00:02]"), QStringLiteral("B"), std::nullopt}},
      // More translations than lines: the rest are not used.
      {"[00:01.00]1\n[00:02.00]2\n[00:03.00]3\n[00:04.00]4", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
      {"", {std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trans);
    const Qrc qrc = Qrc::fromQrcText(kThreeLines, QString::fromUtf8(c.trans));
    ASSERT_EQ(qrc.lines().size(), 3);
    for (qsizetype i = 0; i < 3; ++i) EXPECT_EQ(syncAt(qrc, i).translation, c.translations[i]) << i;
  }
}

TEST(Qrc, GapLinesAsForKrc) {
  // The first line starts at 6000, so a gap line fills 0 to 6000. It ends at 7000 and the next
  // starts at 12001, so the second gap line starts at 7000 and lasts 5001.
  const Qrc qrc = Qrc::fromQrcText(QStringLiteral("[6000,1000]a(6000,500)\n[12001,1000]b(12001,500)"));
  ASSERT_EQ(qrc.lines().size(), 4);
  EXPECT_TRUE(syncAt(qrc, 0).isGap());
  EXPECT_EQ(syncAt(qrc, 0).length.count(), 6000);
  EXPECT_TRUE(syncAt(qrc, 2).isGap());
  EXPECT_EQ(syncAt(qrc, 2).start.count(), 7000);
  EXPECT_EQ(syncAt(qrc, 2).length.count(), 5001);
  EXPECT_NE(dynamic_cast<const QrcLine*>(&syncAt(qrc, 2)), nullptr);
}

TEST(Qrc, TrailingWhiteSpaceOfLinesIsIgnored) {
  const Qrc qrc = Qrc::fromQrcText(QStringLiteral("[1000,1000]a(1000,500)\r\n[2000,1000]b(2000,500)  \r\n"));
  ASSERT_EQ(qrc.lines().size(), 2);
  // The two blanks and the carriage return after the last word must not become a word of their
  // own.
  EXPECT_EQ(syncAt(qrc, 1).wordCount(), 1);
}

TEST(Qrc, EmptyQrcHasNoLinesAndNoTranslation) {
  EXPECT_TRUE(Qrc::empty().isEmpty());
  EXPECT_FALSE(Qrc::empty().transContent().has_value());
  EXPECT_EQ(Qrc::empty().extension(), QStringLiteral(".qrc"));
}
