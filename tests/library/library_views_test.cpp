// The library views against a real database and fake media servers.

#include "library/library_views.h"

#include "library/library_actions.h"
#include "library/library_fixture.h"
#include "library/view_streams.h"
#include "foundation/placeholder_covers.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>

using namespace lumo::test;
using library::AudiosView;

namespace {

// Listens to the library's views through Recorder and checks which lists arrive, in what order,
// and whether the view then ends. A view with servers in use starts from the local rows, adds each
// server's answer in turn and closes; a track view without servers stays open and follows the
// database. Gates, the failing flag and the server wait limit decide when and whether a fake
// answers, and the tests turn the event loop until the deliveries are in. Further fixtures cover
// restoring the queue and merging genres, and the last test opens damaged database files.
class LibraryViewsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    addTracks(0, {track(QStringLiteral("Apple"), 1), track(QStringLiteral("Banana"), 2)});
    emby.tracks = {serverTrack(SourceType::emby, QStringLiteral("Emby One"), 11)};
    subsonic.tracks = {serverTrack(SourceType::subsonic, QStringLiteral("Sub One"), 21)};
  }

  // The fakes take no part until a test passes them to useServer. They are destroyed before the
  // base fixture's members, but TearDown has cleared the servers seam by then.
  FakeServer emby{SourceType::emby};
  FakeServer jellyfin{SourceType::jellyfin};
  FakeServer subsonic{SourceType::subsonic};
};

TEST_F(LibraryViewsTest, MergedViewEmitsLocalPlusServersAfterEachAnswerInServerOrder) {
  Gate embyGate;
  emby.gate = &embyGate;  // slow
  jellyfin.failing = true;
  useServer(subsonic);  // installed first, still asked last
  useServer(jellyfin);
  useServer(emby);

  Recorder<QList<Audio>> view(library::watchAudiosProvider(MusicType::all));
  // The fake counts a request before it waits at the gate, so 1 means that the request is under
  // way and still unanswered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return emby.asked() == 1; }, 10000));
  QTest::qWait(50);
  EXPECT_EQ(jellyfin.asked(), 0) << "servers are asked one after the other";
  EXPECT_EQ(subsonic.asked(), 0);
  // The local list is held back too, since the fixture's wait limit of 60 seconds has not passed.
  EXPECT_TRUE(view.values.isEmpty());

  embyGate.open();
  ASSERT_TRUE(view.waitForDone());
  // Three servers give two lists, because the failing one adds none. Each list is the whole result
  // so far, not just the newest server's part.
  ASSERT_EQ(view.values.size(), 2);
  EXPECT_EQ(titles(view.values[0]), (QStringList{"Apple", "Banana", "Emby One"}));
  EXPECT_EQ(titles(view.values[1]), (QStringList{"Apple", "Banana", "Emby One", "Sub One"}));
  EXPECT_TRUE(view.errors.isEmpty());
  EXPECT_EQ(jellyfin.asked(), 1);

  // The view has ended: later library changes wait for the next view.
  addTracks(0, {track(QStringLiteral("Cherry"), 3)});
  // Nothing signals that no delivery is coming, so the test allows some time for a wrong one to
  // appear.
  QTest::qWait(100);
  EXPECT_EQ(view.values.size(), 2);
}

TEST_F(LibraryViewsTest, FailingServerIsSkippedAndViewStillEmits) {
  emby.failing = true;
  useServer(emby);
  useServer(subsonic);

  Recorder<QList<Audio>> view(library::watchAudiosProvider(MusicType::all));
  ASSERT_TRUE(view.waitForDone());
  ASSERT_EQ(view.values.size(), 1);
  EXPECT_EQ(titles(view.values[0]), (QStringList{"Apple", "Banana", "Sub One"}));
  EXPECT_TRUE(view.errors.isEmpty());
  // A skipped server leaves its trace in the error log, named by its source type, and not in the
  // view's errors.
  EXPECT_TRUE(errorLog.join('\n').contains(QStringLiteral("SourceType.emby")));
}

TEST_F(LibraryViewsTest, EveryServerFailingStillEmitsTheLocalListWithoutError) {
  emby.failing = true;
  subsonic.failing = true;
  useServer(emby);
  useServer(subsonic);

  Recorder<QList<Audio>> view(library::watchAudiosProvider(MusicType::all));
  ASSERT_TRUE(view.waitForDone());
  ASSERT_EQ(view.values.size(), 1);
  EXPECT_EQ(titles(view.values[0]), (QStringList{"Apple", "Banana"}));
  EXPECT_TRUE(view.errors.isEmpty());
  // One log entry for each failing server.
  EXPECT_EQ(errorLog.size(), 2);
}

TEST_F(LibraryViewsTest, SilentServerLetsTheLocalListShowAfterTheWaitLimit) {
  Gate gate;
  subsonic.gate = &gate;
  useServer(subsonic);
  // This overrides the 60 seconds from LibraryTest::SetUp, which sets them again for the next
  // test.
  library::setServerWaitLimit(std::chrono::milliseconds(30));

  Recorder<QList<Audio>> view(library::watchAudiosProvider(MusicType::all));
  ASSERT_TRUE(view.waitForCount(1));
  EXPECT_EQ(titles(view.values[0]), (QStringList{"Apple", "Banana"}));
  // The limit only releases the local list. The request goes on, so once the gate opens a second
  // list brings the server's track.
  EXPECT_FALSE(view.done);

  gate.open();
  ASSERT_TRUE(view.waitForDone());
  ASSERT_EQ(view.values.size(), 2);
  EXPECT_EQ(titles(view.values[1]), (QStringList{"Apple", "Banana", "Sub One"}));
}

TEST_F(LibraryViewsTest, SwitchedOffServerIsNeverAskedByViewsButReachedThroughItsSourceType) {
  // The fake is installed and signed in, but its switch is off.
  useServer(emby, /*used=*/false);

  Recorder<QList<Audio>> all(library::watchAudiosProvider(MusicType::all));
  Recorder<QList<Album>> albums(library::watchAlbumItemsProvider());
  ASSERT_TRUE(all.waitForCount(1));
  ASSERT_TRUE(albums.waitForCount(1));
  EXPECT_EQ(titles(all.values[0]), (QStringList{"Apple", "Banana"}));
  EXPECT_EQ(emby.asked(), 0);

  // A source index picks the server directly, so the switch, which the views respect, plays no
  // part here.
  const auto direct = runTask(library::getAudios(MusicType::all, toIndex(SourceType::emby), QString()));
  EXPECT_EQ(titles(direct), (QStringList{"Emby One"}));
  EXPECT_EQ(emby.asked(), 1);
}

TEST_F(LibraryViewsTest, WithoutServersTheTrackViewFollowsDatabaseChanges) {
  Recorder<QList<Audio>> view(library::watchAudiosProvider(MusicType::all));
  ASSERT_TRUE(view.waitForCount(1));
  addTracks(0, {track(QStringLiteral("Cherry"), 3)});
  // Calling last() needs a delivered list, which the wait for the first one has made sure of.
  ASSERT_TRUE(QTest::qWaitFor([&] { return titles(view.values.last()).contains(QStringLiteral("Cherry")); }, 10000));
  EXPECT_FALSE(view.done);
}

// At the program's end a view's last listener leaves with its window, and
// the disposal that leaving defers to the event loop never runs: the
// producer, which holds the view's stream, and the stream, which holds the
// producer, would be kept by each other for good. disposeViews drops them.
TEST_F(LibraryViewsTest, DisposingTheViewsFreesTheirProducersWithoutAnEventLoop) {
  struct Producer {
    lumo::StreamController<QList<Audio>> out;
  };
  // A weak pointer watches the producer without keeping it alive.
  std::weak_ptr<Producer> running;
  {
    // The producer stores a copy of the controller and the view keeps the pointer returned here.
    // That closes the ring which the test wants to see broken.
    auto view = library::makeView<QList<Audio>>([&running](lumo::StreamController<QList<Audio>> out) {
      auto producer = std::make_shared<Producer>(Producer{out});
      running = producer;
      return std::shared_ptr<void>(producer);
    });
    lumo::StreamSubscription sub = view.listen(nullptr, [](const QList<Audio>&) {});
    ASSERT_FALSE(running.expired());
    sub.cancel();  // as the window goes, after the event loop
  }
  // The view and its subscription went out of scope without the event loop turning, so the
  // disposal that cancel put off is still pending.
  ASSERT_FALSE(running.expired()) << "nothing holds the view but its producer";
  library::disposeViews();
  EXPECT_TRUE(running.expired());
}

// A search over a large library leaves a long list behind at each key: the
// view that held it frees it on a worker; a short one is freed where it is.
TEST_F(LibraryViewsTest, ALongListLeftBehindIsFreedOffTheUiThread) {
  // Every element shares one marker, which goes with the list's last copy.
  struct Marker {
    // The destructor runs on whichever thread drops the last copy, so the thread it stores is the
    // one that freed the list.
    std::atomic<QThread*>* freedOn;
    ~Marker() { freedOn->store(QThread::currentThread()); }
  };
  using Items = QList<std::shared_ptr<Marker>>;
  struct Case {
    qsizetype count;
    bool onUiThread;
  };
  // The second length is the limit itself, which must already go to a worker; 10 records stay
  // below it.
  for (const Case c : {Case{10, true}, Case{library::detail::kFreedAsideFrom, false}}) {
    std::atomic<QThread*> freedOn{nullptr};
    std::weak_ptr<int> producer;
    auto view = library::makeView<Items>([&](lumo::StreamController<Items> out) {
      // The list is filled with copies of a single pointer, so the marker is destroyed once, with
      // the last element, whatever the length.
      out.add(Items(c.count, std::make_shared<Marker>(&freedOn)));
      auto running = std::make_shared<int>(0);
      producer = running;
      return std::shared_ptr<void>(running);
    });
    lumo::StreamSubscription sub = view.listen(nullptr, [](const Items&) {});
    sub.cancel();
    // Without its last listener the view is disposed of from the event loop, which this wait
    // turns. The expired producer shows that it has happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return producer.expired(); }, 10000)) << "the view was disposed";
    view = {};  // a short list stays for late listeners until the stream goes
    // A worker may free the list a little later than the view goes, so the test waits for the
    // marker instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return freedOn.load() != nullptr; }, 10000)) << c.count;
    EXPECT_EQ(freedOn.load() == QThread::currentThread(), c.onUiThread) << c.count << " records";
  }
}

TEST_F(LibraryViewsTest, FavouriteToggleReachesOpenTrackViewsAtOnce) {
  Recorder<QList<Audio>> all(library::watchAudiosProvider(MusicType::all));
  Recorder<QList<Audio>> favourites(library::watchAudiosProvider(MusicType::favorite));
  ASSERT_TRUE(all.waitForCount(2));  // its first screenful, then the whole list
  ASSERT_TRUE(favourites.waitForCount(1));
  // Index 1 of the values is the whole list, and within it Banana follows Apple.
  const Audio banana = all.values[1][1];

  library::toggleFavorite({banana}, true);
  // Delivered within the call, before the database has written anything.
  ASSERT_EQ(all.values.size(), 3);
  // The open view sends its whole list again with one flag changed; Apple keeps its own.
  EXPECT_FALSE(all.values[2][0].favorite);
  EXPECT_TRUE(all.values[2][1].favorite);
  EXPECT_EQ(favourites.values.size(), 1) << "a favourites list waits for the database";

  // The database's own delivery follows and agrees.
  ASSERT_TRUE(QTest::qWaitFor([&] { return favourites.values.last().size() == 1; }, 10000));
  EXPECT_EQ(titles(favourites.values.last()), (QStringList{"Banana"}));
  EXPECT_TRUE(all.values.last()[1].favorite);
}

TEST_F(LibraryViewsTest, EqualArgumentsShareOneViewAndItsServerRequests) {
  useServer(subsonic);
  // The type and the arguments together identify a view. Both recorders therefore listen to the
  // same one, and the server sees one request instead of two.
  Recorder<QList<Audio>> first(library::watchAudiosProvider(MusicType::search, {.keyword = QStringLiteral("a")}));
  Recorder<QList<Audio>> second(library::watchAudiosProvider(MusicType::search, {.keyword = QStringLiteral("a")}));
  ASSERT_TRUE(first.waitForDone());
  ASSERT_TRUE(second.waitForDone());
  EXPECT_EQ(subsonic.asked(), 1);
  EXPECT_EQ(first.values, second.values);
}

TEST_F(LibraryViewsTest, LetterFilterReachesDatabaseAndServers) {
  // 安静 is read "an jing", so it is filed under A, and the lower-case avocado belongs there as
  // well.
  addTracks(0, {track(QStringLiteral("安静"), 3), track(QStringLiteral("avocado"), 4)});
  subsonic.tracks.append(serverTrack(SourceType::subsonic, QStringLiteral("Apex"), 22));
  useServer(subsonic);

  struct Case {
    QString letter;
    QStringList expected;
  };
  const QList<Case> cases{
      {QStringLiteral("A"), {"Apple", "安静", "avocado", "Apex"}},
      {QStringLiteral("B"), {"Banana"}},
      {QStringLiteral("Z"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter.toStdString());
    Recorder<QList<Audio>> view(library::watchAudiosProvider(MusicType::all, {.letter = c.letter}));
    ASSERT_TRUE(view.waitForDone());
    // Z matches nothing, yet a list must still be delivered: an empty one. "Sub One" carries the
    // letter S and is in none of the results.
    EXPECT_EQ(titles(view.values.last()), c.expected);
    // The letter is passed on to the server, which does the filtering itself.
    EXPECT_EQ(subsonic.calls.last().letter, c.letter);
  }
}

// Only the all-tracks list of the library alone (no letter, not the
// favourites, no server in use) comes first as its first screenful; the
// rule the pages ask says the same of every view. A merged list comes once,
// whole, even when it is exactly a screenful long.
TEST_F(LibraryViewsTest, OnlyTheLocalAllTracksListComesFirstAsAScreenful) {
  // Ten more than a screenful, so that a first part and the whole list differ in length.
  const int cherries = library::kFirstScreenful + 10;
  QList<Audio> more;
  for (int i = 0; i < cherries; ++i) more << track(QStringLiteral("Cherry %1").arg(i), 100 + i);
  for (int i = 0; i < 3; ++i) more[i].favorite = true;
  runTask(db->insertItems(0, more));
  // With no tracks to add, this just runs the read that waits behind the queued inserts, so the
  // cases below see every row.
  addTracks(0, {});

  struct Case {
    const char* name;
    MusicType type;
    AudiosView view;
    bool server;
    qsizetype whole;
    bool screenfulFirst;
  };
  // The two extra are Apple and Banana from SetUp, which makes the whole list kFirstScreenful + 12
  // long. A server in use adds one more.
  const qsizetype all = cherries + 2;
  const Case cases[] = {
      {"all tracks", MusicType::all, {}, false, all, true},
      {"a letter", MusicType::all, {.letter = QStringLiteral("C")}, false, cherries, false},
      {"the favourites", MusicType::all, {.favorite = true}, false, 3, false},
      {"a search", MusicType::search, {.keyword = QStringLiteral("Cherry")}, false, cherries, false},
      {"all tracks, a server in use", MusicType::all, {}, true, all + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.server) useServer(emby);
    EXPECT_EQ(library::comesFirstAsScreenful(c.type, c.view), c.screenfulFirst);
    {
      // The inner block ends the recorder with its case. The first and last cases have equal
      // arguments and would share a view if the earlier one were still open.
      Recorder<QList<Audio>> view(library::watchAudiosProvider(c.type, c.view));
      ASSERT_TRUE(QTest::qWaitFor([&] { return !view.values.isEmpty() && view.values.last().size() == c.whole; }));
      QTest::qWait(20);  // nothing more comes
      // Comparing the sizes of all deliveries also catches an extra list or a repeated one, which
      // looking at the last list alone would miss.
      const QList<qsizetype> expected = c.screenfulFirst ? QList<qsizetype>{library::kFirstScreenful, c.whole}
                                                         : QList<qsizetype>{c.whole};
      QList<qsizetype> sizes;
      for (const QList<Audio>& list : view.values) sizes << list.size();
      EXPECT_EQ(sizes, expected);
    }
    if (c.server) useServer(emby, false);
    QTest::qWait(5);  // the view drops, so the next case reads afresh
  }
}

TEST_F(LibraryViewsTest, LetterProviderStartsWithoutALetter) {
  EXPECT_FALSE(library::letterProvider().read().has_value());
}

// ---- queue restore -------------------------------------------------------------

class QueueRestoreTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // These five are only stored. The live queue in play stays empty, and that is the state in
    // which a restore is due.
    for (int i = 1; i <= 5; ++i) stored.append(track(QStringLiteral("Q%1").arg(i), 100 + i));
    runTask(db->updatePlayListItems(stored));
    // Each call records one more track as played, so R3, the last, is the newest.
    for (int i = 1; i <= 3; ++i) runTask(db->updateRecentItem(track(QStringLiteral("R%1").arg(i), 200 + i)));
  }
  QList<Audio> stored;
};

TEST_F(QueueRestoreTest, RecentViewFillsAnEmptyQueueAndResumesTheNewestTrackWithoutRecording) {
  Recorder<QList<Audio>> recent(library::watchAudiosProvider(MusicType::recent));
  // Watching the recent tracks is enough to set off the restore; the test calls nothing else.
  ASSERT_TRUE(QTest::qWaitFor([&] { return play.queueState.size() == 5; }, 10000));
  EXPECT_EQ(titles(play.queueState), titles(stored));
  ASSERT_EQ(play.sets.size(), 1);
  EXPECT_EQ(play.sets[0].track.title, QStringLiteral("R3"));
  EXPECT_FALSE(play.sets[0].update) << "resumed at the stored position, not recorded again";
  // The port files setQueue without update under stateOnly, so an empty stored list means that the
  // queue was filled without being written back.
  EXPECT_TRUE(play.stored.isEmpty()) << "the restored queue is not stored again";
  EXPECT_EQ(rows(MusicType::recent).size(), 3);
}

TEST_F(QueueRestoreTest, NoRestoreWithAKeywordOrWhenTheQueueHoldsTracks) {
  {
    // A keyword makes this a search among the recent tracks, which must leave the empty queue
    // alone.
    Recorder<QList<Audio>> recent(library::watchAudiosProvider(MusicType::recent, {.keyword = QStringLiteral("R")}));
    ASSERT_TRUE(recent.waitForCount(1));
    QTest::qWait(100);
    EXPECT_TRUE(play.queueState.isEmpty());
  }
  // One track is enough to block the restore, which would otherwise replace what is queued with
  // the five stored ones.
  play.queueState = {track(QStringLiteral("Playing"), 999)};
  Recorder<QList<Audio>> recent(library::watchAudiosProvider(MusicType::recent));
  ASSERT_TRUE(recent.waitForCount(1));
  QTest::qWait(100);
  EXPECT_EQ(play.queueState.size(), 1);
  EXPECT_TRUE(play.sets.isEmpty());
}

// ---- genres ------------------------------------------------------------------------

class GenreViewsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    addTracks(0, {track(QStringLiteral("R1"), 1, {}, {}, QStringLiteral("Rock")),
                  track(QStringLiteral("J1"), 2, {}, {}, QStringLiteral("Jazz"))});
    // The server's genres have ids of their own. Rock shares its name with a local genre, while
    // Metal exists on the server alone.
    emby.genreList = {Genre{QStringLiteral("g-rock"), QStringLiteral("Rock"), toIndex(SourceType::emby)},
                      Genre{QStringLiteral("g-metal"), QStringLiteral("Metal"), toIndex(SourceType::emby)}};
    // The track's genre holds the server's id, not the name, because FakeServer::audios compares
    // it with the id it is asked for.
    emby.tracks = {serverTrack(SourceType::emby, QStringLiteral("Server Rock"), 31, {}, QStringLiteral("g-rock"))};
  }

  // Starts the genre list and waits until it has the expected length. The list begins with one
  // placeholder, so a length of 1 would be met at once and prove nothing. A failed wait is
  // reported with EXPECT, since ASSERT cannot be used in a function that returns a value.
  QList<Genre> watchGenres(QObject* context, int expectedSize) {
    library::genreItemsProvider().watch(context, [](const QList<Genre>&) {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return library::genreItemsProvider().read().size() == expectedSize; }, 10000));
    return library::genreItemsProvider().read();
  }

  FakeServer emby{SourceType::emby};
};

QStringList names(const QList<Genre>& genres) {
  QStringList out;
  for (const Genre& g : genres) out.append(g.name);
  return out;
}

TEST_F(GenreViewsTest, GenreListStartsEmptyAndBecomesTheDatabaseGenresWithoutServers) {
  // Before anything has loaded, the list holds one empty genre rather than being empty.
  EXPECT_EQ(library::genreItemsProvider().read(), QList<Genre>{Genre::empty()});
  QObject context;
  EXPECT_EQ(names(watchGenres(&context, 2)), (QStringList{"Rock", "Jazz"}));
}

TEST_F(GenreViewsTest, ServerGenresSurviveALaterLocalDelivery) {
  emby.genreList.append(Genre{QStringLiteral("g-pop"), QStringLiteral("Pop"), toIndex(SourceType::emby)});
  useServer(emby);  // answers at once, before the database
  QObject context;
  // Two local and three server genres make five. Rock is listed twice because genres of the same
  // name are not joined, and the local ones come first although the server answered earlier.
  EXPECT_EQ(names(watchGenres(&context, 5)), (QStringList{"Rock", "Jazz", "Rock", "Metal", "Pop"}));
}

TEST_F(GenreViewsTest, LocalOnlyGenreShowsWhileAServerIsInUse) {
  useServer(emby);
  QObject context;
  // Two local genres and two from the server.
  watchGenres(&context, 4);
  Recorder<QList<Audio>> jazz(library::watchGenreAudiosProvider(QStringLiteral("Jazz"), std::nullopt));
  ASSERT_TRUE(jazz.waitForDone());
  ASSERT_FALSE(jazz.values.isEmpty());
  // The server has no genre called Jazz, and the view still shows the local track and ends.
  EXPECT_EQ(titles(jazz.values.last()), (QStringList{"J1"}));
}

TEST_F(GenreViewsTest, GenreOfBothSourcesMergesLocalAndServerTracks) {
  useServer(emby);
  QObject context;
  watchGenres(&context, 4);
  Recorder<QList<Audio>> rock(library::watchGenreAudiosProvider(QStringLiteral("Rock"), std::nullopt));
  ASSERT_TRUE(rock.waitForDone());
  EXPECT_EQ(titles(rock.values.last()), (QStringList{"R1", "Server Rock"}));
  ASSERT_FALSE(emby.calls.isEmpty());
  // The view was opened with the name Rock; the server must be asked with its own id for that
  // genre.
  EXPECT_EQ(emby.calls.last().data, QStringLiteral("g-rock"));
}

TEST_F(GenreViewsTest, FailingGenreServerIsSkippedNotAnError) {
  useServer(emby);
  QObject context;
  watchGenres(&context, 4);
  // Set only after the genre list has loaded, so the server's genres are known and just the
  // request for tracks fails.
  emby.failing = true;
  Recorder<QList<Audio>> rock(library::watchGenreAudiosProvider(QStringLiteral("Rock"), std::nullopt));
  ASSERT_TRUE(rock.waitForDone());
  EXPECT_TRUE(rock.errors.isEmpty());
  EXPECT_EQ(titles(rock.values.last()), (QStringList{"R1"}));
}

// ---- single-source fetches -------------------------------------------------------------

TEST_F(LibraryViewsTest, TrackListOfSourceZeroIsReadOnceFromTheDatabase) {
  runTask(db->insertCategory(QStringLiteral("Mine"), {track(QStringLiteral("T1"), 41), track(QStringLiteral("T2"), 42)}));
  const auto lists = runTask(db->getCategorys());
  ASSERT_EQ(lists.size(), 1);
  // A list is identified by its database id as text, and source 0 stands for the library.
  Recorder<QList<Audio>> list(library::trackAudiosProvider(QString::number(lists[0].id), 0));
  ASSERT_TRUE(list.waitForDone());
  // The view ends after this one list, so unlike the all-tracks view it does not follow later
  // changes.
  ASSERT_EQ(list.values.size(), 1);
  EXPECT_EQ(titles(list.values[0]), (QStringList{"T1", "T2"}));
}

TEST_F(LibraryViewsTest, TrackListOfAServerSourceAsksThatServer) {
  // A list belongs to its server, so it opens even while that server is switched off for the
  // merged views.
  useServer(emby, /*used=*/false);
  Recorder<QList<Audio>> list(library::trackAudiosProvider(QStringLiteral("p1"), toIndex(SourceType::emby)));
  ASSERT_TRUE(list.waitForDone());
  ASSERT_EQ(emby.calls.size(), 1);
  EXPECT_EQ(emby.calls[0].type, MusicType::tracklist);
  EXPECT_EQ(emby.calls[0].data, QStringLiteral("p1"));
}

TEST_F(LibraryViewsTest, SingleSourceFetchesFailForSourcesWithoutMediaService) {
  // Source 0 has no server to ask for an artist's cover, so the placeholder comes back instead of
  // a failure.
  EXPECT_EQ(runTask(library::getArtistCoverById(QStringLiteral("x"), 0)), lumo::kPlaceholderCover);
  EXPECT_TRUE(fails(library::getArtistCoverById(QStringLiteral("x"), toIndex(SourceType::alist))));
  EXPECT_TRUE(fails(library::getAudios(MusicType::album, toIndex(SourceType::baidu), QStringLiteral("a"))));

  Recorder<QList<Audio>> list(library::trackAudiosProvider(QStringLiteral("1"), toIndex(SourceType::netease)));
  ASSERT_TRUE(list.waitForDone());
  // A plain task throws, but a view passes the failure to its listener as one error and then ends,
  // so a page is not left waiting.
  EXPECT_EQ(list.errors.size(), 1);
}

TEST_F(LibraryViewsTest, AlbumViewMergesLocalAlbumsWithServerAlbums) {
  addTracks(0, {track(QStringLiteral("A1"), 51, QStringLiteral("Local Album"), QStringLiteral("Me"))});
  Album served;
  served.id = QStringLiteral("e1");
  served.name = QStringLiteral("Emby Album");
  served.sourceType = toIndex(SourceType::emby);
  emby.albumList = {served};
  useServer(emby);
  Recorder<QList<Album>> albums(library::watchAlbumItemsProvider());
  ASSERT_TRUE(albums.waitForDone());
  // With one server in use the albums come once, already merged, the local ones first.
  ASSERT_EQ(albums.values.size(), 1);
  QStringList got;
  for (const Album& a : albums.values[0]) got.append(a.name.value_or(QString()));
  EXPECT_EQ(got, (QStringList{"Local Album", "Emby Album"}));
}

TEST_F(LibraryViewsTest, PlaylistItemsListLocalListsThenEachWorkingServer) {
  runTask(db->insertCategory(QStringLiteral("Mine"), {track(QStringLiteral("T1"), 41)}));
  emby.failing = true;
  subsonic.playlistList = {Playlist{QStringLiteral("s1"), QStringLiteral("Sub List"), QString(), 12}};
  useServer(emby);
  useServer(subsonic);
  const auto lists = runTask(library::getPlaylistItems());
  // The local list and the one from subsonic. Emby's failure costs only its own lists and does not
  // fail the whole call.
  ASSERT_EQ(lists.size(), 2);
  EXPECT_EQ(lists[0].name, QStringLiteral("Mine"));
  EXPECT_EQ(lists[1].name, QStringLiteral("Sub List"));
}

// A library file that is garbage, or cut short past its first pages: the
// user is told once (the database's open-failure seam), and the views show
// empty lists, never SQLite's English text.
TEST(DamagedLibraryFile, ViewsAreEmptyAndTheFailureIsToldOnce) {
  QTemporaryDir dir;
  Shared::init(dir.filePath("settings.ini"));
  const QString whole = dir.filePath("whole");
  {
    // The block closes and destroys the database before its file is read below.
    AppDatabase db(whole);
    QList<Audio> many;
    // Each of the 2000 tracks carries a genre of 300 characters, 600,000 in all, so a quarter of
    // the file still reaches well past its first pages.
    for (int i = 0; i < 2000; ++i) {
      Audio a = track(QStringLiteral("t%1").arg(i), i + 1, QStringLiteral("album %1").arg(i % 50),
                      QStringLiteral("artist %1").arg(i % 30));
      a.genre = QString(300, QLatin1Char('g'));
      many << a;
    }
    runTask(db.insertItems(0, many));
    runTask(db.close());
  }
  QFile in(whole + "/db.sqlite");
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  // The first variant begins like a real database but lacks most of its content; the second, 19
  // bytes repeated 500 times, is no database at all. Each gets a folder of its own.
  for (const QByteArray& damaged : {bytes.left(bytes.size() / 4), QByteArray("not a library file\n").repeated(500)}) {
    QTemporaryDir home;
    QDir().mkpath(home.filePath("database"));
    QFile out(home.filePath("database/db.sqlite"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(damaged);
    out.close();
    AppDatabase db(home.filePath("database"));
    int told = 0;
    const auto scope = db.onOpenFailed().scoped([&](const QString&, const QString&) { ++told; });
    // There is no LibraryTest fixture here, so the test fills the database seam itself. Being
    // declared after db, seams is destroyed before it.
    FilledSeams seams;
    seams.fill(library::installedDatabase(), &db);
    Recorder<QList<Audio>> all(library::watchAudiosProvider(MusicType::all));
    Recorder<QList<Album>> albums(library::watchAlbumItemsProvider({}, GetDataType::normal));
    // Both views read from the same damaged file, so two reads run into trouble while the user may
    // be told just once.
    ASSERT_TRUE(all.waitForCount(1));
    ASSERT_TRUE(albums.waitForCount(1));
    EXPECT_TRUE(all.values.first().isEmpty());
    EXPECT_TRUE(albums.values.first().isEmpty());
    EXPECT_TRUE(all.errors.isEmpty()) << all.errors.join('\n').toStdString();
    EXPECT_TRUE(albums.errors.isEmpty()) << albums.errors.join('\n').toStdString();
    // Leaves time for a second report to arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(told, 1);
    // The views are cancelled and the event loop is turned before the database closes, so that
    // they have let go of it by then.
    all.cancel();
    albums.cancel();
    QTest::qWait(20);
    runTask(db.close());
  }
}

}  // namespace
