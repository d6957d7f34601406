/*
 * Checks lyric text on its way from raw bytes to timed lines: bytes are decoded, a lyric and its
 * translation are joined into one text, and parsing pairs lines of equal time around the
 * separator. The time format, the text forms of a word-timed line and the shared default line are
 * checked on their own.
 */
#include "lyrics/lrc.h"
#include "lyrics/lyric.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace lumo;
using std::chrono::milliseconds;

TEST(FormatTime, MinutesAreNotReducedAndHundredthsTruncate) {
  // 3723450 ms is 62 * 60 + 3 seconds and 450 ms, so the minutes run on to 62 instead of giving an
  // hour. 59999 ms must stay 00:59.99; rounding would carry it into the next minute.
  const std::pair<qint64, const char*> cases[] = {
      {65120, "01:05.12"}, {3723450, "62:03.45"}, {1050, "00:01.05"}, {7, "00:00.00"},
      {0, "00:00.00"},     {59999, "00:59.99"},   {6000000, "100:00.00"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(formatTime(milliseconds(ms)), QLatin1String(text)) << ms;
}

TEST(SyncLyricLine, ContentJoinsNonEmptyWordsAndTextFormsShowMilliseconds) {
  const SyncLyricLine line(milliseconds(1000), milliseconds(2500),
                           {{milliseconds(1000), milliseconds(300), QStringLiteral("Hel")},
                            {milliseconds(1300), milliseconds(0), QString()},
                            {milliseconds(1300), milliseconds(400), QStringLiteral("lo")}});
  EXPECT_EQ(line.content(), QStringLiteral("Hello"));
  EXPECT_FALSE(line.translation.has_value());
  EXPECT_EQ(line.toString(), QStringLiteral("[1000,2500]Hello"));
  EXPECT_EQ(line.word(0).toString(), QStringLiteral("(1000,300)Hel"));
}

TEST(LrcLine, DefaultLineIsEmptyAtZero) {
  const auto& line = LrcLine::defaultLine();
  EXPECT_EQ(line->start.count(), 0);
  EXPECT_EQ(line->content(), QString());
  EXPECT_FALSE(line->blank);
  EXPECT_EQ(line->length.count(), 0);
  // Identity, not equality: callers recognise the default line by its address, so each call has to
  // hand out the same object.
  EXPECT_EQ(line.get(), LrcLine::defaultLine().get());
}

TEST(DecodeLyricText, ReadsUtf8AndFallsBackToGb18030) {
  const QString chinese = QStringLiteral("[00:01.00]你好世界");
  EXPECT_EQ(decodeLyricText(chinese.toUtf8()), chinese);
  QStringEncoder gb("GB18030");
  // Looking an encoding up by name gives an invalid encoder when the Qt build does not offer it.
  ASSERT_TRUE(gb.isValid());
  const QByteArray gbBytes = gb.encode(chinese);
  // If both encodings gave the same bytes, the next check would only repeat the UTF-8 one and
  // never reach the fallback.
  ASSERT_NE(gbBytes, chinese.toUtf8());
  EXPECT_EQ(decodeLyricText(gbBytes), chinese);
}

TEST(DecodeLyricText, HonoursByteOrderMarks) {
  const QString text = QStringLiteral("[00:01.00]你好");
  EXPECT_EQ(decodeLyricText(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
  // Without WriteBom the encoder puts no mark in front, and there would be nothing to recognise
  // UTF-16 by.
  QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  EXPECT_EQ(decodeLyricText(utf16.encode(text)), text);
}

TEST(JoinLyricTexts, PutsALineBreakBetweenOnlyWhenTheLyricLacksOne) {
  struct Case {
    const char* lyric;
    const char* translation;
    const char* joined;
  };
  const Case cases[] = {
      {"[00:01.00]A\n", "[00:01.00]X\n", "[00:01.00]A\n[00:01.00]X\n"},
      {"[00:01.00]A", "[00:01.00]X", "[00:01.00]A\n[00:01.00]X"},
      {"", "[00:01.00]X", "[00:01.00]X"},
      {"[00:01.00]A", "", "[00:01.00]A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(joinLyricTexts(QString::fromUtf8(c.lyric), QString::fromUtf8(c.translation)), QString::fromUtf8(c.joined));

  // Without the break the translation's first line would vanish into the lyric's last.
  const Lrc lrc = Lrc::fromLrcText(joinLyricTexts(QStringLiteral("[00:01.00]A\n[00:02.00]B"),
                                                  QStringLiteral("[00:01.00]甲\n[00:02.00]乙")),
                                   lyricSeparator());
  // Four stamped texts with two distinct times give two lines.
  ASSERT_EQ(lrc.lines().size(), 2);
  EXPECT_EQ(lrc.lines()[0]->content(), QStringLiteral("A┃甲"));
  EXPECT_EQ(lrc.lines()[1]->content(), QStringLiteral("B┃乙"));
}

TEST(Lrc, NeteaseLyricAndTranslationCombine) {
  const Lrc lrc = Lrc::fromLrcText(joinLyricTexts(QStringLiteral("[00:01.00]A\n"), QStringLiteral("[00:01.00]甲\n")),
                                   lyricSeparator());
  ASSERT_EQ(lrc.lines().size(), 1);
  EXPECT_EQ(lrc.lines()[0]->content(), QStringLiteral("A┃甲"));
}
