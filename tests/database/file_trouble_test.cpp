// What the library file's troubles look like to its users: a full disk (a
// real SQLITE_FULL, from the file's page limit) is told once per series of
// failed writes and again after writes went through; a damaged file is told
// once and its watched queries deliver empty lists rather than SQLite's text;
// tracks the user deletes from the library are remembered, files that are
// gone leave every list.

#include "database/db_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace lumo::test;

namespace {

Audio localTrack(const QString& file, qint64 size) {
  Audio a = track(QFileInfo(file).baseName(), qHash(file) & 0x3fffffff);
  a.file = file;
  a.size = size;
  return a;
}

class FileTrouble : public DbTest {
 protected:
  // The scopes give the seams back to the database: before it goes.
  void TearDown() override {
    writable_.reset();
    failed_.reset();
    DbTest::TearDown();
  }
  struct Told {
    QStringList failures;
    int writable = 0;
  };
  // Fills the database's two write seams for the test's scope.
  void listen() {
    failed_ = std::make_unique<lumo::Seam<AppDatabase::WriteFailed>::Scope>(
        db->onWriteFailed(), [this](const QString& reason, bool full) {
          told.failures << (full ? QStringLiteral("full: ") : QStringLiteral("other: ")) + reason;
        });
    writable_ = std::make_unique<lumo::Seam<std::function<void()>>::Scope>(db->onWritable(),
                                                                           [this] { ++told.writable; });
  }
  // The file may grow by no more pages: every write that needs one fails
  // with SQLite's "database or disk is full", as on a full disk.
  void fillTheFile() {
    const qint64 pages = runTask(db->customSelect(QStringLiteral("PRAGMA page_count"))).value(0).begin()->toLongLong();
    runTask(db->customSelect(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
  }
  void makeRoom() { runTask(db->customSelect(QStringLiteral("PRAGMA max_page_count = 1073741823"))); }
  QList<Audio> bigBatch(int from) {
    QList<Audio> out;
    for (int i = from; i < from + 400; ++i) {
      Audio a = track(QStringLiteral("t%1").arg(i), i);
      a.lyrics = QString(500, QLatin1Char('x'));
      a.genre = QString(300, QLatin1Char('g'));
      out << a;
    }
    return out;
  }

  Told told;
  std::unique_ptr<lumo::Seam<AppDatabase::WriteFailed>::Scope> failed_;
  std::unique_ptr<lumo::Seam<std::function<void()>>::Scope> writable_;
};

TEST_F(FileTrouble, AFullDiskIsToldOnceUntilAWriteGoesThroughAgain) {
  runTask(db->insertItem(0, track(QStringLiteral("first"), 1)));
  listen();
  fillTheFile();
  for (int round = 0; round < 3; ++round) {
    try {
      runTask(db->insertItems(0, bigBatch(1000 * (round + 1))));
      ADD_FAILURE() << "a write into a full file went through";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.cause(), DatabaseError::Cause::diskFull) << e.message().toStdString();
    }
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !told.failures.isEmpty(); }, 10000));
  QTest::qWait(50);
  ASSERT_EQ(told.failures.size(), 1) << told.failures.join('\n').toStdString();
  EXPECT_TRUE(told.failures[0].startsWith(QStringLiteral("full: "))) << told.failures[0].toStdString();
  EXPECT_EQ(told.writable, 0);

  // Room again: the next write goes through and says so, once.
  makeRoom();
  runTask(db->insertItems(0, bigBatch(5000)));
  runTask(db->insertSearchHistoryItem(QStringLiteral("k")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return told.writable == 1; }, 10000));
  QTest::qWait(50);
  EXPECT_EQ(told.writable, 1);

  // A new failure after that is a new series.
  fillTheFile();
  EXPECT_TRUE(errorOf(db->insertItems(0, bigBatch(9000))).has_value());
  EXPECT_TRUE(QTest::qWaitFor([&] { return told.failures.size() == 2; }, 10000));
}

TEST_F(FileTrouble, AStatementErrorIsNoFailureOfTheFile) {
  listen();
  EXPECT_TRUE(errorOf(db->customStatement(QStringLiteral("INSERT INTO nowhere VALUES (1)"), {}, {})).has_value());
  EXPECT_TRUE(errorOf(db->deleteCategoryById(5)).has_value());
  QTest::qWait(100);
  EXPECT_TRUE(told.failures.isEmpty()) << told.failures.join('\n').toStdString();
}

// A file cut short after its first pages opens, and fails only at the
// statement that reads the missing pages.
TEST(DamagedFile, IsToldOnceAndItsWatchesDeliverEmptyLists) {
  QTemporaryDir dir;
  const QString whole = dir.path() + QStringLiteral("/whole");
  {
    AppDatabase db(whole);
    QList<Audio> many;
    for (int i = 0; i < 3000; ++i) {
      Audio a = track(QStringLiteral("track %1").arg(i), i + 1);
      a.genre = QString(200, QLatin1Char('g'));
      many << a;
    }
    runTask(db.insertItems(0, many));
    runTask(db.close());
  }
  QFile in(whole + QStringLiteral("/db.sqlite"));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  ASSERT_GT(bytes.size(), 400000);

  const QString folder = dir.path() + QStringLiteral("/database");
  QDir().mkpath(folder);
  {
    QFile out(folder + QStringLiteral("/db.sqlite"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 3));
  }
  AppDatabase db(folder);
  QStringList told;
  const auto scope = db.onOpenFailed().scoped([&](const QString& file, const QString&) { told << file; });
  Collector<QList<Audio>> all(db.watchAudios(MusicType::all));
  Collector<QList<Audio>> search(db.watchAudios(MusicType::search, {.keyword = QStringLiteral("track")}));
  ASSERT_TRUE(all.waitForCount(1));
  ASSERT_TRUE(search.waitForCount(1));
  EXPECT_TRUE(all.values.first().isEmpty());
  EXPECT_TRUE(search.values.first().isEmpty());
  EXPECT_TRUE(all.errors.isEmpty()) << all.errors.join('\n').toStdString();
  EXPECT_TRUE(search.errors.isEmpty()) << search.errors.join('\n').toStdString();
  QTest::qWait(50);
  EXPECT_EQ(told, QStringList{db.filePath()});
  runTask(db.close());
}

TEST(UnusableFile, WatchesDeliverEmptyListsInsteadOfTheError) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QStringLiteral("/database");
  QDir().mkpath(folder);
  {
    QFile out(folder + QStringLiteral("/db.sqlite"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray("garbage, not a library\n").repeated(300));
  }
  AppDatabase db(folder);
  QStringList told;
  const auto scope = db.onOpenFailed().scoped([&](const QString& file, const QString&) { told << file; });
  Collector<QList<Audio>> all(db.watchAudios(MusicType::all));
  Collector<QList<SearchHistory>> history(db.watchSearchHistoryItems());
  ASSERT_TRUE(all.waitForCount(1));
  ASSERT_TRUE(history.waitForCount(1));
  EXPECT_TRUE(all.values.first().isEmpty());
  EXPECT_TRUE(all.errors.isEmpty()) << all.errors.join('\n').toStdString();
  EXPECT_TRUE(history.errors.isEmpty()) << history.errors.join('\n').toStdString();
  QTest::qWait(50);
  EXPECT_EQ(told.size(), 1);
  runTask(db.close());
}

// ---- a damaged file set aside ----

// A library as a user has it: a track list, two favourites, an account and
// a search, then a few thousand tracks after them. Its bytes, closed.
QByteArray wholeLibrary(const QString& folder, platform::KeyStore* keys) {
  AppDatabase db(folder, keys);
  Audio loved = track(QStringLiteral("loved"), 7);
  Audio alsoLoved = track(QStringLiteral("also loved"), 8);
  runTask(db.insertItems(0, {loved, alsoLoved, track(QStringLiteral("listed"), 9)}));
  loved.favorite = true;
  alsoLoved.favorite = true;
  runTask(db.updateFavoriteItem(loved));
  runTask(db.updateFavoriteItem(alsoLoved));
  runTask(db.insertCategory(QStringLiteral("mine"), {track(QStringLiteral("listed"), 9)}));
  User account;
  account.type = toIndex(PluginType::navidrome);
  account.serverUrl = QStringLiteral("http://127.0.0.1:4533");
  account.username = QStringLiteral("amy");
  account.password = QStringLiteral("hunter2");
  account.musicPath = QStringLiteral("/");
  account.lastLogin = QDateTime::fromSecsSinceEpoch(1700000000);
  runTask(db.insertUser(account));
  runTask(db.insertSearchHistoryItem(QStringLiteral("周杰伦")));
  QList<Audio> many;
  for (int i = 0; i < 3000; ++i) {
    Audio a = track(QStringLiteral("track %1").arg(i), 1000 + i);
    a.genre = QString(200, QLatin1Char('g'));
    many << a;
  }
  runTask(db.insertItems(0, many));
  runTask(db.close());
  QFile in(db.filePath());
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The files in `folder` named like a kept damaged file.
QStringList keptFiles(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("db.sqlite.damaged-*")}, QDir::Files);
}

// The program's instance sets a damaged file aside: kept beside under a name
// a user finds, with its bytes; a new file holds every row that could still
// be read, the operation that met the damage gets its answer from it, and
// the recovery is told once, saying what came over and what was not read
// whole. A file cut short keeps its first pages (the list, the favourites,
// the account); one of garbage gives nothing.
TEST(DamagedFileSetAside, IsKeptBesideAndWhatCanBeReadComesOver) {
  QTemporaryDir dir;
  const auto keys = platform::makeMemoryKeyStore();
  const QByteArray whole = wholeLibrary(dir.filePath(QStringLiteral("whole")), keys.get());
  ASSERT_GT(whole.size(), 400000);

  // The page of track 1500's row overwritten: the rows after it are read
  // past the damage.
  QByteArray holed = whole;
  const qsizetype page = holed.indexOf("track 1500") / 4096 * 4096;
  ASSERT_GT(page, 0);
  holed.replace(page, 4096, QByteArray(4096, '\x5a'));

  struct Case {
    const char* what;
    QByteArray bytes;
    int lists, favourites, accounts;
    bool tracksWhole;
    int leastTracks;
  };
  for (const Case& c : {Case{"cut short", whole.left(whole.size() / 2), 1, 2, 1, false, 4},
                        Case{"a page overwritten", holed, 1, 2, 1, false, 2900},
                        Case{"garbage", QByteArray("not a library file\n").repeated(5000), 0, 0, 0, false, 0}}) {
    SCOPED_TRACE(c.what);
    const QString folder = dir.filePath(QString::fromLatin1(c.what));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
      QFile out(folder + QStringLiteral("/db.sqlite"));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(c.bytes);
    }
    AppDatabase db(folder, keys.get(), AppDatabase::WhenDamaged::setAside);
    QList<db::Salvage> recovered;
    int openFailed = 0;
    const auto told = db.onRecovered().scoped([&](const db::Salvage& s) { recovered << s; });
    const auto failed = db.onOpenFailed().scoped([&](const QString&, const QString&) { ++openFailed; });
    Collector<QList<Audio>> favourites(db.watchFavoriteItems());

    const QList<Audio> library = runTask(db.getAudios(MusicType::all));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recovered.isEmpty(); }, 10000));
    QTest::qWait(50);
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(openFailed, 0);
    const db::Salvage& s = recovered.first();

    const QStringList kept = keptFiles(folder);
    ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    EXPECT_EQ(s.damagedFile, folder + QLatin1Char('/') + kept.first());
    QFile keptFile(s.damagedFile);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), c.bytes) << "the damaged file was changed";
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.damaged-*-wal"), QStringLiteral("*.damaged-*-shm")}, QDir::Files),
              QStringList{})
        << "the kept file got a journal";

    EXPECT_EQ(s.lists, c.lists);
    EXPECT_EQ(s.favourites, c.favourites);
    EXPECT_EQ(s.accounts, c.accounts);
    EXPECT_EQ(s.favouritesWhole(), c.tracksWhole);
    EXPECT_EQ(s.listsWhole(), c.tracksWhole);
    EXPECT_EQ(s.accountsWhole(), c.accounts > 0);
    // The new file answers: what came over, and the watches read it again.
    EXPECT_EQ(library.size(), rawCount(db.filePath(), QStringLiteral("category = 0")));
    EXPECT_EQ(runTask(db.getCategorys()).size(), c.lists);
    EXPECT_EQ(runTask(db.getUser(PluginType::navidrome, QStringLiteral("amy"))).has_value(), c.accounts > 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !favourites.values.isEmpty() && favourites.values.last().size() == c.favourites; }));
    EXPECT_TRUE(favourites.errors.isEmpty()) << favourites.errors.join('\n').toStdString();
    if (c.accounts > 0) {
      EXPECT_GE(library.size(), c.leastTracks);
      EXPECT_LT(library.size(), 3003);
      EXPECT_EQ(runTask(db.getUser(PluginType::navidrome, QStringLiteral("amy")))->password, QStringLiteral("hunter2"));
    } else {
      EXPECT_TRUE(library.isEmpty());
      EXPECT_EQ(s.rows, 0);
    }
    // New writes go to the new file.
    runTask(db.insertSearchHistoryItem(QStringLiteral("after")));
    runTask(db.close());
  }
}

// A file that cannot be opened but is not damaged (here a folder of that
// name) is never moved, only told.
TEST(DamagedFileSetAside, AFileThatCannotBeOpenedIsNotMoved) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("database"));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/db.sqlite")));
  AppDatabase db(folder, nullptr, AppDatabase::WhenDamaged::setAside);
  int recovered = 0;
  int openFailed = 0;
  const auto told = db.onRecovered().scoped([&](const db::Salvage&) { ++recovered; });
  const auto failed = db.onOpenFailed().scoped([&](const QString&, const QString&) { ++openFailed; });
  EXPECT_TRUE(errorOf(db.getAudios(MusicType::all)).has_value());
  EXPECT_TRUE(errorOf(db.getCategorys()).has_value());
  QTest::qWait(50);
  EXPECT_EQ(recovered, 0);
  EXPECT_EQ(openFailed, 1);
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/db.sqlite")).isDir());
  EXPECT_TRUE(keptFiles(folder).isEmpty());
  runTask(db.close());
}

// ---- the left-out list ----

class LeftOut : public DbTest {};

TEST_F(LeftOut, ALocalTrackDeletedFromTheLibraryIsRememberedOthersAreDeleted) {
  const Audio local = localTrack(QStringLiteral("/m/a.mp3"), 1234);
  Audio remote = track(QStringLiteral("remote"), 77, toIndex(SourceType::navidrome));
  remote.file = QStringLiteral("/srv/r.mp3");
  remote.size = 99;
  Audio favourite = localTrack(QStringLiteral("/m/fav.flac"), 55);
  favourite.favorite = true;
  runTask(db->insertItems(0, {local, remote, favourite}));
  runTask(db->insertCategory(QStringLiteral("mine"), {local}));
  const QList<Audio> library = runTask(db->getAudios(MusicType::all));
  ASSERT_EQ(library.size(), 3);
  QList<Audio> inList = runTask(db->getAudios(MusicType::tracklist));
  ASSERT_EQ(inList.size(), 1);

  runTask(db->deleteFromLibrary({library[0], library[1], library[2], inList[0]}));

  EXPECT_TRUE(runTask(db->getAudios(MusicType::all)).isEmpty());
  EXPECT_TRUE(runTask(db->getAudios(MusicType::tracklist)).isEmpty());
  const auto leftOut = runTask(db->leftOutFileSizes());
  EXPECT_EQ(leftOut, (QHash<QString, qint64>{{QStringLiteral("/m/a.mp3"), 1234}, {QStringLiteral("/m/fav.flac"), 55}}));
  // No view reads the list; favourites do not show a deleted track.
  EXPECT_TRUE(runTask(db->localFileSizes()).isEmpty());
  EXPECT_EQ(count(QStringLiteral("favorite = 1")), 0);
  EXPECT_EQ(count(QStringLiteral("category = 99 AND title = 'a'")), 1);
}

TEST_F(LeftOut, LeavingOutReplacesTheRowOfTheSameIdentity) {
  Audio file = localTrack(QStringLiteral("/m/broken.mp3"), 10);
  file.title.reset();
  runTask(db->leaveOut({file}));
  file.size = 20;
  runTask(db->leaveOut({file}));
  EXPECT_EQ(runTask(db->leftOutFileSizes()), (QHash<QString, qint64>{{QStringLiteral("/m/broken.mp3"), 20}}));
  EXPECT_EQ(count(QStringLiteral("category = 99 AND title = 'broken.mp3'")), 1);
}

TEST_F(LeftOut, FilesThatAreGoneLeaveEveryList) {
  const Audio a = localTrack(QStringLiteral("/m/a.mp3"), 1);
  const Audio b = localTrack(QStringLiteral("/m/b.mp3"), 2);
  const Audio c = localTrack(QStringLiteral("/m/c.mp3"), 3);
  runTask(db->insertItems(0, {a, b}));
  runTask(db->insertCategory(QStringLiteral("mine"), {a, b}));
  runTask(db->updateRecentItem(a));
  runTask(db->leaveOut({c}));
  runTask(db->deleteFiles({QStringLiteral("/m/a.mp3"), QStringLiteral("/m/c.mp3"), QStringLiteral("/m/none.mp3")}));
  EXPECT_EQ(count(QStringLiteral("file = '/m/a.mp3'")), 0);
  EXPECT_EQ(count(QStringLiteral("file = '/m/c.mp3'")), 0);
  EXPECT_EQ(count(QStringLiteral("file = '/m/b.mp3'")), 2);
}

}  // namespace
