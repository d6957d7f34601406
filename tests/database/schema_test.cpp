/*
 * Checks the database file that AppDatabase creates, and the rules SQLite then applies to its
 * rows. Each test runs a database call as a task to its end, then looks at the result through
 * rawRows, which reads the file by path, or through the database itself. The file only comes into
 * being with the first statement, so tests that read it run a harmless query such as getCategorys
 * first. The handwritten definitions in kTables serve both as the expected file content and as the
 * expected output of the descriptors.
 */
#include "database/db_fixture.h"

#include <QDir>
#include <QFileInfo>

using namespace lumo::test;

namespace {

// The table definitions as SQLite keeps them (it drops "IF NOT EXISTS" and
// the semicolon); written out by hand so a change to a descriptor shows here.
const char* const kTables[][2] = {
    {"categorys",
     R"(CREATE TABLE "categorys" ("id" INTEGER NOT NULL, "name" TEXT NULL, "description" TEXT NULL))"},
    {"audios",
     R"(CREATE TABLE "audios" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("favorite" INTEGER NOT NULL DEFAULT 0 CHECK ("favorite" IN (0, 1)), "year" INTEGER NULL, )"
     R"("language" TEXT NULL, "album" TEXT NULL, "artist" TEXT NULL, "album_id" TEXT NULL, "artist_id" TEXT NULL, )"
     R"("title" TEXT NULL, "letter" TEXT NULL, "track_number" INTEGER NULL, "lyrics" TEXT NULL, )"
     R"("bitrate" INTEGER NULL, "samplerate" INTEGER NULL, "suffix" TEXT NULL, "url" TEXT NULL, )"
     R"("size" INTEGER NULL, "file" TEXT NULL, "cover" TEXT NULL, "genre" TEXT NULL, "duration" INTEGER NULL, )"
     R"("last_played" INTEGER NULL, "category" INTEGER NULL REFERENCES categorys (id), "extra" TEXT NULL, )"
     R"("source_type" INTEGER NOT NULL, "hash" INTEGER NULL))"},
    {"search_historys",
     R"(CREATE TABLE "search_historys" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "keyword" TEXT NOT NULL))"},
    {"users",
     R"(CREATE TABLE "users" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "type" INTEGER NOT NULL, )"
     R"("server_url" TEXT NOT NULL, "username" TEXT NOT NULL, "password" TEXT NOT NULL, "music_path" TEXT NOT NULL, )"
     R"("last_login" INTEGER NOT NULL, "expires" INTEGER NULL, "access_token" TEXT NULL, "refresh_token" TEXT NULL))"},
    {"nete_albums",
     R"(CREATE TABLE "nete_albums" ("id" INTEGER NOT NULL, "type" INTEGER NOT NULL, "index" INTEGER NOT NULL, )"
     R"("artist" TEXT NOT NULL, "name" TEXT NOT NULL, "cover" TEXT NOT NULL, "description" TEXT NOT NULL))"},
};

// Gives these tests their own suite name; the database, its folder and its keys come from the
// fixture.
class Schema : public DbTest {};

TEST_F(Schema, NothingIsTouchedBeforeTheFirstStatement) {
  // The fixture has already built the database object here, so building it must not create the
  // folder.
  EXPECT_FALSE(QFileInfo::exists(folder()));
  runTask(db->getCategorys());
  EXPECT_TRUE(QFileInfo::exists(file()));
  EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/cache")).isDir());
}

TEST_F(Schema, NewFileHasTheFiveTablesInOrderWithTheirExactDefinitions) {
  runTask(db->getCategorys());
  // SQLite adds sqlite_sequence by itself for AUTOINCREMENT tables, so it is left out. The rowid
  // order is the order of creation, which puts categorys before audios, the table that refers to
  // it.
  const auto rows = rawRows(file(), QStringLiteral(
      "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' ORDER BY rowid"));
  // Has to stop the test on a mismatch, because the loop indexes five rows.
  ASSERT_EQ(rows.size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rows[i][0].toString(), QLatin1String(kTables[i][0]));
    EXPECT_EQ(rows[i][1].toString(), QString::fromUtf8(kTables[i][1]));
  }
}

TEST_F(Schema, TablesHaveTheirColumnCounts) {
  runTask(db->getCategorys());
  const struct {
    const char* table;
    int columns;
  } cases[] = {{"audios", 26}, {"users", 10}, {"nete_albums", 7}, {"categorys", 3}, {"search_historys", 2}};
  for (const auto& c : cases) {
    const auto rows = rawRows(file(), QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1')").arg(QLatin1String(c.table)));
    EXPECT_EQ(rows.value(0).value(0).toInt(), c.columns) << c.table;
  }
}

TEST_F(Schema, DescriptorsBuildTheCreationStatements) {
  const auto tables = db->allSchemaEntities();
  ASSERT_EQ(tables.size(), 5);
  for (int i = 0; i < 5; ++i) {
    // Puts back the two things SQLite drops from the stored text, so one list serves both tests.
    QString expected = QString::fromUtf8(kTables[i][1]);
    expected.replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS "));
    EXPECT_EQ(tables[i]->createStatement(), expected + QLatin1Char(';'));
  }
  EXPECT_EQ(db->audios().primaryKey(), QStringLiteral("id"));
  // These tables have an id column but declare no primary key, hence the empty name.
  EXPECT_TRUE(db->categorys().primaryKey().isEmpty());
  EXPECT_TRUE(db->neteAlbums().primaryKey().isEmpty());
}

TEST_F(Schema, FileIsVersionOneInWalMode) {
  runTask(db->getCategorys());
  EXPECT_EQ(rawRows(file(), QStringLiteral("PRAGMA user_version")).value(0).value(0).toInt(), 1);
  // WAL mode is recorded in the file itself, so it also shows to a reader other than the database
  // object.
  EXPECT_EQ(rawRows(file(), QStringLiteral("PRAGMA journal_mode")).value(0).value(0).toString(), QStringLiteral("wal"));
  EXPECT_EQ(db->schemaVersion(), 1);
}

TEST_F(Schema, ExistingVersionOneFileIsUsedUnchanged) {
  runTask(db->insertItem(0, track(QStringLiteral("kept"), 5)));
  // The first database is closed before a second one opens the same folder. Both use the fixture's
  // keys, which must outlive them.
  runTask(db->close());
  db = std::make_unique<AppDatabase>(folder(), keys.get());
  const auto all = runTask(db->getAudios(MusicType::all));
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0].title, QStringLiteral("kept"));
}

TEST_F(Schema, OnlySourceTypeGivesDefaultsAndNulls) {
  runTask(db->customStatement(QStringLiteral("INSERT INTO audios (source_type) VALUES (?)"), {3}, {}));
  const auto rows = runTask(db->customSelect(QStringLiteral("SELECT * FROM audios")));
  ASSERT_EQ(rows.size(), 1);
  const Audio a = db->audios().map(rows[0]);
  Audio expected;
  // The id is generated, so it is copied over and only checked to be positive. All other fields
  // must equal a default record with source type 3, which covers favorite and all the nullable
  // columns.
  expected.id = a.id;
  expected.sourceType = 3;
  EXPECT_GT(a.id, 0);
  EXPECT_EQ(a, expected);
}

TEST_F(Schema, FavoriteCheckRefusesTwoButAStoredFiveReadsAsTrue) {
  const auto error = errorOf(db->customStatement(QStringLiteral("INSERT INTO audios (source_type, favorite) VALUES (0, 2)"), {}, {}));
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->contains(QStringLiteral("CHECK constraint failed"))) << error->toStdString();
  // Another program may have written a 5 before the check existed; drop the
  // check the hard way to get one in.
  runTask(db->customStatement(QStringLiteral("PRAGMA ignore_check_constraints = 1"), {}, {}));
  runTask(db->customStatement(QStringLiteral("INSERT INTO audios (source_type, favorite) VALUES (0, 5)"), {}, {}));
  // An empty condition selects all rows. There is one, because the insert of the 2 was refused.
  const auto all = runTask(db->selectAudios(QString()));
  ASSERT_EQ(all.size(), 1);
  EXPECT_TRUE(all[0].favorite);
}

TEST_F(Schema, TablesWithoutKeysAcceptDuplicatesAndUnknownCategories) {
  runTask(db->customStatement(QStringLiteral("INSERT INTO categorys (id, name) VALUES (100, 'a'), (100, 'a')"), {}, {}));
  runTask(db->customStatement(QStringLiteral("INSERT INTO nete_albums VALUES (1, 1, 0, 'a', 'n', 'c', 'd'), (1, 1, 0, 'a', 'n', 'c', 'd')"), {}, {}));
  // No category 555 exists. SQLite enforces REFERENCES only when foreign_keys is switched on for
  // the connection, so the row is accepted; switching it on would make this insert fail.
  runTask(db->insertItem(555, track(QStringLiteral("orphan"), 9)));
  EXPECT_EQ(rawRows(file(), QStringLiteral("SELECT COUNT(*) FROM categorys")).value(0).value(0).toInt(), 2);
  EXPECT_EQ(rawRows(file(), QStringLiteral("SELECT COUNT(*) FROM nete_albums")).value(0).value(0).toInt(), 2);
  EXPECT_EQ(count(QStringLiteral("category = 555")), 1);
}

TEST_F(Schema, DeletedHighestIdIsNotHandedOutAgain) {
  runTask(db->insertItems(0, {track(QStringLiteral("a"), 1), track(QStringLiteral("b"), 2)}));
  auto all = runTask(db->getAudios(MusicType::all));
  const qint64 highest = all.last().id;
  // With a plain rowid key, deleting id 2 of 1 and 2 would give the next row 2 again.
  // AUTOINCREMENT remembers the highest id ever used and gives 3, so an old id never points to a
  // new track.
  runTask(db->deleteItems({all.last()}));
  runTask(db->insertItem(0, track(QStringLiteral("c"), 3)));
  all = runTask(db->getAudios(MusicType::all));
  EXPECT_GT(all.last().id, highest);
}

}  // namespace
