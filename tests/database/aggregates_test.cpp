// Album, artist, genre and track-list aggregates over a real database.

#include "database/aggregates.h"
#include "foundation/placeholder_covers.h"

#include "foundation/timer.h"
#include "library/library_fixture.h"
#include "support/wait_until.h"

#include <QThread>

#include <atomic>
#include <map>

using namespace lumo::test;

namespace {

// The Debouncer's clock, moved by the test.
class StepClock final : public lumo::Timers {
 public:
  // Takes over the Debouncer's timers for as long as it lives, so a test creates it before
  // anything that starts one. On destruction nullptr is handed back, and actions still waiting are
  // dropped without being run.
  StepClock() { Debouncer::setTimers(this); }
  ~StepClock() override { Debouncer::setTimers(nullptr); }
  // Only notes the action. Even a delay of 0 waits for the next advance. Ids count up from 1 and
  // are not used twice.
  int start(int ms, std::function<void()> action) override {
    due_[++next_] = {now_ + ms, std::move(action)};
    return next_;
  }
  void cancel(int id) override { due_.erase(id); }
  void advance(int ms) {
    // The time moves before any action runs, so a timer started by an action counts from the new
    // time. Actions that are due run in the order they were started, not in the order of their due
    // times.
    now_ += ms;
    for (auto it = due_.begin(); it != due_.end();) {
      if (it->second.first > now_) {
        ++it;
        continue;
      }
      // The action is moved out and its entry erased before the call. It may then start a new
      // timer, since inserting into a map leaves the iterator valid, and cancelling its own id
      // finds nothing.
      auto action = std::move(it->second.second);
      it = due_.erase(it);
      action();
    }
  }

 private:
  // By timer id: the time at which the action is due on this clock, and the action.
  std::map<int, std::pair<qint64, std::function<void()>>> due_;
  qint64 now_ = 0;
  int next_ = 0;
};

class AggregatesTest : public LibraryTest {
 protected:
  // Listens to the stream and returns its first list. If none comes, the expectation fails and an
  // empty list is returned, since first() may not be called on an empty one.
  template <typename T>
  QList<T> firstOf(lumo::Stream<QList<T>> stream) {
    Recorder<QList<T>> r(stream);
    EXPECT_TRUE(r.waitForCount(1));
    return r.values.isEmpty() ? QList<T>{} : r.values.first();
  }

  // What the keyword means depends on the type: part of the album's name for a search, an artist's
  // id for a parent, and nothing for the other two used here.
  QList<Album> albums(const QString& keyword = {}, GetDataType type = GetDataType::normal) {
    return firstOf(aggregates::watchAlbumItems(*db, keyword, type));
  }
  QList<Artist> artists(const QString& keyword = {}, GetDataType type = GetDataType::normal) {
    return firstOf(aggregates::watchArtistItems(*db, keyword, type));
  }

  // Works on its own copy, so the caller's track keeps the cover it had.
  static Audio withCover(Audio a, const QString& cover) {
    a.cover = cover;
    return a;
  }
};

QStringList albumNames(const QList<Album>& list) {
  QStringList out;
  // An album without a name still gets an entry, so it shows up in a failed comparison instead of
  // shortening the list.
  for (const Album& a : list) out.append(a.name.value_or(QStringLiteral("<none>")));
  return out;
}

TEST_F(AggregatesTest, AlbumCountsItsLibraryTracksAndTakesACover) {
  // The first track has no cover and the second has one: the album must take the cover that
  // exists, not the gap in its first row.
  addTracks(0, {track(QStringLiteral("t1"), 1, QStringLiteral("X"), QStringLiteral("Adele")),
                withCover(track(QStringLiteral("t2"), 2, QStringLiteral("X"), QStringLiteral("Adele")),
                          QStringLiteral("/covers/x.jpg"))});
  addTracks(1, {track(QStringLiteral("t3"), 3, QStringLiteral("X"), QStringLiteral("Adele"))});  // recent: not counted
  const auto list = albums();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].id, QStringLiteral("X"));
  EXPECT_EQ(list[0].name, QStringLiteral("X"));
  EXPECT_EQ(list[0].songCount, 2);
  EXPECT_EQ(list[0].cover, QStringLiteral("/covers/x.jpg"));
  EXPECT_EQ(list[0].artist, QStringLiteral("Adele"));
  EXPECT_EQ(list[0].artistId, QStringLiteral("Adele"));
  // What the aggregate does not work out stays unset, which is different from a duration of zero.
  EXPECT_FALSE(list[0].duration.has_value());
  EXPECT_FALSE(list[0].hash.has_value());
  EXPECT_EQ(list[0].sourceType, 0);
}

TEST_F(AggregatesTest, OneAlbumNameWithTwoIdsGivesTwoAlbums) {
  Audio a = track(QStringLiteral("t1"), 1, QStringLiteral("Same"));
  Audio b = track(QStringLiteral("t2"), 2, QStringLiteral("Same"));
  // The names are equal, so only this id keeps the two apart. Grouping by name alone would give
  // one album.
  b.albumId = QStringLiteral("other-id");
  addTracks(0, {a, b});
  EXPECT_EQ(albums().size(), 2);
}

TEST_F(AggregatesTest, AlbumFiltersSelectByArtistFavouriteAndName) {
  Audio fav = track(QStringLiteral("t3"), 3, QStringLiteral("LOVE"), QStringLiteral("O'Brien"));
  fav.favorite = true;
  addTracks(0, {track(QStringLiteral("t1"), 1, QStringLiteral("Love Songs"), QStringLiteral("Adele")),
                track(QStringLiteral("t2"), 2, QStringLiteral("Hello"), QStringLiteral("Adele")), fav,
                track(QStringLiteral("t4"), 4, QStringLiteral("Other"), QStringLiteral("Someone"))});
  struct Case {
    QString keyword;
    GetDataType type;
    QStringList expected;
  };
  // The lists come in the order of the tracks. The search ignores case, so "love" finds "Love
  // Songs" and "LOVE", while a parent must match the whole artist. The quotes in two of the
  // keywords show that a keyword is taken as plain text: "O'Brien" finds his album, and the last
  // one finds nothing, as no album has that text in its name.
  const QList<Case> cases{
      {QString(), GetDataType::normal, {"Love Songs", "Hello", "LOVE", "Other"}},
      {QStringLiteral("Adele"), GetDataType::parent, {"Love Songs", "Hello"}},
      {QStringLiteral("O'Brien"), GetDataType::parent, {"LOVE"}},
      {QString(), GetDataType::favorite, {"LOVE"}},
      {QStringLiteral("love"), GetDataType::search, {"Love Songs", "LOVE"}},
      {QStringLiteral("' OR 1=1 --"), GetDataType::search, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((toString(c.type) + QStringLiteral(" ") + c.keyword).toStdString());
    EXPECT_EQ(albumNames(albums(c.keyword, c.type)), c.expected);
  }
}

TEST_F(AggregatesTest, ArtistCountsDistinctAlbumsAndLeavesSongCountEmpty) {
  // Three tracks on two albums: the count must be 2, so A1 is counted once although it has two
  // tracks.
  addTracks(0, {track(QStringLiteral("t1"), 1, QStringLiteral("A1"), QStringLiteral("Jay")),
                track(QStringLiteral("t2"), 2, QStringLiteral("A1"), QStringLiteral("Jay")),
                track(QStringLiteral("t3"), 3, QStringLiteral("A2"), QStringLiteral("Jay"))});
  const auto list = artists();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].id, QStringLiteral("Jay"));
  EXPECT_EQ(list[0].albumCount, 2);
  EXPECT_FALSE(list[0].songCount.has_value());
  EXPECT_EQ(artists(QStringLiteral("ja"), GetDataType::search).size(), 1);
  EXPECT_TRUE(artists(QStringLiteral("zz"), GetDataType::search).isEmpty());
}

TEST_F(AggregatesTest, ArtistsOfAParentEndWithoutAList) {
  addTracks(0, {track(QStringLiteral("t1"), 1, QStringLiteral("A1"), QStringLiteral("Jay"))});
  // Recorded directly, because firstOf would wait for a list that never comes. The stream simply
  // ends, with neither a list nor an error.
  Recorder<QList<Artist>> r(aggregates::watchArtistItems(*db, QStringLiteral("Jay"), GetDataType::parent));
  ASSERT_TRUE(r.waitForDone());
  EXPECT_TRUE(r.values.isEmpty());
  EXPECT_TRUE(r.errors.isEmpty());
}

TEST_F(AggregatesTest, RowsWithoutAlbumIdTakeTheirNameAndRowsWithNeitherAreLeftOut) {
  Audio noId = track(QStringLiteral("t1"), 1);
  // Only the name is set, so the row has no album id and the name must serve as the id. The track
  // t2 has neither and gives no album at all.
  noId.album = QStringLiteral("Named Only");
  addTracks(0, {noId, track(QStringLiteral("t2"), 2), track(QStringLiteral("t3"), 3, QStringLiteral("Full"))});
  const auto list = albums();
  EXPECT_EQ(albumNames(list), (QStringList{"Named Only", "Full"}));
  EXPECT_EQ(list[0].id, QStringLiteral("Named Only"));
}

// The watched lists are read on the worker straight into records: each
// filter's list is what the statement's rows give through customSelect and
// the row mappers, in the same order, though the lists fold the tracks into
// groups before the per-group subqueries run. The library mixes what those
// subqueries see: groups of several tracks, covers on some, an album under
// two artists, one name with two ids, tracks of another list under the same
// names, rows without an album or an artist.
TEST_F(AggregatesTest, WatchedListsAreTheStatementRowsMadeIntoRecordsOnTheWorker) {
  Audio noId = track(QStringLiteral("t1"), 1, QString(), QStringLiteral("Jay"));
  noId.album = QStringLiteral("1989");
  Audio favourite = track(QStringLiteral("t4"), 4, QStringLiteral("Blue"), QStringLiteral("Mia"));
  favourite.favorite = true;
  Audio otherId = track(QStringLiteral("t7"), 7, QStringLiteral("Full"), QStringLiteral("Jay"));
  otherId.albumId = QStringLiteral("full-2");
  addTracks(0, {noId, track(QStringLiteral("t2"), 2),
                withCover(track(QStringLiteral("t3"), 3, QStringLiteral("Full"), QStringLiteral("Jay")),
                          QStringLiteral("/c/full.jpg")),
                favourite, track(QStringLiteral("t5"), 5, QStringLiteral("Full"), QStringLiteral("Mia")),
                withCover(track(QStringLiteral("t6"), 6, QStringLiteral("Blue"), QStringLiteral("Mia")),
                          QStringLiteral("/c/blue.jpg")),
                otherId, track(QStringLiteral("t8"), 8, QStringLiteral("Loose"))});
  addTracks(1, {withCover(track(QStringLiteral("t9"), 9, QStringLiteral("Full"), QStringLiteral("Ann")),
                          QStringLiteral("/c/recent.jpg"))});
  struct Case {
    GetDataType type;
    QString keyword, condition;
    QVariantList args;
  };
  // Each condition is added to the end of the statement, which has its WHERE already, hence the
  // leading AND. The arguments are written as the statement needs them: the keyword "ul" becomes
  // "%ul%" and finds both albums named "Full".
  const QList<Case> albumCases{
      {GetDataType::normal, {}, {}, {}},
      {GetDataType::favorite, {}, QStringLiteral(" AND a1.favorite = 1"), {}},
      {GetDataType::search, QStringLiteral("ul"), QStringLiteral(" AND a1.album LIKE ? ESCAPE '\\'"),
       {QStringLiteral("%ul%")}},
      {GetDataType::parent, QStringLiteral("Mia"), QStringLiteral(" AND a1.artist_id = ?"), {QStringLiteral("Mia")}}};
  // Each case's list against the statement's own rows made into records.
  const auto sameAsStatement = [this](const QString& statement, const QList<Case>& cases, auto fromJson, auto list) {
    for (const Case& c : cases) {
      // Takes its type from the list under test, so the same code serves albums and artists.
      decltype(list(c.keyword, c.type)) expected;
      for (const SqlRow& row : runTask(db->customSelect(statement + c.condition, c.args)))
        if (auto r = fromJson(row)) expected.append(*r);
      // Without this, a case that selects nothing would pass by comparing two empty lists.
      EXPECT_FALSE(expected.isEmpty()) << int(c.type);
      EXPECT_EQ(list(c.keyword, c.type), expected) << int(c.type);
    }
  };
  sameAsStatement(aggregates::albumStatement(), albumCases, &aggregates::albumFromJson,
                  [this](const QString& k, GetDataType t) { return albums(k, t); });
  // There is no parent case here, because for artists that type ends without giving a list.
  const QList<Case> artistCases{
      {GetDataType::normal, {}, {}, {}},
      {GetDataType::favorite, {}, QStringLiteral(" AND a1.favorite = 1"), {}},
      {GetDataType::search, QStringLiteral("a"), QStringLiteral(" AND a1.artist LIKE ? ESCAPE '\\'"),
       {QStringLiteral("%a%")}}};
  sameAsStatement(aggregates::artistStatement(), artistCases, &aggregates::artistFromJson,
                  [this](const QString& k, GetDataType t) { return artists(k, t); });
  const QList<Album> all = albums();
  // Eight library tracks make five albums: t1 is "1989", t3 and t5 are "Full", t4 and t6 are
  // "Blue", t7 is the "Full" with its own id, and t8 is "Loose". The track t2 has no album and is
  // left out.
  EXPECT_EQ(albumNames(all), (QStringList{"1989", "Full", "Blue", "Full", "Loose"}));
  // Three, though only t3 and t5 share this album's id: the count goes by name, so t7 is included.
  // The track t9 is not, as it is in another list.
  EXPECT_EQ(all[1].songCount, 3);
  EXPECT_EQ(all[1].cover, QStringLiteral("/c/full.jpg"));
  // Comes from t6, since t4, the first track of this album, has no cover.
  EXPECT_EQ(all[2].cover, QStringLiteral("/c/blue.jpg"));

  // The library changes, so the list runs again rather than being the kept one.
  addTracks(0, {track(QStringLiteral("t10"), 10)});
  QList<QThread*> toldFrom;
  // The sink refers to the local list, so the old one is put back before the ASSERT below can
  // leave the test.
  const Log::Sink before = Log::setSink([&](Log::Level, const QString& text) {
    if (text.contains(QStringLiteral("left out"))) toldFrom.append(QThread::currentThread());
  });
  albums();
  Log::setSink(before);
  // Two rows, t2 and t10, now have no album, yet one message is expected: a run tells of them
  // once, not row by row.
  ASSERT_EQ(toldFrom.size(), 1);
  // The message comes from the thread that makes the records, which must not be the application's
  // own.
  EXPECT_NE(toldFrom.first(), QCoreApplication::instance()->thread());
}

TEST_F(AggregatesTest, AlbumWatchRunsOncePerListening) {
  addTracks(0, {track(QStringLiteral("t1"), 1, QStringLiteral("A1"))});
  Recorder<QList<Album>> r(aggregates::watchAlbumItems(*db, QString(), GetDataType::normal));
  ASSERT_TRUE(r.waitForCount(1));
  addTracks(0, {track(QStringLiteral("t2"), 2, QStringLiteral("A2"))});
  // Nothing is expected to happen, so there is no event to wait for. The pause gives an unwanted
  // second list time to arrive.
  QTest::qWait(100);
  EXPECT_EQ(r.values.size(), 1);
  EXPECT_EQ(albumNames(albums()), (QStringList{"A1", "A2"}));
}

// The unfiltered lists keep their rows between listenings: a listening
// gets them before `listen` returns, until the library is written; then it
// gets what a fresh run of the statement gives.
TEST_F(AggregatesTest, UnfilteredListsComeAtOnceUntilTheLibraryIsWritten) {
  addTracks(0, {track(QStringLiteral("t1"), 1, QStringLiteral("A1"), QStringLiteral("Ann"))});
  // Looks at the recorder straight after it is made, without waiting. A kept list is there
  // already, while one that has to run comes later and leaves the count at 0.
  const auto atOnce = []<typename T>(lumo::Stream<T> stream) {
    Recorder<T> r(stream);
    return r.values.size() == 1;
  };
  // These first listenings run the statements and fill the kept lists that the checks below rely
  // on.
  ASSERT_EQ(albumNames(albums()), QStringList{"A1"});
  ASSERT_EQ(artists().size(), 1);
  EXPECT_TRUE(atOnce(aggregates::watchAlbumItems(*db, QString(), GetDataType::normal)));
  EXPECT_TRUE(atOnce(aggregates::watchArtistItems(*db, QString(), GetDataType::normal)));
  // Filtered lists run each time.
  EXPECT_FALSE(atOnce(aggregates::watchAlbumItems(*db, QStringLiteral("A"), GetDataType::search)));

  addTracks(0, {track(QStringLiteral("t2"), 2, QStringLiteral("A2"), QStringLiteral("Bob"))});
  EXPECT_FALSE(atOnce(aggregates::watchAlbumItems(*db, QString(), GetDataType::normal)));
  EXPECT_FALSE(atOnce(aggregates::watchArtistItems(*db, QString(), GetDataType::normal)));
  // Read past the kept list, by running the statement itself, so a stale list could not agree with
  // it.
  QList<Album> fresh;
  for (const SqlRow& row : runTask(db->customSelect(aggregates::albumStatement())))
    if (auto a = aggregates::albumFromJson(row)) fresh.append(*a);
  EXPECT_EQ(albums(), fresh);
  EXPECT_EQ(albumNames(albums()), (QStringList{"A1", "A2"}));
  EXPECT_EQ(artists().size(), 2);
}

// A track change writes the recent list and the queue: the kept album and
// artist lists stay kept, and a watched library list does not run again,
// while the recent list's watch does. Rows of the library still drop them.
TEST_F(AggregatesTest, RecentAndQueueWritesLeaveTheLibrarysListsAlone) {
  const Audio t1 = track(QStringLiteral("t1"), 1, QStringLiteral("A1"), QStringLiteral("Ann"));
  addTracks(0, {t1});
  const auto atOnce = []<typename T>(lumo::Stream<T> stream) {
    Recorder<T> r(stream);
    return r.values.size() == 1;
  };
  ASSERT_EQ(albumNames(albums()), QStringList{"A1"});
  ASSERT_EQ(artists().size(), 1);
  // Both watches are open before the writes, and their first lists are awaited, so any list after
  // that is the effect of a write.
  Recorder<QList<Audio>> library(db->watchAudios(MusicType::all, {}));
  Recorder<QList<Audio>> recent(db->watchAudios(MusicType::recent, {}));
  ASSERT_TRUE(library.waitForCount(1));
  ASSERT_TRUE(recent.waitForCount(1));

  runTask(db->updateRecentItem(t1));
  runTask(db->updatePlayListItems({t1}));
  // The second recent list proves that the write was told to the watches. The library's count
  // below is then a real "not told" and not just read too early. The short wait after it leaves
  // time for the queue's write too.
  ASSERT_TRUE(recent.waitForCount(2));
  EXPECT_EQ(recent.values.last().size(), 1);
  QTest::qWait(50);
  EXPECT_EQ(library.values.size(), 1);
  EXPECT_TRUE(atOnce(aggregates::watchAlbumItems(*db, QString(), GetDataType::normal)));
  EXPECT_TRUE(atOnce(aggregates::watchArtistItems(*db, QString(), GetDataType::normal)));

  // The counter-check: a library write must reach the watch and drop both kept lists, or the
  // checks above would also pass if nothing were ever told.
  addTracks(0, {track(QStringLiteral("t2"), 2, QStringLiteral("A2"), QStringLiteral("Bob"))});
  ASSERT_TRUE(library.waitForCount(2));
  EXPECT_FALSE(atOnce(aggregates::watchAlbumItems(*db, QString(), GetDataType::normal)));
  EXPECT_FALSE(atOnce(aggregates::watchArtistItems(*db, QString(), GetDataType::normal)));
}

// Warmed, the lists run with nobody listening, and again once writes have
// stopped for the quiet time, not at each write. Each run tells of the row
// without album or artist it leaves out.
TEST_F(AggregatesTest, WarmListsRunAheadAndAgainOnceWritesHaveStopped) {
  // Made before the warming starts, so that its quiet time is measured on this clock and moves
  // only with advance.
  StepClock clock;
  // The track t0 has neither album nor artist, so each run of either list reports it once. That
  // makes the messages a count of runs: two for each refresh, one for albums and one for artists.
  addTracks(0, {track(QStringLiteral("t0"), 100),
                track(QStringLiteral("t1"), 1, QStringLiteral("A1"), QStringLiteral("Ann"))});
  // Atomic, because the messages come from the database's worker while the test reads the count.
  std::atomic<int> runs = 0;
  const Log::Sink before = Log::setSink([&](Log::Level, const QString& text) {
    if (text.contains(QStringLiteral("left out"))) ++runs;
  });
  const auto atOnce = [&] {
    Recorder<QList<Album>> albumsNow(aggregates::watchAlbumItems(*db, QString(), GetDataType::normal));
    Recorder<QList<Artist>> artistsNow(aggregates::watchArtistItems(*db, QString(), GetDataType::normal));
    return albumsNow.values.size() == 1 && artistsNow.values.size() == 1;
  };
  aggregates::keepGroupListsWarm(*db, 500);
  EXPECT_TRUE(waitUntil([&] { return runs == 2; }));
  runTask(db->getAudios(MusicType::all));  // the runs' completions come before this one
  EXPECT_TRUE(atOnce());

  // Writes fall at 0, 400 and 800 on the clock, and each starts the 500 of quiet anew. After the
  // loop the clock stands at 1200 and the last wait ends at 1300, so the next step of 100 sets off
  // the one refresh.
  for (int i = 2; i <= 4; ++i) {
    addTracks(0, {track(QStringLiteral("t%1").arg(i), i, QStringLiteral("A%1").arg(i), QStringLiteral("Ann"))});
    clock.advance(400);  // each write within the quiet time of the one before
  }
  // This read lines up behind whatever the writes started, so a run that came too early would be
  // counted by the time it returns.
  runTask(db->getAudios(MusicType::all));
  EXPECT_EQ(runs, 2);
  clock.advance(100);
  EXPECT_TRUE(waitUntil([&] { return runs == 4; }));
  runTask(db->getAudios(MusicType::all));
  EXPECT_TRUE(atOnce());
  EXPECT_EQ(albumNames(albums()), (QStringList{"A1", "A2", "A3", "A4"}));
  // Still four: the listenings just above were served from the kept lists and ran nothing.
  EXPECT_EQ(runs, 4);
  // The checks above are all EXPECT, so a failure still gets here and the sink does not outlive
  // the counter it refers to.
  Log::setSink(before);
}

TEST_F(AggregatesTest, GenresAreSplitTrimmedAndTakenFromEveryList) {
  // "Rock/Pop" gives two genres, the second "Rock" adds none, " Jazz " loses its spaces and t4 has
  // no genre. With the two from the other list that makes five.
  addTracks(0, {track(QStringLiteral("t1"), 1, {}, {}, QStringLiteral("Rock/Pop")),
                track(QStringLiteral("t2"), 2, {}, {}, QStringLiteral("Rock")),
                track(QStringLiteral("t3"), 3, {}, {}, QStringLiteral(" Jazz ")), track(QStringLiteral("t4"), 4)});
  addTracks(2, {track(QStringLiteral("q1"), 5, {}, {}, QStringLiteral("Folk / Blues"))});
  const auto genres = runTask(aggregates::getGenreItems(*db));
  QStringList names;
  for (const Genre& g : genres) {
    names.append(g.name);
    EXPECT_EQ(g.id, g.name);
    EXPECT_EQ(g.sourceType, 0);
  }
  // Sorted first, so the test does not depend on the order in which the genres are returned.
  names.sort();
  EXPECT_EQ(names, (QStringList{"Blues", "Folk", "Jazz", "Pop", "Rock"}));
  EXPECT_EQ(firstOf(aggregates::watchGenreItems(*db)).size(), 5);
}

TEST_F(AggregatesTest, TrackListsTakeTheFirstCoverOrTheFallbackAndSkipEmptyLists) {
  runTask(db->insertCategory(QStringLiteral("Plain"), {track(QStringLiteral("p1"), 1)}));
  // The first track has no cover, so the list must go on to the second one's. "Plain" has none at
  // all and gets the placeholder.
  runTask(db->insertCategory(QStringLiteral("Covered"),
                             {track(QStringLiteral("c1"), 2), withCover(track(QStringLiteral("c2"), 3), "/c.jpg")}));
  runTask(db->insertCategory(QStringLiteral("Emptied"), {track(QStringLiteral("e1"), 4)}));
  const auto lists = runTask(db->getCategorys());
  // Must hold before lists[2] is read below.
  ASSERT_EQ(lists.size(), 3);
  runTask(db->deleteCategory(lists[2].id));

  const auto playlists = runTask(aggregates::getTracklistItems(*db));
  ASSERT_EQ(playlists.size(), 2);
  EXPECT_EQ(playlists[0].id, QString::number(lists[0].id));
  EXPECT_EQ(playlists[0].name, QStringLiteral("Plain"));
  EXPECT_EQ(playlists[0].cover, lumo::kPlaceholderCover);
  EXPECT_EQ(playlists[1].cover, QStringLiteral("/c.jpg"));
}

TEST_F(AggregatesTest, TrackListWatchFollowsTrackWrites) {
  runTask(db->insertCategory(QStringLiteral("One"), {track(QStringLiteral("p1"), 1)}));
  Recorder<QList<Playlist>> r(aggregates::watchTracklistItems(*db));
  ASSERT_TRUE(r.waitForCount(1));
  EXPECT_EQ(r.values[0].size(), 1);
  const auto lists = runTask(db->getCategorys());
  // The same name as before: the track joins the list that is there, and its cover replaces the
  // placeholder, as p1 has none.
  runTask(db->insertCategory(QStringLiteral("One"), {withCover(track(QStringLiteral("p2"), 2), "/p2.jpg")}));
  // Waits for the content and not for a number of lists, since one write may be told more than
  // once. value(0) gives an empty playlist if the list is empty, where first() would not be
  // allowed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.values.last().value(0).cover == QStringLiteral("/p2.jpg"); }, 10000));
}

TEST_F(AggregatesTest, GetAlbumReadsTheFirstRowOfTheIdAndFailsWithoutOne) {
  addTracks(0, {withCover(track(QStringLiteral("t1"), 1, QStringLiteral("X")), "/x.jpg")});
  const Album a = runTask(aggregates::getAlbum(*db, QStringLiteral("X")));
  EXPECT_EQ(a.id, QStringLiteral("X"));
  EXPECT_EQ(a.name, QStringLiteral("X"));
  EXPECT_EQ(a.cover, QStringLiteral("/x.jpg"));
  // One row is read and nothing is counted, so the song count stays unset, unlike in the album
  // lists.
  EXPECT_FALSE(a.songCount.has_value());
  // An unknown id is an error for the caller to handle, not an album with empty fields.
  EXPECT_TRUE(fails(aggregates::getAlbum(*db, QStringLiteral("missing"))));
}

TEST_F(AggregatesTest, ToAlbumAndToArtistCopyWithTheHash) {
  Album a;
  a.id = QStringLiteral("x");
  const Album b = toAlbum(a, 5);
  // The hash goes into the copy, and the album passed in stays as it was.
  EXPECT_FALSE(a.hash.has_value());
  EXPECT_EQ(b.hash, 5);
  EXPECT_EQ(b.id, a.id);
  Artist r;
  EXPECT_EQ(toArtist(r, 7).hash, 7);
}

TEST_F(AggregatesTest, StatementsKeepTheirExactText) {
  // Line breaks and indentation are part of the comparison, so a change of layout alone fails
  // here.
  EXPECT_TRUE(aggregates::albumStatement().startsWith(
      QStringLiteral("SELECT DISTINCT album, album_id AS id,\n                (SELECT artist FROM")));
  // The statement has to end in its WHERE clause, because the filters are added behind it as
  // further AND conditions.
  EXPECT_TRUE(aggregates::artistStatement().endsWith(QStringLiteral("\n                FROM  audios AS a1 WHERE a1.category = 0")));
}

}  // namespace
