// The online lyric, scrape and album-matching searches through the real
// clients of QQ music, Kugou and Netease, each pointed at a loopback
// stand-in of its service.

#include "lyrics/online_lyric_search.h"

#include "foundation/language.h"
#include "foundation/storage.h"
#include "lyrics/krc.h"
#include "lyrics/lrc.h"
#include "lyrics/qrc.h"

#include "support/online_search_fixtures.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::OnlineFixtures;
using lumo::test::runTask;
using lyric_service::ScrapeItem;

namespace {

// QRC writes a word's times after the word, KRC before it and counted from the start of the line,
// so "lo" begins at 1000 + 500 ms. The three texts differ, which lets a test tell which service a
// result came from.
const QString kQrc = QStringLiteral("[0,1000]你(0,500)好(500,500)");
const QString kKrc = QStringLiteral("[1000,2000]<0,500,0>Hel<500,500,0>lo");
const QString kLrc = QStringLiteral("[00:01.00]A\n");

// A settings file of the test's own, with the three remote switches as given.
struct Switches {
  // The directory is deleted together with this object, so a test keeps its Switches alive until
  // its searches have ended.
  QTemporaryDir dir;
  Switches(const QString& qq = {}, const QString& kugou = {}, const QString& netease = {}) {
    // Comes before the setters so that the three values land in this test's file. The settings are
    // shared by the whole process, and the next Switches points them to another file.
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    // A switch without text leaves its service on; the tests turn a service off by storing some
    // text here.
    sQQPermission().set(qq);
    sKugouPermission().set(kugou);
    sNetePermission().set(netease);
  }
};

// What a stream reported until it ended. A failed stream has to finish as well: done is set by the
// completion callback alone, not by an error.
struct Outcome {
  bool done = false;
  std::optional<QString> error;
  int emissions = 0;
};

// Listens to the stream and waits until it has ended. Each emission replaces out, so out holds the
// last list, or keeps what the caller put in when nothing is emitted. A second error would
// likewise replace the first.
template <typename T>
Outcome collect(lumo::Stream<QList<T>> stream, QList<T>& out) {
  Outcome outcome;
  // The callbacks refer to locals of this call. Being declared after outcome, the context is
  // destroyed before it.
  QObject context;
  stream.listen(
      &context,
      [&](const QList<T>& list) {
        out = list;
        ++outcome.emissions;
      },
      [&](const QString& error) { outcome.error = error; }, [&] { outcome.done = true; });
  // Running out of time records a failure but does not stop the test; the caller then gets the
  // outcome as far as it came.
  EXPECT_TRUE(lumo::test::waitUntil([&] { return outcome.done; }, 10000));
  return outcome;
}

// Keeps the order of the results, so comparing the kinds checks the order of the sources along
// with their choice.
QList<lumo::Lyric::Kind> kindsOf(const QList<lumo::Lyric>& lyrics) {
  QList<lumo::Lyric::Kind> kinds;
  for (const auto& lyric : lyrics) kinds << lyric.kind();
  return kinds;
}

// One song of each service with its lyric served.
void oneSongEach(OnlineFixtures& f) {
  // The id 1 and the hash H1 are also the keys under which the lyrics are stored; a song whose key
  // has no entry gets no lyric. Netease takes a list of replies instead of a keyed table.
  f.qqSongs({OnlineFixtures::qqSong(1, "m1")});
  f.qqLyrics[1] = kQrc;
  f.kugouSongs({QJsonObject{{"hash", "H1"}}});
  f.kugouLyrics["H1"] = kKrc;
  f.neteaseSongs({QJsonObject{{"id", 7}}});
  f.neteaseLyrics = {OnlineFixtures::neteaseLyric(kLrc)};
}

using Kind = lumo::Lyric::Kind;

// Turning a source off removes its result without moving the others: with Kugou off the list is
// QRC, then LRC. With all three off the search still succeeds and emits one empty list.
TEST(OnlineLyricSearch, TheRemoteSwitchesChooseTheSourcesInTheirOrder) {
  const QString off = QStringLiteral("维护中");
  struct Case {
    const char* name;
    QString qq, kugou, netease;
    QList<Kind> kinds;
  } cases[] = {
      {"all on", {}, {}, {}, {Kind::qrc, Kind::krc, Kind::lrc}},
      {"kugou off", {}, off, {}, {Kind::qrc, Kind::lrc}},
      {"qq off", off, {}, {}, {Kind::krc, Kind::lrc}},
      {"all off", off, off, off, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Switches switches(c.qq, c.kugou, c.netease);
    // A new set of services for each case, so that the request logs below count this case alone.
    OnlineFixtures f;
    oneSongEach(f);
    QList<lumo::Lyric> lyrics;
    const Outcome outcome = collect(f.search()->watchLyrics(QStringLiteral("周杰伦 晴天")), lyrics);
    EXPECT_FALSE(outcome.error) << outcome.error.value_or(QString()).toStdString();
    EXPECT_EQ(outcome.emissions, 1);
    EXPECT_EQ(kindsOf(lyrics), c.kinds);
    for (const auto& lyric : lyrics) EXPECT_FALSE(lyric.isEmpty());
    // A source that is off must not be asked at all; dropping its results afterwards would not be
    // enough.
    EXPECT_EQ(f.qq.requests().isEmpty(), !c.qq.isEmpty());
    EXPECT_EQ(f.kugou.requests().isEmpty(), !c.kugou.isEmpty());
    EXPECT_EQ(f.netease.requests().isEmpty(), !c.netease.isEmpty());
  }
}

TEST(OnlineLyricSearch, ResultsHoldTheLyricsParsedFromEachService) {
  Switches switches;
  OnlineFixtures f;
  oneSongEach(f);
  QList<lumo::Lyric> lyrics;
  collect(f.search()->watchLyrics(QStringLiteral("q")), lyrics);
  // The checks below index into the list, so a wrong size has to end the test here.
  ASSERT_EQ(lyrics.size(), 3);
  // content() of a lyric is the text as served, with its time marks, while content() of a line is
  // its words joined.
  EXPECT_EQ(lyrics[0].content(), kQrc);
  EXPECT_EQ(lyrics[0].lines().at(0)->content(), QStringLiteral("你好"));
  EXPECT_EQ(lyrics[1].content(), kKrc);
  EXPECT_EQ(lyrics[1].lines().at(0)->content(), QStringLiteral("Hello"));
  EXPECT_EQ(lyrics[2].lines().at(0)->content(), QStringLiteral("A"));
  // The query reached each service as asked.
  EXPECT_EQ(f.kugou.requestsTo("/api/v3/search/song").at(0).query.queryItemValue("keyword"), QStringLiteral("q"));
  // The hash and the music id were not part of the query. They come from the song search's reply,
  // so these two checks show that each song found leads to a request for its own lyric.
  EXPECT_EQ(f.kugou.requestsTo("/search").at(0).query.queryItemValue("hash"), QStringLiteral("H1"));
  EXPECT_EQ(f.qq.requestsTo("/qqmusic/fcgi-bin/lyric_download.fcg").at(0).query.queryItemValue("musicid"),
            QStringLiteral("1"));
}

// One source whose song search fails fails the whole search; a song whose
// lyric cannot be fetched stands as an empty lyric.
TEST(OnlineLyricSearch, FailureScopes) {
  Switches switches;
  struct Case {
    const char* name;
    // Runs after oneSongEach and breaks one thing, so the other two services keep answering
    // normally.
    std::function<void(OnlineFixtures&)> spoil;
    bool fails;
    // One flag for each result, in the order QQ, Kugou, Netease; true marks an empty lyric.
    QList<bool> empties;  // of the results, when it does not fail
  } cases[] = {
      {"qq search 500",
       [](OnlineFixtures& f) {
         // The song search itself fails here. The results of the two working services are given up
         // too, and nothing is emitted.
         f.qq.route("/cgi-bin/musicu.fcg", [](const auto&) { return OnlineFixtures::Response::error(500); });
       },
       true, {}},
      {"kugou search without a song list",
       [](OnlineFixtures& f) {
         // Valid JSON under a good status still counts as a failed search when the song list is
         // absent.
         f.kugou.route("/api/v3/search/song", [](const auto&) { return OnlineFixtures::Response::json(R"({"status":0})"); });
       },
       true, {}},
      {"netease search not json",
       [](OnlineFixtures& f) {
         f.netease.route("/weapi/search/get", [](const auto&) { return OnlineFixtures::Response::text("<html>"); });
       },
       true, {}},
      {"a qq song without a mid",
       [](OnlineFixtures& f) { f.qqSongs({QJsonObject{{"id", 1}}}); }, true, {}},
      {"the qq lyric fails",
       [](OnlineFixtures& f) { f.qqLyrics.clear(); }, false, {true, false, false}},
      {"the kugou lyric has no candidate",
       [](OnlineFixtures& f) {
         // The song was found but has no lyric to download, so it keeps its place with an empty
         // lyric. A song without a usable hash, in the last case, gets no place at all: two songs
         // are served and one result comes back.
         f.kugou.route("/search", [](const auto&) { return OnlineFixtures::Response::json(R"({"candidates":[]})"); });
       },
       false, {false, true, false}},
      {"the netease lyric is white space",
       [](OnlineFixtures& f) { f.neteaseLyrics = {OnlineFixtures::neteaseLyric(QStringLiteral(" \n "))}; },
       false, {false, false, true}},
      {"a kugou song without a hash is passed over",
       [](OnlineFixtures& f) { f.kugouSongs({QJsonObject{{"hash", 5}}, QJsonObject{{"hash", "H1"}}}); },
       false, {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OnlineFixtures f;
    oneSongEach(f);
    // The change has to follow oneSongEach, which would otherwise set the normal answers again.
    c.spoil(f);
    // Declared inside the loop because collect leaves the list untouched when a search fails; a
    // list kept from the case before would show up in empties.
    QList<lumo::Lyric> lyrics;
    const Outcome outcome = collect(f.search()->watchLyrics(QStringLiteral("q")), lyrics);
    EXPECT_EQ(outcome.error.has_value(), c.fails);
    // A failure allows no partial list beforehand, and a success comes as one list, not as one for
    // each source.
    EXPECT_EQ(outcome.emissions, c.fails ? 0 : 1);
    QList<bool> empties;
    for (const auto& lyric : lyrics) empties << lyric.isEmpty();
    // For a failing case both sides are empty lists.
    EXPECT_EQ(empties, c.empties);
  }
}

TEST(OnlineLyricSearch, TheFirstFailureIsTheOneReported) {
  Switches switches;
  OnlineFixtures f;
  oneSongEach(f);
  // Netease fails at once, QQ a while later.
  f.qq.route("/cgi-bin/musicu.fcg", [](const auto&) {
    auto r = OnlineFixtures::Response::error(500);
    // Holds QQ's answer back long enough for the Netease failure to arrive first.
    r.delayMs = 300;
    return r;
  });
  // The reply reports success but carries no songs, which the search treats as a failure.
  f.netease.route("/weapi/search/get", [](const auto&) { return OnlineFixtures::Response::json(R"({"code":200})"); });
  QList<lumo::Lyric> lyrics;
  const Outcome outcome = collect(f.search()->watchLyrics(QStringLiteral("q")), lyrics);
  ASSERT_TRUE(outcome.error);
  // QQ comes first in the order of the sources, so picking the error by that order would name QQ
  // here. A second report before the end would also be caught, as collect keeps the latest one.
  EXPECT_TRUE(outcome.error->startsWith(QStringLiteral("网易云音乐"))) << outcome.error->toStdString();
}

// A client's failed answer is told by its message, not by the answer
// (which may carry the reply's body).
TEST(OnlineLyricSearch, AFailedAnswerIsToldByItsMessage) {
  // With the other two sources off, QQ alone decides the outcome, and the exact message can be
  // compared.
  Switches switches(QString(), QStringLiteral("off"), QStringLiteral("off"));
  OnlineFixtures f;
  oneSongEach(f);
  // Status 204 with a body: the client receives an answer rather than a broken connection, but not
  // one it accepts as a result.
  f.qq.route("/cgi-bin/musicu.fcg", [](const auto&) { return OnlineFixtures::Response::text("secret body", "text/plain", 204); });
  QList<lumo::Lyric> lyrics;
  const Outcome outcome = collect(f.search()->watchLyrics(QStringLiteral("q")), lyrics);
  // The whole text is compared, so any part of the reply's body in the message would fail the
  // test.
  EXPECT_EQ(outcome.error, QStringLiteral("QQ音乐搜索失败：服务异常"));
}

// The failure reads in the interface's language, the service's name too.
TEST(OnlineLyricSearch, AFailureIsToldInTheInterfacesLanguage) {
  Switches switches(QString(), QStringLiteral("off"), QStringLiteral("off"));
  OnlineFixtures f;
  oneSongEach(f);
  f.qq.route("/cgi-bin/musicu.fcg", [](const auto&) { return OnlineFixtures::Response::error(500); });
  // Installed before the search starts, so that the message is already built in English.
  ASSERT_TRUE(language::install(language::kEnglish));
  QList<lumo::Lyric> lyrics;
  const Outcome outcome = collect(f.search()->watchLyrics(QStringLiteral("q")), lyrics);
  // The language belongs to the whole process. It is set back before the next ASSERT, which may
  // leave the test early; other tests here compare Chinese messages.
  language::install(language::kChinese);
  ASSERT_TRUE(outcome.error);
  // Only the start is compared, since the text after the colon tells the particular failure.
  EXPECT_TRUE(outcome.error->startsWith(QStringLiteral("QQ Music search failed: "))) << outcome.error->toStdString();
}

// The sources run side by side: every source's search has reached its
// service before any of them answered; within a source the songs' lyrics
// are fetched one after another, in the service's order.
TEST(OnlineLyricSearch, SourcesRunSideBySideAndSongsInOrder) {
  Switches switches;
  OnlineFixtures f;
  f.qqSongs({OnlineFixtures::qqSong(1, "m1"), OnlineFixtures::qqSong(2, "m2"), OnlineFixtures::qqSong(3, "m3")});
  // Each song has a text of its own, so the results show which lyric went to which song.
  f.qqLyrics = {{1, QStringLiteral("[0,1000]一(0,1000)")}, {2, QStringLiteral("[0,1000]二(0,1000)")},
                {3, QStringLiteral("[0,1000]三(0,1000)")}};
  f.kugouSongs({QJsonObject{{"hash", "H1"}}});
  f.kugouLyrics["H1"] = kKrc;
  f.neteaseSongs({QJsonObject{{"id", 7}}});
  f.neteaseLyrics = {OnlineFixtures::neteaseLyric(kLrc)};
  // All three searches are held back equally, which leaves time for each of them to arrive before
  // the first answer goes out.
  f.qqSearchDelayMs = f.kugouSearchDelayMs = f.neteaseSearchDelayMs = 200;
  // A slow lyric reply widens the window in which lyric requests sent side by side could get out
  // of order.
  f.qqLyricDelayMs = 50;
  // How many lyric requests each search request saw before it.
  QList<qsizetype> lyricsBefore;
  // Adds up the lyric requests of all three services at the moment of the call. If the sources ran
  // one after another, the second search would already see QQ's 3 requests and the third one 4,
  // giving 0, 3, 4 instead of three zeros.
  auto countAtSearch = [&] {
    lyricsBefore << f.qq.requestsTo("/qqmusic/fcgi-bin/lyric_download.fcg").size() +
                        f.kugou.requestsTo("/download").size() + f.netease.requestsTo("/api/linux/forward").size();
  };
  QObject::connect(&f.qq, &lumo::test::HttpFixture::requestReceived, [&] {
    // The first request a service receives is its song search; the later ones are ignored, so each
    // service adds one number.
    if (f.qq.requests().size() == 1) countAtSearch();
  });
  QObject::connect(&f.kugou, &lumo::test::HttpFixture::requestReceived, [&] {
    if (f.kugou.requests().size() == 1) countAtSearch();
  });
  QObject::connect(&f.netease, &lumo::test::HttpFixture::requestReceived, [&] {
    if (f.netease.requests().size() == 1) countAtSearch();
  });
  QList<lumo::Lyric> lyrics;
  collect(f.search()->watchLyrics(QStringLiteral("q")), lyrics);
  // Checks the number of entries too: one from each service, whichever was reached first.
  EXPECT_EQ(lyricsBefore, (QList<qsizetype>{0, 0, 0}));
  QStringList order;
  for (const auto& r : f.qq.requestsTo("/qqmusic/fcgi-bin/lyric_download.fcg")) order << r.query.queryItemValue("musicid");
  EXPECT_EQ(order, (QStringList{"1", "2", "3"}));
  // Three QQ songs, one from Kugou and one from Netease.
  ASSERT_EQ(lyrics.size(), 5);
  EXPECT_EQ(lyrics[0].lines().at(0)->content(), QStringLiteral("一"));
  EXPECT_EQ(lyrics[1].lines().at(0)->content(), QStringLiteral("二"));
  EXPECT_EQ(lyrics[2].lines().at(0)->content(), QStringLiteral("三"));
}

TEST(OnlineLyricSearch, NeteaseLyricJoinsItsTranslation) {
  Switches switches;
  // trans is optional because a reply without a translation is a case of its own; the line then
  // carries no separator.
  struct Case {
    const char* name;
    QString lyric;
    std::optional<QString> trans;
    QStringList lines;
  } cases[] = {
      {"both end with a line break", "[00:01.00]A\n", QStringLiteral("[00:01.00]甲\n"), {"A┃甲"}},
      // Without the line break the translation's first line would be glued
      // to the lyric's last and lost.
      {"the lyric lacks its final line break", "[00:01.00]A\n[00:02.00]B", QStringLiteral("[00:01.00]甲\n[00:02.00]乙"),
       {"A┃甲", "B┃乙"}},
      {"no translation", "[00:01.00]A", std::nullopt, {"A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OnlineFixtures f;
    // No songs are needed: getNrc takes the song's id and asks for the lyric directly, without a
    // search.
    f.neteaseSongs({});
    f.neteaseLyrics = {OnlineFixtures::neteaseLyric(c.lyric, c.trans)};
    // A result in the type Lrc, where the searches above give the general Lyric; its lines show
    // whether text and translation were paired by time.
    const lumo::Lrc lrc = runTask(f.search()->getNrc(42));
    QStringList lines;
    for (const auto& line : lrc.lines()) lines << line->content();
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(OnlineLyricSearch, GetNrcNeverFails) {
  OnlineFixtures f;
  // runTask throws when a task fails, so reaching the checks below shows that getNrc turned the
  // 503 into an empty lyric itself.
  f.netease.route("/api/linux/forward", [](const auto&) { return OnlineFixtures::Response::error(503); });
  const lumo::Lrc lrc = runTask(f.search()->getNrc(1));
  EXPECT_TRUE(lrc.isEmpty());
  EXPECT_EQ(lrc.content(), QString());
}

// --- The scrape search ---

QJsonObject qqDetail(const QJsonValue& timePublic) {
  // The two singers show how names are joined, and index_album ends up as the track number.
  // Language and genre are wrapped in lists under "info", apart from the track's own data.
  // timePublic is left to the caller so that a test can pass something that is no date.
  return {{"track_info", QJsonObject{{"name", "晴天"},
                                     {"singer", QJsonArray{QJsonObject{{"name", "周杰伦"}}, QJsonObject{{"name", "B"}}}},
                                     {"interval", 269},
                                     {"time_public", timePublic},
                                     {"index_album", 3},
                                     {"album", QJsonObject{{"id", 123456}, {"name", "叶惠美"}}}}},
          {"info", QJsonObject{{"lan", QJsonObject{{"content", QJsonArray{QJsonObject{{"value", "国语"}}}}}},
                               {"genre", QJsonObject{{"content", QJsonArray{QJsonObject{{"value", "Pop"}}}}}}}}};
}

TEST(OnlineScrapeSearch, AnEmptyQueryGivesAnEmptyListWithoutARequest) {
  Switches switches;
  OnlineFixtures f;
  oneSongEach(f);
  // Starts with one entry, so that an emitted empty list can be told from no emission at all.
  QList<ScrapeItem> items{{Audio::empty(), lumo::Lrc::empty()}};
  const Outcome outcome = collect(f.search()->watchScrapes(QString()), items);
  EXPECT_EQ(outcome.emissions, 1);
  EXPECT_TRUE(items.isEmpty());
  // Counts the requests to all the services, although every switch is on and songs are ready to be
  // served.
  EXPECT_EQ(f.requestCount(), 0);
}

// Four songs are served and three results expected, because QQ's second song has no usable date.
// Each service names its fields differently and some use other units; the checks show them brought
// to one form.
TEST(OnlineScrapeSearch, EachServiceFillsItsMetadata) {
  Switches switches;
  OnlineFixtures f;
  f.qqSongs({OnlineFixtures::qqSong(1, "m1"), OnlineFixtures::qqSong(2, "m2")});
  f.qqDetails[1] = qqDetail(QStringLiteral("2003-07-31"));
  f.qqDetails[2] = qqDetail(QStringLiteral(""));  // not a date: this song is left out
  f.qqLyrics[1] = kQrc;
  f.kugouSongs({QJsonObject{{"hash", "H1"},
                            {"album_id", "77"},
                            {"songname", "稻香"},
                            {"singername", "周杰伦"},
                            {"album_name", "魔杰座"},
                            {"duration", 223},
                            {"trans_param", QJsonObject{{"language", "国语"}}}}});
  // Stored under the song's album_id. Cover and date stand only in this album reply, so they reach
  // the result through a further request.
  f.kugouAlbums["77"] = {{"img400", "http://img.test/400.jpg"}, {"publish_date", "2008-10-15"}};
  f.kugouLyrics["H1"] = kKrc;
  f.neteaseSongs({QJsonObject{{"id", 7},
                              {"name", "Love Story"},
                              {"artists", QJsonArray{QJsonObject{{"name", "Taylor Swift"}}}},
                              {"duration", 215000},
                              {"album", QJsonObject{{"name", "Fearless"}, {"publishTime", qint64(1226246400000)}}}}});
  f.neteaseLyrics = {OnlineFixtures::neteaseLyric(kLrc)};

  QList<ScrapeItem> items;
  const Outcome outcome = collect(f.search()->watchScrapes(QStringLiteral("q")), items);
  ASSERT_FALSE(outcome.error) << outcome.error->toStdString();
  ASSERT_EQ(items.size(), 3);

  const Audio& q = items[0].audio;
  // The service's own song id, 1 here, is not taken over as the id of the Audio.
  EXPECT_EQ(q.id, -1);
  EXPECT_EQ(q.hash, 0);
  EXPECT_EQ(q.category, 0);
  EXPECT_EQ(q.title, QStringLiteral("晴天"));
  // Several singers become one text with a slash between them.
  EXPECT_EQ(q.artist, QStringLiteral("周杰伦/B"));
  EXPECT_EQ(q.album, QStringLiteral("叶惠美"));
  // year holds a full date and not just the number of the year. It is optional, hence the arrow.
  EXPECT_EQ(q.year->date(), QDate(2003, 7, 31));
  EXPECT_EQ(q.language, QStringLiteral("国语"));
  EXPECT_EQ(q.genre, QStringLiteral("Pop"));
  // The folder is the album id modulo 100: 123456 gives 56.
  EXPECT_EQ(q.cover, QStringLiteral("http://covers.test/music/photo/album/56/albumpic_123456_0.jpg"));
  EXPECT_EQ(q.duration, 269);
  EXPECT_EQ(q.trackNumber, 3);
  EXPECT_EQ(items[0].lyric.kind(), Kind::qrc);
  EXPECT_FALSE(items[0].lyric.isEmpty());

  const Audio& k = items[1].audio;
  EXPECT_EQ(k.title, QStringLiteral("稻香"));
  EXPECT_EQ(k.artist, QStringLiteral("周杰伦"));
  EXPECT_EQ(k.album, QStringLiteral("魔杰座"));
  EXPECT_EQ(k.year->date(), QDate(2008, 10, 15));
  EXPECT_EQ(k.language, QStringLiteral("国语"));
  EXPECT_EQ(k.cover, QStringLiteral("http://img.test/400.jpg"));
  EXPECT_EQ(k.duration, 223);
  // A field the service did not supply stays without a value instead of becoming an empty text.
  EXPECT_FALSE(k.genre);
  EXPECT_EQ(items[1].lyric.kind(), Kind::krc);

  const Audio& n = items[2].audio;
  EXPECT_EQ(n.title, QStringLiteral("Love Story"));
  EXPECT_EQ(n.artist, QStringLiteral("Taylor Swift"));
  // Netease counts in milliseconds, 215000 here, while QQ and Kugou already give seconds; all
  // three end up in seconds.
  EXPECT_EQ(n.duration, 215);
  // Compares the moment itself, so the result does not depend on the time zone the test runs in.
  EXPECT_EQ(n.year, QDateTime::fromMSecsSinceEpoch(1226246400000));
  EXPECT_FALSE(n.cover);
  EXPECT_EQ(items[2].lyric.kind(), Kind::lrc);
}

TEST(OnlineScrapeSearch, ASongWhoseLyricFailsKeepsAnEmptyLyric) {
  Switches switches(QString(), QStringLiteral("off"), QStringLiteral("off"));
  OnlineFixtures f;
  f.qqSongs({OnlineFixtures::qqSong(1, "m1")});
  f.qqDetails[1] = qqDetail(QStringLiteral("2003-07-31"));
  // No lyric was stored for song 1, so fetching it fails while its details arrive normally.
  QList<ScrapeItem> items;
  collect(f.search()->watchScrapes(QStringLiteral("q")), items);
  ASSERT_EQ(items.size(), 1);
  EXPECT_TRUE(items[0].lyric.isEmpty());
  // Even an empty lyric keeps the kind of the service it was sought from.
  EXPECT_EQ(items[0].lyric.kind(), Kind::qrc);
}

TEST(OnlineScrapeSearch, QqAlbumCoverAddress) {
  EXPECT_EQ(lyric_service::qqAlbumCover(QStringLiteral("http://h"), 123456),
            QStringLiteral("http://h/music/photo/album/56/albumpic_123456_0.jpg"));
  // 7 modulo 100 is 7, and the folder is written without a leading zero.
  EXPECT_EQ(lyric_service::qqAlbumCover(QStringLiteral("http://h"), 7), QStringLiteral("http://h/music/photo/album/7/albumpic_7_0.jpg"));
}

// --- Album matching ---

Audio track(qint64 hash, const QString& title, const QString& album = QStringLiteral("mine")) {
  // Stands for a track the user already has. The tests tell tracks apart by their hash, and the
  // album and genre are set to values that a match has to replace. Fields not set here keep their
  // defaults.
  Audio a;
  a.id = hash;
  a.hash = hash;
  a.title = title;
  a.album = album;
  a.genre = QStringLiteral("own genre");
  return a;
}

QJsonObject qqAlbum(const QString& name, const QStringList& songNames) {
  // Builds the reply to an album request: the details in one branch, the songs in another. All
  // songs share one singer, and only the names vary, since the matching goes by them.
  QJsonArray songs;
  for (const auto& song : songNames)
    songs.append(QJsonObject{{"songInfo", QJsonObject{{"name", song}, {"singer", QJsonArray{QJsonObject{{"name", "歌手"}}}}}}});
  return {{"albumInfo", QJsonObject{{"data", QJsonObject{{"basicInfo", QJsonObject{{"albumName", name},
                                                                                  {"genre", "Pop"},
                                                                                  {"publishDate", "2008-11-11"},
                                                                                  {"language", "英语"}}}}}}},
          {"albumSong", QJsonObject{{"data", QJsonObject{{"songList", songs}}}}}};
}

// updated holds the list from the latest call and updates counts the calls, so a second
// notification does not go unnoticed.
struct AlbumRun {
  QList<Audio> updated;
  int updates = 0;
};

AlbumRun matchAlbum(OnlineFixtures& f, const QList<Audio>& tracks) {
  AlbumRun run;
  // The callback writes to run by reference, and match has to live until its task has ended;
  // runTask waits for that before the function returns.
  lyric_service::QAlbumMatch match(f.calls(), [&](QList<Audio> updated) {
    run.updated = updated;
    ++run.updates;
  });
  runTask(match.searchQAlbum(QStringLiteral("Fearless"), tracks));
  return run;
}

TEST(QAlbumMatch, ATitleThatContainsASongNameTakesTheAlbum) {
  OnlineFixtures f;
  f.qqSongs({OnlineFixtures::qqSong(1, "m1", "Fearless", "A1", 123456)});
  f.qqAlbums["A1"] = qqAlbum("Fearless", {"Love"});
  // The song name may stand anywhere in the title, even inside a word: "Love" is found in "Love
  // Story" and in "Lovely". "Hate" does not contain it and is left out of the update.
  const AlbumRun run = matchAlbum(f, {track(10, "Love Story"), track(11, "Lovely"), track(12, "Hate")});
  ASSERT_EQ(run.updates, 1);
  ASSERT_EQ(run.updated.size(), 2);
  for (const Audio& a : run.updated) {
    // The title becomes the album's song name, so two different tracks can end up with the same
    // one.
    EXPECT_EQ(a.title, QStringLiteral("Love"));
    EXPECT_EQ(a.album, QStringLiteral("Fearless"));
    EXPECT_EQ(a.artist, QStringLiteral("歌手"));
    EXPECT_EQ(a.genre, QStringLiteral("Pop"));
    EXPECT_EQ(a.language, QStringLiteral("英语"));
    EXPECT_EQ(a.year->date(), QDate(2008, 11, 11));
    EXPECT_EQ(a.cover, QStringLiteral("http://covers.test/music/photo/album/56/albumpic_123456_0.jpg"));
  }
  // The hash is kept from the user's track, which ties each updated entry to the track it belongs
  // to.
  EXPECT_EQ(run.updated[0].hash, 10);
  EXPECT_EQ(run.updated[1].hash, 11);
}

TEST(QAlbumMatch, AnAlbumSeenTwiceIsAskedForOnceAndTheFirstMatchStays) {
  OnlineFixtures f;
  // Two of the three songs found belong to album A1, so the search leads to three mentions of an
  // album but only two album requests.
  f.qqSongs({OnlineFixtures::qqSong(1, "m1", "Fearless", "A1", 1), OnlineFixtures::qqSong(2, "m2", "Fearless", "A1", 1),
             OnlineFixtures::qqSong(3, "m3", "Red", "A2", 2)});
  f.qqAlbums["A1"] = qqAlbum("Fearless", {"Love"});
  f.qqAlbums["A2"] = qqAlbum("Red", {"Love Story", "Red"});
  // "Love Story" is taken by "Love" from A1, and the exact name in A2 comes too late to replace
  // it. "Red Red" contains no song of A1 and therefore remains open for A2.
  const AlbumRun run = matchAlbum(f, {track(10, "Love Story"), track(11, "Red Red")});
  EXPECT_EQ(f.qqAlbumRequests["A1"], 1);
  EXPECT_EQ(f.qqAlbumRequests["A2"], 1);
  ASSERT_EQ(run.updated.size(), 2);
  EXPECT_EQ(run.updated[0].title, QStringLiteral("Love"));  // not "Love Story" of the second album
  EXPECT_EQ(run.updated[0].album, QStringLiteral("Fearless"));
  EXPECT_EQ(run.updated[1].title, QStringLiteral("Red"));
  EXPECT_EQ(run.updated[1].album, QStringLiteral("Red"));
}

// A blank album song name is in every title; it matches none.
TEST(QAlbumMatch, ABlankAlbumSongNameMatchesNothing) {
  OnlineFixtures f;
  f.qqSongs({OnlineFixtures::qqSong(1, "m1", "Fearless", "A1", 1)});
  // "Hate" is the telling track: it would join the result if the blank names were allowed to
  // match.
  f.qqAlbums["A1"] = qqAlbum("Fearless", {"", " ", "Love"});
  const AlbumRun run = matchAlbum(f, {track(10, "Love Story"), track(11, "Hate")});
  ASSERT_EQ(run.updated.size(), 1);
  EXPECT_EQ(run.updated[0].hash, 10);
  EXPECT_EQ(run.updated[0].title, QStringLiteral("Love"));
}

TEST(QAlbumMatch, AFailingAlbumIsPassedOverAndAFailingSearchUpdatesNothing) {
  OnlineFixtures f;
  // The failing album comes first, so the match below is found only if the search goes on after
  // it.
  f.qqSongs({OnlineFixtures::qqSong(1, "m1", "Broken", "B", 1), OnlineFixtures::qqSong(2, "m2", "Red", "A2", 2)});
  f.qqAlbums["B"] = {{"albumInfo", QJsonObject{{"data", QJsonObject{{"basicInfo", QJsonObject{}}}}}}};  // no albumName
  f.qqAlbums["A2"] = qqAlbum("Red", {"Red"});
  AlbumRun run = matchAlbum(f, {track(11, "Red")});
  ASSERT_EQ(run.updated.size(), 1);
  EXPECT_EQ(run.updated[0].album, QStringLiteral("Red"));

  OnlineFixtures down;
  down.qq.route("/cgi-bin/musicu.fcg", [](const auto&) { return OnlineFixtures::Response::error(500); });
  // Any call fails the test, even one with an empty list.
  lyric_service::QAlbumMatch match(down.calls(), [&](QList<Audio>) { ADD_FAILURE() << "nothing is updated"; });
  // Unlike a single failing album, a failing song search reaches the caller as an exception.
  EXPECT_ANY_THROW(runTask(match.searchQAlbum(QStringLiteral("x"), {track(1, "x")})));
}

}  // namespace
