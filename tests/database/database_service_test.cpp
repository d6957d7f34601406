#include "database/db_fixture.h"

#include "database/aggregates.h"
#include "database/connection.h"

#include "foundation/log.h"
#include "platform/documents_folder.h"
#include "support/fixed_documents.h"
#include "support/wait_until.h"
#include "database/track_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QTimer>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <functional>

using namespace lumo::test;

namespace {

class Tracks : public DbTest {};

TEST_F(Tracks, InsertItemKeepsOneRowPerHashWithinAList) {
  const Audio a = track(QStringLiteral("a"), 42);
  runTask(db->insertItem(0, a));
  runTask(db->insertItem(0, a));
  EXPECT_EQ(count(QStringLiteral("hash = 42")), 1);
  runTask(db->insertItem(12, a));
  EXPECT_EQ(count(QStringLiteral("hash = 42")), 2);
  EXPECT_EQ(count(QStringLiteral("hash = 42 AND category = 12")), 1);
}

TEST_F(Tracks, ConcurrentInsertsOfOneHashMakeOneRow) {
  const Audio a = track(QStringLiteral("twice"), 7);
  // Sent back to back without waiting, as a scan or a queue append does.
  std::vector<QCoro::Task<>> tasks;
  for (int i = 0; i < 20; ++i) tasks.push_back(db->insertItem(0, a));
  tasks.push_back(db->insertItems(0, {a, a, a}));
  for (auto& t : tasks) runTask(std::move(t));
  EXPECT_EQ(count(QStringLiteral("hash = 7 AND category = 0")), 1);
}

TEST_F(Tracks, TrackWithoutTitleIsNotStored) {
  Audio a = track(QString(), 1);
  a.title.reset();
  runTask(db->insertItem(0, a));
  runTask(db->insertItems(0, {a}));
  EXPECT_EQ(count(QStringLiteral("1")), 0);
}

TEST_F(Tracks, StoredRowHasEmptyLyricsNoExtrasAndTheLetterOfItsTitle) {
  Audio a = track(QStringLiteral("周杰伦"), 3);
  a.letter = QStringLiteral("Q");
  a.lyrics = QStringLiteral("la la");
  a.suffix = QStringLiteral("mp3");
  a.extra = QStringLiteral("x");
  a.lastPlayed = QDateTime::currentDateTime();
  runTask(db->insertItem(0, a));
  const auto rows = rawRows(file(), QStringLiteral("SELECT letter, lyrics, suffix, extra, last_played FROM audios"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Z"));
  EXPECT_EQ(rows[0][1].toString(), QString());
  EXPECT_FALSE(rows[0][1].isNull());
  EXPECT_TRUE(rows[0][2].isNull());
  EXPECT_TRUE(rows[0][3].isNull());
  EXPECT_TRUE(rows[0][4].isNull());
}

// A big read decodes its rows on several threads and remembers the dates it
// has made; every date must still read back as the conversion of its own
// stored second would, in a zone with summer time, at its edges, and far
// from today.
TEST_F(Tracks, BigReadDecodesEveryDateAsItsOwnSecond) {
  const QByteArray zoneBefore = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  const qint64 seconds[] = {
      0, -1, 1, -147398400,                     // the epoch either side; 1965
      -62135596800, -30610224000, 253402300799,  // year 1; year 1000; the last second of 9999
      1711846799, 1711846800, 1711846801,        // summer time begins (2024-03-31 01:00 UTC)
      1729987199, 1729990799, 1729990800,        // the repeated hour of 2024-10-27 and its end
      1729994400, 946681200, 2145913200,         // after it; local New Year 2000 and 2038
      -2208992400, 4102441200,                   // local New Year 1900 and 2100
  };
  const int kinds = int(std::size(seconds));
  const QDateTime january(QDate(2024, 1, 15), QTime(12, 0));
  ASSERT_NE(january.offsetFromUtc(), january.addMonths(6).offsetFromUtc()) << "the zone has no summer time here";

  // Several runs of rows, so the dates repeat within each decoding thread and across them.
  QList<Audio> tracks;
  for (int i = 0; i < 9000; ++i) {
    Audio a = track(QStringLiteral("t%1").arg(i), i + 1);
    if (i % 11 != 10) a.year = QDateTime::fromSecsSinceEpoch(seconds[(i * 7) % kinds], Qt::UTC);
    tracks.append(a);
  }
  runTask(db->insertItems(0, tracks));
  const QList<Audio> read = runTask(db->getAudios(MusicType::all));
  ASSERT_EQ(read.size(), tracks.size());
  for (int i = 0; i < read.size(); ++i) {
    const Audio& a = read[i];
    const int n = int(a.hash.value_or(0)) - 1;
    ASSERT_GE(n, 0);
    if (n % 11 == 10) {
      EXPECT_FALSE(a.year.has_value()) << n;
      continue;
    }
    const qint64 stored = seconds[(n * 7) % kinds];
    const QDateTime expected = db_value::fromSeconds(stored);
    ASSERT_TRUE(a.year.has_value()) << n;
    EXPECT_EQ(a.year->timeSpec(), Qt::LocalTime) << stored;
    EXPECT_TRUE(db_value::sameDateTime(*a.year, expected)) << stored;
    EXPECT_EQ(a.year->offsetFromUtc(), expected.offsetFromUtc()) << stored;
    EXPECT_EQ(a.year->isDaylightTime(), expected.isDaylightTime()) << stored;
    EXPECT_EQ(db_value::dateTimeText(*a.year), db_value::dateTimeText(expected)) << stored;
    EXPECT_EQ(a.year->toSecsSinceEpoch(), stored);
  }
  if (zoneBefore.isNull()) qunsetenv("TZ");
  else qputenv("TZ", zoneBefore);
  tzset();
}

TEST_F(Tracks, ConvertedTrackNeverEqualsItsStoredRow) {
  const Audio a = track(QStringLiteral("x"), 5);
  runTask(db->insertItem(0, a));
  const auto stored = runTask(db->getAudios(MusicType::all));
  ASSERT_EQ(stored.size(), 1);
  EXPECT_NE(stored[0], a);
  EXPECT_EQ(stored[0].hash, a.hash);
}

TEST_F(Tracks, BigListsReadBackEveryFieldInOrder) {
  // Sizes at and just past the decoders' run of 2048 rows, and of many runs
  // decoded side by side into a freshly faulted-in list.
  QList<Audio> tracks;
  for (const int size : {2048, 2049, 12000, 20000}) {
    QList<Audio> added;
    for (int i = static_cast<int>(tracks.size()); i < size; ++i) {
      Audio a = track(QStringLiteral("%1 标题 %2").arg(i % 3 ? QStringLiteral("abc") : QStringLiteral("歌")).arg(i), i + 1);
      if (i % 5) a.album = QStringLiteral("Album %1").arg(i / 10);
      a.artist = QStringLiteral("Artist %1").arg(i % 7);
      a.duration = i;
      if (i % 4 == 0) a.cover = QStringLiteral("/c/%1.jpg").arg(i);
      a.year = QDateTime::fromSecsSinceEpoch(1000000 + i);
      added.append(a);
    }
    runTask(db->insertItems(0, added));
    tracks += added;
    const auto all = runTask(db->getAudios(MusicType::all));
    ASSERT_EQ(all.size(), tracks.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
      const Audio& got = all[i];
      const Audio& want = tracks[i];
      ASSERT_EQ(got.title, want.title) << size << " " << i;
      ASSERT_EQ(got.album, want.album) << size << " " << i;
      ASSERT_EQ(got.artist, want.artist) << size << " " << i;
      ASSERT_EQ(got.cover, want.cover) << size << " " << i;
      ASSERT_EQ(got.duration, want.duration) << size << " " << i;
      ASSERT_EQ(got.hash, want.hash) << size << " " << i;
      ASSERT_EQ(got.year->toSecsSinceEpoch(), want.year->toSecsSinceEpoch()) << size << " " << i;
      ASSERT_EQ(got.letter, getLetterFromTitle(want.title)) << size << " " << i;
      ASSERT_EQ(got.category, 0) << size << " " << i;
      ASSERT_FALSE(got.suffix) << size << " " << i;
      if (i > 0) {
        ASSERT_GT(got.id, all[i - 1].id) << size << " " << i;
      }
    }
  }
}

// The resident kilobytes of this process's mappings of `file`.
// Tracks of about half a kilobyte each (a long path): a file of several megabytes.
QList<Audio> longPathTracks(int count) {
  QList<Audio> out;
  for (int i = 0; i < count; ++i) {
    Audio a = track(QStringLiteral("歌 %1").arg(i), i + 1);
    a.file = QStringLiteral("/音乐/%1/").arg(i) + QString(400, QLatin1Char('x'));
    out.append(a);
  }
  return out;
}

qint64 residentMappingKb(const QString& file) {
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return -1;
  const QByteArray path = QFileInfo(file).canonicalFilePath().toUtf8();
  qint64 kb = 0;
  bool inside = false;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    if (line.startsWith("Rss:")) {
      if (inside) kb += line.mid(4).trimmed().split(' ').value(0).toLongLong();
    } else if (const QByteArray range = line.left(line.indexOf(' ')); range.contains('-') && !range.contains(':')) {
      inside = line.endsWith(' ' + path);  // a mapping's first line: its addresses, ..., its file
    }
  }
  return kb;
}

// The bytes in SQLite's page cache of the library's connection.
qint64 cacheBytes(AppDatabase& db) {
  Collector<qint64> cache(db.watchRead<qint64>(
      [](db::Session& s) {
        int bytes = 0;
        int highest = 0;
        sqlite3_db_status(s.handle(), SQLITE_DBSTATUS_CACHE_USED, &bytes, &highest, 0);
        return qint64(bytes);
      },
      {}));
  return cache.waitForCount(1) ? cache.values.first() : -1;
}

TEST_F(Tracks, OnceIdleTheWorkerHandsBackItsCacheAndTheMappedFile) {
  db->setLetGoDelay(std::chrono::milliseconds(0));
  const QList<Audio> added = longPathTracks(12000);
  runTask(db->insertItems(0, added));
  // The written pages leave SQLite's cache.
  EXPECT_TRUE(waitUntil([&] { return cacheBytes(*db) < (1 << 20); }));

  const auto all = runTask(db->getAudios(MusicType::all));
  ASSERT_EQ(all.size(), added.size());
  EXPECT_EQ(all.last().file, added.last().file);
  // The whole file was read through the mapping; none of it stays mapped.
  EXPECT_TRUE(waitUntil([&] { return residentMappingKb(file()) == 0; }));
  // A later read maps it again and reads the same rows.
  const auto again = runTask(db->getAudios(MusicType::all));
  ASSERT_EQ(again.size(), added.size());
  EXPECT_EQ(again.first().title, added.first().title);
}

// The album and artist lists walk every track to hand over a few thousand
// rows: a walk counts as a big read by its steps, not by its rows.
TEST_F(Tracks, AWalkOfTheWholeLibraryForOneRowIsGivenBackOnceIdle) {
  db->setLetGoDelay(std::chrono::milliseconds(0));
  runTask(db->insertItems(0, longPathTracks(12000)));
  ASSERT_TRUE(waitUntil([&] { return residentMappingKb(file()) == 0 && cacheBytes(*db) < (1 << 20); }));

  db->setLetGoDelay(std::chrono::milliseconds(1500));
  const auto rows = runTask(db->customSelect(QStringLiteral("SELECT count(*) AS n FROM audios WHERE file LIKE ?"),
                                             {QStringLiteral("%/7/x%")}));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value(QStringLiteral("n")).toInt(), 1);
  db->settle();
  EXPECT_GT(residentMappingKb(file()), 1000) << "the walk read the file through the mapping";
  EXPECT_TRUE(waitUntil([&] { return residentMappingKb(file()) == 0; })) << "and it is given back once idle";
}

TEST_F(Tracks, ALongListIsDeliveredWithoutTheMappedFileAndTheNextReadMapsItAgain) {
  // A long list (20,000 rows or more), with enough rows that most pages
  // have left the write-ahead log for the file.
  const QList<Audio> added = longPathTracks(21000);
  runTask(db->insertItems(0, added));
  ASSERT_EQ(runTask(db->getAudios(MusicType::all)).size(), added.size());
  // When the list arrives, its pages are no longer held (the default wait
  // for the rest is longer than this test).
  EXPECT_EQ(residentMappingKb(file()), 0) << "the list and the file's pages are not held together";
  // A read of fewer rows that walks the file reads it through the mapping again.
  const auto rows = runTask(db->customSelect(QStringLiteral("SELECT count(*) AS n FROM audios WHERE file LIKE ?"),
                                             {QStringLiteral("%/7/x%")}));
  ASSERT_EQ(rows.size(), 1);
  db->settle();
  EXPECT_GT(residentMappingKb(file()), 1000);
}

TEST_F(Tracks, BatchStoresTheFirstOfEachHashInOrderAcrossStatementGroups) {
  // Long enough for several statements of many rows; repeats at every
  // distance, tracks already in the list, tracks without hash or title.
  runTask(db->insertItems(0, {track(QStringLiteral("old 5"), 5), track(QStringLiteral("old 77"), 77)}));
  QList<Audio> batch;
  for (int i = 0; i < 150; ++i) {
    qint64 hash = 1000 + i;
    if (i % 7 == 3) hash = 1000 + i - 1;    // the previous track again
    if (i % 11 == 5) hash = 1000 + i - 40;  // one from an earlier group
    if (i == 20 || i == 90) hash = 5;       // already stored
    Audio a = track(QStringLiteral("t%1").arg(i), hash);
    if (i == 33 || i == 34 || i == 120) a.hash.reset();  // a missing hash matches nothing: each is stored
    if (i == 60) a.title.reset();
    batch.append(a);
  }
  runTask(db->insertItems(0, batch));

  QStringList expected = {QStringLiteral("old 5"), QStringLiteral("old 77")};
  QList<std::optional<qint64>> seen = {5, 77};
  for (const Audio& a : batch) {
    if (!a.title || (a.hash && seen.contains(a.hash))) continue;
    seen.append(a.hash);
    expected.append(*a.title);
  }
  const auto rows = rawRows(file(), QStringLiteral("SELECT title, id FROM audios WHERE category = 0 ORDER BY id"));
  QStringList stored;
  for (const auto& row : rows) stored.append(row[0].toString());
  EXPECT_EQ(stored, expected);
  // Ids follow the order given.
  for (qsizetype i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i][1].toLongLong(), rows[i - 1][1].toLongLong());
}

TEST_F(Tracks, StoredTextsAreTheUtf8OfTheirStrings) {
  const QChar high(0xD83C), low(0xDFB5);  // the halves of U+1F3B5
  const QString cases[] = {
      QStringLiteral("plain ascii"),
      QStringLiteral("Ünïcödé ß"),
      QStringLiteral("七里香 稻香"),
      QString(high) + low + QStringLiteral(" note"),
      QStringLiteral("lone high at the end ") + high,
      QStringLiteral("lone high ") + high + QStringLiteral(" inside"),
      QStringLiteral("lone low ") + low,
      QString(low) + high + QStringLiteral(" swapped"),
      QStringLiteral("ßtraße"),
      QString(),
  };
  QList<Audio> batch;
  qint64 hash = 1;
  for (const QString& text : cases) {
    Audio a = track(text, hash++);
    a.album = text;
    a.file = QStringLiteral("/m/") + text;
    batch.append(a);
  }
  // The same texts through a statement of many rows and one of one row.
  while (batch.size() < 40) {
    Audio a = batch[batch.size() % 10];
    a.hash = hash++;
    batch.append(a);
  }
  runTask(db->insertItems(0, batch));
  runTask(db->insertItem(1, batch[4]));

  const auto rows = rawRows(file(), QStringLiteral("SELECT hex(title), hex(album), hex(file), hex(letter), hash, "
                                                   "category FROM audios ORDER BY id"));
  ASSERT_EQ(rows.size(), batch.size() + 1);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const Audio& a = i < batch.size() ? batch[i] : batch[4];
    SCOPED_TRACE(i);
    auto hex = [](const QString& text) { return QString::fromLatin1(text.toUtf8().toHex().toUpper()); };
    EXPECT_EQ(rows[i][0].toString(), hex(*a.title));
    EXPECT_EQ(rows[i][1].toString(), hex(*a.album));
    EXPECT_EQ(rows[i][2].toString(), hex(*a.file));
    EXPECT_EQ(rows[i][3].toString(), hex(getLetterFromTitle(a.title)));
  }
}

TEST_F(Tracks, RecentListKeepsTheHundredNewestAndAReplayMovesToTheTop) {
  for (int i = 1; i <= 101; ++i) runTask(db->updateRecentItem(track(QStringLiteral("t%1").arg(i), i)));
  auto recent = runTask(db->getAudios(MusicType::recent));
  ASSERT_EQ(recent.size(), 100);
  EXPECT_EQ(recent.first().title, QStringLiteral("t101"));
  EXPECT_EQ(recent.last().title, QStringLiteral("t2"));

  runTask(db->updateRecentItem(track(QStringLiteral("t50"), 50)));
  recent = runTask(db->getAudios(MusicType::recent));
  EXPECT_EQ(recent.size(), 100);
  EXPECT_EQ(recent.first().title, QStringLiteral("t50"));
  EXPECT_EQ(count(QStringLiteral("category = 1 AND hash = 50")), 1);
}

TEST_F(Tracks, PlayQueueIsReplacedInQueueOrder) {
  runTask(db->updatePlayListItems({track(QStringLiteral("a"), 1), track(QStringLiteral("b"), 2)}));
  runTask(db->updatePlayListItems({track(QStringLiteral("c"), 3), track(QStringLiteral("a"), 1), track(QStringLiteral("b"), 2)}));
  EXPECT_EQ(titles(runTask(db->getAudios(MusicType::playlist))), (QStringList{"c", "a", "b"}));
  runTask(db->updatePlayListItems({}));
  EXPECT_EQ(count(QStringLiteral("category = 2")), 0);
}

TEST_F(Tracks, FavouriteOfAScanTrackAddsItsLibraryCopy) {
  Audio webdav = track(QStringLiteral("w"), 11, toIndex(SourceType::webdav));
  Audio alist = track(QStringLiteral("a"), 10, toIndex(SourceType::alist));
  runTask(db->insertItem(11, webdav));
  runTask(db->insertItem(10, alist));

  Collector<QList<Audio>> favourites(db->watchFavoriteItems());
  ASSERT_TRUE(favourites.waitForCount(1));
  EXPECT_TRUE(favourites.values.last().isEmpty());

  webdav.favorite = true;
  alist.favorite = true;
  runTask(db->updateFavoriteItem(webdav));
  runTask(db->updateFavoriteItem(alist));
  EXPECT_EQ(count(QStringLiteral("category = 0 AND favorite = 1")), 2);
  EXPECT_EQ(count(QStringLiteral("category = 11 AND favorite = 1")), 1);

  ASSERT_TRUE(QTest::qWaitFor([&] { return favourites.values.last().size() == 3; }, 10000));
  // The WebDAV track only through its copy; the Alist one through its scan row and its copy.
  QList<qint64> categories;
  for (const auto& a : favourites.values.last()) categories.append(*a.category);
  std::sort(categories.begin(), categories.end());
  EXPECT_EQ(categories, (QList<qint64>{0, 0, 10}));

  webdav.favorite = false;
  runTask(db->updateFavoriteItem(webdav));
  EXPECT_EQ(count(QStringLiteral("hash = 11 AND favorite = 1")), 0);
}

TEST_F(Tracks, ATrackWithoutHashMatchesNoOtherRow) {
  // Three hash-less rows in the library, one in the recent list, one in a
  // user list; each lookup by hash must leave them all alone.
  auto hashless = [](const QString& title) {
    Audio a = track(title, 0);
    a.hash.reset();
    return a;
  };
  runTask(db->insertItems(0, {hashless("a"), hashless("b")}));
  runTask(db->insertItem(0, hashless("c")));
  runTask(db->updateRecentItem(hashless("r1")));
  runTask(db->insertCategory(QStringLiteral("mine"), {hashless("m1")}));
  ASSERT_EQ(count(QStringLiteral("hash IS NULL AND category = 0")), 3) << "a batch and a single insert store each";

  struct Case {
    const char* what;
    std::function<QCoro::Task<>()> call;
    const char* untouched;  // rows that must stay as they were
    qint64 expected;
  };
  const QList<Audio> library = runTask(db->getAudios(MusicType::all));
  ASSERT_EQ(library.size(), 3);
  Audio first = library[0];
  first.favorite = true;
  for (const Case& c : {
           Case{"favourite", [&] { return db->updateFavoriteItem(first); }, "favorite = 1", 1},
           Case{"recent", [&] { return db->updateRecentItem(hashless("r2")); }, "category = 1", 2},
           Case{"list", [&] { return db->insertCategory(QStringLiteral("mine"), {hashless("m2")}); },
                "category = 100", 2},
       }) {
    runTask(c.call());
    EXPECT_EQ(count(QString::fromLatin1(c.untouched)), c.expected) << c.what;
  }
  EXPECT_EQ(count(QStringLiteral("hash IS NULL AND category = 0")), 3);
}

// Every column of the track table with a value no other column holds: a
// reader or writer that puts a value under another column shows up as a
// mismatch here. The table lists the columns on its own, by name, so a
// column added to the table descriptor fails the first check until it has a
// row here too.
struct ColumnCase {
  const char* column;
  std::function<void(Audio&)> set;
  QVariant stored;  // what the file holds after an update writes the track
};

const QDateTime kYear = QDateTime::fromSecsSinceEpoch(1'100'000'000);
const QDateTime kPlayed = QDateTime::fromSecsSinceEpoch(1'200'000'000);

QList<ColumnCase> everyColumn() {
  auto text = [](const char* v) { return QVariant(QString::fromUtf8(v)); };
  return {
      {"id", [](Audio&) {}, QVariant()},  // the key: checked on its own
      {"favorite", [](Audio& a) { a.favorite = true; }, QVariant(qint64(1))},
      {"year", [](Audio& a) { a.year = kYear; }, QVariant(qint64(1'100'000'000))},
      {"language", [](Audio& a) { a.language = QStringLiteral("语言"); }, text("语言")},
      {"album", [](Audio& a) { a.album = QStringLiteral("the album"); }, text("the album")},
      {"artist", [](Audio& a) { a.artist = QStringLiteral("the artist"); }, text("the artist")},
      {"album_id", [](Audio& a) { a.albumId = QStringLiteral("al-7"); }, text("al-7")},
      {"artist_id", [](Audio& a) { a.artistId = QStringLiteral("ar-8"); }, text("ar-8")},
      {"title", [](Audio& a) { a.title = QStringLiteral("Zebra"); }, text("Zebra")},
      {"letter", [](Audio& a) { a.letter = QStringLiteral("Z"); }, text("Z")},
      {"track_number", [](Audio& a) { a.trackNumber = 11; }, QVariant(qint64(11))},
      {"lyrics", [](Audio& a) { a.lyrics = QStringLiteral("[00:01.00]la"); }, text("[00:01.00]la")},
      {"bitrate", [](Audio& a) { a.bitrate = 320000; }, QVariant(qint64(320000))},
      {"samplerate", [](Audio& a) { a.samplerate = 44100; }, QVariant(qint64(44100))},
      {"suffix", [](Audio& a) { a.suffix = QStringLiteral("flac"); }, text("flac")},
      {"url", [](Audio& a) { a.url = QStringLiteral("http://127.0.0.1/s"); }, text("http://127.0.0.1/s")},
      {"size", [](Audio& a) { a.size = 4'000'000; }, QVariant(qint64(4'000'000))},
      {"file", [](Audio& a) { a.file = QStringLiteral("/music/z.flac"); }, text("/music/z.flac")},
      {"cover", [](Audio& a) { a.cover = QStringLiteral("/covers/z.jpg"); }, text("/covers/z.jpg")},
      {"genre", [](Audio& a) { a.genre = QStringLiteral("Jazz/Pop"); }, text("Jazz/Pop")},
      {"duration", [](Audio& a) { a.duration = 213; }, QVariant(qint64(213))},
      {"last_played", [](Audio& a) { a.lastPlayed = kPlayed; }, QVariant(qint64(1'200'000'000))},
      {"category", [](Audio& a) { a.category = 0; }, QVariant(qint64(0))},
      {"extra", [](Audio& a) { a.extra = QStringLiteral("{\"k\":1}"); }, text("{\"k\":1}")},
      {"source_type", [](Audio& a) { a.sourceType = 3; }, QVariant(qint64(3))},
      {"hash", [](Audio& a) { a.hash = 987654321; }, QVariant(qint64(987654321))},
  };
}

// What the file holds in one column of one row.
QVariant storedValue(const QString& file, const char* column, qint64 id) {
  return rawRows(file, QStringLiteral("SELECT \"%1\" FROM audios WHERE id = %2").arg(QLatin1String(column)).arg(id))
      .value(0)
      .value(0);
}

TEST_F(Tracks, EveryColumnGoesToItsPlaceThroughEveryWriterAndReader) {
  QSet<QString> listed;
  for (const ColumnCase& c : everyColumn()) listed.insert(QLatin1String(c.column));
  QSet<QString> described;
  for (const ColumnInfo& c : db->audios().columns()) described.insert(c.name);
  ASSERT_EQ(listed, described) << "the cases and the table descriptor name different columns";

  Audio full = track(QStringLiteral("Zebra"), 987654321);
  for (const ColumnCase& c : everyColumn()) c.set(full);

  // An insert stores the track with empty lyrics and without suffix, play
  // time and extras; the rest as given.
  runTask(db->insertItem(0, full));
  const auto inserted = runTask(db->getAudios(MusicType::all));
  ASSERT_EQ(inserted.size(), 1);
  const qint64 id = inserted[0].id;
  for (const ColumnCase& c : everyColumn()) {
    const QString name = QLatin1String(c.column);
    QVariant want = c.stored;
    if (name == QLatin1String("lyrics")) want = QString();
    if (name == QLatin1String("suffix") || name == QLatin1String("last_played") || name == QLatin1String("extra"))
      want = QVariant();
    if (name == QLatin1String("id")) want = id;
    EXPECT_EQ(storedValue(file(), c.column, id), want) << "insert, column " << c.column;
  }

  // An update writes every column.
  full.id = id;
  runTask(db->updateItem(full));
  for (const ColumnCase& c : everyColumn()) {
    const QVariant want = QLatin1String(c.column) == QLatin1String("id") ? QVariant(id) : c.stored;
    EXPECT_EQ(storedValue(file(), c.column, id), want) << "update, column " << c.column;
  }

  // Every way a track is read gives back each field from its own column.
  auto same = [&](const Audio& got, const char* path) {
    EXPECT_EQ(got, full) << path << "\n got " << got.toString().toStdString() << "\nwant "
                         << full.toString().toStdString();
  };
  const auto listed2 = runTask(db->getAudios(MusicType::all));
  ASSERT_EQ(listed2.size(), 1);
  same(listed2[0], "getAudios");
  Collector<QList<Audio>> watched(db->watchAudiosWhere(QStringLiteral("\"id\" = ?"), {id}));
  ASSERT_TRUE(watched.waitForCount(1));
  ASSERT_EQ(watched.values[0].size(), 1);
  same(watched.values[0][0], "watchAudiosWhere");
  const auto rows = runTask(db->customSelect(QStringLiteral("SELECT * FROM audios")));
  ASSERT_EQ(rows.size(), 1);
  same(db->audios().map(rows[0]), "descriptor map");
}

// A text column holds NULL, the empty text or a text, and every reader
// gives back which one it was (a null QString given as a value stores the
// empty text).
TEST_F(Tracks, EveryReaderKeepsTheEmptyTextApartFromNull) {
  Audio a = track(QStringLiteral("t"), 5);
  a.album = QStringLiteral("");
  a.artist.reset();
  a.genre = QString();
  a.cover.reset();
  a.file = QStringLiteral("/m/t.flac");
  runTask(db->insertItem(0, a));
  const auto raw = rawRows(file(), QStringLiteral("SELECT album, artist, genre, cover FROM audios"));
  ASSERT_EQ(raw.size(), 1);
  EXPECT_FALSE(raw[0][0].isNull());
  EXPECT_TRUE(raw[0][1].isNull());
  EXPECT_FALSE(raw[0][2].isNull());
  EXPECT_TRUE(raw[0][3].isNull());

  auto check = [](const Audio& got, const char* path) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(got.album.has_value());
    EXPECT_EQ(got.album, QString());
    EXPECT_EQ(got.artist, std::nullopt);
    EXPECT_TRUE(got.genre.has_value());
    EXPECT_TRUE(got.genre->isEmpty());
    EXPECT_FALSE(got.cover);
    EXPECT_EQ(got.file, QStringLiteral("/m/t.flac"));
  };
  const auto listed = runTask(db->getAudios(MusicType::all));
  ASSERT_EQ(listed.size(), 1);
  check(listed[0], "getAudios");
  const auto rows = runTask(db->customSelect(QStringLiteral("SELECT * FROM audios")));
  ASSERT_EQ(rows.size(), 1);
  check(db->audios().map(rows[0]), "descriptor map");
}

TEST_F(Tracks, UpdateItemRewritesTheWholeRowAndItsLetter) {
  Audio a = track(QStringLiteral("apple"), 1);
  a.cover = QStringLiteral("c.jpg");
  runTask(db->insertItem(0, a));
  Audio stored = runTask(db->getAudios(MusicType::all)).first();
  EXPECT_EQ(stored.letter, QStringLiteral("A"));
  stored.title = QStringLiteral("banana");
  stored.cover.reset();
  runTask(db->updateItem(stored));
  const Audio after = runTask(db->getAudios(MusicType::all)).first();
  EXPECT_EQ(after.title, QStringLiteral("banana"));
  EXPECT_EQ(after.letter, QStringLiteral("B"));
  EXPECT_FALSE(after.cover);

  Audio untitled = after;
  untitled.title.reset();
  runTask(db->updateItem(untitled));
  EXPECT_EQ(runTask(db->getAudios(MusicType::all)).first().title, QStringLiteral("banana"));
}

TEST_F(Tracks, DeleteItemsRemovesTheRowsById) {
  runTask(db->insertItems(0, {track(QStringLiteral("a"), 1), track(QStringLiteral("b"), 2), track(QStringLiteral("c"), 3)}));
  const auto all = runTask(db->getAudios(MusicType::all));
  runTask(db->deleteItems({all[0], all[2]}));
  EXPECT_EQ(titles(runTask(db->getAudios(MusicType::all))), QStringList{"b"});
}

TEST_F(Tracks, DeleteByPathMatchesWholePathComponents) {
  const struct {
    const char* file;
    bool removed;
  } cases[] = {
      {"/Music/a", true},           {"/Music/a/x.mp3", true},        {"/Music/a/sub/y.mp3", true},
      {"/Music/ab/z.mp3", false},   {"/Music/A/x.mp3", false},       {"/Music/b/a/x.mp3", false},
      {"/Other/Music/a/x", false},
  };
  int hash = 1;
  for (const auto& c : cases) {
    Audio a = track(QString::fromUtf8(c.file), hash++);
    a.file = QString::fromUtf8(c.file);
    runTask(db->insertItem(0, a));
    runTask(db->insertItem(1, a));
  }
  runTask(db->deleteByPath(QStringLiteral("/Music/a/")));
  for (const auto& c : cases) {
    const qint64 left = rawRows(file(), QStringLiteral("SELECT COUNT(*) FROM audios WHERE file = '%1'").arg(QLatin1String(c.file)))
                            .value(0).value(0).toLongLong();
    EXPECT_EQ(left, c.removed ? 0 : 2) << c.file;
  }
}

TEST_F(Tracks, DeleteByPathTakesWildcardsLiterally) {
  const char* files[] = {"/M/100%/a.mp3", "/M/100x/a.mp3", "/M/a_b/c.mp3", "/M/axb/c.mp3"};
  int hash = 1;
  for (const char* f : files) {
    Audio a = track(QStringLiteral("t"), hash++);
    a.file = QString::fromUtf8(f);
    runTask(db->insertItem(0, a));
  }
  runTask(db->deleteByPath(QStringLiteral("/M/100%")));
  runTask(db->deleteByPath(QStringLiteral("/M/a_b")));
  const auto rows = rawRows(file(), QStringLiteral("SELECT file FROM audios ORDER BY id"));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0][0].toString(), QStringLiteral("/M/100x/a.mp3"));
  EXPECT_EQ(rows[1][0].toString(), QStringLiteral("/M/axb/c.mp3"));
}

// ---- list queries ----

class Lists : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    auto make = [](const char* title, qint64 hash, const char* album, const char* artist, const char* genre) {
      Audio a = track(QString::fromUtf8(title), hash);
      if (album) a.album = QString::fromUtf8(album);
      if (artist) a.artist = QString::fromUtf8(artist);
      if (genre) a.genre = QString::fromUtf8(genre);
      return a;
    };
    runTask(db->insertItems(0, {make("abc", 1, "X", "Adele", "Rock"), make("ABD", 2, "XY", "Bob", "Rock/Pop"),
                                make("zed", 3, "", nullptr, nullptr), make("axc", 4, nullptr, "Adele", "Jazz")}));
    runTask(db->insertItems(101, {make("l1", 10, "X", nullptr, nullptr), make("l2", 11, nullptr, nullptr, nullptr)}));
    runTask(db->insertItems(1500, {make("n1", 20, nullptr, nullptr, nullptr)}));
    for (qint64 h : {1, 3, 2}) runTask(db->updateRecentItem(make("r", h, nullptr, nullptr, nullptr)));
  }

  QStringList watchTitles(MusicType type, WatchAudiosArgs args) {
    Collector<QList<Audio>> c(db->watchAudios(type, args));
    if (!c.waitForCount(1)) return {QStringLiteral("<timeout>")};
    return titles(c.values.first());
  }
};

TEST_F(Lists, EachKindAndFilterSelectsItsRows) {
  const struct {
    const char* name;
    MusicType type;
    WatchAudiosArgs args;
    QStringList expected;
  } cases[] = {
      {"all in insert order", MusicType::all, {}, {"abc", "ABD", "zed", "axc"}},
      {"album equal", MusicType::album, {.equals = true, .keyword = QStringLiteral("X")}, {"abc"}},
      {"album empty or null", MusicType::album, {.equals = true, .keyword = QString("")}, {"zed", "axc"}},
      {"artist empty or null", MusicType::artist, {.equals = true, .keyword = QString("")}, {"zed"}},
      {"artist equal", MusicType::artist, {.equals = true, .keyword = QStringLiteral("Adele")}, {"abc", "axc"}},
      {"search ignores ascii case", MusicType::search, {.keyword = QStringLiteral("ab")}, {"abc", "ABD"}},
      {"underscore is literal", MusicType::search, {.keyword = QStringLiteral("a_c")}, {}},
      {"percent is literal", MusicType::search, {.keyword = QStringLiteral("%")}, {}},
      {"backslash is literal", MusicType::search, {.keyword = QStringLiteral("\\")}, {}},
      {"genre equal is exact", MusicType::genre, {.equals = true, .keyword = QStringLiteral("Rock")}, {"abc"}},
      {"genre contains", MusicType::genre, {.keyword = QStringLiteral("Rock")}, {"abc", "ABD"}},
      {"tracklist by number", MusicType::tracklist, {.keyword = QStringLiteral("101")}, {"l1", "l2"}},
      {"tracklist all user lists and caches", MusicType::tracklist, {}, {"l1", "l2", "n1"}},
      {"letter filter", MusicType::all, {.letter = QStringLiteral("A")}, {"abc", "ABD", "axc"}},
      {"letter with search", MusicType::search, {.keyword = QStringLiteral("c"), .letter = QStringLiteral("Z")}, {}},
      {"recent newest first", MusicType::recent, {}, {"r", "r", "r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(watchTitles(c.type, c.args), c.expected) << c.name;
}

TEST_F(Lists, RecentIsDeliveredNewestFirst) {
  const auto recent = runTask(db->getAudios(MusicType::recent));
  QList<qint64> hashes;
  for (const auto& a : recent) hashes.append(*a.hash);
  EXPECT_EQ(hashes, (QList<qint64>{2, 3, 1}));
}

TEST_F(Lists, FavouriteFlagSelectsTheKindsOwnList) {
  Audio fav = runTask(db->getAudios(MusicType::all)).at(1);
  fav.favorite = true;
  runTask(db->updateFavoriteItem(fav));
  EXPECT_EQ(watchTitles(MusicType::all, {.faverite = true}), QStringList{"ABD"});
  EXPECT_EQ(watchTitles(MusicType::recent, {.faverite = true}), QStringList{"r"});
}

TEST_F(Lists, TracklistKeywordThatIsNotANumberFails) {
  Collector<QList<Audio>> c(db->watchAudios(MusicType::tracklist, {.keyword = QStringLiteral("abc")}));
  ASSERT_TRUE(c.waitForError());
  EXPECT_TRUE(c.errors.first().contains(QStringLiteral("abc")));
  EXPECT_TRUE(errorOf(db->getAudios(MusicType::tracklist, {.keyword = QStringLiteral("x1")})).has_value());
}

TEST_F(Lists, NeteaseCachesAreReadByListOrAlbumId) {
  // Two albums of one name: each keeps its own songs.
  Audio song = track(QStringLiteral("s"), 30);
  song.album = QStringLiteral("Album");
  song.albumId = QStringLiteral("71");
  Audio other = track(QStringLiteral("t"), 31);
  other.album = QStringLiteral("Album");
  other.albumId = QStringLiteral("72");
  runTask(db->insertItems(9, {song, other}));
  EXPECT_EQ(titles(runTask(db->getNeteAudios(1500))), QStringList{"n1"});
  EXPECT_EQ(titles(runTask(db->getNeteAlbumAudios(71))), QStringList{"s"});
  EXPECT_EQ(titles(runTask(db->getNeteAlbumAudios(72))), QStringList{"t"});
  EXPECT_TRUE(runTask(db->getNeteAlbumAudios(73)).isEmpty());
}

// ---- watched queries ----

TEST_F(Tracks, WatchedQueryReEmitsAfterWritesToItsTableOnly) {
  Collector<QList<Audio>> all(db->watchAudios(MusicType::all));
  ASSERT_TRUE(all.waitForCount(1));
  EXPECT_TRUE(all.values.last().isEmpty());

  runTask(db->insertItem(0, track(QStringLiteral("one"), 1)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return all.values.last().size() == 1; }, 10000));

  // A write that changes nothing and a write to another table do not re-run it.
  const int deliveries = all.values.size();
  runTask(db->insertItem(0, track(QStringLiteral("one"), 1)));
  runTask(db->insertSearchHistoryItem(QStringLiteral("k")));
  runTask(db->getAudios(MusicType::all));  // a round trip after the writes
  QCoreApplication::processEvents();
  EXPECT_EQ(all.values.size(), deliveries);

  // A burst of writes ends with a delivery of the state after all of them.
  for (int i = 2; i <= 30; ++i) db->insertItem(0, track(QStringLiteral("t%1").arg(i), i));
  ASSERT_TRUE(QTest::qWaitFor([&] { return all.values.last().size() == 30; }, 10000));

  // After cancelling, nothing more arrives.
  all.sub.cancel();
  const int before = all.values.size();
  runTask(db->insertItem(0, track(QStringLiteral("late"), 99)));
  runTask(db->getAudios(MusicType::all));
  QCoreApplication::processEvents();
  EXPECT_EQ(all.values.size(), before);
}

TEST_F(Tracks, WatchedQueryStartsAgainWhenListenedAgain) {
  const auto stream = db->watchAudios(MusicType::all);
  {
    Collector<QList<Audio>> first(stream);
    ASSERT_TRUE(first.waitForCount(1));
  }
  runTask(db->insertItem(0, track(QStringLiteral("one"), 1)));
  Collector<QList<Audio>> second(stream);
  ASSERT_TRUE(second.waitForCount(1));
  EXPECT_EQ(second.values.first().size(), 1);
}

// A long list's watch with a first screenful: the first delivery is the
// start of the list from a query that stops there (same order and filter),
// then the whole list; only the first run is preceded so, and a write after
// the two reads leaves the whole new list, not its start nor a doubled one.
class FirstScreenful : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    QList<Audio> rows;
    for (int i = 0; i < 12; ++i) {
      const QChar letter = i % 3 == 0 ? 'b' : 'a';
      Audio a = track(QStringLiteral("%1%2").arg(letter).arg(i, 2, 10, QLatin1Char('0')), 100 + i);
      a.favorite = i % 4 == 1;
      rows << a;
    }
    runTask(db->insertItems(0, rows));
  }
  // Every delivery's titles, once a read queued behind the watch's runs has answered.
  QList<QStringList> deliveries(Collector<QList<Audio>>& c) {
    runTask(db->getAudios(MusicType::recent));
    QCoreApplication::processEvents();
    QList<QStringList> out;
    for (const auto& v : c.values) out << titles(v);
    return out;
  }
};

TEST_F(FirstScreenful, ItsStartComesFirstInTheListsOrderAndFilterThenTheWholeList) {
  const QStringList all{"b00", "a01", "a02", "b03", "a04", "a05", "b06", "a07", "a08", "b09", "a10", "a11"};
  const struct {
    const char* name;
    WatchAudiosArgs args;
    QList<QStringList> expected;
  } cases[] = {
      {"whole library", {.firstRows = 3}, {{"b00", "a01", "a02"}, all}},
      {"letter",
       {.letter = QStringLiteral("B"), .firstRows = 3},
       {{"b00", "b03", "b06"}, {"b00", "b03", "b06", "b09"}}},
      {"favourites", {.faverite = true, .firstRows = 2}, {{"a01", "a05"}, {"a01", "a05", "b09"}}},
      {"shorter than a screenful", {.letter = QStringLiteral("B"), .firstRows = 50},
       {{"b00", "b03", "b06", "b09"}, {"b00", "b03", "b06", "b09"}}},
      {"none asked", {}, {all}},
  };
  for (const auto& c : cases) {
    Collector<QList<Audio>> watched(db->watchAudios(MusicType::all, c.args));
    ASSERT_TRUE(watched.waitForCount(int(c.expected.size()))) << c.name;
    EXPECT_EQ(deliveries(watched), c.expected) << c.name;
  }
}

TEST_F(FirstScreenful, AWriteAfterTheTwoReadsLeavesTheWholeNewListAndNoStartAgain) {
  const auto stream = db->watchAudios(MusicType::all, {.firstRows = 3});
  Collector<QList<Audio>> watched(stream);
  // Sent while both reads are queued or running: it runs after them.
  auto write = db->insertItem(0, track(QStringLiteral("c12"), 200));
  runTask(std::move(write));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watched.values.isEmpty() && watched.values.last().size() == 13; }, 10000));
  const QList<QStringList> seen = deliveries(watched);
  ASSERT_GE(seen.size(), 3);
  EXPECT_EQ(seen.first(), (QStringList{"b00", "a01", "a02"}));
  // After the first: whole lists only, each without a doubled row, the last with the new track.
  for (qsizetype i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i].size(), 12) << i;
    EXPECT_EQ(QSet<QString>(seen[i].begin(), seen[i].end()).size(), seen[i].size()) << i;
  }
  EXPECT_EQ(seen.last().last(), QStringLiteral("c12"));

  // Listened to again after a whole list: the whole list alone.
  watched.sub.cancel();
  Collector<QList<Audio>> again(stream);
  ASSERT_TRUE(again.waitForCount(1));
  EXPECT_EQ(deliveries(again), QList<QStringList>{seen.last()});
}

// At the program's end nobody cancels: a watch still listened to when the
// database goes lets go of its stream, so the two, which hold each other
// while listened to, are freed (the leak checker found them at every exit).
TEST_F(Tracks, AWatchStillListenedToIsFreedWithTheDatabase) {
  auto listener = std::make_shared<int>(0);
  const std::weak_ptr<int> heard = listener;
  lumo::StreamSubscription kept;
  bool delivered = false;
  {
    const auto stream = db->watchAudios(MusicType::all);
    kept = stream.listen(nullptr, [listener, &delivered](const QList<Audio>&) { delivered = true; });
  }
  listener.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 10000));
  ASSERT_FALSE(heard.expired());  // listened to: the stream is alive

  runTask(db->close());
  db.reset();
  QCoreApplication::processEvents();
  EXPECT_TRUE(heard.expired());
}

// ---- reads ahead of need ----

// A statement that runs until the test lets it end: each step of its
// recursion asks gate(x), which says "go on" while the gate is held. SQLite
// may stop it between any two steps. Held for at most a minute, so a fault
// fails the test instead of hanging it.
struct Gate {
  const char* name;
  std::atomic<bool> held = true;
  std::atomic<int> starts = 0;     // runs of the statement begun
  std::atomic<qint64> passes = 0;  // steps let through, over all runs
  QElapsedTimer since;

  explicit Gate(const char* n) : name(n) { since.start(); }
  QString statement() const {
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE %1(x)) ")
        .arg(QLatin1String(name));
  }
  QString count() const { return statement() + QStringLiteral("SELECT count(*) AS n FROM c"); }
  static void call(sqlite3_context* context, int, sqlite3_value** args) {
    auto* gate = static_cast<Gate*>(sqlite3_user_data(context));
    if (sqlite3_value_int64(args[0]) == 1) ++gate->starts;
    const bool on = gate->held && gate->since.elapsed() < 60000;
    if (on) ++gate->passes;
    sqlite3_result_int(context, on ? 1 : 0);
  }
  // Made known to the worker's connection.
  bool install(AppDatabase& db) {
    Collector<qint64> done(db.watchRead<qint64>(
        [this](db::Session& s) {
          return qint64(sqlite3_create_function_v2(s.handle(), name, 1, SQLITE_UTF8, this, &Gate::call, nullptr,
                                                   nullptr, nullptr));
        },
        {}));
    return done.waitForCount(1) && done.values.first() == SQLITE_OK;
  }
};

QList<Album> albumsOf(const QList<SqlRow>& rows) {
  QList<Album> out;
  for (const SqlRow& row : rows)
    if (auto a = aggregates::albumFromJson(row)) out.append(*a);
  return out;
}

Audio withAlbum(Audio a, const QString& album) {
  a.album = album;
  return a;
}

// Appends `name` to `order` when the task ends.
template <typename T>
QCoro::Task<> noteEnd(QCoro::Task<T> task, QStringList& order, QString name) {
  co_await std::move(task);
  order.append(name);
}

// A library of albums whose list is kept, its read held at first by the
// gate `ahead`; `user` holds the user's jobs that need to last.
class ReadsAhead : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    QList<Audio> tracks;
    for (int i = 1; i <= 40; ++i) {
      Audio a = track(QStringLiteral("t%1").arg(i), i);
      a.album = QStringLiteral("Album %1").arg(i % 7);
      a.artist = QStringLiteral("Artist %1").arg(i % 3);
      tracks.append(a);
    }
    runTask(db->insertItems(0, tracks));
    ASSERT_TRUE(ahead.install(*db));
    ASSERT_TRUE(user.install(*db));
    const QString held = ahead.count();
    albums = db->keptRead<QList<Album>>(
        kName,
        [held](db::Session& s) {
          s.select(held);
          return albumsOf(s.select(aggregates::albumStatement()));
        },
        {QStringLiteral("audios")});
  }
  void TearDown() override {
    ahead.held = false;
    user.held = false;
    DbTest::TearDown();
  }

  // Reads the list ahead of need; `order` hears of its end as "ahead".
  void warm(int quietMs = 3000) {
    db->warmKept(kName, [this] { order.append(QStringLiteral("ahead")); }, quietMs);
  }
  void send(QCoro::Task<> job) { jobs.push_back(std::move(job)); }
  QList<Album> fresh() { return albumsOf(runTask(db->customSelect(aggregates::albumStatement()))); }
  bool ended(const QString& name) { return waitUntil([&] { return order.contains(name); }); }
  bool startsAt(const Gate& gate, int n) { return waitUntil([&] { return gate.starts == n; }); }

  const QString kName = QStringLiteral("albums held by a gate");
  Gate ahead{"ahead_gate"};
  Gate user{"user_gate"};
  lumo::Stream<QList<Album>> albums;
  QStringList order;  // jobs by name, in the order they ended
  std::vector<QCoro::Task<>> jobs;
};

// A user's job sent while the list is read ahead ends first, read or write;
// the list is read afresh once the worker is free, and what it keeps is the
// list a fresh run gives.
TEST_F(ReadsAhead, AUserJobSentMeanwhileEndsFirstAndTheListIsReadAfresh) {
  warm();
  ASSERT_TRUE(startsAt(ahead, 1));
  send(noteEnd(db->getAudios(MusicType::all), order, QStringLiteral("read")));
  ASSERT_TRUE(ended(QStringLiteral("read")));
  ASSERT_TRUE(startsAt(ahead, 2));  // afresh, once the queue was empty
  send(noteEnd(db->insertSearchHistoryItem(QStringLiteral("k")), order, QStringLiteral("write")));
  ASSERT_TRUE(ended(QStringLiteral("write")));
  ASSERT_TRUE(startsAt(ahead, 3));
  EXPECT_EQ(order, (QStringList{"read", "write"}));

  ahead.held = false;
  ASSERT_TRUE(ended(QStringLiteral("ahead")));
  EXPECT_EQ(ahead.starts, 3);
  Collector<QList<Album>> page(albums);
  ASSERT_EQ(page.values.size(), 1);  // kept: at once
  EXPECT_EQ(page.values.first(), fresh());
  EXPECT_EQ(page.values.first().size(), 7);
}

// A page that listens while the list is read ahead claims the read: it is
// not cut short again, nor left behind the jobs queued after the claim,
// whether it was running or waiting aside when claimed.
TEST_F(ReadsAhead, APageListeningMeanwhileGetsTheListBeforeLaterJobs) {
  warm();
  ASSERT_TRUE(startsAt(ahead, 1));
  // Running when claimed: the read sent after the claim waits for it.
  {
    Collector<QList<Album>> page(albums);
    send(noteEnd(db->getAudios(MusicType::all), order, QStringLiteral("read")));
    ahead.held = false;
    ASSERT_TRUE(ended(QStringLiteral("read")));
    ASSERT_EQ(page.values.size(), 1);
    EXPECT_EQ(order, (QStringList{"ahead", "read"}));
    EXPECT_EQ(ahead.starts, 1);
    EXPECT_EQ(page.values.first(), fresh());
  }

  // Aside when claimed: a long job of the user stops the read ahead; the
  // page claims it; it runs before the jobs queued behind the long one.
  order.clear();
  ahead.held = true;
  runTask(db->insertItem(0, track(QStringLiteral("new"), 99)));  // the kept list is old now
  warm(0);
  ASSERT_TRUE(startsAt(ahead, 2));
  send(noteEnd(db->customSelect(user.count()), order, QStringLiteral("long")));
  ASSERT_TRUE(startsAt(user, 1));
  Collector<QList<Album>> page(albums);
  send(noteEnd(db->getAudios(MusicType::all), order, QStringLiteral("read")));
  user.held = false;
  ASSERT_TRUE(startsAt(ahead, 3));
  ahead.held = false;
  ASSERT_TRUE(ended(QStringLiteral("read")));
  ASSERT_EQ(page.values.size(), 1);
  EXPECT_EQ(order, (QStringList{"long", "ahead", "read"}));
  EXPECT_EQ(ahead.starts, 3);
  EXPECT_EQ(page.values.first(), fresh());
}

// ---- watched reads nobody listens to any more ----

// The gate `ahead` holds a watched read here; `user` holds a user's job.
using WatchLeft = ReadsAhead;

lumo::Stream<qint64> heldWatch(AppDatabase& db, const Gate& gate) {
  return db.watchRead<qint64>(
      [held = gate.count()](db::Session& s) { return s.select(held).value(0).value(QStringLiteral("n")).toLongLong(); },
      {QStringLiteral("audios")});
}

// A page left while its long list is read: the read is cut short, and the
// next page's read does not wait for a list nobody will see.
TEST_F(WatchLeft, AReadWhoseListenerLeftStopsAndTheNextJobDoesNotWaitForIt) {
  Collector<qint64> left(heldWatch(*db, ahead));
  ASSERT_TRUE(startsAt(ahead, 1));
  left.sub.cancel();
  send(noteEnd(db->getAudios(MusicType::all), order, QStringLiteral("read")));
  EXPECT_TRUE(ended(QStringLiteral("read"))) << "waited for the read nobody listens to";
  EXPECT_TRUE(ahead.held);
  EXPECT_TRUE(left.values.isEmpty());
}

// Left before the worker came to it, the read is never run; a listener who
// comes meanwhile gets one read of its own, whole.
TEST_F(WatchLeft, AReadLeftBeforeItStartsIsNeverRunAndANewListenerGetsItsOwn) {
  send(noteEnd(db->customSelect(user.count()), order, QStringLiteral("user")));
  ASSERT_TRUE(startsAt(user, 1));
  const lumo::Stream<qint64> list = heldWatch(*db, ahead);
  {
    Collector<qint64> left(list);
    left.sub.cancel();
  }
  Collector<qint64> back(list);
  ahead.held = false;
  user.held = false;
  ASSERT_TRUE(ended(QStringLiteral("user")));
  ASSERT_TRUE(back.waitForCount(1));
  EXPECT_EQ(ahead.starts, 1) << "the left read ran, or the new listener's did not";
  EXPECT_GT(back.values.first(), 0);
  send(noteEnd(db->getAudios(MusicType::all), order, QStringLiteral("after")));
  ASSERT_TRUE(ended(QStringLiteral("after")));
  EXPECT_EQ(back.values.size(), 1);
}

// Only reads ahead of need give way: a user's read or write sent while one
// waits, with more jobs queued behind it, runs to its end with every row.
TEST_F(ReadsAhead, AUserReadOrWriteIsNeverCutShort) {
  runTask(db->customStatement(QStringLiteral("CREATE TABLE numbers (n INTEGER)"), {}, {}));
  struct Case {
    const char* job;
    std::function<QCoro::Task<qint64>(AppDatabase&, const Gate&)> send;
  };
  const std::vector<Case> cases = {
      {"a read",
       [](AppDatabase& d, const Gate& g) -> QCoro::Task<qint64> {
         auto select = d.customSelect(g.count());
         const auto rows = co_await std::move(select);
         co_return rows.value(0).value(QStringLiteral("n")).toLongLong();
       }},
      {"a write",
       [](AppDatabase& d, const Gate& g) -> QCoro::Task<qint64> {
         auto insert = d.customStatement(g.statement() + QStringLiteral("INSERT INTO numbers SELECT x FROM c"), {},
                                         {QStringLiteral("numbers")});
         co_return co_await std::move(insert);
       }},
  };
  int aheadStarts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    order.clear();
    user.held = true;
    user.starts = 0;
    user.passes = 0;
    ahead.held = true;
    runTask(db->insertItem(0, track(QStringLiteral("new %1").arg(aheadStarts), 100 + aheadStarts)));
    warm(0);
    ASSERT_TRUE(startsAt(ahead, ++aheadStarts));
    qint64 result = -1;
    // No captures: a capturing lambda's closure is gone by the time its
    // coroutine resumes; parameters live in the coroutine's own frame.
    const auto noteLong = [](QCoro::Task<qint64> job, qint64& out, QStringList& ends) -> QCoro::Task<> {
      out = co_await std::move(job);
      ends.append(QStringLiteral("long"));
    };
    send(noteLong(c.send(*db, user), result, order));
    ASSERT_TRUE(startsAt(user, 1));
    send(noteEnd(db->getAudios(MusicType::all), order, QStringLiteral("read")));
    send(noteEnd(db->insertSearchHistoryItem(QStringLiteral("k")), order, QStringLiteral("write")));
    user.held = false;
    ASSERT_TRUE(ended(QStringLiteral("write")));
    EXPECT_EQ(order, (QStringList{"long", "read", "write"}));
    EXPECT_EQ(user.starts, 1);
    EXPECT_EQ(result, user.passes + 1);  // every row the gate let through
    ahead.held = false;
    ASSERT_TRUE(ended(QStringLiteral("ahead")));
    aheadStarts = ahead.starts;
  }
  EXPECT_EQ(rawRows(file(), QStringLiteral("SELECT count(*) FROM numbers")).value(0).value(0).toLongLong(),
            user.passes + 1);
}

// A write to the list's tables withdraws a read ahead that has not ended:
// it does not start again before the quiet time (an hour here), nor when
// other jobs have left the worker free. A page that comes then gets the
// list as the write left it.
TEST_F(ReadsAhead, AWriteToItsTablesLeavesTheNextReadToTheQuietTime) {
  warm(3600 * 1000);
  ASSERT_TRUE(startsAt(ahead, 1));
  runTask(db->insertItem(0, withAlbum(track(QStringLiteral("new"), 99), QStringLiteral("New album"))));
  db->settle();  // the read ahead has ended, withdrawn
  const int starts = ahead.starts;
  EXPECT_LE(starts, 2);  // it may have started once more before the write was announced
  runTask(db->getAudios(MusicType::all));
  db->settle();
  EXPECT_EQ(ahead.starts, starts);
  EXPECT_TRUE(order.isEmpty());

  ahead.held = false;
  Collector<QList<Album>> page(albums);
  ASSERT_TRUE(page.waitForCount(1));
  EXPECT_EQ(page.values.first(), fresh());
  EXPECT_EQ(page.values.first().size(), 8);
  EXPECT_EQ(order, QStringList{"ahead"});  // the warming waited for a run to end: the page's
}

// Closing ends a read ahead that nobody claimed, unrun or cut short (the
// gate is still held when the close returns), and the warming hears that it
// ended; one a page claimed runs to its end first and the page gets the list.
TEST_F(ReadsAhead, ClosingEndsAnUnclaimedReadAheadAtOnce) {
  warm();
  ASSERT_TRUE(startsAt(ahead, 1));
  runTask(db->close());
  EXPECT_TRUE(ahead.held);
  EXPECT_EQ(ahead.starts, 1);
  EXPECT_TRUE(ended(QStringLiteral("ahead")));
}

TEST_F(ReadsAhead, ClosingLetsAClaimedReadAheadEndForItsPage) {
  warm();
  ASSERT_TRUE(startsAt(ahead, 1));
  const QList<Album> expected = fresh();
  Collector<QList<Album>> page(albums);
  send(noteEnd(db->close(), order, QStringLiteral("closed")));
  ahead.held = false;
  ASSERT_TRUE(ended(QStringLiteral("closed")));
  EXPECT_EQ(order, (QStringList{"ahead", "closed"}));
  ASSERT_EQ(page.values.size(), 1);
  EXPECT_EQ(page.values.first(), expected);
}

// ---- track lists ----

class TrackLists : public DbTest {};

TEST_F(TrackLists, NewListsAreNumberedFromOneHundredAndFilledInOrder) {
  runTask(db->insertCategory(QStringLiteral("A"), {track(QStringLiteral("t1"), 1), track(QStringLiteral("t2"), 2)}));
  runTask(db->insertCategory(QStringLiteral("B"), {}));
  const auto lists = runTask(db->getCategorys());
  ASSERT_EQ(lists.size(), 2);
  EXPECT_EQ(lists[0], (Category{100, QStringLiteral("A"), std::nullopt}));
  EXPECT_EQ(lists[1], (Category{101, QStringLiteral("B"), std::nullopt}));
  EXPECT_EQ(titles(runTask(db->getAudios(MusicType::tracklist, {.keyword = QStringLiteral("100")}))), (QStringList{"t1", "t2"}));
  EXPECT_EQ(count(QStringLiteral("category = 101")), 0);
  // No placeholder row is ever written.
  EXPECT_EQ(count(QStringLiteral("hash = -1")), 0);
}

TEST_F(TrackLists, NextNumberFollowsTheLargestEvenWithGaps) {
  runTask(db->customStatement(QStringLiteral("INSERT INTO categorys (id, name) VALUES (5, 'low'), (105, 'high')"), {}, {}));
  runTask(db->insertCategory(QStringLiteral("new"), {}));
  const auto lists = runTask(db->getCategorys());
  EXPECT_EQ(lists.last().id, 106);
}

TEST_F(TrackLists, FirstListIsOneHundredEvenWithLowerRows) {
  runTask(db->customStatement(QStringLiteral("INSERT INTO categorys (id, name) VALUES (7, 'low')"), {}, {}));
  runTask(db->insertCategory(QStringLiteral("first"), {}));
  EXPECT_EQ(runTask(db->getCategorys()).first().id, 100);
}

TEST_F(TrackLists, AddingToAnExistingListMovesKnownTracksToTheEnd) {
  runTask(db->insertCategory(QStringLiteral("A"), {track(QStringLiteral("t1"), 1), track(QStringLiteral("t2"), 2)}));
  Audio untitled = track(QString(), 9);
  untitled.title.reset();
  runTask(db->insertCategory(QStringLiteral("A"), {track(QStringLiteral("t2"), 2), track(QStringLiteral("t3"), 3), untitled}));
  EXPECT_EQ(titles(runTask(db->getAudios(MusicType::tracklist, {.keyword = QStringLiteral("100")}))),
            (QStringList{"t1", "t2", "t3"}));
  EXPECT_EQ(runTask(db->getCategorys()).size(), 1);
}

TEST_F(TrackLists, TwoCreationsOfOneNameMakeOneList) {
  auto first = db->insertCategory(QStringLiteral("same"), {track(QStringLiteral("a"), 1)});
  auto second = db->insertCategory(QStringLiteral("same"), {track(QStringLiteral("b"), 2)});
  runTask(std::move(first));
  runTask(std::move(second));
  const auto lists = runTask(db->getCategorys());
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(count(QStringLiteral("category = 100")), 2);
}

TEST_F(TrackLists, DeleteByNameRemovesTheListAndItsTracks) {
  runTask(db->insertCategory(QStringLiteral("A"), {track(QStringLiteral("t1"), 1)}));
  runTask(db->insertCategory(QStringLiteral("B"), {track(QStringLiteral("t2"), 2)}));
  runTask(db->deleteCategoryByName(QStringLiteral("A")));
  const auto lists = runTask(db->getCategorys());
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(lists[0].name, QStringLiteral("B"));
  EXPECT_EQ(count(QStringLiteral("category = 100")), 0);
  EXPECT_TRUE(errorOf(db->deleteCategoryByName(QStringLiteral("missing"))).has_value());
}

TEST_F(TrackLists, DeleteCategoryEmptiesTheListButKeepsItsRow) {
  runTask(db->insertCategory(QStringLiteral("A"), {track(QStringLiteral("t1"), 1)}));
  runTask(db->deleteCategory(100));
  EXPECT_EQ(count(QStringLiteral("category = 100")), 0);
  EXPECT_EQ(runTask(db->getCategorys()).size(), 1);
}

TEST_F(TrackLists, RenameChangesTheName) {
  runTask(db->insertCategory(QStringLiteral("A"), {}));
  runTask(db->updateCategoryName(QStringLiteral("A"), QStringLiteral("Z")));
  EXPECT_EQ(runTask(db->getCategorys()).first().name, QStringLiteral("Z"));
}

// ---- search history and album feed ----

TEST_F(TrackLists, SearchHistoryKeepsOneRowPerKeywordNewestFirst) {
  Collector<QList<SearchHistory>> history(db->watchSearchHistoryItems());
  ASSERT_TRUE(history.waitForCount(1));
  for (const char* k : {"abc", "xyz", "abc"}) runTask(db->insertSearchHistoryItem(QString::fromUtf8(k)));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto& last = history.values.last();
        return last.size() == 2 && last[0].keyword == QStringLiteral("abc");
      },
      10000));
  EXPECT_EQ(history.values.last()[1].keyword, QStringLiteral("xyz"));
  runTask(db->cleanSearchHistory());
  ASSERT_TRUE(QTest::qWaitFor([&] { return history.values.last().isEmpty(); }, 10000));
}

TEST_F(TrackLists, AlbumFeedReplacesItsEntriesAndKeepsAnAlbumInEveryFeedItIsIn) {
  auto entry = [](qint64 id, int type, int index) {
    return NeteAlbum{id, type, index, QStringLiteral("ar"), QStringLiteral("n%1").arg(id), QStringLiteral("c"), QStringLiteral("d")};
  };
  runTask(db->insertNeteAlbums({entry(7, 3, 0), entry(8, 3, 1)}));
  runTask(db->insertNeteAlbums({entry(1, 2, 0)}));
  runTask(db->insertNeteAlbums({entry(5, 2, 2), entry(7, 2, 0), entry(6, 2, 1), entry(8, 2, 3), entry(6, 2, 4)}));
  const auto feed = runTask(db->getNeteAlbums(2));
  QList<qint64> ids;
  for (const auto& a : feed) ids.append(a.id);
  // 1 is replaced; 7 and 8 are in feed 3 too and stay in both; 6 twice is stored once.
  EXPECT_EQ(ids, (QList<qint64>{7, 6, 5, 8}));
  EXPECT_EQ(runTask(db->getNeteAlbums(3)).size(), 2);
  EXPECT_TRUE(errorOf(db->insertNeteAlbums({})).has_value());
}

// ---- accounts ----

class Accounts : public DbTest {
 protected:
  static User account(PluginType type, const QString& name) {
    User u;
    u.type = toIndex(type);
    u.serverUrl = QStringLiteral("http://127.0.0.1:4533");
    u.username = name;
    u.password = QStringLiteral("hunter2-%1").arg(name);
    u.musicPath = QStringLiteral("/");
    u.lastLogin = QDateTime::fromSecsSinceEpoch(1700000000);
    u.accessToken = QStringLiteral("access-%1-token").arg(name);
    return u;
  }
};

TEST_F(Accounts, AccountIsFoundByKindAndName) {
  runTask(db->insertUser(account(PluginType::navidrome, QStringLiteral("amy"))));
  runTask(db->insertUser(account(PluginType::subsonic, QStringLiteral("amy"))));
  const auto found = runTask(db->getUser(PluginType::subsonic, QStringLiteral("amy")));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->type, toIndex(PluginType::subsonic));
  EXPECT_EQ(found->password, QStringLiteral("hunter2-amy"));
  EXPECT_EQ(found->accessToken, QStringLiteral("access-amy-token"));
  EXPECT_FALSE(found->refreshToken);
  EXPECT_FALSE(runTask(db->getUser(PluginType::emby, QStringLiteral("amy"))));
}

TEST_F(Accounts, SecretColumnsAreUnreadableInTheFileButReturnedByARead) {
  const QString secrets[] = {QStringLiteral("s3cret-pass-1"), QStringLiteral("tok-access-77"), QStringLiteral("tok-refresh-88")};
  User u = account(PluginType::baidu, QStringLiteral("bo"));
  u.password = secrets[0];
  u.accessToken = secrets[1];
  u.refreshToken = secrets[2];
  runTask(db->insertUser(u));
  runTask(db->close());

  QByteArray bytes;
  for (const char* suffix : {"", "-wal"}) {
    QFile f(file() + QLatin1String(suffix));
    if (f.open(QIODevice::ReadOnly)) bytes += f.readAll();
  }
  ASSERT_FALSE(bytes.isEmpty());
  for (const QString& s : secrets) {
    EXPECT_FALSE(bytes.contains(s.toUtf8())) << s.toStdString();
    EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2)));
  }
  const auto raw = rawRows(file(), QStringLiteral("SELECT password, access_token, refresh_token, username FROM users"));
  ASSERT_EQ(raw.size(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(raw[0][i].toString().startsWith(QStringLiteral("lumo-secret-v1:")));
  EXPECT_EQ(raw[0][3].toString(), QStringLiteral("bo"));

  db = std::make_unique<AppDatabase>(folder(), keys.get());
  const auto back = runTask(db->getUser(PluginType::baidu, QStringLiteral("bo")));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->password, secrets[0]);
  EXPECT_EQ(back->accessToken, secrets[1]);
  EXPECT_EQ(back->refreshToken, secrets[2]);
  EXPECT_FALSE(back->toString().contains(secrets[0]));
}

TEST_F(Accounts, SecretsUnderAnotherKeyReadAsEmptyAndAreLogged) {
  runTask(db->insertUser(account(PluginType::alist, QStringLiteral("cy"))));
  runTask(db->close());
  auto otherKeys = platform::makeMemoryKeyStore();
  db = std::make_unique<AppDatabase>(folder(), otherKeys.get());
  QStringList errors;
  auto previous = Log::setSink([&](Log::Level level, const QString& m) {
    if (level == Log::Level::error) errors.append(m);
  });
  const auto back = runTask(db->getUser(PluginType::alist, QStringLiteral("cy")));
  Log::setSink(previous);
  runTask(db->close());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->password, QString());
  EXPECT_FALSE(errors.isEmpty());
  EXPECT_FALSE(errors.join(QLatin1Char(' ')).contains(QStringLiteral("hunter2")));
}

// A key store that answers later, as the OS keychain does.
class SlowKeyStore final : public platform::KeyStore {
 public:
  int reads = 0;
  QCoro::Task<std::optional<QByteArray>> read(QString name) override {
    ++reads;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(50);
    co_await timer;
    co_return co_await inner_->read(name);
  }
  QCoro::Task<> write(QString name, QByteArray secret) override { co_await inner_->write(name, secret); }
  QString kind() const override { return QStringLiteral("slow"); }

 private:
  std::unique_ptr<platform::KeyStore> inner_ = platform::makeMemoryKeyStore();
};

TEST_F(Accounts, AccountCallsKeepTheirOrderAndShareOneKeyLookup) {
  SlowKeyStore slow;
  AppDatabase other(dir.path() + QStringLiteral("/other"), &slow);
  auto first = other.insertUser(account(PluginType::emby, QStringLiteral("a")));
  auto second = other.getUser(PluginType::emby, QStringLiteral("a"));
  auto third = other.insertUser(account(PluginType::jellyfin, QStringLiteral("b")));
  runTask(std::move(first));
  const auto found = runTask(std::move(second));
  runTask(std::move(third));
  EXPECT_EQ(slow.reads, 1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->password, QStringLiteral("hunter2-a"));
  EXPECT_TRUE(runTask(other.getUser(PluginType::jellyfin, QStringLiteral("b"))).has_value());
  runTask(other.close());
}

// A key store that answers only when told to, as a locked keychain waiting
// for the user does.
class HeldKeyStore final : public platform::KeyStore {
 public:
  int reads = 0;
  int writes = 0;
  QTimer release;  // its timeout lets the pending reads answer
  QCoro::Task<std::optional<QByteArray>> read(QString name) override {
    ++reads;
    co_await qCoro(&release, &QTimer::timeout);
    co_return co_await inner.read(name);
  }
  QCoro::Task<> write(QString name, QByteArray secret) override {
    ++writes;
    co_await inner.write(name, secret);
  }
  QString kind() const override { return QStringLiteral("held"); }
  std::unique_ptr<platform::KeyStore> innerStore = platform::makeMemoryKeyStore();
  platform::KeyStore& inner = *innerStore;
};

TEST_F(Accounts, ASilentKeyStoreHoldsUpNoLibraryQueryAndNoAccountForLong) {
  HeldKeyStore held;
  runTask(held.inner.write(QStringLiteral("database-key"), QByteArray(32, 'k')));
  AppDatabase other(dir.path() + QStringLiteral("/held"), &held);
  other.setKeyTimeout(std::chrono::milliseconds(300));
  runTask(other.insertItem(0, track(QStringLiteral("first"), 1)));

  std::optional<std::optional<QString>> accountError;
  auto askAccount = [&]() -> QCoro::Task<> {
    accountError = co_await catching(other.getUser(PluginType::emby, QStringLiteral("a")));
  };
  auto pending = askAccount();
  // A library query sent after the account call is answered while the key
  // store is silent.
  bool listed = false;
  auto list = [&]() -> QCoro::Task<> {
    const auto rows = co_await other.getAudios(MusicType::all);
    listed = rows.size() == 1;
  };
  auto listing = list();
  EXPECT_TRUE(waitUntil([&] { return listed; }, 5000)) << "a library query waited for the key store";
  // The account call gives up after its bound.
  ASSERT_TRUE(waitUntil([&] { return accountError.has_value(); }, 5000));
  EXPECT_TRUE(accountError->has_value());

  // The first lookup answers late: the next call uses its key, and no second
  // key was ever made.
  held.release.start(0);
  runTask(other.insertUser(account(PluginType::emby, QStringLiteral("b"))));
  EXPECT_EQ(held.reads, 1);
  EXPECT_EQ(held.writes, 0);
  const auto back = runTask(other.getUser(PluginType::emby, QStringLiteral("b")));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->password, QStringLiteral("hunter2-b"));
  runTask(other.close());
}

TEST_F(Accounts, SecretsStoredInTheClearAreSealedWhenTheLibraryOpens) {
  runTask(db->insertUser(account(PluginType::navidrome, QStringLiteral("old"))));
  runTask(db->close());
  db.reset();
  {
    // As an older version wrote it.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle,
                           "UPDATE users SET password = 'plain-pass', access_token = 'plain-token', "
                           "refresh_token = NULL",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
  }
  db = std::make_unique<AppDatabase>(folder(), keys.get());
  runTask(db->sealStoredSecrets());
  const auto raw = rawRows(file(), QStringLiteral("SELECT password, access_token, refresh_token FROM users"));
  ASSERT_EQ(raw.size(), 1);
  EXPECT_TRUE(raw[0][0].toString().startsWith(QStringLiteral("lumo-secret-v1:")));
  EXPECT_TRUE(raw[0][1].toString().startsWith(QStringLiteral("lumo-secret-v1:")));
  EXPECT_TRUE(raw[0][2].isNull());
  const auto back = runTask(db->getUser(PluginType::navidrome, QStringLiteral("old")));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->password, QStringLiteral("plain-pass"));
  EXPECT_EQ(back->accessToken, QStringLiteral("plain-token"));
}

// The album and artist statements run a lookup per track for every group
// column (the lists one per group): each lookup must read an index alone, and a library file written with the
// older, narrower indexes gets the new ones when it opens, every time alike.
class ListIndexes : public DbTest {
 protected:
  QStringList planOf(const QString& sql) {
    QStringList details;
    for (const auto& row : rawRows(file(), QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) details.append(row.value(3).toString());
    return details;
  }
  QStringList indexNames() {
    QStringList names;
    for (const auto& row : rawRows(file(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                          "tbl_name = 'audios' AND sql IS NOT NULL ORDER BY name")))
      names.append(row.value(0).toString());
    return names;
  }
};

TEST_F(ListIndexes, OlderFilesGetIndexesThatServeEveryListLookupAlone) {
  runTask(db->customSelect(QStringLiteral("SELECT 1")));
  runTask(db->close());
  db.reset();
  {
    // As an older version left it.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle,
                           "DROP INDEX audios_category_hash_groups; DROP INDEX audios_album_groups; "
                           "DROP INDEX audios_artist_groups; "
                           "CREATE INDEX audios_category_hash ON audios (category, hash); "
                           "CREATE INDEX audios_album_category ON audios (album, category); "
                           "CREATE INDEX audios_artist_category ON audios (artist, category)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
  }
  const QStringList expected{QStringLiteral("audios_album_groups"), QStringLiteral("audios_artist_groups"),
                             QStringLiteral("audios_category_hash_groups")};
  for (int opening = 0; opening < 2; ++opening) {
    db = std::make_unique<AppDatabase>(folder(), keys.get());
    runTask(db->customSelect(QStringLiteral("SELECT 1")));
    runTask(db->close());
    db.reset();
    EXPECT_EQ(indexNames(), expected) << "opening " << opening;
  }
  for (const QString& sql : {aggregates::albumStatement(), aggregates::artistStatement()}) {
    const QStringList plan = planOf(sql);
    int searches = 0;
    for (const QString& step : plan) {
      EXPECT_FALSE(step.startsWith(QStringLiteral("SCAN"))) << step.toStdString();
      EXPECT_FALSE(step.contains(QStringLiteral("TEMP B-TREE FOR count(DISTINCT)"))) << step.toStdString();
      if (!step.startsWith(QStringLiteral("SEARCH"))) continue;
      ++searches;
      EXPECT_TRUE(step.contains(QStringLiteral("USING COVERING INDEX"))) << step.toStdString();
    }
    EXPECT_EQ(searches, sql == aggregates::albumStatement() ? 5 : 3) << plan.join(u'\n').toStdString();
  }
  // The lists fold the tracks into groups first (a co-routine over the
  // covering index), then look each group up as the statements do.
  for (const QString& sql : {aggregates::albumListStatement(), aggregates::artistListStatement()}) {
    const QStringList plan = planOf(sql);
    int searches = 0;
    for (const QString& step : plan) {
      if (step.startsWith(QStringLiteral("SCAN"))) {
        EXPECT_EQ(step, QStringLiteral("SCAN g"));
      }
      EXPECT_FALSE(step.contains(QStringLiteral("TEMP B-TREE FOR count(DISTINCT)"))) << step.toStdString();
      if (!step.startsWith(QStringLiteral("SEARCH"))) continue;
      ++searches;
      EXPECT_TRUE(step.contains(QStringLiteral("USING COVERING INDEX"))) << step.toStdString();
    }
    EXPECT_TRUE(plan.contains(QStringLiteral("CO-ROUTINE g"))) << plan.join(u'\n').toStdString();
    EXPECT_EQ(searches, sql == aggregates::albumListStatement() ? 5 : 3) << plan.join(u'\n').toStdString();
  }
}

TEST_F(Accounts, NothingToSealAsksNoKeyStore) {
  HeldKeyStore held;
  AppDatabase other(dir.path() + QStringLiteral("/none"), &held);
  runTask(other.sealStoredSecrets());
  EXPECT_EQ(held.reads, 0);
  runTask(other.close());
}

TEST_F(Accounts, UpdateUserReplacesTheRowAndKeepsItsId) {
  runTask(db->insertUser(account(PluginType::webdav, QStringLiteral("dee"))));
  User u = *runTask(db->getUser(PluginType::webdav, QStringLiteral("dee")));
  runTask(db->updateUser(u.copyWith(QStringLiteral("/Music"))));
  const User back = *runTask(db->getUser(PluginType::webdav, QStringLiteral("dee")));
  EXPECT_EQ(back.id, u.id);
  EXPECT_EQ(back.musicPath, QStringLiteral("/Music"));
  EXPECT_EQ(back.password, u.password);
}

TEST_F(Accounts, UpdateTokenRenewsOnlyThatAccount) {
  runTask(db->insertUser(account(PluginType::aliyun, QStringLiteral("one"))));
  runTask(db->insertUser(account(PluginType::aliyun, QStringLiteral("two"))));
  const User one = *runTask(db->getUser(PluginType::aliyun, QStringLiteral("one")));
  const QDateTime before = QDateTime::currentDateTime();
  const User renewed = runTask(db->updateToken(one, QStringLiteral("new-access"), QStringLiteral("new-refresh"), 7200));
  EXPECT_EQ(renewed.id, one.id);
  EXPECT_EQ(renewed.accessToken, QStringLiteral("new-access"));
  EXPECT_EQ(renewed.refreshToken, QStringLiteral("new-refresh"));
  ASSERT_TRUE(renewed.expires);
  EXPECT_NEAR(static_cast<double>(before.secsTo(*renewed.expires)), 7200.0, 5.0);
  const User two = *runTask(db->getUser(PluginType::aliyun, QStringLiteral("two")));
  EXPECT_EQ(two.accessToken, QStringLiteral("access-two-token"));
  EXPECT_FALSE(two.expires);
}

TEST_F(Accounts, UpdateTokenWithoutLifetimeLastsTheDaysOfThisMonth) {
  runTask(db->insertUser(account(PluginType::pan123, QStringLiteral("p"))));
  const User u = *runTask(db->getUser(PluginType::pan123, QStringLiteral("p")));
  const QDateTime before = QDateTime::currentDateTime();
  const User renewed = runTask(db->updateToken(u, QStringLiteral("a"), std::nullopt));
  const qint64 expected = qint64(QDate::currentDate().daysInMonth()) * 86400;
  EXPECT_NEAR(static_cast<double>(before.secsTo(*renewed.expires)), static_cast<double>(expected), 5.0);
  EXPECT_FALSE(renewed.refreshToken);
}

TEST_F(Accounts, UpdateTokenOfAMissingAccountFails) {
  User ghost = account(PluginType::quark, QStringLiteral("ghost"));
  ghost.id = 999;
  EXPECT_TRUE(errorOf(db->updateToken(ghost, QStringLiteral("a"), std::nullopt)).has_value());
}

TEST_F(Accounts, AccountWithoutSignInTimeIsRefusedBeforeItReachesTheFile) {
  runTask(db->getCategorys());  // the file exists
  User u = account(PluginType::emby, QStringLiteral("e"));
  u.lastLogin = QDateTime();
  const auto error = errorOf(db->insertUser(u));
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->startsWith(QStringLiteral("Sorry, UsersCompanion(")));
  EXPECT_TRUE(error->contains(QStringLiteral("• lastLogin: This column is not nullable")));
  EXPECT_FALSE(error->contains(QStringLiteral("hunter2")));
  EXPECT_EQ(rawRows(file(), QStringLiteral("SELECT COUNT(*) FROM users")).value(0).value(0).toInt(), 0);
}

// ---- a library file that cannot be opened ----

TEST(UnopenableFile, IsReportedOnceNamedAndLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<void(const QString& file)> make;
  };
  const QByteArray text = "these are not the bytes of a database\n";
  for (const Case& c : {
           Case{"not a database", [&](const QString& f) {
                  QFile out(f);
                  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                  out.write(text.repeated(200));
                }},
           Case{"truncated", [&](const QString& f) {
                  // The first page of a real library file only.
                  {
                    AppDatabase whole(QFileInfo(f).path() + QStringLiteral("/whole"));
                    runTask(whole.insertItem(0, track(QStringLiteral("x"), 1)));
                    runTask(whole.close());
                  }
                  QFile in(QFileInfo(f).path() + QStringLiteral("/whole/db.sqlite"));
                  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
                  QFile out(f);
                  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                  out.write(in.read(100));
                }},
           Case{"a folder", [](const QString& f) { ASSERT_TRUE(QDir().mkpath(f)); }},
       }) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/database");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/db.sqlite");
    c.make(file);
    const QFileInfo before(file);
    QByteArray bytes;
    if (before.isFile()) {
      QFile in(file);
      ASSERT_TRUE(in.open(QIODevice::ReadOnly));
      bytes = in.readAll();
    }

    AppDatabase db(folder);
    QStringList told;
    db.onOpenFailed().fill([&](const QString& path, const QString& reason) { told << path + QStringLiteral(": ") + reason; });
    EXPECT_TRUE(errorOf(db.getAudios(MusicType::all)).has_value()) << c.what;
    EXPECT_TRUE(errorOf(db.getCategorys()).has_value()) << c.what;
    QTest::qWait(50);
    ASSERT_EQ(told.size(), 1) << c.what;
    EXPECT_TRUE(told[0].startsWith(file)) << told[0].toStdString();
    runTask(db.close());
    if (before.isFile()) {
      QFile in(file);
      ASSERT_TRUE(in.open(QIODevice::ReadOnly));
      EXPECT_EQ(in.readAll(), bytes) << c.what;
    } else {
      EXPECT_TRUE(QFileInfo(file).isDir()) << c.what;
    }
  }
}

// ---- closing ----

TEST(CloseAndClean, RemovesTheFileWithItsJournalsAndLeavesTheFolder) {
  QTemporaryDir docs;
  platform::setDocumentsFolder(std::make_unique<FixedDocuments>(docs.path()));
  platform::setKeyStore(platform::makeMemoryKeyStore());

  AppDatabase& db = Database::instance();
  runTask(db.insertItem(0, track(QStringLiteral("x"), 1)));
  const QString base = docs.path() + QStringLiteral("/database/db.sqlite");
  ASSERT_TRUE(QFileInfo::exists(base));
  ASSERT_TRUE(QFileInfo::exists(base + QStringLiteral("-wal")));

  runTask(closeAndCleanDatabase());
  EXPECT_TRUE(QFileInfo(docs.path() + QStringLiteral("/database")).isDir());
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(QFileInfo::exists(base + QLatin1String(suffix))) << suffix;
  // The instance stays closed; a second wipe finds nothing to delete and succeeds.
  EXPECT_TRUE(errorOf(db.insertItem(0, track(QStringLiteral("y"), 2))).has_value());
  EXPECT_FALSE(errorOf(closeAndCleanDatabase()).has_value());
  EXPECT_FALSE(QFileInfo::exists(base));
}

TEST(ToAudio, GivenValuesReplaceTheirFieldsAndExtrasAreDropped) {
  Audio a = track(QStringLiteral("t"), 1);
  a.suffix = QStringLiteral("mp3");
  a.extra = QStringLiteral("e");
  a.album = QStringLiteral("old");
  const Audio b = toAudio(a, {.album = QStringLiteral("new"), .favorite = true});
  EXPECT_EQ(b.album, QStringLiteral("new"));
  EXPECT_TRUE(b.favorite);
  EXPECT_EQ(b.title, a.title);
  EXPECT_FALSE(b.suffix);
  EXPECT_FALSE(b.extra);
  EXPECT_EQ(a.album, QStringLiteral("old"));
}

// A job still out when its database goes away completes all the same, once:
// the coroutine waiting for it resumes (and its frame is freed) even though
// no event loop turns again, as at the end of the program.
class JobsAtTheEnd : public DbTest {
 protected:
  struct Outcome {
    int completions = 0;
    std::optional<qsizetype> rows;
    std::optional<QString> error;
    bool frameFreed = false;
  };
  struct FrameMark {
    bool* freed;
    ~FrameMark() { *freed = true; }
  };
  static QCoro::Task<> readAll(AppDatabase& database, Outcome& out) {
    FrameMark mark{&out.frameFreed};
    auto read = database.getAudios(MusicType::all);
    try {
      const QList<Audio> rows = co_await std::move(read);
      out.rows = rows.size();
    } catch (const DatabaseError& e) {
      out.error = e.message();
    }
    ++out.completions;
  }
};

TEST_F(JobsAtTheEnd, EveryWaitingCoroutineResumesAndIsFreedWithoutAnEventLoop) {
  struct Case {
    const char* name;
    bool finishFirst;  // the job is sent after finish(): refused
  };
  for (const Case c : {Case{"sent before the end", false}, Case{"sent after finish()", true}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    auto database = std::make_unique<AppDatabase>(home.path(), keys.get());
    runTask(database->insertItem(0, track(QStringLiteral("留下"), 9)));
    if (c.finishFirst) database->finish();
    Outcome out;
    (void)readAll(*database, out);  // sent and left, as a last save is
    database.reset();
    EXPECT_EQ(out.completions, 1);
    EXPECT_TRUE(out.frameFreed);
    if (c.finishFirst) {
      EXPECT_EQ(out.error, std::optional<QString>(QStringLiteral("The database is closed")));
    } else {
      EXPECT_EQ(out.rows, std::optional<qsizetype>(1));
      EXPECT_FALSE(out.error);
    }
    // Nothing is told twice when an event loop does turn afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(out.completions, 1);
  }
}

// The program's own database finishes the jobs still queued when the
// application goes away, before the statics those jobs read are destroyed:
// a save sent just before the end is written, and the end is clean.
TEST(TheProgramsDatabase, JobsSentJustBeforeTheEndAreWrittenAndTheEndIsClean) {
  constexpr int kRounds = 6;
  constexpr int kPerRound = 2000;
  const QByteArray target = qgetenv("LUMO_DB_AT_EXIT_CHILD");
  if (!target.isEmpty()) {
    // The child: its documents' database folder is the parent's folder.
    const QString docs = platform::documentsPath();
    QDir().mkpath(docs);
    ASSERT_TRUE(QFile::link(QString::fromUtf8(target), docs + QStringLiteral("/database")));
    for (int round = 0; round < kRounds; ++round) {
      QList<Audio> tracks;
      for (int i = 0; i < kPerRound; ++i) {
        const int n = round * kPerRound + i;
        Audio a = track(QStringLiteral("曲 %1").arg(n), 1 + n);
        a.artist = QStringLiteral("歌手");
        a.album = QStringLiteral("专辑 %1").arg(n % 50);
        a.file = QStringLiteral("/music/%1.flac").arg(n);
        tracks << a;
      }
      // Sent and left: the test, then the program, ends with them queued.
      (void)Database::instance().insertItems(0, tracks);
    }
    // Made after the database, so destroyed before it: by then every row
    // must be written, or the jobs ran on into the statics' destruction.
    struct AtExit {
      QString file;
      ~AtExit() {
        sqlite3* handle = nullptr;
        qint64 rows = -1;
        if (sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
          sqlite3_stmt* st = nullptr;
          if (sqlite3_prepare_v2(handle, "SELECT COUNT(*) FROM audios", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int64(st, 0);
          sqlite3_finalize(st);
        }
        sqlite3_close(handle);
        if (rows != kRounds * kPerRound) std::_Exit(3);
      }
    };
    static const AtExit probe{QString::fromUtf8(target) + QStringLiteral("/db.sqlite")};
    return;
  }
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LUMO_DB_AT_EXIT_CHILD"), folder.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=TheProgramsDatabase.JobsSentJustBeforeTheEndAreWrittenAndTheEndIsClean")});
  ASSERT_TRUE(child.waitForFinished(120000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAll().toStdString();
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_EQ(rawCount(folder.path() + QStringLiteral("/db.sqlite"), QStringLiteral("category = 0")), kRounds * kPerRound);
}

// The coroutines waiting for the program's last jobs resume when the event
// loop ends, while what they touch still exists, not later at the
// application object's end. The jobs are held back by a write lock on the
// file, which a slot of the end of the loop (connected before the
// database's own) lets go.
TEST(TheProgramsDatabase, CoroutinesWaitingForTheLastJobsResumeBeforeTheEventLoopReturns) {
  constexpr int kJobs = 4;
  if (qEnvironmentVariableIsSet("LUMO_DB_SETTLE_CHILD")) {
    sqlite3* lock = nullptr;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&lock] {
      sqlite3_exec(lock, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(lock);
      lock = nullptr;
    });
    AppDatabase& db = Database::instance();
    runTask(db.insertItem(0, track(QStringLiteral("first"), 1)));
    ASSERT_EQ(sqlite3_open_v2(db.filePath().toUtf8().constData(), &lock, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    struct Tally {
      bool loopReturned = false;
      int before = 0;
      int after = 0;
    } tally;
    auto save = [](Audio a, Tally& t) -> QCoro::Task<> {
      auto write = Database::instance().insertItem(0, std::move(a));
      co_await std::move(write);
      ++(t.loopReturned ? t.after : t.before);
    };
    for (int i = 0; i < kJobs; ++i) (void)save(track(QStringLiteral("last %1").arg(i), 10 + i), tally);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    tally.loopReturned = true;
    if (tally.before != kJobs) std::_Exit(4);
    return;
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LUMO_DB_SETTLE_CHILD"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=TheProgramsDatabase.CoroutinesWaitingForTheLastJobsResumeBeforeTheEventLoopReturns")});
  ASSERT_TRUE(child.waitForFinished(120000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAll().toStdString();
  EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

}  // namespace
