// The library import end to end: real tagged files scanned into the real
// database, the track fields, the scan counter, rescans, single-file
// imports and folder trees as track lists.

#include "library/audio_service.h"
#include "database/database_service.h"
#include "sources/plugin_path.h"
#include "database/track_identity.h"

#include "foundation/log.h"
#include "foundation/storage.h"
#include "foundation/toast.h"
#include "support/run_task.h"
#include "support/tagged_audio.h"
#include "support/wait_until.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace lumo::test;

namespace {

QStringList titlesOf(const QList<Audio>& audios) {
  QStringList out;
  for (const auto& a : audios) out << a.title.value_or("<none>");
  return out;
}

// Two paths in `folder` whose track identities (a 30-bit hash of the path)
// coincide; none when the search finds no pair.
std::optional<std::pair<QString, QString>> pathsSharingAnIdentity(const QString& folder) {
  QHash<qint64, QString> seen;
  for (int i = 0; i < 2000000; ++i) {
    const QString path = folder + QStringLiteral("/t%1.mp3").arg(i);
    const qint64 h = stringHash(path);
    if (seen.contains(h)) return std::pair{seen.value(h), path};
    seen.insert(h, path);
  }
  return std::nullopt;
}

// The error text of a failing task; none when it succeeded.
std::optional<QString> errorOf(QCoro::Task<> task) {
  try {
    runTask(std::move(task));
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return std::nullopt;
}

class AudioService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Shared::init(dir_.path() + "/settings.ini");
    sImagePath().set(dir_.path() + "/covers");
    sLyricPath().set(dir_.path() + "/lyrics");
    music_ = dir_.path() + "/music";
    QDir().mkpath(music_);
  }

  // The library rows below `folder`, in insert order.
  QList<Audio> libraryRows(const QString& folder) {
    return runTask(Database::instance().selectAudios(
        QStringLiteral("\"category\" = ? AND \"file\" LIKE ? ORDER BY \"id\""), {qint64(0), folder + "/%"}));
  }
  // Scans `music_` and returns the errors it logged.
  QStringList scanLoggingErrors() {
    QStringList errors;
    const auto previous = Log::setSink([&](Log::Level level, const QString& text) {
      if (level == Log::Level::error) errors << text;
    });
    runTask(audio_service::scanAudios(music_));
    Log::setSink(previous);
    return errors;
  }
  // The library rows of one file.
  QList<Audio> libraryRowsOf(const QString& file) {
    return runTask(Database::instance().selectAudios(QStringLiteral("\"category\" = ? AND \"file\" = ?"),
                                                     {qint64(0), file}));
  }

  QTemporaryDir dir_;
  QString music_;
};

TEST(FromAudioMetadata, FieldsFollowTheTagsAndTheUnknownRules) {
  tag_reader::AudioMetadata tags;
  tags.title = "t";
  tags.duration = 215;
  tags.genres = {"Rock", "Pop"};
  tags.year = 1999;
  tags.trackNumber = 3;
  tags.bitrate = 320;
  tags.samplerate = 44100;
  tags.lyrics = "[00:01.00]x";
  const Audio a = audio_service::fromAudioMetadata(tags, "/m/a.mp3", 1234, "/covers/1.jpg");
  EXPECT_EQ(a.id, -1);
  EXPECT_FALSE(a.favorite);
  EXPECT_EQ(a.artist, "[Unknown Artist]");
  EXPECT_EQ(a.artistId, "[Unknown Artist]");
  EXPECT_EQ(a.album, "[Unknown Album]");
  EXPECT_EQ(a.albumId, "[Unknown Album]");
  EXPECT_EQ(a.genre, "Rock/Pop");
  EXPECT_EQ(a.duration, 215);
  EXPECT_EQ(a.year->date(), QDate(1999, 1, 1));
  EXPECT_EQ(a.trackNumber, 3);
  EXPECT_EQ(a.size, 1234);
  EXPECT_EQ(a.file, "/m/a.mp3");
  EXPECT_EQ(a.cover, "/covers/1.jpg");
  EXPECT_EQ(a.hash, stringHash(QStringLiteral("/m/a.mp3")));
  EXPECT_EQ(a.sourceType, 0);
  EXPECT_FALSE(a.letter.has_value());

  tags.artist = "A";
  tags.album = "B";
  tags.genres = {};
  const Audio b = audio_service::fromAudioMetadata(tags, "/m/b.mp3", 1, {});
  EXPECT_EQ(b.artistId, "A");
  EXPECT_EQ(b.albumId, "B");
  EXPECT_EQ(b.genre, "");
  EXPECT_FALSE(b.cover.has_value());
}

TEST_F(AudioService, ScanStoresEachAudioFileInListingOrderAndCountsThem) {
  ASSERT_TRUE(makeTrack(music_ + "/b.mp3", AudioKind::mp3, {.title = "B", .artist = "X", .album = "Y"}));
  ASSERT_TRUE(makeTrack(music_ + "/a/2.flac", AudioKind::flac, {.title = "A2"}));
  ASSERT_TRUE(makeTrack(music_ + "/a/1.ogg", AudioKind::ogg, {.artist = "", .album = ""}));
  ASSERT_TRUE(makeTrack(music_ + "/c.m4a", AudioKind::m4a, {.title = "C", .lyrics = "[00:01.00]c"}));
  writeFile(music_ + "/notes.txt", "not audio");
  writeFile(music_ + "/broken.mp3", QByteArray(2000, 'z'));

  QObject screen;
  int counter = 0;
  scanItemProvider().set(0);
  scanItemProvider().watch(&screen, [&](int v) { counter = v; });

  runTask(audio_service::scanAudios(music_));
  const auto rows = libraryRows(music_);
  EXPECT_EQ(titlesOf(rows), (QStringList{"1", "A2", "B", "C"}));
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].artist, "[Unknown Artist]");
  EXPECT_EQ(rows[0].album, "[Unknown Album]");
  EXPECT_EQ(rows[2].artist, "X");
  EXPECT_EQ(rows[2].letter, "B");
  EXPECT_EQ(rows[3].sourceType, 0);
  EXPECT_EQ(rows[3].hash, stringHash(music_ + "/c.m4a"));
  EXPECT_TRUE(QFile::exists(sLyricPath().get() + "/" + QString::number(*rows[3].hash) + ".lrc"));
  // Five audio files were found (the broken one too), plus one step for the listing.
  // The steps come from the scan's worker; wait for them to arrive.
  EXPECT_TRUE(waitUntil([&] { return counter >= 6; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(counter, 6);

  // A rescan of the same folder adds nothing.
  runTask(audio_service::scanAudios(music_));
  EXPECT_EQ(libraryRows(music_).size(), 4);
}

TEST_F(AudioService, AScanWhoseStoreFailsSaysSoAndCountsNoNewTracks) {
  ASSERT_TRUE(makeTrack(music_ + "/a.flac", AudioKind::flac, {.title = "A"}));
  // The database refuses the rows of this folder, as a full disk would.
  runTask(Database::instance().customStatement(
      QStringLiteral("CREATE TEMP TRIGGER refuse_scan BEFORE INSERT ON audios WHEN NEW.file LIKE '%1/%' "
                     "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")
          .arg(music_),
      {}, {}));
  QStringList errors, debug;
  auto previous = Log::setSink([&](Log::Level level, const QString& m) {
    (level == Log::Level::error ? errors : debug).append(m);
  });
  runTask(audio_service::scanAudios(music_));
  Log::setSink(previous);
  runTask(Database::instance().customStatement(QStringLiteral("DROP TRIGGER refuse_scan"), {}, {}));

  EXPECT_TRUE(libraryRows(music_).isEmpty());
  EXPECT_FALSE(debug.filter("1 new tracks").size() > 0) << debug.join("\n").toStdString();
  EXPECT_EQ(errors.filter(QStringLiteral("Scan of ") + music_ + " failed").size(), 1) << errors.join("\n").toStdString();
}

TEST_F(AudioService, RescanImportsOnlyTheNewFileAndKeepsTheOldRows) {
  ASSERT_TRUE(makeTrack(music_ + "/1.mp3", AudioKind::mp3, {.title = "one"}));
  runTask(audio_service::scanAudios(music_));
  const auto before = libraryRows(music_);
  ASSERT_EQ(before.size(), 1);
  ASSERT_TRUE(makeTrack(music_ + "/0.mp3", AudioKind::mp3, {.title = "zero"}));
  runTask(audio_service::scanAudios(music_));
  const auto after = libraryRows(music_);
  ASSERT_EQ(after.size(), 2);
  EXPECT_EQ(after[0].id, before[0].id);
  EXPECT_EQ(titlesOf(after), (QStringList{"one", "zero"}));
}

// A scan builds the title-letter transliterator for its Chinese titles and
// gives it back once it is done; the next scan builds it again.
TEST_F(AudioService, AScanGivesBackTheTitleLetterTransliteratorWhenItEnds) {
  for (const QString& title : {QStringLiteral("重庆森林"), QStringLiteral("夜曲")}) {
    const QString file = music_ + QStringLiteral("/%1.mp3").arg(title);
    ASSERT_TRUE(makeTrack(file, AudioKind::mp3, {.title = title}));
    runTask(audio_service::scanAudios(music_));
    EXPECT_TRUE(waitUntil([] { return !titleLettersReady(); }, 10000)) << "kept after the scan of " << title.toStdString();
  }
  QStringList letters;
  for (const Audio& a : libraryRows(music_)) letters << a.letter.value_or(QStringLiteral("<none>"));
  EXPECT_EQ(letters, (QStringList{"C", "Y"}));
}

// The music folder filled with a chunk of the scan's inserts (1000 files,
// titles that need no transliterator). Returns how many rows the library
// can hold for them: one per track identity, and the 30-bit identities of
// paths under a random temporary folder coincide now and then (about one
// run in two thousand); 0 when a file could not be made.
constexpr int kChunkOfFiles = 1000;
int fillWithAChunkOfFiles(const QString& music) {
  const QString seed = music + QStringLiteral("/seed.mp3");
  if (!makeTrack(seed, AudioKind::mp3, {.title = QStringLiteral("Seed")})) return 0;
  QSet<qint64> identities{stringHash(seed)};
  for (int i = 1; i < kChunkOfFiles; ++i) {
    const QString folder = music + QStringLiteral("/%1").arg(i % 10);
    const QString file = folder + QStringLiteral("/song%1.mp3").arg(i);
    if (!QDir().mkpath(folder) || !QFile::copy(seed, file)) return 0;
    identities.insert(stringHash(file));
  }
  return static_cast<int>(identities.size());
}

// A scan that brings a chunk's worth of new files has the database worker
// build the title-letter transliterator before its first insert, whatever
// the titles turn out to be, and gives it back when it ends; a rescan that
// finds them all stored builds nothing.
TEST_F(AudioService, AScanOfManyNewFilesBuildsTheTitleLettersAheadAndARescanDoesNot) {
  const int files = fillWithAChunkOfFiles(music_);
  ASSERT_GT(files, 0);
  ASSERT_TRUE(waitUntil([] { return !titleLettersReady(); }, 10000));
  // Whether the transliterator was there at some moment of the scan.
  auto builtDuringScan = [this] {
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&seen] { seen = seen || titleLettersReady(); });
    poll.start(1);
    runTask(audio_service::scanAudios(music_));
    return seen;
  };
  EXPECT_TRUE(builtDuringScan()) << "the first scan left it to its first insert (no title here needs it)";
  EXPECT_EQ(libraryRows(music_).size(), files);
  EXPECT_TRUE(waitUntil([] { return !titleLettersReady(); }, 10000)) << "kept after the scan";
  EXPECT_FALSE(builtDuringScan()) << "built for a rescan that stores nothing";
}

// A new folder is known to bring many files as soon as its listing counts
// them: the worker builds while the rest is listed, before any file is read.
// The listing's hand-over holds the interface thread here, so only a build
// asked for before it can be made meanwhile.
TEST_F(AudioService, ANewFolderOfManyFilesHasTheTitleLettersBuiltWhileItIsListed) {
  const int files = fillWithAChunkOfFiles(music_);
  ASSERT_GT(files, 0);
  ASSERT_TRUE(waitUntil([] { return !titleLettersReady(); }, 10000));
  bool builtAtHandOver = false;
  runTask(audio_service::scanAudios(music_, [&builtAtHandOver](platform::ListedTree&&) {
    QDeadlineTimer deadline(10000);
    while (!titleLettersReady() && !deadline.hasExpired()) QThread::msleep(5);
    builtAtHandOver = titleLettersReady();
  }));
  EXPECT_TRUE(builtAtHandOver);
  EXPECT_EQ(libraryRows(music_).size(), files);
  EXPECT_TRUE(waitUntil([] { return !titleLettersReady(); }, 10000)) << "kept after the scan";
}

TEST_F(AudioService, SecondFileWithTheSameIdentityIsLoggedAndLeftOut) {
  const auto pair = pathsSharingAnIdentity(music_);
  ASSERT_TRUE(pair.has_value());
  const auto& [first, second] = *pair;
  ASSERT_TRUE(makeTrack(first, AudioKind::mp3, {.title = "first"}));
  ASSERT_TRUE(makeTrack(second, AudioKind::mp3, {.title = "second"}));
  const QStringList errors = scanLoggingErrors();
  const auto rows = libraryRows(music_);
  ASSERT_EQ(rows.size(), 1);
  // Listing order decides which file stays.
  const QString kept = first < second ? first : second;
  EXPECT_EQ(rows[0].file, kept);
  EXPECT_EQ(errors.filter(first < second ? second : first).size(), 1);
}

TEST_F(AudioService, RescanLeavesOutANewFileWithTheIdentityOfAStoredTrack) {
  const auto pair = pathsSharingAnIdentity(music_);
  ASSERT_TRUE(pair.has_value());
  // Whichever comes first in the listing, the stored one stays.
  for (const auto& [stored, added] : {*pair, std::pair{pair->second, pair->first}}) {
    runTask(Database::instance().deleteByPath(music_));
    QDir(music_).removeRecursively();
    ASSERT_TRUE(makeTrack(stored, AudioKind::mp3, {.title = "stored"}));
    runTask(audio_service::scanAudios(music_));
    ASSERT_TRUE(makeTrack(added, AudioKind::mp3, {.title = "added"}));
    const QStringList errors = scanLoggingErrors();
    const auto rows = libraryRows(music_);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].file, stored);
    EXPECT_EQ(errors.filter(QStringLiteral("same track identity as ") + stored + ": " + added).size(), 1)
        << errors.join("\n").toStdString();
  }
}

// A rescan reads a stored file's tags again only when its size changed; the
// row stays as it was either way (the library keeps one row per identity).
// What the tags gave shows in the lyric cache: an embedded lyric is cached
// only when the file is read.
TEST_F(AudioService, RescanReadsAStoredFileAgainOnlyWhenItsSizeChanged) {
  struct Case {
    const char* name;
    bool retag;  // rewrite the file with a longer embedded lyric
  };
  for (const Case& c : {Case{"untouched", false}, Case{"retagged", true}}) {
    SCOPED_TRACE(c.name);
    const QString path = music_ + "/" + c.name + ".mp3";
    ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = "t", .lyrics = "[00:01.00]old"}));
    runTask(audio_service::scanAudios(music_));
    const auto before = libraryRowsOf(path);
    ASSERT_EQ(before.size(), 1);
    const QString cache = sLyricPath().get() + "/" + QString::number(*before[0].hash) + ".lrc";
    ASSERT_TRUE(QFile::remove(cache));

    const QString lyric = "[00:01.00]" + QString(4000, QLatin1Char('n'));
    if (c.retag) {
      const qint64 oldSize = QFileInfo(path).size();
      ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = "new title", .lyrics = lyric}));
      ASSERT_NE(QFileInfo(path).size(), oldSize);
    }
    runTask(audio_service::scanAudios(music_));

    const auto after = libraryRowsOf(path);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].id, before[0].id);
    EXPECT_EQ(after[0].title, "t");
    EXPECT_EQ(after[0].size, before[0].size);
    EXPECT_EQ(QFile::exists(cache), c.retag);
    if (c.retag) {
      QFile f(cache);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(QString::fromUtf8(f.readAll()), lyric);
    }
  }
}

TEST_F(AudioService, CreateAudioTakesTheFileNameTitleTheGivenCoverAndWritesCaches) {
  const QString path = music_ + "/Mr. Brightside.mp3";
  ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.lyrics = "[00:01.00]l"}));
  writeFile(music_ + "/folder.jpg", jpegImage(9));
  const auto audio = runTask(audio_service::createAudio(path, music_ + "/folder.jpg"));
  ASSERT_TRUE(audio.has_value());
  EXPECT_EQ(audio->title, "Mr. Brightside");
  ASSERT_TRUE(audio->cover.has_value());
  QFile cover(*audio->cover);
  ASSERT_TRUE(cover.open(QIODevice::ReadOnly));
  EXPECT_EQ(cover.readAll(), jpegImage(9));
  EXPECT_TRUE(QFile::exists(sLyricPath().get() + "/" + QString::number(*audio->hash) + ".lrc"));

  EXPECT_FALSE(runTask(audio_service::createAudio(music_ + "/missing.mp3")).has_value());
}

TEST_F(AudioService, FolderTreeBecomesOneTrackListPerFolderWithAudio) {
  const QString a = music_ + "/Album A";
  ASSERT_TRUE(makeTrack(a + "/1.mp3", AudioKind::mp3, {.title = "a1"}));
  ASSERT_TRUE(makeTrack(a + "/2.mp3", AudioKind::mp3, {.title = "a2"}));
  ASSERT_TRUE(makeTrack(a + "/b/3.flac", AudioKind::flac, {.title = "b3"}));
  QDir().mkpath(a + "/c");
  writeFile(a + "/c/readme.txt", "x");
  // Cover.PNG ranks above albumcover.jpg whatever the order.
  writeFile(a + "/albumcover.jpg", jpegImage(1));
  writeFile(a + "/Cover.PNG", pngImage(2));
  writeFile(a + "/b/artistcover.jpg", jpegImage(3));

  runTask(audio_service::scanTracklistItems({a}));
  const auto lists = runTask(Database::instance().getCategorys());
  QStringList names;
  for (const auto& c : lists) names << c.name.value_or("");
  EXPECT_TRUE(names.contains("Album A"));
  EXPECT_TRUE(names.contains("b"));
  EXPECT_FALSE(names.contains("c"));
  qint64 idA = -1, idB = -1;
  for (const auto& c : lists) {
    if (c.name == "Album A") idA = c.id;
    if (c.name == "b") idB = c.id;
  }
  const auto rowsA = runTask(Database::instance().selectAudios(QStringLiteral("\"category\" = ? ORDER BY \"id\""), {idA}));
  const auto rowsB = runTask(Database::instance().selectAudios(QStringLiteral("\"category\" = ? ORDER BY \"id\""), {idB}));
  EXPECT_EQ(titlesOf(rowsA), (QStringList{"a1", "a2"}));
  EXPECT_EQ(titlesOf(rowsB), QStringList{"b3"});
  ASSERT_TRUE(rowsA[0].cover.has_value());
  QFile cover(*rowsA[0].cover);
  ASSERT_TRUE(cover.open(QIODevice::ReadOnly));
  EXPECT_EQ(cover.readAll(), pngImage(2));
  QFile coverB(*rowsB[0].cover);
  ASSERT_TRUE(coverB.open(QIODevice::ReadOnly));
  EXPECT_EQ(coverB.readAll(), jpegImage(3));
}

// ---- a scan makes the library agree with its folder ----

// Records the toasts shown while alive.
struct Toasts {
  QStringList texts;
  QMetaObject::Connection connection;
  Toasts() {
    connection = QObject::connect(&Toast::hub(), &Toast::Hub::message,
                                  [this](const Toast::Message& m) { texts << m.text; });
  }
  ~Toasts() { QObject::disconnect(connection); }
};

TEST_F(AudioService, RescanDropsTheTracksOfFilesThatAreGoneAndKeepsDeletedTracksDeleted) {
  for (const char* name : {"a", "b", "c"})
    ASSERT_TRUE(makeTrack(music_ + "/" + name + ".mp3", AudioKind::mp3, {.title = name}));
  runTask(audio_service::scanAudios(music_));
  ASSERT_EQ(titlesOf(libraryRows(music_)), (QStringList{"a", "b", "c"}));
  runTask(Database::instance().insertCategory("mine", libraryRowsOf(music_ + "/b.mp3")));

  // While the program was closed: b's file went, d's came, and the user had
  // deleted c from the library (the track menu's delete).
  ASSERT_TRUE(QFile::remove(music_ + "/b.mp3"));
  ASSERT_TRUE(makeTrack(music_ + "/d.mp3", AudioKind::mp3, {.title = "d"}));
  runTask(Database::instance().deleteFromLibrary(libraryRowsOf(music_ + "/c.mp3")));

  runTask(audio_service::scanAudios(music_));
  EXPECT_EQ(titlesOf(libraryRows(music_)), (QStringList{"a", "d"}));
  const auto anyList = runTask(Database::instance().selectAudios(QStringLiteral("\"file\" = ?"), {music_ + "/b.mp3"}));
  EXPECT_TRUE(anyList.isEmpty()) << "the gone file is still in " << anyList.size() << " lists";

  // A file that changed since it was deleted is new music.
  ASSERT_TRUE(makeTrack(music_ + "/c.mp3", AudioKind::mp3, {.title = "c again", .lyrics = "[00:01.00]longer now"}));
  runTask(audio_service::scanAudios(music_));
  EXPECT_EQ(titlesOf(libraryRows(music_)), (QStringList{"a", "d", "c again"}));
}

TEST_F(AudioService, AFolderThatIsMissingOrListsNoAudioKeepsItsTracks) {
  ASSERT_TRUE(makeTrack(music_ + "/a.mp3", AudioKind::mp3, {.title = "a"}));
  runTask(audio_service::scanAudios(music_));
  ASSERT_EQ(libraryRows(music_).size(), 1);
  // An unmounted disk's mount point: there, and empty.
  const QString away = dir_.path() + "/away";
  ASSERT_TRUE(QDir().rename(music_, away));
  QDir().mkpath(music_);
  runTask(audio_service::scanAudios(music_));
  EXPECT_EQ(libraryRows(music_).size(), 1);
  // Not there at all.
  ASSERT_TRUE(QDir(music_).removeRecursively());
  runTask(audio_service::scanAudios(music_));
  EXPECT_EQ(libraryRows(music_).size(), 1);
}

TEST_F(AudioService, SkippedFilesAreCountedInOneToastAndNotTriedAgain) {
  ASSERT_TRUE(makeTrack(music_ + "/good.mp3", AudioKind::mp3, {.title = "good"}));
  writeFile(music_ + "/empty.mp3", {});
  writeFile(music_ + "/garbage.flac", QByteArray(4096, 'z'));
  writeFile(music_ + "/cut.m4a", QByteArray("\0\0\0\x20" "ftypM4A "));
  // Playable, with another format's extension.
  const QString staged = dir_.path() + "/staged.flac";
  ASSERT_TRUE(makeTrack(staged, AudioKind::flac, {.title = "flac named mp3"}));
  ASSERT_TRUE(QFile::rename(staged, music_ + "/odd.mp3"));
  Toasts toasts;
  runTask(audio_service::scanAudios(music_));
  EXPECT_EQ(titlesOf(libraryRows(music_)), (QStringList{"good", "flac named mp3"}));
  EXPECT_EQ(toasts.texts, QStringList{"已跳过 3 个无法读取的文件"});

  // Unchanged, they are left alone: no reading, no second toast.
  toasts.texts.clear();
  runTask(audio_service::scanAudios(music_));
  EXPECT_TRUE(toasts.texts.isEmpty()) << toasts.texts.join('\n').toStdString();
  // Gone from the disk, they are forgotten.
  ASSERT_TRUE(QFile::remove(music_ + "/empty.mp3"));
  runTask(audio_service::scanAudios(music_));
  EXPECT_FALSE(runTask(Database::instance().leftOutFileSizes()).contains(music_ + "/empty.mp3"));
  EXPECT_TRUE(runTask(Database::instance().leftOutFileSizes()).contains(music_ + "/garbage.flac"));
}

QCoro::Task<> scanThenTell(QString folder, std::shared_ptr<bool> done) {
  co_await audio_service::scanAudios(std::move(folder));
  *done = true;
}

// The whole disk chosen as a music folder by mistake: its scan would list
// and read for minutes. When the program quits (stopAllImports, at
// QCoreApplication::aboutToQuit) the listing ends at its next folder and
// nothing is read or stored, so the scan pool no longer holds up the exit.
TEST_F(AudioService, QuittingEndsTheScanOfAHugeTree) {
  const auto libraryNow = [] {
    return runTask(Database::instance().selectAudios(QStringLiteral("\"category\" = 0"), {})).size();
  };
  const auto before = libraryNow();
  auto done = std::make_shared<bool>(false);
  QCoro::Task<> scan = scanThenTell(QStringLiteral("/"), done);
  ASSERT_EQ(audio_service::runningImports(), 1);
  QTest::qWait(200);  // the listing is under way
  ASSERT_FALSE(*done);
  audio_service::stopAllImports();
  EXPECT_TRUE(waitUntil([&] { return *done; }));
  EXPECT_EQ(audio_service::runningImports(), 0);
  EXPECT_EQ(libraryNow(), before);
}

// Makes the library file full, as on a full disk: it may grow by no more
// pages (SQLite's page limit), and its pages are filled up to the last few
// bytes. Every write that needs room then fails with SQLite's own "database
// or disk is full". The filling's own failures are followed by a write that
// needs no room, so the database has seen a write go through since.
void fillUp(AppDatabase& db) {
  const qint64 pages = runTask(db.customSelect("PRAGMA page_count")).value(0).begin()->toLongLong();
  runTask(db.customSelect(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
  // The tracks' table too: an empty one has a page with room for a few rows.
  // The filler goes to a list no test reads.
  int n = 0;
  for (const int size : {3000, 300, 30}) {
    for (;;) {
      Audio filler;
      filler.title = QStringLiteral("filler %1").arg(++n);
      filler.hash = n;
      filler.genre = QString(size, QLatin1Char('g'));
      if (errorOf(db.insertItems(ListNumber::userListFirst + 50, {filler}))) break;
    }
    while (!errorOf(db.insertSearchHistoryItem(QString(size, QLatin1Char('f')) + QString::number(++n)))) {
    }
  }
  runTask(db.customStatement(
      "UPDATE search_historys SET keyword = keyword WHERE id = (SELECT MAX(id) FROM search_historys)", {}, {}));
}

// A full disk stops an import; it goes on once writes go through again.
TEST_F(AudioService, AnImportStoppedByAFullDiskIsToldOnceAndResumesWhenThereIsRoom) {
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(makeTrack(music_ + QStringLiteral("/%1.mp3").arg(i, 2, 10, QLatin1Char('0')), AudioKind::mp3,
                          {.title = QString::number(i)}));
  AppDatabase& db = Database::instance();
  fillUp(db);
  QStringList told;
  const auto failed = db.onWriteFailed().scoped([&](const QString&, bool full) { told << (full ? "full" : "other"); });
  const auto writable = db.onWritable().scoped([] { audio_service::resumeStoppedImports(); });

  runTask(audio_service::scanAudios(music_));
  EXPECT_TRUE(libraryRows(music_).isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
  EXPECT_EQ(told, QStringList{"full"});

  // Room again; the next write that goes through brings the import back.
  runTask(db.customSelect("PRAGMA max_page_count = 1073741823"));
  runTask(db.insertSearchHistoryItem("after"));
  EXPECT_TRUE(waitUntil([&] { return libraryRows(music_).size() == 12; }, 60000));
  EXPECT_EQ(told, QStringList{"full"});
  runTask(db.cleanSearchHistory());
}

}  // namespace
