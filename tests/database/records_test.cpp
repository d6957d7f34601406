/*
 * Checks the record types, their companions and the table descriptors in memory; no database is
 * opened. One half turns records into text, JSON and column lists and compares them, keeping null,
 * empty and absent apart. The other half goes the opposite way: descriptors verify column lists
 * before an insert or update and build records from rows. Column lists and rows use the SQL names
 * (source_type), while texts, JSON and failures use the field names (sourceType), so a renamed
 * field has to agree in both forms.
 */
#include "database/records.h"
#include "database/tables.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Gives a local-time value, which the record text prints without a suffix; a UTC value gets a Z.
QDateTime local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

TEST(RecordText, AudioWithOnlyItsRequiredFieldsListsAllTwentySixEntries) {
  // A default record already has values for id (-1), favorite (false) and sourceType (0); the
  // other 23 fields print as null. The order here is the column order too.
  EXPECT_EQ(Audio().toString(),
            QStringLiteral("Audio(id: -1, favorite: false, year: null, language: null, album: null, artist: null, "
                           "albumId: null, artistId: null, title: null, letter: null, trackNumber: null, lyrics: null, "
                           "bitrate: null, samplerate: null, suffix: null, url: null, size: null, file: null, "
                           "cover: null, genre: null, duration: null, lastPlayed: null, category: null, extra: null, "
                           "sourceType: 0, hash: null)"));
}

TEST(RecordText, SmallRecordsAndCompanionsFollowTheirForms) {
  // The two Category records differ in null against empty: an empty description prints nothing
  // after the colon, a missing one prints null. A companion instead separates Value(...) from
  // Value.absent(), and the one for categorys also lists a rowid that the record does not have.
  const struct {
    QString actual;
    const char* expected;
  } cases[] = {
      {SearchHistory{7, QStringLiteral("abc")}.toString(), "SearchHistory(id: 7, keyword: abc)"},
      {Category{100, QStringLiteral("abc"), QString("")}.toString(), "Category(id: 100, name: abc, description: )"},
      {Category{101, std::nullopt, std::nullopt}.toString(), "Category(id: 101, name: null, description: null)"},
      {SearchHistorysCompanion{{}, QStringLiteral("abc")}.toString(),
       "SearchHistorysCompanion(id: Value.absent(), keyword: Value(abc))"},
      {CategorysCompanion::insert(100).toString(),
       "CategorysCompanion(id: Value(100), name: Value.absent(), description: Value.absent(), rowid: Value.absent())"},
      {NeteAlbum{1, 2, 3, "a", "n", "c", "d"}.toString(),
       "NeteAlbum(id: 1, type: 2, index: 3, artist: a, name: n, cover: c, description: d)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

TEST(RecordText, DateTimesShowMillisecondsAndAZForUtc) {
  Audio a;
  // The 6 milliseconds must come out padded as .006, and the comma in the searched text proves
  // that nothing follows them, not even a Z.
  a.year = local(2024, 1, 2, 3, 4, 5, 6);
  EXPECT_TRUE(a.toString().contains(QStringLiteral("year: 2024-01-02 03:04:05.006,")));
  a.year = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
  EXPECT_TRUE(a.toString().contains(QStringLiteral("year: 1999-12-31 23:59:59.999Z,")));
}

TEST(RecordText, AudioCompanionShowsAbsentMembers) {
  AudiosCompanion c;
  c.favorite = true;
  const QString text = c.toString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("AudiosCompanion(id: Value.absent(), favorite: Value(true), year: Value.absent()")));
  // One of the 26 members is set, so 25 are absent.
  EXPECT_EQ(text.count(QStringLiteral("Value.absent()")), 25);
  // Absent members give no column at all, rather than a null, so an update made from them leaves
  // those columns alone. A bool becomes the integer 1.
  EXPECT_EQ(c.toColumns(), (ColumnValues{{QStringLiteral("favorite"), SqlValue(qint64(1))}}));
  EXPECT_TRUE(AudiosCompanion().toColumns().isEmpty());
}

TEST(RecordText, UserTextsNeverCarryTheSecrets) {
  User u{3, 7, QStringLiteral("http://h"), QStringLiteral("me"), QStringLiteral("pw-secret"), QStringLiteral("/"),
         QDateTime::fromSecsSinceEpoch(1, Qt::UTC), std::nullopt, QStringLiteral("at-secret"), QStringLiteral("rt-secret")};
  // The password and both tokens are left out of the text with their labels; they are not masked.
  // A new secret field has to be kept out of toString in the same way.
  const QString text = u.toString();
  EXPECT_EQ(text, QStringLiteral("User(id: 3, type: 7, serverUrl: http://h, username: me, musicPath: /, "
                                 "lastLogin: 1970-01-01 00:00:01.000Z, expires: null)"));
  // The empty braces stand in the place of expires, between lastLogin and the tokens.
  const QString companion = UsersCompanion::insert(7, u.serverUrl, u.username, u.password, u.musicPath, u.lastLogin,
                                                   {}, u.accessToken, u.refreshToken)
                                .toString();
  // Two labels are searched for as well as the three values, so printing "password: ***" would
  // fail too.
  for (const char* s : {"pw-secret", "at-secret", "rt-secret", "password", "accessToken"})
    EXPECT_FALSE(companion.contains(QLatin1String(s))) << s;
}

TEST(RecordJson, UsesFieldNamesAndMilliseconds) {
  User u{1, 0, "s", "u", "p", "/", QDateTime::fromSecsSinceEpoch(1, Qt::UTC), std::nullopt, std::nullopt, std::nullopt};
  const QJsonObject json = u.toJson();
  // JSON carries dates as milliseconds and columns carry whole seconds: the same lastLogin is 1000
  // here and 1 in the column list below.
  EXPECT_EQ(json.value(QStringLiteral("lastLogin")).toInteger(), 1000);
  EXPECT_TRUE(json.value(QStringLiteral("expires")).isNull());
  EXPECT_TRUE(json.contains(QStringLiteral("serverUrl")));
  EXPECT_TRUE(json.contains(QStringLiteral("musicPath")));
  // Position 6 is last_login, counted from 0. Leaving out nulls does not shift it, because the
  // null fields of this user all come after it.
  EXPECT_EQ(u.toColumns(true).value(6).second.toLongLong(), 1);

  Audio a;
  a.albumId = QStringLiteral("x");
  const QJsonObject aj = a.toJson();
  // JSON keeps null fields as keys, so the size stays 26 with only one text set.
  EXPECT_EQ(aj.size(), 26);
  EXPECT_EQ(aj.value(QStringLiteral("albumId")).toString(), QStringLiteral("x"));
  EXPECT_TRUE(aj.contains(QStringLiteral("sourceType")));
  EXPECT_TRUE(aj.contains(QStringLiteral("lastPlayed")));
}

TEST(RecordEquality, ComparesEveryFieldWithUtcAndLocalApart) {
  Audio a;
  Audio b;
  EXPECT_EQ(a, b);
  const QDateTime instant = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
  a.year = instant;
  // QDateTime's own == compares instants and would call these two equal, so the record has to
  // compare the time spec as well. The specs differ even on a machine whose local zone is UTC.
  b.year = instant.toLocalTime();
  EXPECT_NE(a, b);  // same instant, one UTC and one local
  b.year = instant;
  EXPECT_EQ(a, b);
  // Equal records must hash alike, or lookups in QHash and QSet would miss them.
  EXPECT_EQ(qHash(a), qHash(b));
  b.hash = 1;
  EXPECT_NE(a, b);

  // QString's == takes a null and an empty string as equal; the nullable field must still keep "no
  // value" and "empty text" apart.
  EXPECT_NE((Category{1, QStringLiteral("n"), std::nullopt}), (Category{1, QStringLiteral("n"), QString("")}));
}

// A nullable text answers as the std::optional<QString> it stands for, with
// one rule of its own: a null QString given as a value is the empty text.
TEST(NullableTextValue, AnswersAsTheOptionalItStandsFor) {
  // The second and third forms are a null and an empty QString. Both are present values and
  // compare equal, so only the first form counts as missing.
  const std::optional<QString> forms[] = {std::nullopt, QString(), QStringLiteral(""), QStringLiteral("x"),
                                          QStringLiteral("y")};
  for (const auto& a : forms) {
    const NullableText text(a);
    SCOPED_TRACE(a ? "\"" + a->toStdString() + "\"" + (a->isNull() ? " (null)" : "") : std::string("nullopt"));
    EXPECT_EQ(text.has_value(), a.has_value());
    EXPECT_EQ(std::optional<QString>(text), a);
    EXPECT_EQ(text == std::nullopt, !a);
    if (a) {
      // This holds for the null QString form as well: it is stored as a non-null empty text, since
      // a null inside would be confused with having no value.
      EXPECT_FALSE(text->isNull());
      EXPECT_EQ(text.value(), *a);
      EXPECT_EQ(text.value_or(QStringLiteral("z")), *a);
    } else {
      EXPECT_THROW((void)text.value(), std::bad_optional_access);
      EXPECT_EQ(text.value_or(QStringLiteral("z")), QStringLiteral("z"));
    }
    // Each form is compared with each other one and with itself, through all three kinds of
    // right-hand side: the type itself, an optional and a plain QString.
    for (const auto& b : forms) {
      EXPECT_EQ(text == NullableText(b), a == b);
      EXPECT_EQ(text == b, a == b);
      if (b) {
        EXPECT_EQ(text == *b, a == *b);
      }
    }
  }
  NullableText cleared(QStringLiteral("x"));
  cleared.reset();
  EXPECT_FALSE(cleared);
  // Comparing with "" would also succeed for a null string; the check on the next line is what
  // proves that emplace left a value behind.
  EXPECT_EQ(cleared.emplace(QString()), QStringLiteral(""));
  EXPECT_TRUE(cleared);
  // A separate has-value flag beside the QString would bring the type up to the size of the
  // optional and fail here, so the missing state must be kept within the string.
  EXPECT_LT(sizeof(NullableText), sizeof(std::optional<QString>));
}

TEST(RecordColumns, OmitNullsLeavesOutOnlyNullFields) {
  Audio a;
  a.title = QStringLiteral("t");
  // Only nulls are dropped. The id of -1 and the favorite of false are values, so they stay in,
  // and a caller that wants a generated id cannot rely on this flag to omit it.
  const ColumnValues kept = a.toColumns(true);
  QStringList names;
  for (const auto& [n, v] : kept) names.append(n);
  EXPECT_EQ(names, (QStringList{"id", "favorite", "title", "source_type"}));
  EXPECT_EQ(a.toColumns(false).size(), 26);
  // With nulls kept, each column stays at its fixed position and carries an SQL null.
  EXPECT_TRUE(a.toColumns(false).value(18).second.isNull());  // cover
}

TEST(RecordCopies, CopyWithKeepsTheIdAndChangesOnlyThePath) {
  User u{9, 1, "s", "u", "p", "/", QDateTime::currentDateTime(), std::nullopt, QString("a"), std::nullopt};
  // The copy is a new record: the id goes along with it, and the source keeps its old path.
  const User c = u.copyWith(QStringLiteral("/Music"));
  EXPECT_EQ(c.id, 9);
  EXPECT_EQ(c.musicPath, QStringLiteral("/Music"));
  EXPECT_EQ(u.musicPath, QStringLiteral("/"));
  NeteAlbum n{1, 2, 3, "a", "n", "c", "d"};
  // Each of the seven fields is present in the companion, so none is lost on the way to the
  // columns.
  EXPECT_EQ(n.toCompanion().toColumns().size(), 7);
}

TEST(DateEncoding, WholeSecondsFloorAndReadBackLocal) {
  // Seconds round down, not towards zero: 43200750 ms gives 43200, and -1500 ms gives -2 where
  // plain integer division would give -1. The last case is a whole second before 1970.
  const struct {
    QDateTime in;
    qint64 seconds;
  } cases[] = {
      {QDateTime::fromMSecsSinceEpoch(43200750, Qt::UTC), 43200},
      {QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC), -2},
      {QDateTime(QDate(1965, 5, 1), QTime(0, 0), Qt::UTC), -147398400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db_value::toSeconds(c.in), c.seconds) << c.in.toString(Qt::ISODateWithMs).toStdString();
    const QDateTime back = db_value::fromSeconds(c.seconds);
    // The spec is not stored, so a UTC input reads back as local time. The instant survives to the
    // second and its milliseconds are lost: 43200750 comes back as 43200000.
    EXPECT_EQ(back.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(back.toMSecsSinceEpoch(), c.seconds * 1000);
  }
}

// ---- descriptors: verification and mapping ----

TEST(Verification, ReportsMissingRequiredAndNullNonNullColumnsByFieldName) {
  const QString notNull = QStringLiteral(
      "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
  const QString required = QStringLiteral("This value was required, but isn't present");
  // With inserting true, a missing required column is a failure; with false, only the columns
  // given are checked. An audio id may be missing because SQLite generates it, and favorite
  // because it has a default, but categorys has no generated key and needs its id. The null
  // QStrings of the nete album count as texts, not as SQL nulls, or they would be reported too.
  const struct {
    const char* name;
    const TableInfo* table;
    ColumnValues values;
    bool inserting;
    QList<IntegrityFailure> expected;
  } cases[] = {
      {"audio insert without source type", &tables::audios(), {{"title", QString("t")}}, true, {{"sourceType", required}}},
      {"audio insert with source type", &tables::audios(), {{"source_type", qint64(0)}}, true, {}},
      {"favorite null", &tables::audios(), {{"favorite", SqlValue()}}, false, {{"favorite", notNull}}},
      {"user update with null password", &tables::users(), {{"password", SqlValue()}}, false, {{"password", notNull}}},
      {"user insert missing all", &tables::users(), {}, true,
       {{"type", required}, {"serverUrl", required}, {"username", required}, {"password", required},
        {"musicPath", required}, {"lastLogin", required}}},
      {"nete album insert missing index", &tables::neteAlbums(),
       {{"id", qint64(1)}, {"type", qint64(1)}, {"artist", QString()}, {"name", QString()}, {"cover", QString()},
        {"description", QString()}},
       true, {{"index", required}}},
      {"history needs a keyword", &tables::searchHistorys(), {}, true, {{"keyword", required}}},
      {"category needs an id", &tables::categorys(), {{"name", QString("n")}}, true, {{"id", required}}},
  };
  // The lists are compared in order, so failures must come in column order, as in the user insert
  // that misses everything.
  for (const auto& c : cases) EXPECT_EQ(c.table->validateIntegrity(c.values, c.inserting), c.expected) << c.name;
}

TEST(Verification, FailureTextNamesTheRowAndEachField) {
  // An empty companion lacks only source_type, so exactly one bullet line is expected after the
  // row's own text.
  const AudiosCompanion c;
  try {
    tables::audios().verifyOrThrow(c.toColumns(), true, c.toString());
    FAIL() << "no error";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Sorry, ") + c.toString() +
                               QStringLiteral(" cannot be used for that because: \n• sourceType: This value was "
                                              "required, but isn't present\n"));
  }
}

TEST(Mapping, PrefixedRowsAreReadUnderTheirPrefix) {
  // Keys have the form prefix, dot, column name, as a join with table aliases gives them. Columns
  // that are not in the row, such as album, are read as null when they are nullable.
  SqlRow row{{QStringLiteral("a1.id"), qint64(5)},
             {QStringLiteral("a1.favorite"), qint64(5)},
             {QStringLiteral("a1.source_type"), qint64(2)},
             {QStringLiteral("a1.year"), qint64(-147398400)},
             {QStringLiteral("a1.title"), QStringLiteral("t")}};
  const Audio a = tables::audios().map(row, QStringLiteral("a1"));
  EXPECT_EQ(a.id, 5);
  EXPECT_TRUE(a.favorite);  // any non-zero number reads as true
  EXPECT_EQ(a.sourceType, 2);
  EXPECT_EQ(a.title, QStringLiteral("t"));
  EXPECT_EQ(a.year->toMSecsSinceEpoch(), -147398400000);
  // Without the prefix the mapper looks for plain "id", which this row lacks, and a required
  // column that is not found is an error instead of a default.
  EXPECT_THROW(tables::audios().map(row), DatabaseError);
}

TEST(Mapping, NullInANonNullColumnFails) {
  // The key is there but its value is null; the same row maps once a text replaces it.
  SqlRow row{{QStringLiteral("id"), qint64(1)}, {QStringLiteral("keyword"), SqlValue()}};
  EXPECT_THROW(tables::searchHistorys().map(row), DatabaseError);
  row[QStringLiteral("keyword")] = QStringLiteral("k");
  EXPECT_EQ(tables::searchHistorys().map(row), (SearchHistory{1, QStringLiteral("k")}));
}

TEST(Enums, IndexesAndTextForms) {
  // These numbers pin the order of the enumerators. Adding one in the middle shifts those after it
  // and changes the numbers; 13 is already past the last source type and gives no value.
  EXPECT_EQ(toIndex(SourceType::subsonic), 12);
  EXPECT_EQ(toIndex(MusicType::online), 24);
  EXPECT_EQ(toIndex(PluginType::subsonic), 9);
  EXPECT_EQ(toIndex(GetDataType::favorite), 2);
  EXPECT_EQ(toString(SourceType::pan123), QStringLiteral("SourceType.pan123"));
  EXPECT_EQ(toString(GetDataType::search), QStringLiteral("GetDataType.search"));
  EXPECT_EQ(ListNumber::cloudScan(PluginType::quark), 15);
  EXPECT_EQ(ListNumber::of(MusicType::netease), 9);
  EXPECT_FALSE(sourceTypeFromIndex(13));
  EXPECT_EQ(pluginTypeFromIndex(7), PluginType::navidrome);
}

}  // namespace
