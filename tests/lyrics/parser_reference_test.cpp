// The parsers against plain readings of their rules (lyric_reference.h) over
// generated lyric texts, whole and damaged: the hand-written scanners must
// read every text exactly as the plain rules do.

#include "lyrics/krc.h"
#include "lyrics/lrc.h"
#include "lyrics/qrc.h"
#include "lyric_reference.h"

#include <QRandomGenerator>

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

using namespace lumo;
namespace ref = lyric_reference;

namespace {

using ref::linesOf;

// Writes one row per lyric line, so a failed comparison shows which line differs. An absent
// translation prints nothing, while an empty one still prints the " / ", which keeps the two apart
// in the message.
QString describe(const ref::Lines& lines) {
  QString out;
  for (const auto& l : lines) {
    // Blank mark and content go in through one arg call, which replaces both places at once, so a
    // "%1" inside the lyric text is not taken for a place to fill.
    out += QStringLiteral("[%1,%2%3]%4").arg(l.start).arg(l.length).arg(l.blank ? QStringLiteral(",blank") : QString(), l.content);
    for (const auto& w : l.words) out += QStringLiteral(" (%1,%2)%3").arg(w.start).arg(w.length).arg(w.text);
    if (l.translation) out += QStringLiteral(" / ") + *l.translation;
    out += QLatin1Char('\n');
  }
  return out;
}

// A text as one readable line for a failure message.
std::string shown(QString text) {
  return text.replace(QLatin1Char('\r'), QLatin1String("\\r"))
      .replace(QLatin1Char('\n'), QLatin1String("\\n"))
      .replace(QLatin1Char('\t'), QLatin1String("\\t"))
      .toStdString();
}

// Texts of the formats with their usual pieces, then damaged in a few places.
class Texts {
 public:
  // A fixed seed gives the same run of texts each time, so a failure comes back on the next run.
  // Each generating test makes its own Texts with a seed of its own and does not depend on the
  // others.
  explicit Texts(quint32 seed) : random_(seed) {}

  // Gives 0 to n - 1; a caller that wants n as well passes n + 1. Each call moves the shared
  // generator on, so adding or reordering a draw anywhere changes all the texts after it.
  int below(int n) { return int(random_.bounded(quint32(n))); }

  // One number in ten is an odd one: empty, signed, padded, not whole, too large for 64 bits, or a
  // digit of another script. The others are below 20000 in three of four cases and below 100000 in
  // the fourth.
  QString number() {
    static const char* odd[] = {"", "-5", "+7", " 12 ", "1e3", "x", "99999999999999999999", "-9223372036854775808",
                                "000000000000000000000042", "12.5", "\u0661"};
    if (below(10) == 0) return QString::fromUtf8(odd[below(std::size(odd))]);
    return QString::number(below(4) == 0 ? below(100000) : below(20000));
  }
  QString text() {
    static const char* texts[] = {"", "la", "词", "Hel", "lo ", " ", "a b", "\u2503", "\t", "x,y", "\uFEFF"};
    return QString::fromUtf8(texts[below(std::size(texts))]);
  }
  // One tag in six is an odd one; the others have minutes 0 to 99 and seconds 0 to 59. A field
  // width is only a minimum, so the fraction varies: a draw of 7 gives "07" or "007", but 345
  // gives three digits with either width.
  QString time() {
    static const char* odd[] = {"[0:5]",     "[00:12.3]", "[100:00.00]", "[01:02:03]", "[00:01.005]",
                                "[ti:Title]", "[00:xx.00]", "[-1:00.00]", "[00:1e2]",   "[ 00:01.00 ]"};
    if (below(6) == 0) return QString::fromUtf8(odd[below(std::size(odd))]);
    return QStringLiteral("[%1:%2.%3]")
        .arg(below(100), 2, 10, QLatin1Char('0'))
        .arg(below(60), 2, 10, QLatin1Char('0'))
        .arg(below(1000), below(3) == 0 ? 3 : 2, 10, QLatin1Char('0'));
  }
  QString eol() {
    static const char* ends[] = {"\n", "\n", "\n", "\r\n", " \n", "\n\n"};
    return QString::fromUtf8(ends[below(std::size(ends))]);
  }

  // Up to 11 lines of up to 5 words, each tag standing before its text. One tag in eight has two
  // numbers instead of three, and number() may put an odd value in any place.
  QString krc() {
    QString out = below(4) == 0 ? QStringLiteral("\uFEFF[ar:x]\n[offset:0]\n") : QString();
    for (int i = 0, n = below(12); i < n; ++i) {
      out += QStringLiteral("[%1,%2]").arg(number(), number());
      for (int w = 0, m = below(6); w < m; ++w)
        out += below(8) ? QStringLiteral("<%1,%2,%3>%4").arg(number(), number(), number(), text())
                        : QStringLiteral("<%1,%2>%3").arg(number(), number(), text());
      out += eol();
    }
    // Damage draws on the format's own marks, digits and line ends, so a single change can split a
    // tag, join two lines or make a new tag. The last character of the alphabet belongs to none of
    // these.
    return damaged(out, QStringLiteral("[]<>,:0123 \n\r\u8bcd"));
  }
  QString qrc() {
    QString out;
    for (int i = 0, n = below(12); i < n; ++i) {
      out += QStringLiteral("[%1,%2]").arg(number(), number());
      for (int w = 0, m = below(6); w < m; ++w) out += QStringLiteral("%1(%2,%3)").arg(text(), number(), number());
      out += eol();
    }
    return damaged(out, QStringLiteral("[](),:0123 \n\r\u8bcd"));
  }
  // Builds a block of timed lines and may repeat some of their times in a second block. A line can
  // carry two time tags at its front and another after its text.
  QString lrc() {
    QString out = below(3) == 0 ? QStringLiteral("[ti:x]\n[ar:y]\n") : QString();
    // Holds the first tag of each line as it was written, odd ones included, so the second block
    // repeats it to the letter.
    QList<QString> times;
    for (int i = 0, n = below(12); i < n; ++i) {
      times.append(time());
      out += times.last() + (below(5) == 0 ? time() : QString()) + text() + text() + (below(6) == 0 ? time() : QString()) +
             eol();
    }
    for (const QString& t : times)  // a translation at the same times, as a lyric cache file holds it
      if (below(2)) out += t + text() + eol();
    return damaged(out, QStringLiteral("[]:.0123 \n\r\u2503\u8bcd"));
  }
  // Writes as many rows as the lyric text has line breaks, plus 0 to 2. Empty lines and damage
  // shift the real counts, so there may be too few translations or too many. One row in four has
  // only blanks after its time.
  QString translation(const QString& qrcText) {
    QString out = below(3) == 0 ? QStringLiteral("[ti:x]\n[offset:0]\n") : QString();
    for (int i = 0, n = int(qrcText.count(QLatin1Char('\n'))) + below(3); i < n; ++i)
      out += time() + (below(4) == 0 ? QStringLiteral("  ") : text() + text()) + eol();
    return damaged(out, QStringLiteral("[]:.0123 \n"));
  }

 private:
  // Makes 0 to 3 random changes. A third of the texts skip this at once and a quarter of the rest
  // draw 0, so at least half (1/3 + 2/3 * 1/4) stay whole.
  QString damaged(QString s, const QString& alphabet) {
    for (int k = 0, n = below(3) == 0 ? 0 : below(4); k < n; ++k) {
      const QChar c = alphabet[below(int(alphabet.size()))];
      // May equal the size, which is also what keeps an empty text valid here. Inserting at that
      // place appends; removing and overwriting need a character there, so they check first and do
      // nothing.
      const int at = below(int(s.size()) + 1);
      switch (below(3)) {
        case 0:
          s.insert(at, c);
          break;
        case 1:
          if (at < s.size()) s.remove(at, 1);
          break;
        default:
          if (at < s.size()) s[at] = c;
      }
    }
    return s;
  }
  QRandomGenerator random_;
};

constexpr int kTexts = 4000;

}  // namespace

TEST(ParserReference, LrcReadsAsThePlainRules) {
  Texts texts(1);
  for (int i = 0; i < kTexts; ++i) {
    const QString text = texts.lrc();
    SCOPED_TRACE(shown(text));
    // Each text is read twice, without a separator and with the one lyric texts use, since the
    // separator is an argument of both the parser and the plain rules.
    for (const auto& separator : {std::optional<QString>(), std::optional<QString>(lyricSeparator())}) {
      const auto expected = ref::lrc(text, separator);
      const auto got = linesOf(Lrc::fromLrcText(text, separator));
      ASSERT_EQ(describe(got).toStdString(), describe(expected).toStdString());
      // Equal descriptions do not prove equal lines: the content "a (0,1)b" without words prints
      // the same as the content "a" with a word "b" at 0 of length 1. The strings are compared
      // first only for their message.
      ASSERT_TRUE(got == expected);
    }
  }
}

TEST(ParserReference, KrcReadsAsThePlainRules) {
  Texts texts(2);
  for (int i = 0; i < kTexts; ++i) {
    QString text = texts.krc();
    if (texts.below(8) == 0) {  // a language tag, sometimes broken
      const QByteArray json = QJsonDocument(QJsonObject{
          {"content", QJsonArray{QJsonObject{{"type", 1}, {"lyricContent", QJsonArray{QJsonArray{"一"}, QJsonArray{"二"},
                                                                                       QJsonArray{"三"}}}}}}})
                                  .toJson(QJsonDocument::Compact);
      QString tag = QStringLiteral("[language:%1]\n").arg(QString::fromLatin1(json.toBase64()));
      // "[language:" is ten characters long, so place 12 lies two characters into the payload. A
      // "#" is not part of the base64 alphabet.
      if (texts.below(3) == 0) tag.insert(12, QLatin1Char('#'));
      text.insert(0, tag);
    }
    SCOPED_TRACE(shown(text));
    QString error;
    const Krc krc = Krc::fromKrcText(text, &error);
    std::optional<QString> payload;
    ref::Lines expected = ref::krc(text, &payload);
    const bool translated = payload && error.isEmpty();
    // A text without a language tag is no error. With a tag, an error must be reported exactly
    // when the plain rules cannot read its payload either.
    EXPECT_EQ(error.isEmpty(), !payload || ref::krcTranslations(*payload).has_value());
    if (translated) {
      const auto rows = ref::krcTranslations(*payload);
      // Rows count only if there is one for each line. The tag made above has three, so a text of
      // two lines uses the first two, and a text of four lines gets no translation at all.
      if (rows && rows->size() >= qsizetype(expected.size()))
        for (std::size_t k = 0; k < expected.size(); ++k) expected[k].translation = rows->at(qsizetype(k));
    }
    // Gap lines go in after the translations. Put in earlier, they would count as lines above,
    // take rows of their own and move the later rows to the wrong lines.
    expected = ref::withGaps(expected);
    const auto got = linesOf(krc);
    ASSERT_EQ(describe(got).toStdString(), describe(expected).toStdString());
    ASSERT_TRUE(got == expected);
  }
}

TEST(ParserReference, QrcReadsAsThePlainRules) {
  Texts texts(3);
  for (int i = 0; i < kTexts; ++i) {
    const QString text = texts.qrc();
    // One text in three is read with no translation given, which is a different input from an
    // empty translation text.
    const std::optional<QString> trans =
        texts.below(3) == 0 ? std::nullopt : std::optional<QString>(texts.translation(text));
    SCOPED_TRACE(shown(text + QStringLiteral(" -- ") + trans.value_or(QString())));
    const auto expected = ref::qrc(text, trans);
    const auto got = linesOf(Qrc::fromQrcText(text, trans));
    ASSERT_EQ(describe(got).toStdString(), describe(expected).toStdString());
    ASSERT_TRUE(got == expected);
  }
}

// The one-line and one-word readers agree with the lyric parsers.
TEST(ParserReference, LineAndWordReadersMatchThePlainRules) {
  Texts texts(4);
  for (int i = 0; i < kTexts; ++i) {
    // The one-line readers take a single line, so each text is cut before its first line break.
    // What is left may be empty and may still end in a carriage return.
    const QString krc = texts.krc().section(QLatin1Char('\n'), 0, 0);
    const QString qrc = texts.qrc().section(QLatin1Char('\n'), 0, 0);
    const QString lrc = texts.lrc().section(QLatin1Char('\n'), 0, 0);
    SCOPED_TRACE(shown(krc + QLatin1Char('|') + qrc + QLatin1Char('|') + lrc));
    // Turns an optional line into a list of none or one, so that a refused line compares like any
    // other: two empty lists mean both sides refused it.
    auto one = [](const auto& line) {
      ref::Lines out;
      if (!line) return out;
      ref::Line r;
      r.start = line->start.count();
      r.content = line->content();
      r.length = line->length.count();
      for (qsizetype k = 0; k < line->wordCount(); ++k) {
        const SyncLyricWord w = line->word(k);
        r.words.push_back({w.start.count(), w.length.count(), w.content});
      }
      out.push_back(r);
      return out;
    };
    auto expect = [](const std::optional<ref::Line>& line) { return line ? ref::Lines{*line} : ref::Lines{}; };
    ASSERT_TRUE(one(KrcLine::fromLine(krc)) == expect(ref::krcLine(krc)));
    ASSERT_TRUE(one(QrcLine::fromLine(qrc)) == expect(ref::qrcLine(qrc)));
    const auto lrcLine = LrcLine::fromLine(lrc);
    const auto lrcExpected = ref::lrcLine(lrc);
    // Stops the test if only one side accepts the line, because the block below tests lrcLine
    // alone and then reads lrcExpected too.
    ASSERT_EQ(lrcLine.has_value(), lrcExpected.has_value());
    if (lrcLine) {
      EXPECT_EQ(lrcLine->start.count(), lrcExpected->start);
      EXPECT_EQ(lrcLine->content(), lrcExpected->content);
      EXPECT_EQ(lrcLine->blank, lrcExpected->blank);
    }
  }
}

// Edges the scanners treat apart from the usual line, each as the plain rules read it.
TEST(ParserReference, EdgeTextsReadAsThePlainRules) {
  // Word i starts at i * 10, so the last one starts at 499990, far past the line's stated length
  // of 2000. The count near the end of this test expects it to be kept all the same.
  const QString hugeKrc = [] {
    QString s = QStringLiteral("[1000,2000]");
    for (int i = 0; i < 50000; ++i) s += QStringLiteral("<%1,10,0>w").arg(i * 10);
    return s;
  }();
  const QString hugeLrc = QStringLiteral("[00:01.00]") + QString(300000, QLatin1Char('x')) + QStringLiteral("[00:02.00]");
  const QString hugeQrc = [] {
    QString s = QStringLiteral("[1000,2000]");
    for (int i = 0; i < 50000; ++i) s += QStringLiteral("w(%1,10)").arg(i * 10);
    return s;
  }();
  // Words packed closer than the parsers guess from the text size, so their
  // span blocks fill up in the middle of a line.
  auto dense = [](const QString& head, const QString& word) {
    // Gives 200 lines of 50 words each. For i = 3 the KRC form is "[30,5]" followed by fifty times
    // "<1,2>w".
    QString s;
    for (int i = 0; i < 200; ++i) s += head.arg(i * 10) + word.repeated(50) + QLatin1Char('\n');
    return s;
  };
  struct Case {
    const char* name;
    QString text;
  };
  const Case cases[] = {
      {"CRLF line ends", QStringLiteral("[00:01.00]a\r\n[1000,500]<0,1,0>b(1000,1)\r\n[00:02.00]\r\n")},
      {"byte-order mark before the first tag", QStringLiteral("\uFEFF[00:01.00]a\n\uFEFF[1000,500]<0,1,0>b(1000,1)\n")},
      {"empty lines and lone breaks", QStringLiteral("\n\n[00:01.00]a\n\n\n[1000,500]<0,1,0>b(1000,1)\n\n")},
      {"malformed times", QStringLiteral("[0a:01.00]a\n[00:01.0x]b\n[00:.5]c\n[:01.00]d\n[00:01.]e\n[1,]<0,1,0>f(0,1)\n"
                                         "[,2]<0,1,0>g(0,1)\n[99999999999999999999,1]<99999999999999999999,1,0>h(1,1)\n")},
      {"digits of other scripts", QStringLiteral("[\u0660\u0661:02.00]a\n[\u0661,2]<0,\u0662,0>b(\u0661,1)\n")},
      {"tags not at the start", QStringLiteral("x[00:01.00]a\n]00:01.00]b\n.00:01.00]c\n 12:34]d\n[12:34.5678901234567890]e\n")},
      {"time tags of other widths",
       QStringLiteral("[0:05]a\n[100:00.00]b\n[1234567890:00.00]c\n[123456789:00.00]c2\n[01:02]d\n[01:02.]e\n"
                      "[01:02.1234567890123]f\n[01:02.12345678901234]g\n[01:2.5]g2\n[001:02.50]g3\n[01:.5]g4\n"
                      "[100:00.00]crlf\r\n[7:00.00]\r\n[00:077777777777777]beyond\n[0:9000000000000.00]edge\n")},
      {"spacing and brackets around the text",
       QStringLiteral("[00:00.29] h \n[00:01.00]\t\n[00:01.00]  \n[999:59.999]i[01:00.00]j\n[01:00.00][02:00.00]k\n"
                      "[00:00.29]x[y]z\n[00:03.00] [ \n[100:00.00]\u3000x\u3000\n[01:00.00]\uFEFFy\n")},
      {"lines out of order and repeated times",
       QStringLiteral("[00:05.00]e\n[00:01.00]a\n[00:05.00]e2\n[100:00.00]z\n[00:01.00]a2\n[99:59.99]y\n[00:01.00]a3\n")},
      {"translations of other forms (the text is its own translation)",
       QStringLiteral("[0,5]a(0,1)\n[100:00.00]t1\n[1,5]b(1,1)\n[123]t2\n[2,5]c(2,1)\n[12:x]t3\n[3,5]d(3,1)\n[00:01.00]  \n"
                      "[4,5]e(4,1)\n[00:01.00][00:02.00]t4\n[5,5]f(5,1)\n[1234567890123456789:00.00]t5\n[6,5]g(6,1)\n"
                      "[100:00.00]x[00:01.00]y\n[7,5]h(7,1)\n[00:01.00]\n[8,5]i(8,1)\n[01:00.00]\t t6 \r\n[9,5]j(9,1)\n"
                      "[12345678901234567890:1]t7\n[10,5]k(10,1)\n[100:00.00\n[11,5]l(11,1)\n[7:]t8\n[12,5]m(12,1)\n")},
      {"dense words (KRC)", dense(QStringLiteral("[%1,5]"), QStringLiteral("<1,2>w"))},
      {"dense words (QRC)", dense(QStringLiteral("[%1,5]"), QStringLiteral("w(1,2)"))},
      {"huge word-timed line (KRC)", hugeKrc},
      {"huge word-timed line (QRC)", hugeQrc},
      {"huge line-timed line", hugeLrc},
  };
  // Each text goes through all three parsers, whichever format it is written in, so they also meet
  // lines of the other formats. For QRC it serves as its own translation too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& separator : {std::optional<QString>(), std::optional<QString>(lyricSeparator())})
      EXPECT_TRUE(linesOf(Lrc::fromLrcText(c.text, separator)) == ref::lrc(c.text, separator));
    // The plain KRC reader hands the language payload out here. No case has a language tag, so no
    // translations are added before the comparison.
    std::optional<QString> payload;
    EXPECT_TRUE(linesOf(Krc::fromKrcText(c.text)) == ref::withGaps(ref::krc(c.text, &payload)));
    EXPECT_TRUE(linesOf(Qrc::fromQrcText(c.text, c.text)) == ref::qrc(c.text, c.text));
  }
  // One line read alone grows its spans from nothing.
  const QString longKrc = QStringLiteral("[0,5]") + QStringLiteral("<1,2,0>w").repeated(100);
  const QString longQrc = QStringLiteral("[0,5]") + QStringLiteral("w(1,2)").repeated(100);
  auto wordsOf = [](const auto& line) {
    std::vector<ref::Word> out;
    for (const SyncLyricWord& w : line->words()) out.push_back({w.start.count(), w.length.count(), w.content});
    return out;
  };
  const auto krcExpected = ref::krcLine(longKrc);
  const auto qrcExpected = ref::qrcLine(longQrc);
  ASSERT_TRUE(krcExpected && qrcExpected);
  // Checks the plain reader itself, so that two lists cut short in the same way cannot pass as
  // equal.
  EXPECT_EQ(krcExpected->words.size(), 100u);
  EXPECT_TRUE(wordsOf(KrcLine::fromLine(longKrc)) == krcExpected->words);
  EXPECT_TRUE(wordsOf(QrcLine::fromLine(longQrc)) == qrcExpected->words);
  // The huge lines were read whole.
  EXPECT_EQ(asSync(Krc::fromKrcText(hugeKrc).lines().at(0))->wordCount(), 50000);
  // The word line is at index 0 because a first line starting at 1000 gets no gap line before it.
  EXPECT_EQ(asSync(Qrc::fromQrcText(hugeQrc).lines().at(0))->wordCount(), 50000);
  // Counts the x characters alone: the time tag that closes the line is not part of its content.
  EXPECT_EQ(Lrc::fromLrcText(hugeLrc).lines().at(0)->content().size(), 300000);
}

// Word-timed lines read their words when first asked: after the lyric and
// the caller's text are gone, in any order, from several threads at once,
// and in copies made before anything was read.
TEST(ParserReference, WordsReadLaterReadAsThePlainRules) {
  Texts texts(5);
  for (int i = 0; i < kTexts / 4; ++i) {
    const QString krcText = texts.krc();
    const QString qrcText = texts.qrc();
    const QString transText = texts.translation(qrcText);
    SCOPED_TRACE(shown(krcText + QStringLiteral(" -- ") + qrcText + QStringLiteral(" -- ") + transText));
    std::optional<QString> payload;
    const auto krcExpected = ref::withGaps(ref::krc(krcText, &payload));
    const auto qrcExpected = ref::qrc(qrcText, transText);

    // Declared outside the block below, so the lines outlive both the lyric they came from and the
    // text it was parsed from.
    QList<LyricLinePtr> krcLines;
    QList<LyricLinePtr> qrcLines;
    {
      // Texts of their own, changed and dropped once parsed.
      QString krcOwn(krcText.constData(), krcText.size());
      // Built from the characters rather than copied from the QString, since a copy would share
      // its buffer with qrcText, and the fill below would then detach and leave that buffer as it
      // was.
      QString qrcOwn(qrcText.constData(), qrcText.size());
      krcLines = Krc::fromKrcText(krcOwn).lines();
      qrcLines = Qrc::fromQrcText(qrcOwn, transText).lines();
      // Overwrites the buffer in place if nobody else shares it, so a line that kept a bare
      // pointer would now read only "<". A line that holds a share of the string makes fill detach
      // and keeps its own text.
      krcOwn.fill(QLatin1Char('<'));
      qrcOwn.fill(QLatin1Char('('));
    }
    // Copies taken before any line was read stand alone.
    std::vector<SyncLyricLine> copies;
    for (const auto& line : krcLines) copies.emplace_back(*asSync(line));
    // The last line read first.
    std::reverse(krcLines.begin(), krcLines.end());
    // linesOf goes through the list from the front, so the reversed list has its last line read
    // first. The result is turned round again before it is compared.
    auto krcGot = linesOf(krcLines);
    std::reverse(krcGot.begin(), krcGot.end());
    ASSERT_EQ(describe(krcGot).toStdString(), describe(krcExpected).toStdString());
    ASSERT_EQ(copies.size(), krcExpected.size());
    // Lets go of the original lines before the copies are read for the first time.
    krcLines.clear();
    for (std::size_t k = 0; k < copies.size(); ++k) {
      EXPECT_EQ(copies[k].content(), krcExpected[k].content);
      EXPECT_EQ(std::size_t(copies[k].wordCount()), krcExpected[k].words.size());
    }

    // Threads reading the same unread lines at once all see the same words.
    std::vector<ref::Lines> seen(4);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of seen, which has its full size before the first
    // thread starts, so the references stay valid. The threads share qrcLines, whose words nothing
    // has read yet.
    for (auto& out : seen) threads.emplace_back([&out, &qrcLines] { out = linesOf(qrcLines); });
    // All threads are joined before the first ASSERT, which may leave the test early: destroying a
    // thread that is still joinable ends the program.
    for (auto& t : threads) t.join();
    for (const auto& out : seen) ASSERT_EQ(describe(out).toStdString(), describe(qrcExpected).toStdString());
  }
}
