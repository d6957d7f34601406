/*
 * Drives the lyric cache in a temporary folder: files are written by hand or stored through
 * checkLyrics, storeLyric and replaceCacheFile, then read back by loadLyric, or by updateLyric,
 * which parses in the background and puts the result in the shared lyricProvider. The TopBar tests
 * feed positions to watchLyric and collect the line changes it reports. The fixture points the
 * shared lyric path at the folder and gathers log messages, so tests can count the errors a bad
 * file causes. Provider and log sink are shared by the whole process, which is why TearDown resets
 * both.
 */
#include "lyrics/lyric_service.h"

#include "foundation/log.h"
#include "foundation/storage.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>
#include <random>

using namespace lumo;
using std::chrono::milliseconds;

namespace {

class LyricCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The settings come first, so that the lyric path set below belongs to this test's own
    // settings file.
    Shared::init(dir_.filePath("settings.ini"));
    folder_ = dir_.filePath("lyrics");
    QDir().mkpath(folder_);
    sLyricPath().set(folder_);
    // The sink holds a pointer to the fixture, so TearDown must swap it out before the fixture is
    // destroyed.
    previousSink_ = Log::setSink([this](Log::Level level, const QString& message) {
      if (level == Log::Level::error) errors_.append(message);
      else debug_.append(message);
    });
  }
  void TearDown() override {
    Log::setSink(previousSink_);
    // The provider outlives the test; the empty tool keeps one test's lyric from reaching the
    // next.
    lyricProvider().set(LyricTool::empty());
  }

  QString path(const QString& file) const { return QDir(folder_).filePath(file); }
  // ASSERT_TRUE returns from this helper alone; the test itself runs on after a failed open.
  void write(const QString& file, const QByteArray& bytes) const {
    QFile f(path(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A file that cannot be opened reads as empty, so a comparison with the expected bytes fails
  // without a separate check.
  QByteArray read(const QString& file) const {
    QFile f(path(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // updateLyric, and the wait for its result to go in.
  void update(const QString& name) {
    // Taken before the call and compared as a pointer, so the wait ends on a new tool even when
    // its lyric is as empty as the last. It would time out if updateLyric put the same tool back.
    const auto before = lyricProvider().read();
    lyric_service::updateLyric(name);
    ASSERT_TRUE(lumo::test::waitUntil([&] { return lyricProvider().read() != before; }));
  }
  // Folders are listed too, and sorted by name, so comparing with a fixed list also reveals
  // leftovers beside the expected file.
  QStringList files() const { return QDir(folder_).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }

  QTemporaryDir dir_;
  QString folder_;
  QStringList errors_;
  // Receives the messages of all levels but error.
  QStringList debug_;
  Log::Sink previousSink_;
};

// Both lines share the stamp 1000 ms, so the cache load joins them into one. The three samples
// here give different texts, which shows the file a load has taken.
const QByteArray kLrc = "[00:01.00]lrc line\n[00:01.00]翻译\n";
const QByteArray kKrc = "[1000,1000]<0,500,0>krc<500,500,0> line\n";
const QByteArray kQrcJson = R"j({"content":"[1000,1000]qrc(1000,500) line(1500,500)","transContent":null})j";

}  // namespace

TEST_F(LyricCache, LoadOrderIsQrcThenKrcThenLrc) {
  struct Case {
    QList<QPair<QString, QByteArray>> files;
    Lyric::Kind kind;
    const char* firstLine;
  };
  const Case cases[] = {
      {{{"1.qrc", kQrcJson}, {"1.lrc", kLrc}}, Lyric::Kind::qrc, "qrc line"},
      {{{"1.qrc", kQrcJson}, {"1.krc", kKrc}, {"1.lrc", kLrc}}, Lyric::Kind::qrc, "qrc line"},
      {{{"1.krc", kKrc}, {"1.lrc", kLrc}}, Lyric::Kind::krc, "krc line"},
      {{{"1.lrc", kLrc}}, Lyric::Kind::lrc, "lrc line┃翻译"},  // the cache combines with "┃"
  };
  for (const auto& c : cases) {
    // A file left from the case before could win: the "1.qrc" of the second case would hide the
    // "1.krc" of the third.
    for (const QString& f : files()) QFile::remove(path(f));
    for (const auto& [name, bytes] : c.files) write(name, bytes);
    const Lyric lyric = lyric_service::loadLyric("1");
    EXPECT_EQ(lyric.kind(), c.kind);
    ASSERT_EQ(lyric.lines().size(), 1);
    EXPECT_EQ(lyric.lines()[0]->content(), QString::fromUtf8(c.firstLine));
  }
  // Trying extensions that have no file must not count as an error.
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(LyricCache, QrcObjectWithNullTranslationLoadsOneLineWithoutTranslation) {
  write("7.qrc", kQrcJson);
  update("7");
  const auto& tool = lyricProvider().read();
  ASSERT_EQ(tool->lyric().lines().size(), 1);
  EXPECT_EQ(tool->lyric().kind(), Lyric::Kind::qrc);
  // JSON null has to arrive as no translation at all, not as an empty one.
  EXPECT_FALSE(asSync(tool->lyric().lines()[0])->translation.has_value());
  EXPECT_FALSE(tool->lyric().transContent().has_value());
}

TEST_F(LyricCache, QrcObjectWithTranslationAndMissingTranslationBothLoad) {
  write("8.qrc", R"j({"content":"[1000,1000]a(1000,500)","transContent":"[00:01.00]甲"})j");
  const Lyric withTrans = lyric_service::loadLyric("8");
  ASSERT_EQ(withTrans.lines().size(), 1);
  EXPECT_EQ(asSync(withTrans.lines()[0])->translation, QStringLiteral("甲"));
  // The raw translation text is kept beside the text given to the line, so the lyric can be stored
  // again with it.
  EXPECT_EQ(withTrans.transContent(), QStringLiteral("[00:01.00]甲"));

  write("9.qrc", R"j({"content":"[1000,1000]a(1000,500)"})j");
  const Lyric without = lyric_service::loadLyric("9");
  ASSERT_EQ(without.lines().size(), 1);
  EXPECT_FALSE(without.transContent().has_value());
}

TEST_F(LyricCache, NoCacheFileGivesTheEmptyLyric) {
  // An old lyric goes in first, so that hasLyric turning false shows the update has cleared it.
  lyricProvider().set(std::make_shared<LyricTool>(Lrc::fromLrcText("[00:01.00]old")));
  update("404");
  EXPECT_FALSE(lyricProvider().read()->hasLyric());
  EXPECT_EQ(lyricProvider().read()->lyric().kind(), Lyric::Kind::lrc);
  // A track without a cached lyric is an ordinary case and logs no error.
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(LyricCache, MissingFolderGivesTheEmptyLyric) {
  sLyricPath().set(dir_.filePath("gone"));
  EXPECT_TRUE(lyric_service::loadLyric("1").isEmpty());
}

TEST_F(LyricCache, BadFilesGiveTheEmptyLyricAndALogLine) {
  QByteArray random(64 * 1024, '\0');
  // The seed is constant, so a failing run can be repeated with the same bytes.
  std::mt19937 rng(7);
  for (auto& b : random) b = char(rng());
  struct Case {
    const char* name;
    QString file;
    QByteArray bytes;
  };
  // The cases must all end alike: the empty lyric and one error naming the file. The binary sample
  // passes its length because a plain C string would stop at the first zero byte; 15 covers 11
  // characters of text, the three escaped bytes and the literal's terminator.
  const Case cases[] = {
      {"empty lrc", "1.lrc", ""},
      {"blank lrc", "1.lrc", "  \n\n "},
      {"binary lrc", "1.lrc", QByteArray("[00:01.00]a\0\x01\x02", 15)},
      {"random bytes", "1.lrc", random},
      {"lrc without timed lines", "1.lrc", "just words\n[ti:x]\n"},
      {"qrc neither object nor qrc text", "1.qrc", "{\"content\": [1,2"},
      {"qrc object without content text", "1.qrc", R"({"content":5,"transContent":null})"},
      {"qrc json array", "1.qrc", "[1,2,3]"},
      {"krc garbage", "1.krc", "\x6b\x72\x63\x31\x38\x99\xaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& f : files()) QFile::remove(path(f));
    errors_.clear();
    write(c.file, c.bytes);
    update("1");
    EXPECT_FALSE(lyricProvider().read()->hasLyric());
    // Exactly one error, counted from the clear above; the assertion also guards the access to
    // errors_[0] below.
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains(c.file)) << errors_[0].toStdString();
  }
}

TEST_F(LyricCache, UnusableFileDoesNotHideTheNextInOrder) {
  write("2.qrc", "not json at all");
  write("2.lrc", kLrc);
  const Lyric lyric = lyric_service::loadLyric("2");
  EXPECT_EQ(lyric.kind(), Lyric::Kind::lrc);
  EXPECT_EQ(lyric.lines().size(), 1);
  // The one error belongs to the .qrc; falling back to the .lrc adds none.
  EXPECT_EQ(errors_.size(), 1);
}

TEST_F(LyricCache, SideCarQrcTextStoredUnchangedStillLoads) {
  // A .qrc that is no JSON is read as bare QRC text. "[ti:x]" has no pair of numbers and gives no
  // line, yet it does not spoil the file or log an error.
  write("3.qrc", "[ti:x]\n[1000,1000]plain(1000,500)\n");
  const Lyric lyric = lyric_service::loadLyric("3");
  EXPECT_EQ(lyric.kind(), Lyric::Kind::qrc);
  ASSERT_EQ(lyric.lines().size(), 1);
  EXPECT_EQ(lyric.lines()[0]->content(), QStringLiteral("plain"));
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(LyricCache, KrcWithBrokenLanguageTagKeepsItsLinesAndLogs) {
  // "%" is outside the Base64 alphabet, so the payload cannot be decoded; that costs the
  // translation but not the lines.
  write("4.krc", "[language:%%%]\n" + kKrc);
  const Lyric lyric = lyric_service::loadLyric("4");
  EXPECT_EQ(lyric.kind(), Lyric::Kind::krc);
  ASSERT_EQ(lyric.lines().size(), 1);
  EXPECT_FALSE(asSync(lyric.lines()[0])->translation.has_value());
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_TRUE(errors_[0].contains("4.krc"));
}

TEST_F(LyricCache, TextThatIsNotUtf8IsReadAsGb18030) {
  QStringEncoder gb("GB18030");
  // The bytes of the text are C4 E3 BA C3. In UTF-8, E3 cannot follow C4, so decoding as UTF-8
  // fails and the fallback has to take over.
  write("5.lrc", gb.encode(QStringLiteral("[00:01.00]你好")));
  const Lyric lyric = lyric_service::loadLyric("5");
  ASSERT_EQ(lyric.lines().size(), 1);
  EXPECT_EQ(lyric.lines()[0]->content(), QStringLiteral("你好"));
}

TEST_F(LyricCache, TenMegabytesOfGarbageParseToNothing) {
  // Not a speed assertion: a parser that backtracks would hang here until the test time-out.
  QByteArray garbage;
  garbage.reserve(10 * 1024 * 1024);
  // The pieces are tokens of the three formats, so the mixture gets deeper into the parsers than
  // random bytes would.
  const QByteArray pieces[] = {"[", "]", "<", ">", "(", ")", ",", ":", "0", "12", "[00:00.00", "\n", "language", "x"};
  std::mt19937 rng(42);
  while (garbage.size() < 10 * 1024 * 1024) garbage += pieces[rng() % std::size(pieces)];
  for (const char* extension : {".lrc", ".krc", ".qrc"}) {
    QString problem;
    const Lyric lyric = lyric_service::parseCacheFile(garbage, QString::fromLatin1(extension), &problem);
    // SUCCEED checks nothing; that parseCacheFile returns is the whole test.
    SUCCEED() << extension << " lines " << lyric.lines().size();
  }
  // One 10 MB line of digits and brackets.
  const QByteArray line = "[" + QByteArray(10 * 1024 * 1024, '1') + "," + QByteArray(100, '2') + "]";
  for (const char* extension : {".lrc", ".krc", ".qrc"})
    lyric_service::parseCacheFile(line, QString::fromLatin1(extension));
}

TEST_F(LyricCache, TheLyricIsParsedAwayFromTheCallerAndOnlyTheNewestGoesIn) {
  // A big lyric takes long to parse; the small one asked for after it wins.
  QByteArray big;
  // Minutes wrap at 100 to stay at two digits, so the stamps repeat after 6000 lines.
  for (int i = 0; i < 60000; ++i) big += QStringLiteral("[%1:%2.00]第 %3 行\n").arg(i / 60 % 100, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')).arg(i).toUtf8();
  write("1.lrc", big);
  write("2.lrc", "[00:01.00]small");
  bool bigApplied = false;
  QObject listener;
  // The watch catches a big lyric that goes in for a moment and is replaced again, which a single
  // read at the end would miss.
  lyricProvider().watch(&listener, [&](const LyricToolPtr& tool) {
    if (tool->lyric().lines().size() > 1) bigApplied = true;
  });
  const auto before = lyricProvider().read();
  lyric_service::updateLyric("1");
  EXPECT_EQ(lyricProvider().read(), before) << "the lyric was parsed before updateLyric returned";
  lyric_service::updateLyric("2");
  ASSERT_TRUE(lumo::test::waitUntil([&] { return lyricProvider().read()->lyric().lines().size() == 1; }));
  // Once every parse is done and delivered, the big one has still not gone in.
  QThreadPool::globalInstance()->waitForDone();
  // Finished workers are not enough: their results still have to be delivered by this thread's
  // event loop, which qWait runs.
  QTest::qWait(50);
  EXPECT_EQ(lyricProvider().read()->lyric().lines()[0]->content(), QStringLiteral("small"));
  EXPECT_FALSE(bigApplied);
}

// A big lyric replaced by the next track's: the allocator is asked for the
// pages back once, a moment later; a small one replaced asks nothing.
TEST_F(LyricCache, ABigLyricReplacedGivesItsMemoryBack) {
  int asked = 0;
  // setGiveBack returns the hook it replaces. The new one refers to a local counter, so the
  // earlier hook goes back in at the end.
  const auto before = lyric_service::setGiveBack([&asked] { ++asked; });
  QByteArray big;
  // Lines with one stamp are merged on loading and the stamps repeat after 6000 lines, so the size
  // check below needs kBigLyricLines to be no more than that.
  for (int i = 0; i < lyric_service::kBigLyricLines; ++i)
    big += QStringLiteral("[%1:%2.00]第 %3 行\n").arg(i / 60 % 100, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')).arg(i).toUtf8();
  write("1.lrc", big);
  write("2.lrc", "[00:01.00]small");
  write("3.lrc", "[00:01.00]other");
  update("1");
  ASSERT_EQ(lyricProvider().read()->lyric().lines().size(), lyric_service::kBigLyricLines);
  update("2");
  EXPECT_EQ(asked, 0);  // not at once: the views let go first
  EXPECT_TRUE(lumo::test::waitUntil([&] { return asked == 1; }));
  update("3");
  // Long enough for a second request to show up; the count staying at 1 proves that replacing one
  // small lyric by another asks nothing.
  QTest::qWait(1200);
  EXPECT_EQ(asked, 1);
  lyric_service::setGiveBack(before);
}

TEST_F(LyricCache, StoresOfOneTrackFromTwoThreadsLeaveExactlyOneFile) {
  // The lyric writer and a scan worker store the same track at the same moment.
  for (int round = 0; round < 300; ++round) {
    const QString name = QString::number(1000 + round);
    std::latch start(2);
    // Builds a thread that waits at the latch, so both stores begin together and really overlap.
    // The lambda refers to the latch and name of this round, hence both waits before the round
    // ends.
    auto store = [&](const char* text, const char* extension) {
      return QThread::create([&, text, extension] {
        start.arrive_and_wait();
        lyric_service::replaceCacheFile(folder_, name, text, extension, lyric_service::Flush::no);
      });
    };
    // QThread::create leaves ownership with the caller. A QThread must not be destroyed while
    // running, which the waits below ensure.
    std::unique_ptr<QThread> a(store("[00:01.00]a", ".lrc"));
    std::unique_ptr<QThread> b(store("[00:01.00]b", ".krc"));
    a->start();
    b->start();
    a->wait();
    b->wait();
    // Either thread may win. A count of 2 would mean that a file of the other kind survived, 0
    // that the two stores removed each other's file.
    const int left = int(QFile::exists(path(name + ".lrc"))) + int(QFile::exists(path(name + ".krc")));
    ASSERT_EQ(left, 1) << "round " << round;
  }
}

TEST_F(LyricCache, StoringAKrcLeavesOnlyTheKrc) {
  write("123.lrc", kLrc);
  write("123.qrc", kQrcJson);
  // The store runs in the background; without waiting on the returned future the folder could be
  // checked too early.
  lyric_service::checkLyrics("123", QString::fromUtf8(kKrc), ".krc").waitForFinished();
  EXPECT_EQ(files(), QStringList{"123.krc"});
  EXPECT_EQ(read("123.krc"), kKrc);
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(LyricCache, StoredNameDropsFolderAndExtension) {
  struct Case {
    const char* name;
    const char* file;
  };
  // The folder part has to go as well as the extension: "../../x/456.flac" must end up as
  // "456.lrc" inside the cache folder, not two levels above it.
  const Case cases[] = {{"123", "123.lrc"}, {"a/b/123.mp3", "123.lrc"}, {"../../x/456.flac", "456.lrc"}};
  for (const auto& c : cases) {
    lyric_service::checkLyrics(c.name, "[00:01.00]x", ".lrc").waitForFinished();
    EXPECT_TRUE(QFile::exists(path(c.file))) << c.name;
  }
  // Two of the three names reduce to "123", so the second store replaces the first and two files
  // remain.
  EXPECT_EQ(files(), (QStringList{"123.lrc", "456.lrc"}));
}

TEST_F(LyricCache, FailedWriteKeepsTheOldLyric) {
  write("6.lrc", kLrc);
  QDir().mkpath(path("6.krc"));  // a folder where the file should go: the write must fail
  lyric_service::checkLyrics("6", QString::fromUtf8(kKrc), ".krc").waitForFinished();
  // This holds because the old file is removed after the new one has been written, not before.
  EXPECT_EQ(read("6.lrc"), kLrc);
  EXPECT_EQ(errors_.size(), 1);
  // A folder named "6.krc" must not count as a cache file either, though .krc comes before .lrc in
  // the load order.
  EXPECT_EQ(lyric_service::loadLyric("6").kind(), Lyric::Kind::lrc);
}

TEST_F(LyricCache, StoresRunInCallOrderSoTheLastOneWins) {
  // None of these 40 stores is waited for, so they pile up behind one another; run out of order,
  // one of them could replace the .qrc stored last.
  for (int i = 0; i < 20; ++i) {
    lyric_service::checkLyrics("10", "[00:01.00]embedded", ".lrc");
    lyric_service::checkLyrics("10", QString::fromUtf8(kKrc), ".krc");
  }
  // Waiting for the last store is enough, since in call order the earlier ones are done by then.
  lyric_service::checkLyrics("10", QString::fromUtf8(kQrcJson), ".qrc").waitForFinished();
  EXPECT_EQ(files(), QStringList{"10.qrc"});
}

TEST_F(LyricCache, StoreRefusesOtherExtensionsAndAnUnsetFolder) {
  // The extension must be one of the lyric kinds, and a name such as ".." leaves no file name to
  // store under. Both are refused with one error each.
  lyric_service::checkLyrics("1", "x", ".sh").waitForFinished();
  lyric_service::checkLyrics("..", "x", ".lrc").waitForFinished();
  EXPECT_TRUE(files().isEmpty());
  EXPECT_EQ(errors_.size(), 2);

  sLyricPath().set(QString());
  lyric_service::checkLyrics("1", "x", ".lrc").waitForFinished();
  // The relative path looks in the working directory, where a file would land if an unset folder
  // were joined with the name as it is.
  EXPECT_FALSE(QFile::exists("1.lrc"));
  EXPECT_EQ(errors_.size(), 3);
}

TEST_F(LyricCache, QrcCacheTextIsCompactOrderedAndKeepsNonAscii) {
  // Whole strings are compared, so key order, the lack of spaces and the unescaped "你" all count.
  // A missing translation is written as null, not left out.
  EXPECT_EQ(lyric_service::qrcCacheText("[1000,1000]你(1000,500)", std::nullopt),
            QStringLiteral(R"j({"content":"[1000,1000]你(1000,500)","transContent":null})j"));
  EXPECT_EQ(lyric_service::qrcCacheText("a\n\"b\"\\", QStringLiteral("[00:01.00]甲\r\n")),
            QStringLiteral(R"j({"content":"a\n\"b\"\\","transContent":"[00:01.00]甲\r\n"})j"));
  // JSON forbids raw control characters inside strings, so U+0001 must be escaped; reading it back
  // with Qt's parser shows that the text survives.
  const QJsonObject parsed =
      QJsonDocument::fromJson(lyric_service::qrcCacheText(QString(QChar(1)) + "x", "t").toUtf8()).object();
  EXPECT_EQ(parsed.value("content").toString(), QString(QChar(1)) + "x");
}

TEST_F(LyricCache, StoredLyricOfEachKindLoadsBackTheSame) {
  // The LRC sample is built with lyricSeparator() because loading from the cache joins lines of
  // one stamp the same way; without it the comparison of toString() would fail.
  const Lyric lyrics[] = {
      Qrc::fromQrcText("[1000,1000]a(1000,500)\n[2000,1000]b(2000,500)", QStringLiteral("[00:01.00]甲\n[00:02.00]乙")),
      Qrc::fromQrcText("[1000,1000]a(1000,500)"),
      Krc::fromKrcText(QString::fromUtf8(kKrc)),
      Lrc::fromLrcText(QString::fromUtf8(kLrc), lyricSeparator()),
  };
  for (const Lyric& lyric : lyrics) {
    lyric_service::storeLyric("11", lyric).waitForFinished();
    // All kinds are stored under one name, so this also shows that each store clears away the kind
    // before it.
    EXPECT_EQ(files(), QStringList{"11" + lyric.extension()});
    const Lyric back = lyric_service::loadLyric("11");
    EXPECT_EQ(back.kind(), lyric.kind());
    EXPECT_EQ(back.content(), lyric.content());
    EXPECT_EQ(back.transContent(), lyric.transContent());
    EXPECT_EQ(back.toString(), lyric.toString());
  }
}

TEST_F(LyricCache, LyricPathSyncReadsOnlyLrcAndKeepsTranslationLinesApart) {
  EXPECT_FALSE(lyric_service::lyricPathSync("12").has_value());
  write("12.krc", kKrc);
  // A .krc alone does not help: this call looks for the .lrc and does not fall back to other
  // kinds.
  EXPECT_FALSE(lyric_service::lyricPathSync("12").has_value());
  write("12.lrc", kLrc);
  const auto lrc = lyric_service::lyricPathSync("12");
  ASSERT_TRUE(lrc.has_value());
  // loadLyric would join these two lines of the same stamp into one; here they stay two, in file
  // order.
  ASSERT_EQ(lrc->lines().size(), 2);
  EXPECT_EQ(lrc->lines()[0]->content(), QStringLiteral("lrc line"));
  EXPECT_EQ(lrc->lines()[1]->content(), QStringLiteral("翻译"));
}

TEST_F(LyricCache, TopBarEmitsOnlyChangesLookingTwoHundredMillisecondsAhead) {
  // Line b starts at 10000 ms, so with the 200 ms lead the change from a to b falls at position
  // 9800, between the first two events below.
  lyricProvider().set(std::make_shared<LyricTool>(Lrc::fromLrcText("[00:00.00]a\n[00:10.00]b", lyricSeparator())));
  StreamController<milliseconds> positions;
  QObject view;
  QList<lyric_service::LyricLineEvent> seen;
  lyric_service::watchLyric(positions.stream()).listen(&view, [&](const auto& e) { seen.append(e); });

  positions.add(milliseconds(9700));   // looks up 9.90 s: index 0, first lookup reports it
  positions.add(milliseconds(9850));   // 10.05 s: index 1
  positions.add(milliseconds(10000));  // 10.20 s: still index 1, nothing
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0].index, 0);
  EXPECT_EQ(seen[0].line.get(), LrcLine::defaultLine().get());  // "a" is 9 s behind
  EXPECT_EQ(seen[1].index, 1);
  EXPECT_EQ(seen[1].line->content(), QStringLiteral("b"));
  // A reported line is also written to the log, below error level.
  EXPECT_TRUE(debug_.contains(QStringLiteral("update lyric: b")));
}

TEST_F(LyricCache, TopBarTakesANewToolAtTheNextEvent) {
  // Microseconds here and milliseconds in the test above: watchLyric has to take positions of
  // either unit.
  StreamController<std::chrono::microseconds> positions;
  QObject view;
  QList<lyric_service::LyricLineEvent> seen;
  lyric_service::watchLyric(positions.stream()).listen(&view, [&](const auto& e) { seen.append(e); });

  positions.add(std::chrono::microseconds(1'000'000));  // the empty lyric: the default line once
  positions.add(std::chrono::microseconds(2'000'000));
  ASSERT_EQ(seen.size(), 1);
  // The default line is one shared object, so comparing pointers tells it from another line that
  // is merely empty.
  EXPECT_EQ(seen[0].line.get(), LrcLine::defaultLine().get());

  // Setting the tool reports nothing by itself; the same position sent again makes the stream look
  // at the new lyric, and seen grows from 1 to 2.
  lyricProvider().set(std::make_shared<LyricTool>(Lrc::fromLrcText("[00:01.00]x")));
  positions.add(std::chrono::microseconds(2'000'000));
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[1].line->content(), QStringLiteral("x"));
}

TEST_F(LyricCache, TopBarEndsWithThePositionsAndCancelsItsSubscription) {
  {
    StreamController<milliseconds> positions;
    QObject view;
    bool done = false;
    // The last callback runs when the stream ends; closing the positions has to pass through
    // watchLyric to reach it.
    lyric_service::watchLyric(positions.stream()).listen(&view, [](const auto&) {}, {}, [&] { done = true; });
    // Listening to the derived stream is what subscribes to the positions.
    EXPECT_TRUE(positions.hasListener());
    positions.close();
    EXPECT_TRUE(done);
  }
  {
    StreamController<milliseconds> positions;
    // Held by pointer so that the view can be destroyed while the positions are still alive.
    auto view = std::make_unique<QObject>();
    lyric_service::watchLyric(positions.stream()).listen(view.get(), [](const auto&) {});
    view.reset();  // the view goes: its listener and the position subscription go with it
    EXPECT_FALSE(positions.hasListener());
  }
  {
    // Without a listener no lookup runs, so the shared current line stays put.
    auto tool = std::make_shared<LyricTool>(Lrc::fromLrcText("[00:01.00]x"));
    lyricProvider().set(tool);
    StreamController<milliseconds> positions;
    auto stream = lyric_service::watchLyric(positions.stream());
    // 5000 ms lies past the line at 1000 ms, so a lookup would show in the tool's index, which has
    // to stay at -1.
    positions.add(milliseconds(5000));
    EXPECT_EQ(tool->currentIndex(), -1);
  }
}

namespace {
// An LRC text of `count` timed lines, 10 ms apart (lines of one time
// stamp would pair up as line and translation).
QByteArray lrcLines(int count) {
  QByteArray text;
  // 24 bytes hold one line with a five-digit number: 10 for the stamp, 3 for each of the two
  // Chinese characters, 2 spaces, 5 digits and the line feed.
  text.reserve(count * 24);
  // The index counts hundredths of a second: 12345 becomes "[02:03.45]", from 12345 / 6000 = 2,
  // 123 % 60 = 3 and 12345 % 100 = 45.
  for (int i = 0; i < count; ++i)
    text += QStringLiteral("[%1:%2.%3]第 %4 行\n")
                .arg(i / 6000, 2, 10, QChar('0'))
                .arg(i / 100 % 60, 2, 10, QChar('0'))
                .arg(i % 100, 2, 10, QChar('0'))
                .arg(i)
                .toUtf8();
  return text;
}
}  // namespace

TEST_F(LyricCache, ALyricOfMoreLinesThanAnySongHasIsRefusedWithAMessage) {
  // A side-car lyric reaches the cache as it is (the library scan stores it
  // unchanged); loading it for the player is where it is refused.
  const struct {
    int lines;
    bool refused;
  } cases[] = {{lyric_service::kMaxLyricLines, false}, {lyric_service::kMaxLyricLines + 1, true}, {30000, true},
               {100000, true}};
  // The first two cases sit on both sides of the limit: exactly kMaxLyricLines still loads, one
  // line more is refused as a whole and not cut short.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    for (const QString& f : files()) QFile::remove(path(f));
    errors_.clear();
    write("7.lrc", lrcLines(c.lines));
    update("7");
    const LyricToolPtr tool = lyricProvider().read();
    if (!c.refused) {
      EXPECT_EQ(tool->lyric().lines().size(), c.lines);
      EXPECT_TRUE(errors_.isEmpty());
      continue;
    }
    EXPECT_FALSE(tool->hasLyric());
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains("7.lrc")) << errors_[0].toStdString();
    // The message has to give the number of lines found, not the limit.
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("%1 lines").arg(c.lines))) << errors_[0].toStdString();
    EXPECT_TRUE(errors_[0].contains("refused")) << errors_[0].toStdString();
    // The next track's lyric loads as ever.
    write("8.lrc", kLrc);
    // A refusal must not stick: a normal lyric under another name still goes in right after it.
    update("8");
    EXPECT_EQ(lyricProvider().read()->lyric().lines().size(), 1);
  }
}
