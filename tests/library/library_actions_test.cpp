// Library actions: favourites, deletion with a consistent queue, edits, detail pages.

#include "library/library_actions.h"

#include "library/library_fixture.h"

using namespace lumo::test;

namespace {

// Runs the library actions against a real database and checks where their effects show: the stored
// rows, the calls kept by the recording playback port, the shared providers and the pushed routes.
// SetUp stores the tracks A, B, C and X and keeps them as the database returns them. A queue test
// puts its starting state straight into play, runs one action and then compares play with what it
// expects. Favourite writes may land after the call has returned, so those tests wait on the event
// loop until the row shows them.
class LibraryActionsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    addTracks(0, {track(QStringLiteral("A"), 1), track(QStringLiteral("B"), 2), track(QStringLiteral("C"), 3),
                  track(QStringLiteral("X"), 4)});
    // The rows are read back because a track built by track() has id -1 and points at no row.
    // Titles serve as keys, so they must stay unique among the four.
    for (const Audio& a : rows(MusicType::all)) stored[*a.title] = a;
  }

  // QHash::value returns a default Audio for an unknown title, so a mistyped name does not fail at
  // this point.
  Audio row(const char* title) { return stored.value(QString::fromUtf8(title)); }
  QList<Audio> listOf(const QStringList& names) {
    QList<Audio> out;
    for (const QString& n : names) out.append(stored.value(n));
    return out;
  }
  // The provider holds a bool whose change is the signal, so only the difference counts, not the
  // value. Two flips within one action would look like none.
  bool flips(const std::function<void()>& action) {
    const bool before = library::updateProvider().read();
    action();
    return library::updateProvider().read() != before;
  }

  QHash<QString, Audio> stored;
};

// One deletion with the state before and after it, written as titles. The cases are built before a
// test has a database, so they cannot hold stored tracks; the test body looks the titles up after
// SetUp.
struct DeleteCase {
  const char* name;
  QStringList queue;
  QString current;  // "" = the empty track
  QStringList deleted;
  QStringList queueAfter;
  QString currentAfter;  // "" = the empty track
  bool replayed;         // a new current track was set (and recorded)
};

// GoogleTest finds this by argument lookup and prints the case's name in messages instead of its
// raw bytes.
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteAudiosTest : public LibraryActionsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteAudiosTest, KeepsQueueAndCurrentTrackConsistent) {
  const DeleteCase& c = GetParam();
  // Assigning the fields goes round setQueue and setCurrent, so play.stored and play.sets hold
  // nothing but what deleteAudios causes.
  play.queueState = listOf(c.queue);
  play.currentTrack = c.current.isEmpty() ? Audio::empty() : stored.value(c.current);

  EXPECT_TRUE(flips([&] { library::deleteAudios(listOf(c.deleted)); }));

  EXPECT_EQ(titles(play.queueState), c.queueAfter);
  // An emptied queue must be stored too: deleting the only entry A still gives one record, an
  // empty list.
  ASSERT_EQ(play.stored.size(), 1) << "the queue is stored once";
  EXPECT_EQ(titles(play.stored[0]), c.queueAfter);
  if (c.currentAfter.isEmpty()) {
    EXPECT_EQ(play.currentTrack, Audio::empty());
  } else {
    EXPECT_EQ(play.currentTrack.title, c.currentAfter);
    // A current track may lie outside the queue, as X does in UnqueuedCurrentTrackPlaysOn, and
    // then it has no index to check.
    if (c.queueAfter.contains(c.currentAfter)) {
      EXPECT_GE(library::indexPlaylist(), 0);
    }
  }
  EXPECT_EQ(!play.sets.isEmpty(), c.replayed);
  for (const auto& set : play.sets) EXPECT_TRUE(set.update);

  // The rows are gone from the library; the others stay.
  QStringList left = titles(rows(MusicType::all));
  for (const QString& d : c.deleted) EXPECT_FALSE(left.contains(d)) << d.toStdString();
  // Holds because each deleted title is one of the four stored tracks: deleting B and C leaves 2.
  EXPECT_EQ(left.size(), 4 - c.deleted.size());
}

// When the current track is deleted, the track now at its place in the shortened queue follows, or
// the last one if that place is past the end. With C at index 2 of A, B, C, deleting C leaves A,
// B, whose last entry is B; deleting B and C leaves A. A deleted current track that was not queued
// gives way to the first entry. The first string becomes part of the test's name and so has no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteAudiosTest,
    ::testing::Values(
        DeleteCase{"CurrentInTheMiddleGivesWayToTheNext", {"A", "B", "C"}, "B", {"B"}, {"A", "C"}, "C", true},
        DeleteCase{"EarlierTrackLeavesTheCurrentOne", {"A", "B", "C"}, "B", {"A"}, {"B", "C"}, "B", false},
        DeleteCase{"CurrentLastTrackGivesWayToTheOneBefore", {"A", "B", "C"}, "C", {"C"}, {"A", "B"}, "B", true},
        DeleteCase{"OnlyQueuedPlayingTrackLeavesTheEmptyTrack", {"A"}, "A", {"A"}, {}, "", true},
        DeleteCase{"UnqueuedCurrentTrackPlaysOn", {"A", "B"}, "X", {"A"}, {"B"}, "X", false},
        DeleteCase{"DeletedUnqueuedCurrentTrackGivesWayToTheFirstEntry", {"A", "B"}, "X", {"X"}, {"A", "B"}, "A",
                   true},
        DeleteCase{"EmptyTrackStaysWhenNothingPlays", {"A", "B"}, "", {"A"}, {"B"}, "", false},
        DeleteCase{"CurrentAndLastTwoDeletedLeavesAValidTrack", {"A", "B", "C"}, "C", {"B", "C"}, {"A"}, "A", true}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST_F(LibraryActionsTest, DeletingAnUnstoredTrackTouchesNoRow) {
  Audio remote = track(QStringLiteral("Remote"), 77);  // id -1
  library::deleteAudios({remote});
  EXPECT_EQ(rows(MusicType::all).size(), 4);
}

TEST_F(LibraryActionsTest, ToggleFavoriteWritesOnlyTracksThatDifferAndFlipsOnce) {
  Audio a = row("A");
  a.favorite = true;  // the caller believes A is a favourite already; its row says not
  const Audio b = row("B");
  EXPECT_TRUE(flips([&] { library::toggleFavorite({a, b}, true); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runTask(db->getAudios(MusicType::all)).size() == 4 &&
                                           !runTask(db->selectAudios("\"favorite\" = 1")).isEmpty(); },
                              10000));
  // A is missing because the wanted flag is compared with the track handed in, not with its row.
  // A's copy already said true, so nothing was written for it.
  EXPECT_EQ(titles(runTask(db->selectAudios("\"favorite\" = 1"))), (QStringList{"B"}));

  EXPECT_TRUE(flips([&] { library::toggleFavorite({}, true); })) << "flips even when nothing changed";
}

TEST_F(LibraryActionsTest, AudioExToggleFavoriteFlipsTheFlagButNotTheUpdateState) {
  // No target value is passed: the new flag is worked out from the track, false to true for C.
  EXPECT_FALSE(flips([&] { AudioEx::toggleFavorite(row("C")); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !runTask(db->selectAudios("\"favorite\" = 1")).isEmpty(); }, 10000));
  EXPECT_EQ(titles(runTask(db->selectAudios("\"favorite\" = 1"))), (QStringList{"C"}));
}

TEST_F(LibraryActionsTest, FavoriteOfAServerTrackAddsItsLibraryCopy) {
  Audio remote = serverTrack(SourceType::emby, QStringLiteral("Remote"), 88);
  library::toggleFavorite({remote}, true);
  // The track had no row, so it becomes the fifth beside SetUp's four. The flag is awaited
  // separately, as it may arrive after the row.
  ASSERT_TRUE(QTest::qWaitFor([&] { return runTask(db->getAudios(MusicType::all)).size() == 5; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !runTask(db->selectAudios("\"favorite\" = 1")).isEmpty(); }, 10000));
  EXPECT_EQ(titles(runTask(db->selectAudios("\"favorite\" = 1"))), (QStringList{"Remote"}));
}

TEST_F(LibraryActionsTest, EditingTheCurrentTrackRefreshesItAndItsQueueEntryAndStoresTheQueue) {
  play.queueState = listOf({"A", "B"});
  play.currentTrack = row("B");
  Audio edited = row("B");
  edited.title = QStringLiteral("B edited");
  runTask(library::updateAudio({edited}));

  // The edit goes through updateCurrent, which the port records in updates; a setCurrent would
  // have landed in sets.
  ASSERT_EQ(play.updates.size(), 1);
  EXPECT_EQ(play.currentTrack.title, QStringLiteral("B edited"));
  EXPECT_TRUE(play.sets.isEmpty()) << "no reload of the player";
  EXPECT_EQ(titles(play.queueState), (QStringList{"A", "B edited"}));
  ASSERT_EQ(play.stored.size(), 1);
  EXPECT_EQ(titles(play.stored[0]), (QStringList{"A", "B edited"}));
  EXPECT_TRUE(titles(rows(MusicType::all)).contains(QStringLiteral("B edited")));
}

TEST_F(LibraryActionsTest, EditingAnUnqueuedTrackDoesNotStoreTheQueue) {
  play.queueState = listOf({"A"});
  play.currentTrack = row("A");
  Audio edited = row("C");
  edited.title = QStringLiteral("C edited");
  runTask(library::updateAudio({edited}));
  EXPECT_TRUE(play.updates.isEmpty());
  EXPECT_TRUE(play.stored.isEmpty());
}

TEST_F(LibraryActionsTest, IndexPlaylistIsZeroForAnEmptyQueueAndMinusOneWhenNotQueued) {
  // The queue has not been filled yet, so a result of 0 alone does not prove that a track is
  // queued.
  EXPECT_EQ(library::indexPlaylist(), 0);
  play.queueState = listOf({"A", "B"});
  play.currentTrack = row("X");
  EXPECT_EQ(library::indexPlaylist(), -1);
  play.currentTrack = row("B");
  EXPECT_EQ(library::indexPlaylist(), 1);
  // No stored track has the hash 999; SetUp uses 1 to 4.
  EXPECT_EQ(library::indexByHash(play.queueState, 999), -1);
}

TEST_F(LibraryActionsTest, LocalArtistItemIsNamedByItsId) {
  // None of the stored tracks has an artist, so the name can come only from the id passed in.
  const Artist jay = runTask(library::getArtistItem(QStringLiteral("Jay"), 0));
  EXPECT_EQ(jay.id, QStringLiteral("Jay"));
  EXPECT_EQ(jay.name, QStringLiteral("Jay"));
  EXPECT_EQ(jay.sourceType, 0);
  EXPECT_FALSE(jay.cover.has_value());
}

TEST_F(LibraryActionsTest, AlbumDetailLoadsTheAlbumSetsItAndPushesTheRoute) {
  // track() uses the album's name as its albumId too, which is why the detail is asked for with
  // "Songs".
  addTracks(0, {track(QStringLiteral("S1"), 61, QStringLiteral("Songs"), QStringLiteral("Me"))});
  runTask(library::pushAlbumDetail(QStringLiteral("homeablum_detail"), 0,
                                   {.albumId = QStringLiteral("Songs"), .hash = 61}));
  ASSERT_TRUE(library::albumProvider().read().has_value());
  EXPECT_EQ(library::albumProvider().read()->id, QStringLiteral("Songs"));
  EXPECT_EQ(library::albumProvider().read()->hash, 61);
  ASSERT_EQ(routes.size(), 1);
  EXPECT_EQ(routes[0].route, QStringLiteral("homeablum_detail"));
  EXPECT_EQ(std::get<Album>(routes[0].extra).hash, 61);
}

TEST_F(LibraryActionsTest, DetailOfASourceWithoutServiceFailsAndChangesNothing) {
  // The provider is shared state that may still hold an artist from an earlier test, so it is
  // cleared to make the check below meaningful.
  library::artistProvider().set(std::nullopt);
  EXPECT_TRUE(fails(library::pushArtistDetail(QStringLiteral("homeartist_detail"), toIndex(SourceType::quark),
                                                     {.artistId = QStringLiteral("q")})));
  EXPECT_FALSE(library::artistProvider().read().has_value());
  EXPECT_TRUE(routes.isEmpty());
}

TEST_F(LibraryActionsTest, ServerArtistDetailAsksItsServer) {
  FakeServer emby(SourceType::emby);
  // Signed in but not switched on: the source index names the server, so its detail page must work
  // all the same.
  useServer(emby, /*used=*/false);
  runTask(library::pushArtistDetail(QStringLiteral("homeartist_detail"), toIndex(SourceType::emby),
                                    {.artistId = QStringLiteral("e7")}));
  ASSERT_EQ(routes.size(), 1);
  EXPECT_EQ(std::get<Artist>(routes[0].extra).name, QStringLiteral("server e7"));
}

TEST_F(LibraryActionsTest, SharedViewStateStartsEmpty) {
  EXPECT_EQ(library::videoStatusProvider().read(), library::VideoStatus::hide);
  EXPECT_EQ(library::toString(library::VideoStatus::fullscreen), QStringLiteral("VideoStatus.fullscreen"));
  EXPECT_EQ(library::videoProvider().read(), nullptr);
  // Each music type has a selection of its own; setting the album one must leave the one for all
  // tracks empty.
  library::selectedProvider(MusicType::album).set(row("A"));
  EXPECT_FALSE(library::selectedProvider(MusicType::all).read().has_value());
  EXPECT_EQ(library::selectedProvider(MusicType::album).read()->title, QStringLiteral("A"));
}

}  // namespace
