// The Netease requests, cached tracks and album feeds against a loopback
// https server shaped like the Netease web host's plain answers (album,
// playlist detail, top lists, the two new-album lists), and a real database
// file. Time, chance and the retry pause are the service's environment seam.

#include "sources/online/netease_service.h"

#include "api/online/user_agents.h"
#include "database/database_service.h"
#include "database/enums.h"
#include "foundation/storage.h"
#include "support/filled_seams.h"
#include "support/http_fixture.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using lumo::test::HttpFixture;
using lumo::test::runTask;
using lumo::test::waitUntil;
using namespace netease_service;

namespace {

// Drives the track, playlist, lyric and feed functions from outside and checks which requests
// reach the host, what comes back, and what lands in the tables and refresh-time settings. SetUp
// empties both tables, zeroes the refresh times and points the service at a new server, because
// the database and the settings file are shared by the whole suite. Tracks and the light side,
// dark side and top list cards are stored in the background, so a test polls with waitUntil before
// it reads a table or relies on a cache hit. A hit is proved by clearing the recorded requests and
// finding none after the repeated call.
constexpr qint64 kHour = 3'600'000;
constexpr qint64 kNow = 1'765'000'000'000;

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// A song as the album answer lists it (older field names).
QJsonObject albumSong(qint64 id, const QString& name, qint64 albumId, const QString& album) {
  return {{"id", id},
          {"name", name},
          {"artists", QJsonArray{QJsonObject{{"id", 1}, {"name", "周杰伦"}}, QJsonObject{{"id", 2}, {"name", "Lara"}}}},
          {"album", QJsonObject{{"id", albumId}, {"name", album}, {"picUrl", "https://p1.example/a.jpg"}}},
          {"duration", 215000},
          {"mark", 8192}};
}

// A track as the playlist answer lists it ("ar", "al", "dt"; no "mark").
QJsonObject playlistTrack(qint64 id, qint64 albumId) {
  return {{"id", id},
          {"name", QStringLiteral("歌曲 %1").arg(id)},
          {"ar", QJsonArray{QJsonObject{{"id", 7}, {"name", "歌手甲"}}, QJsonObject{{"id", 8}, {"name", "歌手乙"}}}},
          {"al", QJsonObject{{"id", albumId}, {"name", QStringLiteral("专辑 %1").arg(albumId)}, {"picUrl", "https://p2.example/c.jpg"}}},
          {"dt", 180000}};
}

// Two artists let a test see how names are joined, and the company is what ends up as the card's
// description. The publish time is cast to qint64 because it does not fit 32 bits and a bare
// literal may have a type that matches no single QJsonValue constructor.
QJsonObject newAlbum(qint64 id, const QString& name) {
  return {{"id", id},
          {"name", name},
          {"artists", QJsonArray{QJsonObject{{"name", "陈奕迅"}}, QJsonObject{{"name", "Eason"}}}},
          {"picUrl", QStringLiteral("https://p3.example/%1.jpg").arg(id)},
          {"company", "环球唱片"},
          {"publishTime", QJsonValue(qint64(1700000000000))}};
}

// The host: answers the five paths from its tables; `override` answers a
// path instead when set.
class NeteaseFixture {
 public:
  NeteaseFixture() {
    // The handler captures this and reads the tables at request time, so a test may fill or change
    // them at any point before the call it checks.
    server.fallback([this](const HttpFixture::Request& r) {
      // Looked up first, so an override wins over a filled table as well as over the default
      // answer. The key is the path without its query, so one entry answers a playlist request
      // whatever id it asks for.
      if (const auto it = override.find(r.path); it != override.end()) return it->second;
      // The new-album list shares this prefix and has to be let through to its own branch. Without
      // the exclusion "new" would be read as a number, give 0, and be answered as an unknown
      // album.
      if (r.path.startsWith("/api/album/") && r.path != "/api/album/new") {
        const qint64 id = r.path.mid(QStringLiteral("/api/album/").size()).toLongLong();
        const auto found = albums.find(id);
        // An unknown album is told by the code inside a JSON body, which the service sees as an
        // answer with another code. This differs from the HTTP error at the end of the handler,
        // which is a failed request.
        if (found == albums.end()) return HttpFixture::Response::json(R"({"code":404,"msg":"专辑不存在"})");
        return HttpFixture::Response::json(json({{"code", 200}, {"album", found->second}}));
      }
      if (r.path == "/api/v1/playlist/detail") {
        const qint64 id = r.query.queryItemValue("id").toLongLong();
        // An unknown playlist still answers code 200 with an empty track list, unlike an unknown
        // album, so a forgotten table entry shows up as missing tracks and not as an error.
        QJsonArray tracks = playlists.count(id) ? playlists.at(id) : QJsonArray();
        return HttpFixture::Response::json(
            json({{"code", 200}, {"playlist", QJsonObject{{"id", id}, {"name", "歌单"}, {"tracks", tracks}}}}));
      }
      if (r.path == "/api/toplist") return HttpFixture::Response::json(json({{"code", 200}, {"list", toplist}}));
      if (r.path == "/api/discovery/newAlbum")
        return HttpFixture::Response::json(json({{"code", 200}, {"albums", lightSide}, {"total", lightSide.size()}}));
      if (r.path == "/api/album/new")
        return HttpFixture::Response::json(json({{"code", 200}, {"albums", darkSide}, {"total", darkSide.size()}}));
      return HttpFixture::Response::error(404);
    });
  }

  // Adding an id a second time replaces the earlier album.
  void addAlbum(qint64 id, const QString& name, QJsonArray songs) {
    albums[id] = QJsonObject{{"id", id}, {"name", name}, {"songs", songs}};
  }
  // Counts by the start of the path, each match adding 1 through the bool. "/api/album/77" would
  // therefore count "/api/album/770" too, so ids used in one test must not be prefixes of each
  // other.
  qsizetype count(const QString& pathStart) const {
    qsizetype n = 0;
    for (const auto& r : server.requests()) n += r.path.startsWith(pathStart);
    return n;
  }

  HttpFixture server{nullptr, HttpFixture::Scheme::https};
  std::map<qint64, QJsonObject> albums;
  std::map<qint64, QJsonArray> playlists;
  QJsonArray toplist, lightSide, darkSide;
  std::map<QString, HttpFixture::Response> override;
};

class NeteaseService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so the folder lasts as long as the process and the settings file stays in place for
    // every test of the suite.
    static QTemporaryDir settings;
    Shared::init(settings.filePath("settings.ini"));
  }
  void SetUp() override {
    runTask(db().customStatement("DELETE FROM \"audios\"", {}, {"audios"}));
    runTask(db().customStatement("DELETE FROM \"nete_albums\"", {}, {"nete_albums"}));
    // Has to be set per test: the fixture object, and with it the server and its address, is new
    // for each one.
    sNeteaseHost().set(host.server.url());
    sLyricPath().set(lyrics.path());
    // The settings file outlives a single test, so a refresh time left by an earlier one would
    // make a feed look fresh here.
    for (auto* s : {&sToplistTimeout(), &sLightSideTimeout(), &sDarkSideTimeout()}) s->set(0);
    // The clock is read through this at each call, so assigning to clock in the middle of a test
    // moves the service's time at once. The fixed seed makes the draws repeatable. The pause notes
    // its length and returns immediately, so retries cost no real time and their lengths can be
    // compared.
    seams.fill(environment(), Environment{[this] { return clock; }, seededDraw(11), [this](int ms) -> QCoro::Task<> {
                                            pauses.append(ms);
                                            co_return;
                                          }});
  }

  AppDatabase& db() { return Database::instance(); }
  // Ordered by row id so that titles can be compared as a list.
  QList<Audio> list(qint64 category) {
    return runTask(db().selectAudios(QStringLiteral("\"category\" = ? ORDER BY \"id\""), {category}));
  }
  QList<NeteAlbum> cards(Feed feed) { return runTask(db().getNeteAlbums(int(feed))); }
  static QList<qint64> ids(const QList<NeteAlbum>& cards) {
    QList<qint64> out;
    for (const auto& c : cards) out.append(c.id);
    return out;
  }
  static QStringList titles(const QList<Audio>& tracks) {
    QStringList out;
    // A track without a title becomes an empty text instead of being dropped, which keeps the list
    // as long as the input.
    for (const auto& t : tracks) out.append(t.title.value_or(QString()));
    return out;
  }

  NeteaseFixture host;
  QTemporaryDir lyrics;
  lumo::test::FilledSeams seams;
  qint64 clock = kNow;
  QList<int> pauses;
};

// The members are id, feed number, position in the feed, artist line, title, picture and
// description. The feed numbers used in these tests are 2 for the top list, 3 for the light side
// and 4 for the dark side.
NeteAlbum card(qint64 id, const QString& name) { return NeteAlbum{id, 3, 0, "歌手", name, "c", "d"}; }

// ---- requests ----

TEST_F(NeteaseService, EveryRequestCarriesTheTimeAndAllButTheTopListABrowserFace) {
  host.addAlbum(5, "专辑", {albumSong(51, "一", 5, "专辑")});
  host.playlists[60198] = {playlistTrack(1, 2)};
  host.lightSide = {newAlbum(9, "新碟")};
  host.toplist = {QJsonObject{{"id", 3}, {"name", "飙升榜"}}};
  // Each call is finished before the next starts, so the recorded requests keep this order and
  // index 1 below is the playlist request.
  runTask(getNeteAlbums(card(5, "专辑")));
  runTask(fetchPlaylistDetail(60198));
  runTask(getAlbumDetail("/api/discovery/newAlbum", Feed::lightSide));
  runTask(buildToplist());

  const auto requests = host.server.requests();
  ASSERT_EQ(requests.size(), 4);
  for (const auto& r : requests) {
    SCOPED_TRACE(r.path.toStdString());
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.query.queryItemValue("timestamp").toLongLong(), kNow);
    const bool topList = r.path == "/api/toplist";
    // For the top list the referer must be absent or empty; an absent header compares equal to an
    // empty QByteArray. The other three name the host itself, as the setting gives it.
    EXPECT_EQ(r.header("referer"), topList ? QByteArray() : host.server.url().toUtf8());
    // The two sides must agree in both directions: the three other requests use an agent from the
    // shared list, and the top list must not use one.
    EXPECT_EQ(music_api::userAgents().contains(QString::fromUtf8(r.header("user-agent"))), !topList);
  }
  EXPECT_EQ(requests[1].query.queryItemValue("id"), "60198");
  EXPECT_EQ(requests[1].query.queryItemValue("n"), "100");
}

TEST_F(NeteaseService, StoredPlayLinksFollowTheHostSetting) {
  host.addAlbum(5, "专辑", {albumSong(51, "一", 5, "专辑")});
  const auto tracks = runTask(getNeteAlbums(card(5, "专辑")));
  ASSERT_EQ(tracks.size(), 1);
  // The track's url member holds a JSON object as text, and the link is its "url" value. Song 51
  // gives the host's address followed by /song/media/outer/url?id=51.mp3.
  const QJsonObject url = QJsonDocument::fromJson(tracks[0].url->toUtf8()).object();
  EXPECT_EQ(url.value("url").toString(), host.server.url("/song/media/outer/url?id=51.mp3"));
}

// ---- cached tracks ----

TEST_F(NeteaseService, AlbumSongsAreCachedByTheAlbumsIdNotItsName) {
  // Both albums have the same name, so a cache looked up by name would mix their songs: album 5
  // would return three titles, or album 6 would return the two of album 5.
  host.addAlbum(5, "同名", {albumSong(51, "甲一", 5, "同名"), albumSong(52, "甲二", 5, "同名")});
  host.addAlbum(6, "同名", {albumSong(61, "乙一", 6, "同名")});
  EXPECT_EQ(titles(runTask(getNeteAlbums(card(5, "同名")))), (QStringList{"甲一", "甲二"}));
  // The store runs on after the tracks are returned. Waiting for 2 rows here and 3 below makes
  // sure the repeated calls find complete albums.
  ASSERT_TRUE(waitUntil([&] { return list(ListNumber::neteaseAlbums).size() == 2; }));
  EXPECT_EQ(titles(runTask(getNeteAlbums(card(6, "同名")))), QStringList{"乙一"});
  ASSERT_TRUE(waitUntil([&] { return list(ListNumber::neteaseAlbums).size() == 3; }));
  host.server.clearRequests();
  EXPECT_EQ(titles(runTask(getNeteAlbums(card(5, "同名")))), (QStringList{"甲一", "甲二"}));
  EXPECT_EQ(titles(runTask(getNeteAlbums(card(6, "同名")))), QStringList{"乙一"});
  EXPECT_TRUE(host.server.requests().isEmpty());
}

TEST_F(NeteaseService, AnAlbumAnsweringAnotherCodeIsTriedThreeTimesWithGrowingPauses) {
  host.override["/api/album/77"] = HttpFixture::Response::json(R"({"code":-460,"message":"Cheating"})");
  EXPECT_TRUE(runTask(getNeteAlbums(card(77, "x"))).isEmpty());
  EXPECT_EQ(host.count("/api/album/77"), 3);
  // Three tries have two gaps, 1000 ms and then 2000 ms; no pause follows the last try. Giving up
  // yields an empty list and not an exception, and nothing is cached.
  EXPECT_EQ(pauses, (QList<int>{1000, 2000}));
  EXPECT_TRUE(list(ListNumber::neteaseAlbums).isEmpty());
}

TEST_F(NeteaseService, APlaylistIsCachedUnderItsIdPlus1000AndAHitAsksNothing) {
  // An id beyond 32 bits, as most public playlist ids are; 120 tracks.
  const qint64 id = 7463185187;
  QJsonArray tracks;
  // Track ids run from 1000 to 1119 over ten albums. The fixture ignores the requested n of 100,
  // so all 120 must come through without being cut.
  for (int i = 0; i < 120; ++i) tracks.append(playlistTrack(1000 + i, i % 10));
  host.playlists[id] = tracks;
  const PlaylistDetail fetched = runTask(getPlaylistDetail(id));
  EXPECT_EQ(fetched.rawTracks.size(), 120);
  EXPECT_EQ(fetched.tracks.size(), 120);
  EXPECT_EQ(fetched.tracks[0].artist, QStringLiteral("歌手甲/歌手乙"));
  ASSERT_TRUE(waitUntil([&] { return list(ListNumber::neteasePlaylist(id)).size() == 120; }));
  host.server.clearRequests();
  const PlaylistDetail cached = runTask(getPlaylistDetail(id));
  // The raw tracks come from the host's answer and are not stored, so an empty list here marks a
  // result served from the database. Callers that need them cannot rely on a cached detail.
  EXPECT_TRUE(cached.rawTracks.isEmpty());
  EXPECT_EQ(titles(cached.tracks), titles(fetched.tracks));
  // The other way to read a playlist must use the same cached rows, in the same order.
  EXPECT_EQ(titles(runTask(getNeteListItems(id))), titles(fetched.tracks));
  EXPECT_TRUE(host.server.requests().isEmpty());
}

TEST_F(NeteaseService, PlayingACardWithoutTracksLeavesTheQueue) {
  QList<std::pair<QStringList, int>> played;
  // Replaces the player with a recorder of titles and start index, so playing is seen without any
  // audio.
  seams.fill(ports(), Ports{.play = [&](QList<Audio> tracks, int index) { played.append({titles(tracks), index}); },
                            .writeLyric = {}});
  host.addAlbum(1, "空", {});
  runTask(playNete(card(1, "空")));                          // no songs
  runTask(playNete(card(404, "无")));                        // another code three times
  host.override["/api/v1/playlist/detail"] = HttpFixture::Response::error(500);
  // Here the request itself fails. The exception has to be handled inside playList, since one that
  // reached runTask would fail the test.
  runTask(playList(NeteAlbum{19723756, 2, 0, "", "榜", "", ""}));  // a failed request
  EXPECT_TRUE(played.isEmpty());
  // The counter-check: a card with one song does reach the recorder, at index 0, so the empty list
  // above is not due to a port that was never called.
  host.addAlbum(2, "有", {albumSong(21, "歌", 2, "有")});
  runTask(playNete(card(2, "有")));
  ASSERT_EQ(played.size(), 1);
  EXPECT_EQ(played[0], (std::pair<QStringList, int>{QStringList{"歌"}, 0}));
}

struct LyricCase {
  const char* name;
  std::optional<QByteArray> existingFile;  // "<hash>.lrc" before the check
  // The inner level is what the fetch returns: none for a failed request, an empty text for a song
  // without a lyric.
  std::optional<std::optional<QString>> answer;  // none: no fetch expected
  std::optional<QString> written;          // what reaches the lyric cache
};

TEST_F(NeteaseService, TheLyricCheckAsksOnlyWithoutAFileAndWritesOnlyGoodAnswers) {
  // The explicit std::optional<QString>() gives a filled outer value around an empty inner one, a
  // fetch that fails. Writing std::nullopt there would empty the outer level and turn the case
  // into one that expects no fetch.
  const std::vector<LyricCase> cases{
      {"an existing file means no request", QByteArray("[00:01.00]在"), std::nullopt, std::nullopt},
      {"an existing empty file means no request", QByteArray(), std::nullopt, std::nullopt},
      {"a failed request writes nothing", std::nullopt, std::optional<QString>(), std::nullopt},
      {"an empty lyric is written", std::nullopt, std::optional<QString>(QString()), QString()},
      {"a lyric is written", std::nullopt, std::optional<QString>(QStringLiteral("[00:01.00]词")),
       QStringLiteral("[00:01.00]词")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    sLyricPath().set(folder.path());
    // Tests whether the optional is set, not whether it has content, so the second case still
    // creates a file of zero bytes.
    if (c.existingFile) {
      // The file is named after the audio's hash, while the fetch is asked by song id. The two
      // differ here, so mixing them up would show. The file is closed at the end of this block,
      // which puts its content on disk before the check runs.
      QFile f(QDir(folder.path()).filePath("4242.lrc"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(*c.existingFile);
    }
    QList<qint64> asked;
    QList<std::pair<QString, QString>> writes;
    lumo::test::FilledSeams scoped;
    scoped.fill(lyricFetch(), [&](qint64 songId) -> QCoro::Task<std::optional<QString>> {
      asked.append(songId);
      // Takes off the outer level. If a case that expects no fetch gets here anyway, the fetch
      // fails quietly and the recorded song id makes the test fail.
      co_return c.answer.value_or(std::nullopt);
    });
    scoped.fill(ports(), Ports{.play = {}, .writeLyric = [&](QString hash, QString text) { writes.append({hash, text}); }});
    runTask(checkNeteItem(186016, QStringLiteral("4242")));
    // Compares the whole list, so a second request for the same song would fail as well.
    EXPECT_EQ(asked, c.answer ? QList<qint64>{186016} : QList<qint64>());
    if (c.written) {
      EXPECT_EQ(writes, (QList<std::pair<QString, QString>>{{"4242", *c.written}}));
    } else {
      EXPECT_TRUE(writes.isEmpty());
    }
  }
}

// ---- bad input ----

struct BadCase {
  const char* name;
  QString path;
  HttpFixture::Response answer;
};

TEST_F(NeteaseService, BadAnswersFailTheirOperationAndKeepWhatWasCached) {
  // Cards cached before, fresh enough to be kept, stale enough to be asked again.
  runTask(db().insertNeteAlbums({NeteAlbum{1, 3, 0, "a", "旧", "c", "d"}}));
  // The second member puts card 1 in the light side and card 2 in the top list, the two feeds
  // whose content is checked after each case.
  runTask(db().insertNeteAlbums({NeteAlbum{2, 2, 0, "a", "旧榜", "c", "d"}}));
  clock = kNow + 3 * kHour;
  // Malformed answers must throw, whereas an album answer with a well-formed other code ends in an
  // empty list. Types are strict: a code of "200" or an album id of "1" given as text is a failure
  // and is not converted.
  const std::vector<BadCase> cases{
      {"album: not JSON", "/api/album/5", HttpFixture::Response::text("<html>busy</html>")},
      {"album: no songs", "/api/album/5", HttpFixture::Response::json(R"({"code":200,"album":{"name":"x"}})")},
      {"album: code not a number", "/api/album/5", HttpFixture::Response::json(R"({"code":"200","album":{"songs":[]}})")},
      {"album: a song without album", "/api/album/5",
       HttpFixture::Response::json(R"({"code":200,"album":{"songs":[{"id":1,"name":"x","artists":[],"duration":1}]}})")},
      {"playlist: no tracks", "/api/v1/playlist/detail", HttpFixture::Response::json(R"({"code":200,"playlist":{}})")},
      {"playlist: a list body", "/api/v1/playlist/detail", HttpFixture::Response::json("[]")},
      {"light side: no albums", "/api/discovery/newAlbum", HttpFixture::Response::json(R"({"code":200})")},
      {"light side: an album without company", "/api/discovery/newAlbum",
       HttpFixture::Response::json(R"({"albums":[{"id":1,"name":"n","artists":[],"picUrl":"p"}]})")},
      {"light side: an id that is text", "/api/discovery/newAlbum",
       HttpFixture::Response::json(R"({"albums":[{"id":"1","name":"n","artists":[],"picUrl":"p","company":"c"}]})")},
      {"top list: no list", "/api/toplist", HttpFixture::Response::json(R"({"code":200,"lists":[]})")},
      {"top list: not JSON", "/api/toplist", HttpFixture::Response::text("")},
      {"top list: a failed request", "/api/toplist", HttpFixture::Response::error(502)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves one bad path per case, so a failure can come from no other answer.
    host.override.clear();
    host.override[c.path] = c.answer;
    bool failed = false;
    try {
      if (c.path.startsWith("/api/album/")) runTask(getNeteAlbums(card(5, "x")));
      if (c.path.startsWith("/api/v1/")) runTask(getPlaylistDetail(60198));
      if (c.path == "/api/discovery/newAlbum") runTask(buildLightSide());
      if (c.path == "/api/toplist") runTask(buildToplist());
    } catch (const std::exception&) {
      failed = true;
    }
    EXPECT_TRUE(failed);
    QTest::qWait(20);  // a wrongly started background store would land now
    EXPECT_TRUE(list(ListNumber::neteaseAlbums).isEmpty());
    EXPECT_TRUE(list(ListNumber::neteasePlaylist(60198)).isEmpty());
    EXPECT_EQ(ids(cards(Feed::lightSide)), QList<qint64>{1});
    EXPECT_EQ(ids(cards(Feed::toplist)), QList<qint64>{2});
    // The refresh time must still be the 0 from SetUp. Had a failed build moved it, the old cards
    // would count as fresh for two hours.
    EXPECT_EQ(sLightSideTimeout().get(), 0);
    EXPECT_EQ(sToplistTimeout().get(), 0);
  }
}

// ---- feeds ----

struct FreshnessCase {
  const char* name;
  qint64 age;  // since the stored refresh time
  bool asks;
};

TEST_F(NeteaseService, SideFeedsAreServedFromTheDatabaseForTwoHours) {
  host.lightSide = {newAlbum(30, "新的"), newAlbum(31, "也新")};
  // The limit is 7,200,000 ms and still counts as fresh: 7,140,000 and 7,200,000 are served from
  // the database, 7,201,000 asks the host. The asking case stands last because it replaces the
  // stored card.
  const std::vector<FreshnessCase> cases{
      {"1 h 59 min", kHour + 59 * 60'000, false},
      {"exactly 2 h", 2 * kHour, false},
      {"2 h 0 min 1 s", 2 * kHour + 1000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Inserted again on each pass; the same card must not pile up, as the unasked cases expect
    // exactly one.
    runTask(db().insertNeteAlbums({NeteAlbum{1, 3, 0, "a", "旧", "c", "d"}}));
    sLightSideTimeout().set(kNow);
    clock = kNow + c.age;
    host.server.clearRequests();
    const AlbumFeed feed = runTask(buildLightSide());
    EXPECT_EQ(host.server.requests().size(), c.asks ? 1 : 0);
    EXPECT_EQ(ids(feed.cards), c.asks ? (QList<qint64>{30, 31}) : QList<qint64>{1});
    EXPECT_GE(feed.tiles.size(), feed.cards.size());
    // A hit leaves the refresh time alone, so visits do not prolong the two hours; a refresh sets
    // it to the current clock.
    EXPECT_EQ(sLightSideTimeout().get(), c.asks ? clock : kNow);
    if (c.asks) {
      // Equality, not mere presence: the refresh must also have removed the old card 1 from this
      // feed.
      ASSERT_TRUE(waitUntil([&] { return ids(cards(Feed::lightSide)) == QList<qint64>{30, 31}; }));
      EXPECT_EQ(cards(Feed::lightSide)[0].artist, QStringLiteral("陈奕迅/Eason"));
      EXPECT_EQ(cards(Feed::lightSide)[0].description, QStringLiteral("环球唱片"));
    }
  }
}

TEST_F(NeteaseService, AFirstVisitAsksWhateverTheStoredTime) {
  host.darkSide = {newAlbum(40, "暗")};
  // By its refresh time the feed has an age of 0 and would be fresh, but no cards are stored, and
  // that alone must lead to a request.
  sDarkSideTimeout().set(kNow);
  const AlbumFeed feed = runTask(buildDarkSide());
  EXPECT_EQ(host.count("/api/album/new"), 1);
  EXPECT_EQ(ids(feed.cards), QList<qint64>{40});
}

TEST_F(NeteaseService, AFailedRefreshKeepsTheStoredTimeSoTheNextRunAsksAgain) {
  runTask(db().insertNeteAlbums({NeteAlbum{1, 4, 0, "a", "旧", "c", "d"}}));
  // Three hours is past the limit, so the build asks although a card is stored. When the request
  // fails the old card is not handed out instead; the build throws.
  sDarkSideTimeout().set(kNow - 3 * kHour);
  host.override["/api/album/new"] = HttpFixture::Response::error(503);
  EXPECT_ANY_THROW(runTask(buildDarkSide()));
  EXPECT_EQ(sDarkSideTimeout().get(), kNow - 3 * kHour);
  host.override.clear();
  host.darkSide = {newAlbum(41, "新")};
  EXPECT_EQ(ids(runTask(buildDarkSide()).cards), QList<qint64>{41});
  EXPECT_EQ(sDarkSideTimeout().get(), kNow);
}

TEST_F(NeteaseService, AnAlbumInTwoFeedsIsCachedForBoth) {
  host.lightSide = {newAlbum(50, "同一张"), newAlbum(51, "另一张")};
  // Album 50 is in both lists. If cards were keyed by album id alone, storing the dark side would
  // take 50 away from the light side and leave it with 51.
  host.darkSide = {newAlbum(50, "同一张")};
  runTask(buildLightSide());
  ASSERT_TRUE(waitUntil([&] { return cards(Feed::lightSide).size() == 2; }));
  runTask(buildDarkSide());
  ASSERT_TRUE(waitUntil([&] { return cards(Feed::darkSide).size() == 1; }));
  host.server.clearRequests();
  // The clock has not moved since the first builds, so both feeds are fresh and must come from
  // their own stored cards.
  EXPECT_EQ(ids(runTask(buildLightSide()).cards), (QList<qint64>{50, 51}));
  EXPECT_EQ(ids(runTask(buildDarkSide()).cards), QList<qint64>{50});
  EXPECT_TRUE(host.server.requests().isEmpty());
}

TEST_F(NeteaseService, TopListEntriesTakeDefaultsForMissingFields) {
  host.toplist = {QJsonObject{{"id", 19723756}, {"name", "飙升榜"}, {"updateFrequency", "每天更新"},
                              {"coverImgUrl", "https://p4.example/t.jpg"}, {"description", "热度"}},
                  QJsonObject{{"name", "无号榜"}}};
  const auto list = runTask(buildToplist());
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0], (NeteAlbum{19723756, 2, 0, "每天更新", "飙升榜", "https://p4.example/t.jpg", "热度"}));
  // The nameless fields fall back to id 0 and empty texts, and the entry is kept. The third member
  // is the position in the answer, 1 for the second entry.
  EXPECT_EQ(list[1], (NeteAlbum{0, 2, 1, "", "无号榜", "", ""}));
  EXPECT_EQ(sToplistTimeout().get(), kNow);
  ASSERT_TRUE(waitUntil([&] { return cards(Feed::toplist).size() == 2; }));
}

TEST_F(NeteaseService, APopularBuildShowsAtMostOneHundredAlbumsEachOnce) {
  // Each of the eleven playlists: 60 tracks over 40 albums, shared with its neighbour.
  for (int p = 0; p < popularPlaylistIds().size(); ++p) {
    QJsonArray tracks;
    // Playlist p covers albums 20p to 20p+39, and its last 20 tracks repeat its first 20 albums.
    // Five different playlists give at least 120 albums when they are neighbours (4 × 20 + 40) and
    // at most 200, so whatever is drawn there are more than the 100 shown and there are duplicates
    // to remove.
    for (int j = 0; j < 60; ++j) tracks.append(playlistTrack(p * 1000 + j, p * 20 + j % 40));
    host.playlists[popularPlaylistIds()[p]] = tracks;
  }
  const AlbumFeed feed = runTask(buildPopular());
  EXPECT_EQ(host.count("/api/v1/playlist/detail"), 5);
  EXPECT_EQ(feed.cards.size(), 100);
  const auto shown = ids(feed.cards);
  // The set drops repeats, so equal sizes mean that no album is shown twice.
  EXPECT_EQ(QSet<qint64>(shown.begin(), shown.end()).size(), shown.size());
  EXPECT_GE(feed.tiles.size(), feed.cards.size());
  // The whole build is stored before delivery, more than is shown.
  const auto stored = cards(Feed::popular);
  EXPECT_GT(stored.size(), 100);
  const auto storedIds = ids(stored);
  EXPECT_EQ(QSet<qint64>(storedIds.begin(), storedIds.end()).size(), storedIds.size());
  // The next run serves them from the database.
  host.server.clearRequests();
  EXPECT_EQ(runTask(buildPopular()).cards.size(), 100);
  EXPECT_TRUE(host.server.requests().isEmpty());
}

TEST_F(NeteaseService, APopularBuildUsesItsPlaylistsEvenWhenTheirTracksAreCached) {
  for (int p = 0; p < popularPlaylistIds().size(); ++p) {
    // One track and one album of its own for each playlist, 500 + p, so the number of cards equals
    // the number of playlists used.
    host.playlists[popularPlaylistIds()[p]] = QJsonArray{playlistTrack(p, 500 + p)};
    runTask(getPlaylistDetail(popularPlaylistIds()[p]));
  }
  ASSERT_TRUE(waitUntil([&] { return list(ListNumber::neteasePlaylist(popularPlaylistIds()[10])).size() == 1; }));
  // All playlists were fetched once already. A cached detail has no raw tracks, so a build that
  // accepted one would miss that playlist's album; five cards show that each of the five drawn was
  // asked anew.
  const AlbumFeed feed = runTask(buildPopular());
  EXPECT_EQ(feed.cards.size(), 5);
}

TEST_F(NeteaseService, AFeedBuildsOnceAtItsFirstWatch) {
  host.lightSide = {newAlbum(60, "一次")};
  host.override["/api/discovery/newAlbum"] =
      HttpFixture::Response::json(json({{"albums", host.lightSide}}));
  // Keeps the first load open long enough for the second watch to join it.
  host.override["/api/discovery/newAlbum"].delayMs = 50;
  OnceFeed<AlbumFeed> feed(buildLightSide);
  EXPECT_TRUE(host.server.requests().isEmpty());  // nothing before the first watch
  auto first = feed.watch();
  auto second = feed.watch();  // while the first is still loading
  EXPECT_EQ(ids(runTask(std::move(first)).cards), QList<qint64>{60});
  EXPECT_EQ(ids(runTask(std::move(second)).cards), QList<qint64>{60});
  // Far past the two-hour limit, which applies to building; a feed already built in this run is
  // not checked against it.
  clock += 5 * kHour;  // even hours later in the same run
  EXPECT_EQ(ids(runTask(feed.watch()).cards), QList<qint64>{60});
  EXPECT_EQ(host.server.requests().size(), 1);

  host.override["/api/toplist"] = HttpFixture::Response::error(500);
  OnceFeed<QList<NeteAlbum>> failing(buildToplist);
  EXPECT_ANY_THROW(runTask(failing.watch()));
  // The failure is kept like a result: the second watch throws again without a new request, as the
  // count of 1 shows.
  EXPECT_ANY_THROW(runTask(failing.watch()));
  EXPECT_EQ(host.count("/api/toplist"), 1);
  // The page's retry: a failed build is asked again, a good one is kept.
  failing.retry();
  EXPECT_ANY_THROW(runTask(failing.watch()));
  EXPECT_EQ(host.count("/api/toplist"), 2);
  feed.retry();
  EXPECT_EQ(ids(runTask(feed.watch()).cards), QList<qint64>{60});
  EXPECT_EQ(host.count("/api/discovery/newAlbum"), 1);
}

}  // namespace
