// The music-folder list, its stored form, its effects on the chosen folder,
// playback and the library, and the watchers that import and remove files.

#include "library/local_paths.h"

#include "library/audio_service.h"
#include "library/scan/scan_files.h"

#include "foundation/log.h"
#include "foundation/storage.h"
#include "library/audio_service.h"
#include "database/database_service.h"
#include "database/track_identity.h"
#include "support/run_task.h"
#include "support/tagged_audio.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <map>

#include <gtest/gtest.h>

using namespace lumo::test;

namespace {

// Drops the names and shown flags, so that a test can compare which folders are listed and in what
// order.
QStringList pathsOf(const QList<AudioPath>& list) {
  QStringList out;
  for (const auto& e : list) out << e.path;
  return out;
}

// Follows the order of the watcher list, so a test can hold it against the order of the folder
// list as well as its content.
QStringList watchedPaths() {
  QStringList out;
  for (const auto& item : watchersProvider().read()) out << item->path();
  return out;
}

// Each test gets its own temporary directory for the settings, covers and lyrics. The database is
// not cleared here, so tests that look at rows must select them by a path below their own
// directory.
class LocalFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works with paths that
    // start from an empty directory name.
    ASSERT_TRUE(dir_.isValid());
    Shared::init(dir_.path() + "/settings.ini");
    sImagePath().set(dir_.path() + "/covers");
    sLyricPath().set(dir_.path() + "/lyrics");
    // Files are handled only after this pause in milliseconds.
    // FileRemovedBeforeItSettlesImportsNothing depends on it: the file it deletes is among the
    // first of its batch to be moved, so the pause has to outlast the remaining moves.
    setWatchSettleMs(150);
    reset();
  }
  void TearDown() override {
    // Emptying the setting before the reset means the rebuilt state has no folders, so no watcher
    // is left on a directory that dir_ deletes when the fixture is destroyed, after TearDown.
    sLocalPaths().set({});
    reset();
  }
  // Every provider as a fresh start would build it from the setting.
  void reset() {
    localPathsProvider().invalidate();
    watchersProvider().invalidate();
    // The first stored entry becomes the chosen folder, whether it is shown or hidden. The empty
    // case needs its own branch, because first() may not be called on an empty list.
    const auto stored = storedLocalPaths();
    pathChooseProvider().set(stored.isEmpty() ? QString() : stored.first().path);
    pathTabProvider().set(stored.isEmpty() ? QString() : stored.first().name);
  }
  // Creates the folder with its missing parents and returns the path in the same textual form,
  // directory plus "/" plus relative part, that the tests compare with. Calling it for an existing
  // folder does no harm.
  QString folder(const QString& relative) {
    const QString p = dir_.path() + "/" + relative;
    QDir().mkpath(p);
    return p;
  }
  // Looked up on each call, so that no reference is kept across reset(), which invalidates the
  // provider.
  LocalPaths& paths() { return localPathsProvider().notifier(); }

  QTemporaryDir dir_;
};

TEST(AudioPathText, StoredFormHasThreeKeysInOrderWithoutBlanks) {
  const AudioPath p{QStringLiteral("/音乐/a \"b\""), QStringLiteral("a \"b\""), false};
  // Compared as exact text because this is what ends up in the setting: key order, absence of
  // blanks, escaped quotes and unescaped non-ASCII characters all count.
  EXPECT_EQ(p.toString(), QStringLiteral(R"({"path":"/音乐/a \"b\"","name":"a \"b\"","show":false})"));
  EXPECT_EQ(AudioPath::fromJson(p.toString()), p);
  // An argument that is left out, or given as nullopt, keeps the old value, so the name can be
  // skipped to change only the flag.
  EXPECT_EQ(p.copyWith(QStringLiteral("x")), (AudioPath{p.path, "x", false}));
  EXPECT_EQ(p.copyWith(std::nullopt, true), (AudioPath{p.path, p.name, true}));
}

// A missing key, a value of the wrong type, an array, plain text and an empty string all yield no
// value at all, rather than an entry filled up with defaults.
TEST(AudioPathText, MalformedEntriesAreRejected) {
  for (const char* text : {R"({"path":"/a","name":"a"})", R"({"path":"/a","name":"a","show":"yes"})",
                           R"({"path":1,"name":"a","show":true})", R"(["/a"])", "not json", ""}) {
    EXPECT_FALSE(AudioPath::fromJson(text).has_value()) << text;
  }
}

// A plain prefix test would fail here: "/a/Music2" starts with "/a/Music", but the character after
// the prefix is "2" and not a slash, so it is a different folder.
TEST(PathContainment, ComparesPathComponentsNotText) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  };
  // A folder counts as inside itself, and a trailing slash on either side makes no difference. The
  // root is a case of its own: its path already ends in a slash, and adding another would give
  // "//", which "/a/x.mp3" does not start with.
  for (const Case& c : {Case{"/a/Music", "/a/Music", true}, Case{"/a/Music/x.mp3", "/a/Music", true},
                        Case{"/a/Music/", "/a/Music", true}, Case{"/a/Music/sub/x.mp3", "/a/Music/", true},
                        Case{"/a/Music2", "/a/Music", false}, Case{"/a/Music2/x.mp3", "/a/Music", false},
                        Case{"/a/Music", "/a/Mu", false}, Case{"/a", "/a/Music", false},
                        Case{"/a/x.mp3", "/", true}}) {
    EXPECT_EQ(isInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
  }
}

TEST_F(LocalFolders, EmptySettingGivesNoFoldersNoWatchersNoChoice) {
  EXPECT_TRUE(paths().state().isEmpty());
  EXPECT_TRUE(watchersProvider().read().isEmpty());
  // QString treats null and empty as equal, so this passes for either form of "nothing chosen".
  EXPECT_EQ(pathChooseProvider().read(), QString());
}

TEST_F(LocalFolders, AddingStoresWatchesAndChoosesTheFirstFolder) {
  const QString music = folder("a/Music");
  paths().add(music);
  // The display name is the last component of the path, and a new folder starts out shown. A
  // single entry is stored without any separator. The extra parentheses keep the commas inside the
  // braces from splitting the macro's arguments.
  EXPECT_EQ(sLocalPaths().get(), (AudioPath{music, "Music", true}.toString()));
  EXPECT_EQ(watchedPaths(), QStringList{music});
  EXPECT_EQ(pathChooseProvider().read(), music);
  EXPECT_EQ(pathTabProvider().read(), "Music");

  // Adding it again, or a folder below it, changes nothing.
  paths().add(music);
  // No listed folder lies inside another: a/Music already covers a/Music/sub, so the subfolder
  // gets neither an entry nor a second watcher for the same files.
  paths().add(folder("a/Music/sub"));
  EXPECT_EQ(pathsOf(paths().state()), QStringList{music});
  EXPECT_EQ(watchedPaths(), QStringList{music});

  // A second folder joins the list; the chosen folder stays.
  const QString other = folder("b");
  paths().add(other);
  // The separator stands only between entries, with none at the end, and new entries are appended.
  EXPECT_EQ(sLocalPaths().get(),
            (AudioPath{music, "Music", true}.toString() + "*oongosfdy*" + AudioPath{other, "b", true}.toString()));
  EXPECT_EQ(pathChooseProvider().read(), music);
}

// The stored list is cut at the separator text, so a path containing it would come back as two
// broken pieces, one ending in "x" and one starting with "y". Refusing the folder keeps the stored
// form readable.
TEST_F(LocalFolders, FolderWhosePathHoldsTheSeparatorIsRefused) {
  const QString a = folder("a");
  paths().add(a);
  paths().add(folder("x*oongosfdy*y"));
  EXPECT_EQ(pathsOf(storedLocalPaths()), QStringList{a});
  EXPECT_EQ(watchedPaths(), QStringList{a});
}

// The order of adding tests both directions of the containment check: with a prefix test, a/Music2
// would be refused as lying below a/Music, and a/Mu, added last, would replace both of them.
TEST_F(LocalFolders, SiblingsWithACommonTextPrefixAreSeparateFolders) {
  const QString music = folder("a/Music");
  paths().add(music);
  paths().add(folder("a/Music2"));
  paths().add(folder("a/Mu"));
  EXPECT_EQ(pathsOf(paths().state()), (QStringList{music, dir_.path() + "/a/Music2", dir_.path() + "/a/Mu"}));
  EXPECT_EQ(watchedPaths().size(), 3);
}

// The unrelated folder is added between the two that get replaced, so the removal has to pick out
// entries that are not adjacent. The parent goes to the end of the list and does not take over the
// place of a folder it replaces.
TEST_F(LocalFolders, AddingAParentReplacesTheFoldersBelowItAndTheirWatchers) {
  const QString music = folder("a/Music");
  const QString rock = folder("a/Rock");
  const QString elsewhere = folder("b");
  paths().add(music);
  paths().add(elsewhere);
  paths().add(rock);
  paths().add(dir_.path() + "/a");
  EXPECT_EQ(pathsOf(paths().state()), (QStringList{elsewhere, dir_.path() + "/a"}));
  EXPECT_EQ(watchedPaths(), (QStringList{elsewhere, dir_.path() + "/a"}));
}

TEST_F(LocalFolders, DeletingTheOnlyFolderEmptiesTheTabAndKeepsTheChosenPath) {
  const QString music = folder("m");
  paths().add(music);
  paths().deleteAt(0);
  EXPECT_TRUE(paths().state().isEmpty());
  EXPECT_EQ(sLocalPaths().get(), QString());
  EXPECT_EQ(pathTabProvider().read(), QString());
  // With no entry left to move to, only the tab name is cleared. Code that reads the chosen path
  // must therefore expect a folder that is no longer in the list.
  EXPECT_EQ(pathChooseProvider().read(), music);
  EXPECT_TRUE(watchedPaths().isEmpty());
}

TEST_F(LocalFolders, DeletingTheChosenFolderChoosesTheFirstRemaining) {
  const QString a = folder("a"), b = folder("b"), c = folder("c");
  paths().add(a);
  paths().add(b);
  paths().add(c);
  // The first folder added is the chosen one, so index 0 removes the choice and b moves up to
  // become the first entry.
  paths().deleteAt(0);
  EXPECT_EQ(pathChooseProvider().read(), b);
  EXPECT_EQ(pathTabProvider().read(), "b");
  EXPECT_EQ(watchedPaths(), (QStringList{b, c}));
}

TEST_F(LocalFolders, DeletingStopsPlaybackOnlyForAFileInsideTheFolder) {
  const QString music = folder("a/Music");
  const QString music2 = folder("a/Music2");
  paths().add(music);
  paths().add(music2);
  int stops = 0;
  QString playing = music2 + "/song.mp3";
  // The first hook answers which file is playing, the second counts the requests to stop. Both
  // capture locals by reference and so must not outlive this test, which is why they are installed
  // through a scoped object.
  const auto hooks = playingFileHooks().scoped({[&]() -> std::optional<QString> { return playing; }, [&] { ++stops; }});
  paths().deleteAt(0);  // /a/Music: the playing file is in /a/Music2
  EXPECT_EQ(stops, 0);
  // Index 0 again, because the second folder moved up when the first was deleted.
  paths().deleteAt(0);  // /a/Music2
  EXPECT_EQ(stops, 1);
}

TEST_F(LocalFolders, TogglingIsSavedBothWays) {
  const QString a = folder("a"), b = folder("b");
  paths().add(a);
  paths().add(b);
  paths().toggle(1);
  // Reads the setting rather than the provider's state, so a toggle that changed only the memory
  // would be noticed.
  EXPECT_FALSE(storedLocalPaths().at(1).show);
  paths().toggle(1);
  EXPECT_TRUE(storedLocalPaths().at(1).show);
  reset();  // a rebuild from the setting keeps the shown flag
  EXPECT_TRUE(paths().state().at(1).show);
}

TEST_F(LocalFolders, HidingOrRenamingTheChosenFolderChoosesTheFirstEntry) {
  const QString a = folder("a"), b = folder("b");
  paths().add(a);
  paths().add(b);
  // Adding b left a chosen, so b is chosen by hand. Path and tab name live in separate providers
  // and have to be set together.
  pathChooseProvider().set(b);
  pathTabProvider().set("b");
  // Renaming the chosen entry does not keep it chosen: the choice goes back to index 0, here a,
  // and the tab name goes with it.
  paths().rename(1, "Bee");
  EXPECT_EQ(pathChooseProvider().read(), a);
  EXPECT_EQ(pathTabProvider().read(), "a");
  EXPECT_EQ(storedLocalPaths().at(1).name, "Bee");

  paths().toggle(0);  // hiding the chosen first folder keeps it chosen: it is still first
  EXPECT_EQ(pathChooseProvider().read(), a);
  EXPECT_FALSE(storedLocalPaths().at(0).show);
}

TEST_F(LocalFolders, MalformedStoredEntryAndMissingFolderAreLoggedAndSkipped) {
  const QString a = folder("a");
  const QString gone = dir_.path() + "/gone";
  QStringList errors;
  // The sink captures the local list by reference, so the previous one has to be put back before
  // this test ends.
  const auto previous = Log::setSink([&](Log::Level level, const QString& text) {
    if (level == Log::Level::error) errors << text;
  });
  // Written straight into the setting, since add() would not produce such a list: a good entry, a
  // piece that is not valid JSON, and a good entry whose folder does not exist.
  sLocalPaths().set(AudioPath{a, "a", true}.toString() + "*oongosfdy*{broken" + "*oongosfdy*" +
                    AudioPath{gone, "gone", true}.toString());
  reset();
  // The missing folder stays listed (its disk may come back) but is not watched.
  EXPECT_EQ(pathsOf(paths().state()), (QStringList{a, gone}));
  EXPECT_EQ(watchedPaths(), QStringList{a});
  Log::setSink(previous);
  // At least one message, because reset() reads the stored list itself in addition to the
  // providers that are rebuilt from it. The missing folder, in contrast, must be reported exactly
  // once.
  EXPECT_TRUE(errors.filter("{broken").size() >= 1);
  EXPECT_EQ(errors.filter(gone).size(), 1);
}

TEST_F(LocalFolders, ChosenFolderIsListedOneLevelDeep) {
  const QString a = folder("browse");
  writeFile(a + "/Song.MP3", "x");
  writeFile(a + "/notes.txt", "x");
  writeFile(a + "/Song.lrc", "x");
  QDir().mkpath(a + "/sub");
  writeFile(a + "/sub/deep.mp3", "x");
  pathChooseProvider().set(a);
  QObject screen;
  std::optional<LocalBrowseItems> seen;
  localBrowseItemsProvider().watch(&screen, [&](const auto& items) { seen = items; });
  // Picks up a listing that is already there, which the callback registered above may not be told
  // about.
  if (localBrowseItemsProvider().read()) seen = localBrowseItemsProvider().read();
  // The listing arrives asynchronously, and one for a previously chosen folder could come first,
  // so the folder is checked as well.
  ASSERT_TRUE(waitUntil([&] { return seen.has_value() && seen->folder == a; }));
  // The subfolder is listed as an entry of its own, while the deep.mp3 inside it must not show up
  // among the tracks.
  EXPECT_EQ(seen->dirs, (QList<Dir>{{"sub", a + "/sub"}}));
  // The extension is matched regardless of case, the name keeps its original spelling, and the
  // text and lyric files are left out.
  EXPECT_EQ(seen->musics, (QList<Music>{{"Song.MP3", a + "/Song.MP3"}}));
}

// ---- watching: files copied in enter the library, deleted files leave every list ----

class WatchedFolder : public LocalFolders {
 protected:
  // Returns the rows of one file in every category, so a track that is in the library and in one
  // list of the user's gives two rows.
  QList<Audio> rowsOf(const QString& file) {
    return runTask(Database::instance().selectAudios(QStringLiteral("\"file\" = ? ORDER BY \"id\""), {file}));
  }
};

TEST_F(WatchedFolder, CopiedAudioFileIsImportedWithCoverAndLyricsAndOthersAreNot) {
  const QString music = folder("watched");
  paths().add(music);
  ASSERT_EQ(watchersProvider().read().size(), 1);
  WatchItem* item = watchersProvider().read().first().get();
  QSignalSpy handled(item, &WatchItem::handled);
  // A file copied in before the watcher is ready could be taken for part of its first listing
  // instead of being reported as added.
  ASSERT_TRUE(waitUntil([&] { return item->watcher()->isReady(); }));

  // The track is built and tagged outside the watched folder, so the watcher sees only the
  // finished file being copied in.
  const QString staging = folder("staging");
  ASSERT_TRUE(makeTrack(staging + "/New.MP3", AudioKind::mp3,
                        {.title = "New", .artist = "Someone", .lyrics = "[00:01.00]new", .pictures = {{jpegImage(11)}}}));
  writeFile(staging + "/New.txt", "not audio");
  ASSERT_TRUE(QFile::copy(staging + "/New.MP3", music + "/New.MP3"));
  ASSERT_TRUE(QFile::copy(staging + "/New.txt", music + "/New.txt"));
  // The text file is reported as handled too. Waiting for both makes the later check for its
  // missing row meaningful, as it has been dealt with by then.
  ASSERT_TRUE(waitUntil([&] { return handled.size() >= 2; }));

  const auto rows = rowsOf(music + "/New.MP3");
  ASSERT_EQ(rows.size(), 1);
  // Category 0 is the library itself.
  EXPECT_EQ(rows[0].category, 0);
  EXPECT_EQ(rows[0].artist, "Someone");
  ASSERT_TRUE(rows[0].cover.has_value());
  EXPECT_TRUE(QFile::exists(*rows[0].cover));
  // The cached lyric is named after the hash of the track's full path in the watched folder, not
  // of the path it was copied from.
  EXPECT_TRUE(QFile::exists(sLyricPath().get() + "/" + QString::number(stringHash(music + "/New.MP3")) + ".lrc"));
  EXPECT_TRUE(rowsOf(music + "/New.txt").isEmpty());
}

TEST_F(WatchedFolder, DeletedFileLeavesEveryList) {
  const QString music = folder("watched2");
  const QString file = music + "/Old.flac";
  ASSERT_TRUE(makeTrack(file, AudioKind::flac, {.title = "Old"}));
  paths().add(music);  // scans it in
  ASSERT_TRUE(waitUntil([&] { return rowsOf(file).size() == 1; }));
  const Audio stored = rowsOf(file).first();
  // Puts a second row for the same file into another category, so that the deletion has more than
  // the library row to clear.
  runTask(Database::instance().insertCategory("mine", {stored}));
  ASSERT_EQ(rowsOf(file).size(), 2);

  WatchItem* item = watchersProvider().read().first().get();
  QSignalSpy handled(item, &WatchItem::handled);
  ASSERT_TRUE(waitUntil([&] { return item->watcher()->isReady(); }));
  ASSERT_TRUE(QFile::remove(file));
  ASSERT_TRUE(waitUntil([&] { return handled.size() >= 1; }));
  EXPECT_TRUE(rowsOf(file).isEmpty());
}

// ---- bursts: many files arriving together go through the scan's pipeline ----

class WatchedBursts : public WatchedFolder {
 protected:
  // `count` tracks named NNN.mp3 / NNN.flac under `folder`: every fifth with
  // an embedded lyric, every seventh with a side-car one, every third with a
  // cover (four distinct pictures between them). Returns the audio paths.
  QStringList makeTracks(const QString& folder, int count, const QString& tag = {}) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
      const AudioKind kind = i % 2 ? AudioKind::flac : AudioKind::mp3;
      // Padding to three digits makes the order by name equal the order by number, which tests use
      // when they pick a row by index: row 7 is "Song 7".
      const QString stem = folder + "/" + QString::number(i).rightJustified(3, '0') + tag;
      FixtureTags tags{.title = "Song " + QString::number(i) + tag, .artist = "Artist " + QString::number(i % 4)};
      if (i % 5 == 0) tags.lyrics = "[00:01.00]embedded " + QString::number(i);
      // Among the multiples of three, i % 4 runs through 0, 3, 2, 1 for i = 0, 3, 6, 9, so several
      // tracks share each of the four pictures.
      if (i % 3 == 0) tags.pictures = {{jpegImage(i % 4)}};
      const QString path = stem + "." + extensionOf(kind);
      // An EXPECT, because the fatal ASSERT macros return without a value and cannot be used in a
      // function that returns one.
      EXPECT_TRUE(makeTrack(path, kind, tags));
      if (i % 7 == 0) writeFile(stem + ".lrc", "[00:02.00]side-car " + QByteArray::number(i));
      out << path;
    }
    return out;
  }
  // Moves every file of `from` into `to`, one rename each, as a file manager does.
  void moveFiles(const QString& from, const QString& to) {
    // By name, 007.flac comes before 007.lrc but 000.lrc before 000.mp3, so a lyric may arrive
    // after its track as well as before it. A failed ASSERT ends only this helper, not the calling
    // test.
    for (const QString& name : QDir(from).entryList(QDir::Files, QDir::Name))
      ASSERT_TRUE(QFile::rename(from + "/" + name, to + "/" + name)) << name.toStdString();
  }
  // Rows below `folder`, by file, their ids left out (a row's number only says when it came).
  QList<Audio> rowsBelow(const QString& folder) {
    // Sorting by file lets two imports of the same folder be compared index by index, in whatever
    // order the rows were written.
    auto rows = runTask(Database::instance().selectAudios(QStringLiteral("\"file\" LIKE ? ORDER BY \"file\""),
                                                          {folder + "/%"}));
    for (Audio& a : rows) a.id = -1;
    return rows;
  }
  // Maps file name to content, so comparing two of these maps checks both which lyrics were cached
  // and their exact bytes.
  std::map<QString, QByteArray> lyricCache() {
    std::map<QString, QByteArray> out;
    const QString dir = sLyricPath().get();
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
      QFile f(dir + "/" + name);
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      out[name] = f.readAll();
    }
    return out;
  }
  // Counts the "add" events of audio files handled by `item`.
  static int audioAdds(const QSignalSpy& handled) {
    // The signal also fires for files that are not audio, so the plain number of signals would be
    // too high to wait on.
    int n = 0;
    for (const auto& args : handled)
      n += args.at(0).toString() == "add" && audio_service::hasAudioExtension(args.at(1).toString());
    return n;
  }
  // The item stays owned by the provider: the pointer must not be used after the folder is deleted
  // or the provider invalidated. Gives null when the path is not watched.
  WatchItem* watcherOf(const QString& path) {
    for (const auto& item : watchersProvider().read())
      if (item->path() == path) return item.get();
    return nullptr;
  }
};

TEST_F(WatchedBursts, BurstGivesTheRowsCoversAndLyricsOfSingleAdds) {
  const QString music = folder("burst");
  const QStringList files = makeTracks(music, 500);

  // The reference: each file imported on its own, as a single add does.
  for (const QString& path : files) {
    const auto audio = runTask(audio_service::createAudio(path));
    ASSERT_TRUE(audio.has_value()) << path.toStdString();
    runTask(Database::instance().insertItem(0, *audio));
  }
  const QList<Audio> single = rowsBelow(music);
  const auto singleLyrics = lyricCache();
  ASSERT_EQ(single.size(), 500);
  // Of the numbers 0 to 499, 100 are multiples of 5, 72 of 7 and 15 of 35, which makes 157 files:
  // a track with both kinds of lyric gets a single cache entry.
  ASSERT_EQ(singleLyrics.size(), 100u + 72u - 15u);  // every fifth, every seventh, both counted once

  // The same files arriving as one burst in a watched folder.
  runTask(Database::instance().deleteByPath(music));
  // Covers and lyrics of the reference import are removed along with its rows, so whatever is
  // found afterwards was produced by the burst.
  ASSERT_TRUE(QDir(sLyricPath().get()).removeRecursively());
  ASSERT_TRUE(QDir(sImagePath().get()).removeRecursively());
  // The files leave the folder before it is added; otherwise its scan would import them and the
  // watcher would have no burst to handle. They return to the same paths, which the rows and the
  // lyric names depend on.
  const QString away = folder("burst-away");
  moveFiles(music, away);
  paths().add(music);
  WatchItem* item = watcherOf(music);
  ASSERT_NE(item, nullptr);
  QSignalSpy handled(item, &WatchItem::handled);
  ASSERT_TRUE(waitUntil([&] { return item->watcher()->isReady(); }));
  moveFiles(away, music);
  ASSERT_TRUE(waitUntil([&] { return audioAdds(handled) >= 500; }, 120000));

  const QList<Audio> burst = rowsBelow(music);
  ASSERT_EQ(burst.size(), single.size());
  for (qsizetype i = 0; i < burst.size(); ++i) EXPECT_EQ(burst[i], single[i]) << burst[i].file->toStdString();
  EXPECT_EQ(lyricCache(), singleLyrics);
  for (const Audio& a : burst) {
    if (a.cover) {
      // The cover folder was deleted after the reference import, so equal paths in the rows are
      // not enough: the picture must have been written again.
      EXPECT_TRUE(QFile::exists(*a.cover)) << a.file->toStdString();
    }
  }
}

TEST_F(WatchedBursts, FileRemovedBeforeItSettlesImportsNothing) {
  const QString music = folder("burst-removed");
  const QString staging = folder("burst-removed-staging");
  const QStringList files = makeTracks(staging, 20);
  paths().add(music);
  WatchItem* item = watcherOf(music);
  QSignalSpy handled(item, &WatchItem::handled);
  ASSERT_TRUE(waitUntil([&] { return item->watcher()->isReady(); }));

  moveFiles(staging, music);
  const QString gone = music + "/000.mp3";  // with a cover, an embedded and a side-car lyric
  // Deleted right after the moves, while the file is still settling.
  ASSERT_TRUE(QFile::remove(gone));
  ASSERT_TRUE(QFile::remove(music + "/000.lrc"));
  ASSERT_TRUE(waitUntil([&] { return audioAdds(handled) >= 19; }));
  // A file copied in later is imported after everything before it was handled.
  ASSERT_TRUE(makeTrack(staging + "/late.mp3", AudioKind::mp3, {.title = "Late"}));
  ASSERT_TRUE(QFile::rename(staging + "/late.mp3", music + "/late.mp3"));
  ASSERT_TRUE(waitUntil([&] { return audioAdds(handled) >= 20; }));

  // 19 remaining files plus the late one. Because the late file was handled after all the others,
  // a count of exactly 20 shows that the removed file was not reported as added.
  EXPECT_EQ(audioAdds(handled), 20);
  EXPECT_TRUE(rowsOf(gone).isEmpty());
  EXPECT_EQ(rowsBelow(music).size(), 20);
  EXPECT_FALSE(QFile::exists(sLyricPath().get() + "/" + QString::number(stringHash(gone)) + ".lrc"));
}

TEST_F(WatchedBursts, AddsIntoTwoWatchedFoldersAtOnce) {
  const QString one = folder("burst-one");
  const QString two = folder("burst-two");
  const QString stagingOne = folder("burst-one-staging");
  const QString stagingTwo = folder("burst-two-staging");
  // The tag goes into both file name and title, so a row that ended up under the wrong folder
  // would give itself away.
  makeTracks(stagingOne, 30, "a");
  makeTracks(stagingTwo, 30, "b");
  paths().add(one);
  paths().add(two);
  WatchItem* itemOne = watcherOf(one);
  WatchItem* itemTwo = watcherOf(two);
  ASSERT_TRUE(itemOne && itemTwo);
  QSignalSpy handledOne(itemOne, &WatchItem::handled);
  QSignalSpy handledTwo(itemTwo, &WatchItem::handled);
  ASSERT_TRUE(waitUntil([&] { return itemOne->watcher()->isReady() && itemTwo->watcher()->isReady(); }));

  moveFiles(stagingOne, one);
  moveFiles(stagingTwo, two);
  ASSERT_TRUE(waitUntil([&] { return audioAdds(handledOne) >= 30 && audioAdds(handledTwo) >= 30; }));

  const QList<Audio> rowsOne = rowsBelow(one);
  const QList<Audio> rowsTwo = rowsBelow(two);
  ASSERT_EQ(rowsOne.size(), 30);
  ASSERT_EQ(rowsTwo.size(), 30);
  EXPECT_EQ(*rowsOne[7].title, "Song 7a");
  EXPECT_EQ(*rowsTwo[7].title, "Song 7b");
}

TEST_F(WatchedBursts, BurstDuringAScanOfTheSameFolderNeverDoublesARow) {
  const QString music = folder("burst-scan");
  const QString staging = folder("burst-scan-staging");
  // The tags "p" and "n" keep the names apart: without them the arriving 000.mp3 would collide
  // with the one already there.
  const QStringList present = makeTracks(music, 200, "p");
  const QStringList arriving = makeTracks(staging, 200, "n");
  paths().add(music);  // starts the folder's scan
  WatchItem* item = watcherOf(music);
  QSignalSpy handled(item, &WatchItem::handled);
  ASSERT_TRUE(waitUntil([&] { return item->watcher()->isReady(); }));

  moveFiles(staging, music);
  auto rescan = audio_service::scanAudios(music);  // a second scan, overlapping the burst
  ASSERT_TRUE(waitUntil([&] { return audioAdds(handled) >= 200; }, 60000));
  // The second scan is awaited before counting, so none of its rows can still be outstanding.
  runTask(std::move(rescan));

  const auto counts = runTask(Database::instance().customSelect(
      QStringLiteral("SELECT COUNT(*) AS n, COUNT(DISTINCT \"hash\") AS d FROM \"audios\" WHERE \"file\" LIKE ?"),
      {music + "/%"}));
  ASSERT_EQ(counts.size(), 1);
  // 200 present and 200 arriving files. A file stored twice would raise the row count above the
  // number of distinct hashes, so both must be 400.
  EXPECT_EQ(counts[0].value("n").toLongLong(), 400);
  EXPECT_EQ(counts[0].value("d").toLongLong(), 400);
}

// Adding a folder walks its tree once: the scan's walk is the watcher's
// first listing. A file that arrives during that first scan is stored once,
// whenever it comes: before the walk reaches its folder (the scan's), after
// the walk passed its folder but before the watches are in (the watcher's,
// by the folder's changed stamp), or while the tags are read (the watch's).
TEST_F(WatchedBursts, AddingAFolderWalksItOnceAndFilesArrivingDuringItsScanAreStoredOnce) {
  const QString music = folder("walked-once");
  for (const QString sub : {"a", "b", "c"}) makeTracks(folder("walked-once/" + sub), 12, sub);
  const QString staging = folder("walked-once-staging");
  ASSERT_TRUE(makeTrack(staging + "/ahead.flac", AudioKind::flac, {.title = "Ahead"}));
  ASSERT_TRUE(makeTrack(staging + "/passed.mp3", AudioKind::mp3, {.title = "Passed"}));
  ASSERT_TRUE(makeTrack(staging + "/late.mp3", AudioKind::mp3, {.title = "Late"}));
  const QString ahead = music + "/c/ahead.flac";
  const QString passed = music + "/a/passed.mp3";
  const QString late = music + "/b/late.mp3";

  // Atomic because the hooks can be called from the thread that walks the folder while the test's
  // own thread reads the values.
  std::atomic<int> ownListings{0};
  platform::DirectoryWatcher::setFirstListingHook([&](const QString&) { ++ownListings; });
  std::atomic<bool> movedDuringWalk{false};
  // The walk goes a, b, c: once it has read "a", one file lands in "a"
  // (passed) and one in "c" (not reached yet).
  scan_files::setFolderListedHook([&](const QString& listed) {
    // The exchange is reached only for folder "a" and returns the old value, so the two files are
    // moved at its first listing and a repeated listing does nothing.
    if (listed != music + "/a" || movedDuringWalk.exchange(true)) return;
    QFile::rename(staging + "/passed.mp3", passed);
    QFile::rename(staging + "/ahead.flac", ahead);
  });
  // Runs on every exit, including the early return of a failed ASSERT. It is declared after the
  // counters the hooks refer to, so the hooks are gone before those are destroyed.
  const auto unhook = qScopeGuard([] {
    scan_files::setFolderListedHook({});
    platform::DirectoryWatcher::setFirstListingHook({});
  });

  // Both hooks have to be in place by now, since this starts the walk they observe.
  paths().add(music);
  WatchItem* item = watcherOf(music);
  ASSERT_NE(item, nullptr);
  QSignalSpy handled(item, &WatchItem::handled);
  QSignalSpy reconciled(item, &WatchItem::reconciled);
  bool movedWhileReading = false;
  // Connected before waitUntil lets events run, so the late file is moved in at the moment the
  // watches are in place and the scan is still reading tags.
  QObject::connect(item->watcher(), &platform::DirectoryWatcher::ready, item, [&] {
    EXPECT_GE(audio_service::runningImports(), 1);  // the scan is still running
    movedWhileReading = QFile::rename(staging + "/late.mp3", late);
  });
  ASSERT_TRUE(waitUntil([&] { return !reconciled.isEmpty(); }, 60000));
  ASSERT_TRUE(movedDuringWalk);
  ASSERT_TRUE(movedWhileReading);
  auto reported = [&](const QString& path) {
    int n = 0;
    for (const auto& args : handled) n += args.at(0).toString() == "add" && args.at(1).toString() == path;
    return n;
  };
  // The reports for these two files may come after the reconciled signal, so they are awaited
  // separately; only then is the end of all imports a reliable point to count rows.
  ASSERT_TRUE(waitUntil([&] { return reported(passed) >= 1 && reported(late) >= 1; }, 60000));
  ASSERT_TRUE(waitUntil([] { return audio_service::runningImports() == 0; }));

  EXPECT_EQ(ownListings, 0) << "the watcher walked the tree again";
  EXPECT_EQ(reported(ahead), 0) << "the scan had it; the watcher took it as new";
  EXPECT_EQ(reported(passed), 1);
  EXPECT_EQ(reported(late), 1);
  const auto counts = runTask(Database::instance().customSelect(
      QStringLiteral("SELECT \"file\" AS f, COUNT(*) AS n FROM \"audios\" WHERE \"file\" LIKE ? GROUP BY \"file\""),
      {music + "/%"}));
  // Three folders with 12 tracks each and the three files moved in make 39 groups, one per file.
  // The loop below then checks that each group holds a single row.
  EXPECT_EQ(counts.size(), 3 * 12 + 3);
  for (const auto& row : counts) EXPECT_EQ(row.value("n").toLongLong(), 1) << row.value("f").toString().toStdString();
  QStringList titles;
  for (const QString& file : {ahead, passed, late}) {
    const auto rows = rowsOf(file);
    ASSERT_EQ(rows.size(), 1) << file.toStdString();
    titles << rows[0].title.value_or("");
  }
  EXPECT_EQ(titles, (QStringList{"Ahead", "Passed", "Late"}));
}

// ---- removing a folder while its files are still being imported ----

TEST_F(WatchedFolder, RemovingAFolderDuringItsScanLeavesNoneOfItsTracks) {
  const QString music = folder("scanned");
  ASSERT_TRUE(makeTrack(music + "/0.flac", AudioKind::flac, {.title = "T"}));
  // Copies with the same content under different paths, giving six tracks to import.
  for (int i = 1; i < 6; ++i) ASSERT_TRUE(QFile::copy(music + "/0.flac", music + QString("/%1.flac").arg(i)));
  paths().add(music);  // its watcher's scan starts once the watcher has its listing, and is not awaited
  WatchItem* item = watchersProvider().read().first().get();
  bool deleted = false;
  // Connected after the item's own: the scan has just begun.
  QObject::connect(item->watcher(), &platform::DirectoryWatcher::ready, [&] {
    // Proves that the deletion below really falls into a running import; without it the test could
    // pass because nothing had started yet.
    EXPECT_GE(audio_service::runningImports(), 1);
    paths().deleteAt(0);
    deleted = true;
  });
  // The item is not touched from here on, as deleting the folder also dropped its watcher.
  ASSERT_TRUE(waitUntil([&] { return deleted; }));
  // An import still running could store a row after the check, so the count must fall to zero
  // first.
  ASSERT_TRUE(waitUntil([] { return audio_service::runningImports() == 0; }));
  const auto rows = runTask(Database::instance().selectAudios(QStringLiteral("\"file\" LIKE ?"), {music + "/%"}));
  EXPECT_TRUE(rows.isEmpty()) << rows.size() << " tracks of the removed folder are left";
}

TEST_F(WatchedFolder, RemovingAFolderDuringAWatcherImportLeavesNoTrack) {
  const QString music = folder("watched3");
  paths().add(music);
  // Lets the scan of the still empty folder finish, so the import awaited at the end is the one
  // for the copied file.
  ASSERT_TRUE(waitUntil([] { return audio_service::runningImports() == 0; }));
  WatchItem* item = watchersProvider().read().first().get();
  ASSERT_TRUE(waitUntil([&] { return item->watcher()->isReady(); }));
  // Removed as soon as the watcher reports the file: its import is then
  // waiting for the rest of its burst or already reading the tags.
  bool removed = false;
  QObject receiver;
  // Queued, so the folder is deleted from the event loop after the watcher's signal has returned,
  // and not from within it. The receiver ends the connection when the test returns.
  QObject::connect(
      item->watcher(), &platform::DirectoryWatcher::added, &receiver,
      [&] {
        // The signal may come more than once, and by then the list is empty and has no index 0 to
        // delete.
        if (removed) return;
        removed = true;
        paths().deleteAt(0);
      },
      Qt::QueuedConnection);
  const QString staging = folder("staging3");
  ASSERT_TRUE(makeTrack(staging + "/New.flac", AudioKind::flac, {.title = "New"}));
  ASSERT_TRUE(QFile::copy(staging + "/New.flac", music + "/New.flac"));
  ASSERT_TRUE(waitUntil([&] { return removed && audio_service::runningImports() == 0; }));
  EXPECT_TRUE(rowsOf(music + "/New.flac").isEmpty());
}

// ---- start-up: each watched folder is brought up to date ----

class FolderAtStart : public WatchedFolder {
 protected:
  // The library's rows below `folder`, by title.
  QStringList titlesBelow(const QString& folder) {
    // Limited to the library's category, unlike rowsBelow(), so copies in the user's own lists do
    // not appear.
    const auto rows = runTask(Database::instance().selectAudios(
        QStringLiteral("\"category\" = 0 AND \"file\" LIKE ? ORDER BY \"title\""), {folder + "/%"}));
    QStringList out;
    for (const Audio& a : rows) out << a.title.value_or("");
    return out;
  }
  // What start-up does after the first frame, with the stored setting as it is.
  void start() {
    reset();
    startWatchingFolders();
    // Without a watcher the loops below would have nothing to wait for and the helper would return
    // as if start-up were complete.
    ASSERT_FALSE(watchersProvider().read().isEmpty());
    // All spies are created before the first wait, so a folder that finishes while another is
    // being awaited is not missed. They are held by pointer because a QSignalSpy cannot be copied
    // or moved.
    std::vector<std::unique_ptr<QSignalSpy>> reconciled;
    for (const auto& item : watchersProvider().read())
      reconciled.push_back(std::make_unique<QSignalSpy>(item.get(), &WatchItem::reconciled));
    for (const auto& spy : reconciled) ASSERT_TRUE(waitUntil([&] { return !spy->isEmpty(); }, 60000));
  }
  // The program closed: no watcher runs.
  void close() { watchersProvider().invalidate(); }
};

TEST_F(FolderAtStart, FilesAddedOrRemovedWhileClosedReachTheLibraryAndDeletedTracksStayDeleted) {
  const QString music = folder("at-start");
  for (const char* name : {"a", "b", "c"})
    ASSERT_TRUE(makeTrack(music + "/" + name + ".mp3", AudioKind::mp3, {.title = name}));
  // Written directly to the setting instead of through add(), so the folder is known only as a
  // stored entry, as it is when the program starts.
  sLocalPaths().set(AudioPath{music, "at-start", true}.toString());
  start();
  ASSERT_EQ(titlesBelow(music), (QStringList{"a", "b", "c"}));
  // The user deletes c from the library (the track menu).
  runTask(Database::instance().deleteFromLibrary(rowsOf(music + "/c.mp3")));
  close();

  ASSERT_TRUE(QFile::remove(music + "/a.mp3"));
  // Placed in a new subfolder, so the update at start has to go below the top level to find it.
  ASSERT_TRUE(makeTrack(music + "/sub/d.mp3", AudioKind::mp3, {.title = "d"}));
  start();
  // c.mp3 is still on disk but stays out: deleteFromLibrary() leaves a record that the update
  // respects, while the vanished a loses its row.
  EXPECT_EQ(titlesBelow(music), (QStringList{"b", "d"}));
  EXPECT_TRUE(rowsOf(music + "/a.mp3").isEmpty());

  // A cleaned library (the settings' 清理: an empty database) fills again
  // from the listed folders; what the user deleted before went with it.
  close();
  // Unlike deleteFromLibrary(), this also drops the record of what the user deleted, which is why
  // c returns below although its file never changed.
  runTask(Database::instance().deleteByPath(music));
  start();
  EXPECT_EQ(titlesBelow(music), (QStringList{"b", "c", "d"}));
}

TEST_F(FolderAtStart, AnImportCutShortIsFinishedAtStartAndByChoosingTheFolderAgain) {
  const QString music = folder("cut-short");
  QStringList files;
  for (int i = 0; i < 30; ++i) {
    files << music + QStringLiteral("/%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
    ASSERT_TRUE(makeTrack(files.last(), AudioKind::mp3, {.title = QString::number(i)}));
  }
  // An import killed after its first third.
  runTask(audio_service::importFiles(files.mid(0, 10)));
  ASSERT_EQ(titlesBelow(music).size(), 10);
  sLocalPaths().set(AudioPath{music, "cut-short", true}.toString());
  start();
  // The 10 stored tracks are kept and only the other 20 added; importing them all anew would give
  // 40 rows.
  EXPECT_EQ(titlesBelow(music).size(), 30);

  // Again, and this time the user chooses the folder again instead.
  runTask(Database::instance().deleteFiles(files.mid(10)));
  // deleteFiles() took the rows of the last 20 files but left the files on disk and no record of a
  // user's deletion, so they can be imported again.
  ASSERT_EQ(titlesBelow(music).size(), 10);
  // The folder is already listed, so the list does not change, but adding it still starts a scan
  // that brings in the missing tracks.
  paths().add(music);
  EXPECT_TRUE(waitUntil([&] { return titlesBelow(music).size() == 30; }, 60000));
  EXPECT_EQ(pathsOf(paths().state()), QStringList{music});
}

}  // namespace
