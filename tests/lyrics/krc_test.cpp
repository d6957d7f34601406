/*
 * Checks how KRC text becomes timed lines: words with absolute starts, gap lines for long pauses,
 * and translations read from the Base64 JSON of the language tag. Helpers build a tag from rows or
 * raw JSON, which the tests put before a fixed three-line body. A bad tag must throw LyricError
 * or, when the caller passes an error string, fill it and keep the lines. The JSON tables also
 * call the quick and the general reader directly on the same bytes, which shows where the two
 * differ.
 */
#include "lyrics/krc.h"
#include "lyrics/krc_language.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

using namespace lumo;
using std::chrono::milliseconds;

namespace {

// Neither the index nor the cast is checked here: the index must be below the line count and the
// line must be a timed one.
const SyncLyricLine& syncAt(const Lyric& lyric, qsizetype i) { return *asSync(lyric.lines().at(i)); }

// A language tag carrying the given translation rows in one translation block.
QString languageTag(const QJsonArray& rows) {
  QJsonObject block{{"type", 1}, {"lyricContent", rows}};
  // The type 0 block stands first in the content list, so a parser that chose by position, or read
  // every block, would give "roma" to the first line.
  QJsonObject other{{"type", 0}, {"lyricContent", QJsonArray{QJsonArray{"roma"}}}};
  const QJsonObject root{{"content", QJsonArray{other, block}}, {"version", 1}};
  // toJson() without an argument writes the indented form, so tags built here also carry white
  // space between their tokens.
  return QStringLiteral("[language:%1]").arg(QString::fromLatin1(QJsonDocument(root).toJson().toBase64()));
}

// Takes the bytes as they are, so a test can wrap broken UTF-8 or JSON that QJsonDocument would
// not write.
QString languageTagOf(const QByteArray& json) {
  return QStringLiteral("[language:%1]").arg(QString::fromLatin1(json.toBase64()));
}

// Only the first cell of a row is its translation; the second would show up in the results if
// later cells were read too.
QJsonArray rows(const QStringList& texts) {
  QJsonArray out;
  for (const auto& t : texts) out.append(QJsonArray{t, "ignored"});
  return out;
}

// The lines follow each other without a pause (1000 + 1000 = 2000, 2000 + 1000 = 3000) and the
// first starts before 5000, so no gap line is inserted and line i of the result is line i of the
// text.
const QString kThreeLines = QStringLiteral(
    "[1000,1000]<0,500,0>a\n"
    "[2000,1000]<0,500,0>b\n"
    "[3000,1000]<0,500,0>c\n");

}  // namespace

TEST(Krc, LineWithWordsMakesOffsetsAbsolute) {
  const Krc krc = Krc::fromKrcText(QStringLiteral("[1000,2000]<0,500,0>Hel<500,500,0>lo"));
  ASSERT_EQ(krc.lines().size(), 1);
  const auto& line = syncAt(krc, 0);
  EXPECT_EQ(line.start.count(), 1000);
  EXPECT_EQ(line.length.count(), 2000);
  EXPECT_EQ(line.content(), QStringLiteral("Hello"));
  ASSERT_EQ(line.wordCount(), 2);
  EXPECT_EQ(line.word(0), (SyncLyricWord{milliseconds(1000), milliseconds(500), QStringLiteral("Hel")}));
  // A word's offset counts from the start of its line: 1000 + 500 = 1500.
  EXPECT_EQ(line.word(1), (SyncLyricWord{milliseconds(1500), milliseconds(500), QStringLiteral("lo")}));
  EXPECT_FALSE(line.translation.has_value());
  EXPECT_EQ(krc.kind(), Lyric::Kind::krc);
  EXPECT_EQ(krc.extension(), QStringLiteral(".krc"));
}

// fromWord gets the piece after the "<" together with the line's start, here 100 ms, to which the
// first number is added. The third number may be missing, but a second ">" makes the whole piece
// no word.
TEST(KrcWord, NeedsOneClosingAngleAndAtLeastTwoNumbers) {
  struct Case {
    const char* text;
    bool word;
    qint64 start = 0, length = 0;
    const char* content = "";
  };
  const Case cases[] = {
      {"0,500>la", true, 100, 500, "la"},
      {"0,500,0>la", true, 100, 500, "la"},
      {"x,y>la", true, 100, 0, "la"},  // numbers that are not integers count as 0
      {"0>la", false},
      {"0,500>la>x", false},
      {"la", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto word = KrcWord::fromWord(QString::fromUtf8(c.text), milliseconds(100));
    ASSERT_EQ(word.has_value(), c.word);
    // A refused text has no start, length or content to compare, which is why those fields have
    // defaults in the table.
    if (!word) continue;
    EXPECT_EQ(word->start.count(), c.start);
    EXPECT_EQ(word->length.count(), c.length);
    EXPECT_EQ(word->content, QString::fromUtf8(c.content));
  }
}

// The head is what stands before the first "]", and its comma-separated parts decide: two make a
// line, one or three do not. The "[" may be missing, the "]" may not. This is how headers such as
// "[offset:0]" drop out without a rule of their own.
TEST(KrcLine, NeedsExactlyTwoNumbersInItsHead) {
  struct Case {
    const char* text;
    bool line;
    qint64 start = 0, length = 0;
    qsizetype words = 0;
  };
  const Case cases[] = {
      {"[1000,2000]<0,500,0>a", true, 1000, 2000, 1},
      {"[abc,def]xyz", true, 0, 0, 0},
      {"[ar:someone]", false},
      {"[offset:0]", false},
      {"[ar:a,b]", true, 0, 0, 0},  // a header with one "," reads as a line
      {"[1000,2000,3]<0,1,0>a", false},
      {"[1000]<0,1,0>a", false},
      {"1000,2000<0,1,0>a", false},
      {"1000,2000]<0,1,0>a", true, 1000, 2000, 1},
      {"[1000,2000]<0,1,0>a]<0,1,0>b", true, 1000, 2000, 1},  // words stop at the second "]"
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto line = KrcLine::fromLine(QString::fromUtf8(c.text));
    ASSERT_EQ(line.has_value(), c.line);
    if (!line) continue;
    EXPECT_EQ(line->start.count(), c.start);
    EXPECT_EQ(line->length.count(), c.length);
    EXPECT_EQ(line->wordCount(), c.words);
  }
}

// A pause runs from the end of the line before, or from 0 for the first line, to the next start,
// and must exceed 5000 ms. After a line ending at 1000 + 2000 = 3000, a start at 8000 leaves
// exactly 5000 and adds nothing, while 8001 adds a gap line of 5001 ms starting at 3000.
TEST(Krc, GapLinesMarkPausesOfMoreThanFiveSeconds) {
  struct Case {
    const char* text;
    QList<std::pair<qint64, qint64>> lines;  // start, length; gap lines have no words
    QList<bool> gaps;
  };
  const Case cases[] = {
      {"[5000,1000]<0,1,0>a", {{5000, 1000}}, {false}},
      {"[5001,1000]<0,1,0>a", {{0, 5001}, {5001, 1000}}, {true, false}},
      {"[1000,2000]<0,1,0>a\n[8000,1000]<0,1,0>b", {{1000, 2000}, {8000, 1000}}, {false, false}},
      {"[1000,2000]<0,1,0>a\n[8001,1000]<0,1,0>b", {{1000, 2000}, {3000, 5001}, {8001, 1000}}, {false, true, false}},
      // Overlapping or backwards lines add nothing and are never sorted.
      {"[9000,2000]<0,1,0>a\n[1000,500]<0,1,0>b", {{0, 9000}, {9000, 2000}, {1000, 500}}, {true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Krc krc = Krc::fromKrcText(QString::fromUtf8(c.text));
    // Stops the case here on a wrong count, because the loop below indexes the parsed lines and
    // both expected lists together.
    ASSERT_EQ(krc.lines().size(), c.lines.size());
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
      const auto& line = syncAt(krc, i);
      EXPECT_EQ(line.start.count(), c.lines[i].first);
      EXPECT_EQ(line.length.count(), c.lines[i].second);
      EXPECT_EQ(line.isGap(), c.gaps[i]);
      if (line.isGap()) {
        EXPECT_EQ(line.content(), QString());
        EXPECT_FALSE(line.translation.has_value());
        // A gap line must have the same dynamic type as a sung one, so that code which casts the
        // lines of a Krc to KrcLine does not get null at a pause.
        EXPECT_NE(dynamic_cast<const KrcLine*>(&line), nullptr);
      }
    }
  }
}

// Translations are matched by position, so too few rows give none at all rather than a partly
// translated lyric: two rows for three lines leave all three without. Surplus rows at the end are
// dropped.
TEST(Krc, TranslationsNeedAtLeastOneRowPerLine) {
  struct Case {
    QStringList rows;
    QList<std::optional<QString>> translations;
  };
  const Case cases[] = {
      {{"A", "B"}, {std::nullopt, std::nullopt, std::nullopt}},
      {{"A", "B", "C"}, {"A", "B", "C"}},
      {{"A", "B", "C", "D"}, {"A", "B", "C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows.join(',').toStdString());
    // "[ar:x]" has no comma and so is no line; if it counted as one, three rows would no longer be
    // enough and "A" would not belong to the first sung line.
    const Krc krc = Krc::fromKrcText(QStringLiteral("[ar:x]\n") + languageTag(rows(c.rows)) + "\n" + kThreeLines);
    ASSERT_EQ(krc.lines().size(), 3);
    for (qsizetype i = 0; i < 3; ++i) EXPECT_EQ(syncAt(krc, i).translation, c.translations[i]) << i;
  }
}

// The pause from 2000 to 9000 adds a third line. Were gap lines inserted first, two rows would
// face three lines and the at-least-one-row-per-line rule would drop both translations.
TEST(Krc, TranslationsAttachBeforeGapLinesAreInserted) {
  const QString text = languageTag(rows({"A", "B"})) + "\n[1000,1000]<0,1,0>a\n[9000,1000]<0,1,0>b";
  const Krc krc = Krc::fromKrcText(text);
  ASSERT_EQ(krc.lines().size(), 3);
  EXPECT_EQ(syncAt(krc, 0).translation, QStringLiteral("A"));
  EXPECT_TRUE(syncAt(krc, 1).isGap());
  EXPECT_FALSE(syncAt(krc, 1).translation.has_value());
  EXPECT_EQ(syncAt(krc, 2).translation, QStringLiteral("B"));
}

TEST(Krc, NoLanguageTagMeansNoTranslations) {
  const Krc krc = Krc::fromKrcText(kThreeLines);
  ASSERT_EQ(krc.lines().size(), 3);
  for (const auto& line : krc.lines()) EXPECT_FALSE(asSync(line)->translation.has_value());
  EXPECT_EQ(krc.content(), kThreeLines);
}

// The second tag does not hold JSON, and no error string is passed, so decoding it at all would
// throw. The test therefore shows that later tags are not even looked into.
TEST(Krc, OnlyTheFirstLanguageTagCounts) {
  const QString text = languageTag(rows({"A", "B", "C"})) + "\n" + languageTagOf("broken") + "\n" + kThreeLines;
  const Krc krc = Krc::fromKrcText(text);
  EXPECT_EQ(syncAt(krc, 2).translation, QStringLiteral("C"));
}

TEST(Krc, UndecodableLanguageTagFailsTheParse) {
  // Each payload breaks at a different depth: the Base64, the JSON, the "content" list, a block,
  // its "lyricContent", a row, and last the text in a row.
  const QString payloads[] = {
      QStringLiteral("[language:]"),                       // empty payload is not JSON
      QStringLiteral("[language:not base64!]"),
      languageTagOf("\xff\xfe not utf-8"),
      languageTagOf("{\"content\": 5}"),
      languageTagOf("[1, 2]"),
      languageTagOf("{\"content\": [5]}"),
      languageTagOf("{\"content\": [{\"type\": 1}]}"),
      languageTagOf("{\"content\": [{\"type\": 1, \"lyricContent\": [\"A\"]}]}"),
      languageTagOf("{\"content\": [{\"type\": 1, \"lyricContent\": [[5]]}]}"),
  };
  for (const QString& tag : payloads) {
    SCOPED_TRACE(tag.toStdString());
    // Without an error string the failure has nowhere to go but the exception, so a caller cannot
    // overlook it.
    EXPECT_THROW(Krc::fromKrcText(tag + "\n" + kThreeLines), LyricError);

    // A caller that wants the lines anyway gets them without translations.
    QString error;
    const Krc krc = Krc::fromKrcText(tag + "\n" + kThreeLines, &error);
    EXPECT_FALSE(error.isEmpty());
    ASSERT_EQ(krc.lines().size(), 3);
    EXPECT_FALSE(syncAt(krc, 0).translation.has_value());
  }
}

TEST(Krc, LanguageProbeSkipsTagsWithoutColonOrClosingBracket) {
  // "[language" has no "]" and "[language]" no ":": both are passed over, the real tag is used.
  const QString text = QStringLiteral("[language\n[language]\n") + languageTag(rows({"A", "B", "C"})) + "\n" + kThreeLines;
  const Krc krc = Krc::fromKrcText(text);
  EXPECT_EQ(syncAt(krc, 0).translation, QStringLiteral("A"));
}

TEST(Krc, LanguagePayloadMayOmitBase64Padding) {
  // Rows whose JSON length leaves Base64 padding to drop.
  QString tag;
  // Base64 pads unless the byte count is a multiple of 3. The tag starts out empty, so the body
  // runs at least once; if the first length needs no padding, one more "x" makes it need some, so
  // two rounds are enough.
  for (QString extra; !tag.contains(QLatin1Char('=')); extra += QLatin1Char('x'))
    tag = languageTag(rows({"A", "B", "C" + extra}));
  tag.remove(QLatin1Char('='));
  const Krc krc = Krc::fromKrcText(tag + "\n" + kThreeLines);
  // Compares only the beginning, because the loop may have added an "x" after the "C".
  EXPECT_TRUE(syncAt(krc, 2).translation->startsWith(QLatin1Char('C')));
}

// An empty row counts as a row with an empty text. If it were skipped, two rows would be left for
// three lines and none would attach.
TEST(Krc, EmptyTranslationRowKeepsItsPlace) {
  QJsonArray r = rows({"A"});
  r.append(QJsonArray{});
  r.append(QJsonArray{"C"});
  const Krc krc = Krc::fromKrcText(languageTag(r) + "\n" + kThreeLines);
  EXPECT_EQ(syncAt(krc, 0).translation, QStringLiteral("A"));
  // An optional without a value does not equal QString(), so this also demands that the
  // translation is present, though empty.
  EXPECT_EQ(syncAt(krc, 1).translation, QString());
  EXPECT_EQ(syncAt(krc, 2).translation, QStringLiteral("C"));
}

TEST(Krc, HugeNumbersAreHeldAtTheLargestTime) {
  // Both numbers of the first head and the word's offset are the largest qint64, the second start
  // is the smallest; adding or subtracting them unheld would overflow.
  const Krc krc = Krc::fromKrcText(QStringLiteral(
      "[9223372036854775807,9223372036854775807]<9223372036854775807,1,0>a\n[-9223372036854775808,1]<0,1,0>b"));
  // The first line starts far more than five seconds after 0, so a gap line takes index 0 and the
  // two lines of the text are at 1 and 2.
  ASSERT_GE(krc.lines().size(), 2);
  ASSERT_EQ(asSync(krc.lines()[1])->wordCount(), 1);
  // About 285,000 years: any time still converts to microseconds without overflow.
  const qint64 largest = 9'000'000'000'000'000;
  EXPECT_EQ(asSync(krc.lines()[1])->start.count(), largest);
  // The line's start and the word's offset are each at the limit, and their sum is held there too
  // instead of doubling.
  EXPECT_EQ(asSync(krc.lines()[1])->word(0).start.count(), largest);
  EXPECT_EQ(asSync(krc.lines()[2])->start.count(), -largest);
}

TEST(Krc, EmptyKrcHasNoLines) {
  EXPECT_TRUE(Krc::empty().isEmpty());
  EXPECT_TRUE(Krc::fromKrcText(QString()).isEmpty());
}

// What the language JSON reads as, through the whole parse. The strict quick
// reader takes the standard forms ("quick"); the rest is read by Qt's JSON
// reader, which has the last word on non-standard JSON.
TEST(KrcLanguage, JsonFormsReadAsTheirTranslations) {
  struct Case {
    const char* json;
    QStringList translations;
    // True if the quick reader must accept the bytes itself; false if it must decline with an
    // empty optional and leave them to the general reader.
    bool quick;
  };
  // Each case gives at least three texts, as fewer would attach to no line. Blocks of another type
  // are passed over with whatever they hold: the 5 in place of rows under type -1 would be an
  // error under type 1. The rows of several type 1 blocks are joined into one list, and
  // 1.00000000000000001 counts as 1 because it rounds to that as a double.
  const Case cases[] = {
      // Escapes, in a row's text and in a key.
      {R"({"content":[{"type":1,"lyricContent":[["q\"b\\s\/n\nu\u00e9\u4E00p\uD83D\uDE00"],["\b\f\r\t"],["x"]]}]})",
       {QStringLiteral("q\"b\\s/n\nué一p😀"), QStringLiteral("\b\f\r\t"), "x"},
       true},
      {R"({"cont\u0065nt":[{"typ\u0065":1,"lyric\u0043ontent":[["A"],["B"],["C"]]}]})", {"A", "B", "C"}, true},
      // UTF-8 of one to four bytes, and an empty text.
      {"{\"content\":[{\"type\":1,\"lyricContent\":[[\"a\xc3\xa9\"],[\"\xe4\xb8\x80\xef\xbf\xbd\"],[\"\xf0\x9f\x98\x80\"],[\"\"]]}]}",
       {QStringLiteral("aé"), QStringLiteral("一\uFFFD"), QStringLiteral("😀"), ""},
       true},
      // White space wherever JSON allows it.
      {" \t\r\n{ \"content\" :\n[ {\t\"type\" : 1 ,\r\n \"lyricContent\" : [ [ \"A\" , 2 ] , [ ] ,[\"C\"] ] } ] }\n ",
       {"A", "", "C"},
       true},
      // Members nobody reads, of every kind and depth, and cells after the first.
      {R"({"version":1,"extra":{"a":[1,{"b":null}],"c":true,"d":false,"e":-0.5,"f":"}]"},"content":[)"
       R"({"language":0,"x":{"y":[[[]]]},"type":1,"lyricContent":[["A",{"k":"v"},2.5,null],[],["C",[["d"]]]]}]})",
       {"A", "", "C"},
       true},
      // Only blocks of type 1, in order; the type before or after the rows, 1 or 1.0.
      {R"({"content":[{"type":0,"lyricContent":[["roma"]]},{"lyricContent":[["A"]],"type":1},)"
       R"({"type":"1","lyricContent":[["s"]]},{"type":2,"lyricContent":[["2"]]},{"type":1.0,"lyricContent":[["B"]]},)"
       R"({"type":-1,"lyricContent":5},{"lyricContent":[5],"type":10},{"type":1,"lyricContent":[["C"]]}]})",
       {"A", "B", "C"},
       true},
      {R"({"content":[{"type":1,"lyricContent":[["A"],["B"]]},{"type":1,"lyricContent":[]},{"type":1,"lyricContent":[["C"]]}]})",
       {"A", "B", "C"},
       true},
      // Numbers written other ways, and JSON that Qt reads though it is not
      // standard: the general reader's reading.
      {R"({"content":[{"type":1e0,"lyricContent":[["A"]]},{"type":0.1E1,"lyricContent":[["B"]]},{"type":1.,"lyricContent":[["C"]]}]})",
       {"A", "B", "C"},
       false},
      {R"({"content":[{"type":1.00000000000000001,"lyricContent":[["A"],["B"],["C"]]}]})", {"A", "B", "C"}, false},
      {"\xef\xbb\xbf{\"content\":[{\"type\":1,\"lyricContent\":[[\"A\"],[\"B\"],[\"C\"]]}]}", {"A", "B", "C"}, false},
      {"{\"content\":[{\"type\":1,\"lyricContent\":[[\"A\x01\"],[\"B\"],[\"C\"]]}]}", {"A\x01", "B", "C"}, false},
      {R"({"content":[{"type":1,"lyricContent":[["A"],["B"],["C\a"]]}]})", {"A", "B", "Ca"}, false},
      // A repeated member: Qt keeps the last.
      {R"({"content":[],"content":[{"type":1,"lyricContent":[["A"],["B"],["C"]]}]})", {"A", "B", "C"}, false},
      {R"({"content":[{"type":1,"type":0,"lyricContent":[["x"]]},{"type":1,"lyricContent":[["A"],["B"],["C"]]}]})",
       {"A", "B", "C"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const QByteArray json(c.json);
    const Krc krc = Krc::fromKrcText(languageTagOf(json) + "\n" + kThreeLines);
    ASSERT_EQ(krc.lines().size(), 3);
    for (qsizetype i = 0; i < 3; ++i) EXPECT_EQ(syncAt(krc, i).translation, c.translations[i]) << i;
    // These calls bypass the tag and the body, so a fourth text, which finds no line in the
    // three-line body, is compared as well. Running the general reader on the quick cases too
    // keeps both readers to one meaning.
    EXPECT_EQ(krc_language::translationsOfJson(json), c.translations);
    EXPECT_EQ(krc_language::quickTranslations(json).has_value(), c.quick);
    EXPECT_EQ(krc_language::generalTranslations(json), c.translations);
  }
}

TEST(KrcLanguage, MalformedJsonFailsWithItsReason) {
  struct Case {
    QByteArray json;
    const char* error;
  };
  // The words after "is not UTF-8 JSON: " are those of Qt's QJsonParseError, so a Qt that words
  // them differently needs other expectations here. The UTF-8 cases are an overlong form, a
  // surrogate and a value past U+10FFFF; the last sits in a member nobody reads and must fail all
  // the same.
  const Case cases[] = {
      {"", "KRC language tag is not UTF-8 JSON: illegal value"},
      {"\xff\xfe not utf-8", "KRC language tag is not UTF-8 JSON: illegal value"},
      {"{\"content\":[{\"type\":1,\"lyricContent\":[[\"\xc0\xaf\"]]}]}",
       "KRC language tag is not UTF-8 JSON: invalid UTF8 string"},
      {"{\"content\":[{\"type\":1,\"lyricContent\":[[\"\xed\xa0\x80\"]]}]}",
       "KRC language tag is not UTF-8 JSON: invalid UTF8 string"},
      {"{\"x\":\"\xf4\x90\x80\x80\",\"content\":[]}", "KRC language tag is not UTF-8 JSON: invalid UTF8 string"},
      {R"({"content":[{"type":1,"lyricContent":[["A"]]}]} x)",
       "KRC language tag is not UTF-8 JSON: garbage at the end of the document"},
      {R"({"content":[{"type":1,"lyricContent":[["A"]])", "KRC language tag is not UTF-8 JSON: unterminated object"},
      {R"({"content":[{"type":1,"lyricContent":[["A)", "KRC language tag is not UTF-8 JSON: unterminated string"},
      {R"({"content":[{"type":1,"lyricContent":[["A"],]}]})",
       "KRC language tag is not UTF-8 JSON: object is missing after a comma"},
      {R"({"content":[{"type":1e400,"lyricContent":[["A"]]}]})", "KRC language tag is not UTF-8 JSON: illegal number"},
      {R"({"content":[{"type":01,"lyricContent":[["A"]]}]})", "KRC language tag is not UTF-8 JSON: unterminated object"},
      {R"({"content":[{"type":tru,"lyricContent":[["A"]]}]})", "KRC language tag is not UTF-8 JSON: illegal value"},
      {R"({"content" [5]})", "KRC language tag is not UTF-8 JSON: missing name separator"},
      {"[1, 2]", "KRC language JSON has no \"content\" list"},
      {R"({"content": 5})", "KRC language JSON has no \"content\" list"},
      {R"({"contents": []})", "KRC language JSON has no \"content\" list"},
      {R"({"content": [{"type":1,"lyricContent":[["A"]]}, 5]})", "KRC language block is not an object"},
      {R"({"content": [{"type": 1}]})", "KRC translation block has no \"lyricContent\" list"},
      {R"({"content": [{"type": 1.0, "lyricContent": {}}]})", "KRC translation block has no \"lyricContent\" list"},
      {R"({"content": [{"type": 1, "lyricContent": ["A"]}]})", "KRC translation row is not a list"},
      {R"({"content": [{"lyricContent": [["A"], "B"], "type": 1}]})", "KRC translation row is not a list"},
      {R"({"content": [{"type": 1, "lyricContent": [["A"], [5]]}]})", "KRC translation is not a text"},
      {R"({"content": [{"lyricContent": [[null]], "type": 1}]})", "KRC translation is not a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json.toStdString());
    QString error;
    const Krc krc = Krc::fromKrcText(languageTagOf(c.json) + "\n" + kThreeLines, &error);
    EXPECT_EQ(error.toStdString(), std::string(c.error));
    ASSERT_EQ(krc.lines().size(), 3);
    EXPECT_FALSE(syncAt(krc, 0).translation.has_value());
    // An empty optional is the quick reader's only answer, both to broken bytes and to forms it
    // leaves to the general reader, so it can never be taken as proof of an error.
    EXPECT_FALSE(krc_language::quickTranslations(c.json).has_value());
  }
  QString error;
  // Stands apart from the table because the loop there encodes its bytes itself and so cannot
  // produce bad Base64. There is no JSON yet at this point, hence the different message.
  Krc::fromKrcText(QStringLiteral("[language:not base64!]\n") + kThreeLines, &error);
  EXPECT_EQ(error, QStringLiteral("KRC language tag is not Base64"));
}

// The bench's shape, at length: the quick reader takes it, and reads it as Qt does.
TEST(KrcLanguage, QuickReaderReadsALongTagAsQtDoes) {
  QJsonArray r;
  // arg() replaces both "%1" markers with the number. The quotes force escapes, the other
  // characters take several bytes in UTF-8, and the number in the second cell has to be skipped.
  for (int i = 0; i < 3000; ++i) r.append(QJsonArray{QStringLiteral("第%1行 \"line\" %1 😀").arg(i), i});
  r.append(QJsonArray{});
  // Both blocks hold the same 3000 + 1 rows, so a reader that ignored the type would return 6002
  // texts instead of 3001.
  const QJsonObject root{{"content", QJsonArray{QJsonObject{{"type", 0}, {"lyricContent", r}},
                                                QJsonObject{{"type", 1}, {"lyricContent", r}}}}};
  for (const auto format : {QJsonDocument::Compact, QJsonDocument::Indented}) {
    const QByteArray json = QJsonDocument(root).toJson(format);
    const auto quick = krc_language::quickTranslations(json);
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(quick->size(), 3001);
    EXPECT_EQ(*quick, krc_language::generalTranslations(json));
  }
}
