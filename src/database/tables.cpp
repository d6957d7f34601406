/*
 * Describes the five tables of the library file as data, and derives from that one description the
 * SQL that creates them, the checks on values before a write and the decoding of rows into
 * records. Each table is built at its first use from a short column list and then lives as long as
 * the program. Column order is a contract: rows are decoded by column position, so moving or
 * inserting a column means changing the matching map() too, except for audios, whose members are
 * looked up by column name.
 */
#include "database/tables.h"

namespace {

// Given for a NULL passed explicitly; kRequired is for a value left out of an insert.
const QString kNotNullable = QStringLiteral(
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
const QString kRequired = QStringLiteral("This value was required, but isn't present");

// One column as written in the lists below. The last three members may be left off; a column with
// a constraint but no default passes nullptr in the default's place, as the id columns do.
struct Col {
  const char* name;
  const char* field;
  ColumnKind kind;
  bool nullable;
  bool required;
  const char* defaultLiteral = nullptr;
  const char* constraint = nullptr;
  bool autoIncrement = false;
};

QList<ColumnInfo> columnsOf(const char* table, std::initializer_list<Col> cols) {
  QList<ColumnInfo> out;
  for (const Col& c : cols) {
    ColumnInfo info;
    info.name = QLatin1String(c.name);
    info.table = QLatin1String(table);
    info.fieldName = QLatin1String(c.field);
    info.kind = c.kind;
    info.nullable = c.nullable;
    info.requiredOnInsert = c.required;
    // Left unset when there is none, because definition() writes a DEFAULT clause whenever it is
    // set.
    if (c.defaultLiteral) info.defaultLiteral = QLatin1String(c.defaultLiteral);
    if (c.constraint) info.constraint = QString::fromUtf8(c.constraint);
    info.autoIncrement = c.autoIncrement;
    out.append(info);
  }
  return out;
}

// A table's name is written once and given to each of its columns too.
template <typename R>
Table<R> define(const char* name, const QString& primaryKey, std::initializer_list<Col> cols) {
  return Table<R>(QLatin1String(name), columnsOf(name, cols), primaryKey);
}

constexpr auto I = ColumnKind::integer;
constexpr auto T = ColumnKind::text;
constexpr auto B = ColumnKind::boolean;
constexpr auto D = ColumnKind::dateTime;
// SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY, and with it does not hand out the
// id of a deleted row again.
constexpr const char* kIdKey = "PRIMARY KEY AUTOINCREMENT";

// ---- decoding of raw values ----

qint64 asInt(const SqlValue& v) { return v.toLongLong(); }
// Any number but 0 counts as true.
bool asBool(const SqlValue& v) { return v.toLongLong() != 0; }
QString asText(const SqlValue& v) { return v.toString(); }
// Dates are kept as a count of seconds, hence the INTEGER type that definition() gives them.
QDateTime asDate(const SqlValue& v) { return db_value::fromSeconds(v.toLongLong()); }

// NULL is tested before decoding, so that an absent value stays distinct from a stored 0 or an
// empty text.
std::optional<qint64> optInt(const SqlValue& v) { return v.isNull() ? std::nullopt : std::optional(asInt(v)); }
std::optional<QString> optText(const SqlValue& v) { return v.isNull() ? std::nullopt : std::optional(asText(v)); }
std::optional<QDateTime> optDate(const SqlValue& v) { return v.isNull() ? std::nullopt : std::optional(asDate(v)); }

// "a" becomes "a.", to match row keys such as "a.id"; without a prefix the keys are the bare
// column names.
QString prefixOf(const std::optional<QString>& tablePrefix) {
  return tablePrefix ? *tablePrefix + QLatin1Char('.') : QString();
}

}  // namespace

// For the favorite column of audios this gives: "favorite" INTEGER NOT NULL DEFAULT 0 CHECK
// ("favorite" IN (0, 1)).
QString ColumnInfo::definition() const {
  // Indexed by the number of the ColumnKind, so the entries must keep the enum's order and a new
  // kind needs an entry here. Booleans and dates are stored as integers.
  static const char* kTypes[] = {"INTEGER", "TEXT", "INTEGER", "INTEGER"};
  QString def = QLatin1Char('"') + name + QStringLiteral("\" ") + QLatin1String(kTypes[static_cast<int>(kind)]);
  def += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
  // The literal goes in as it stands: a text default would have to bring its own SQL quotes.
  if (defaultLiteral) def += QStringLiteral(" DEFAULT ") + *defaultLiteral;
  if (!constraint.isEmpty()) def += QLatin1Char(' ') + constraint;
  return def;
}

TableInfo::TableInfo(QString name, QList<ColumnInfo> columns, QString primaryKey)
    : name_(std::move(name)), columns_(std::move(columns)), primaryKey_(std::move(primaryKey)) {}

// Exact, case-sensitive match on the SQL name. The pointer leads into this table's own list, so it
// is valid only as long as the table; nullptr when no column has the name.
const ColumnInfo* TableInfo::column(const QString& sqlName) const {
  for (const auto& c : columns_)
    if (c.name == sqlName) return &c;
  return nullptr;
}

// An existing table is left as it is, so a column added to a list below does not reach older files
// through this statement. The primary key comes from the column's constraint, not from
// primaryKey_.
QString TableInfo::createStatement() const {
  QStringList defs;
  for (const auto& c : columns_) defs.append(c.definition());
  return QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + name_ + QStringLiteral("\" (") +
         defs.join(QStringLiteral(", ")) + QStringLiteral(");");
}

// Walks the columns, not the values: a value whose name matches no column goes unnoticed. With
// isInserting false, absent columns are accepted, as an update may name just a few.
QList<IntegrityFailure> TableInfo::validateIntegrity(const ColumnValues& values, bool isInserting) const {
  QList<IntegrityFailure> failures;
  for (const auto& c : columns_) {
    const SqlValue* given = nullptr;
    // No break at a match: if a name came twice, the last value would count.
    for (const auto& [name, value] : values)
      if (name == c.name) given = &value;
    if (given) {
      // A default does not excuse an explicit NULL. An audio inserted without favorite passes and
      // gets 0 from SQLite, but one with favorite set to NULL fails here.
      if (given->isNull() && !c.nullable) failures.append({c.fieldName, kNotNullable});
    } else if (isInserting && c.requiredOnInsert) {
      failures.append({c.fieldName, kRequired});
    }
  }
  return failures;
}

// Gathers every failure into one message, so a caller sees all the bad fields at once.
void TableInfo::verifyOrThrow(const ColumnValues& values, bool isInserting, const QString& subject) const {
  const auto failures = validateIntegrity(values, isInserting);
  if (failures.isEmpty()) return;
  QString message = QStringLiteral("Sorry, ") + subject + QStringLiteral(" cannot be used for that because: \n");
  for (const auto& f : failures) message += QStringLiteral("• ") + f.field + QStringLiteral(": ") + f.message + QLatin1Char('\n');
  throw DatabaseError(message);
}

// The one place where map() reads a row. It refuses NULL in a column declared NOT NULL, so the
// plain decoders see real values there; in a nullable column the NULL is passed on for the
// optional decoders.
SqlValue TableInfo::raw(const SqlRow& row, const QString& prefix, int columnIndex) const {
  const ColumnInfo& c = columns_.at(columnIndex);
  const SqlValue v = row.value(prefix + c.name);
  if (v.isNull() && !c.nullable)
    throw DatabaseError(QStringLiteral("Could not map %1: column %2%3 is NULL or missing").arg(name_, prefix, c.name));
  return v;
}

// A raw value into the member that holds its column.
static void assign(qint64& to, const SqlValue& v) { to = asInt(v); }
static void assign(bool& to, const SqlValue& v) { to = asBool(v); }
// The member's type picks the overload, and so the decoding. A record field of a new type needs
// its own overload, or map() for Audio does not compile.
static void assign(int& to, const SqlValue& v) { to = static_cast<int>(asInt(v)); }
static void assign(std::optional<qint64>& to, const SqlValue& v) { to = optInt(v); }
static void assign(NullableText& to, const SqlValue& v) { to = optText(v); }
static void assign(std::optional<QDateTime>& to, const SqlValue& v) { to = optDate(v); }

// Column i of audios() goes into member i of audioMembers(). Both have the same order and length
// because the second is built from the first.
template <>
Audio Table<Audio>::map(const SqlRow& row, const std::optional<QString>& tablePrefix) const {
  const QString p = prefixOf(tablePrefix);
  const auto& members = tables::audioMembers();
  Audio a;
  for (int i = 0; i < static_cast<int>(members.size()); ++i) {
    const SqlValue v = raw(row, p, i);
    // The list holds pointers to members of different types; visit recovers the type, and a.*m is
    // then the field to fill.
    std::visit([&](auto m) { assign(a.*m, v); }, members[static_cast<size_t>(i)]);
  }
  return a;
}

// The numbers are positions in the list in categorys(), here and in the other map() functions
// below: 0 is id, 1 is name, 2 is description.
template <>
Category Table<Category>::map(const SqlRow& row, const std::optional<QString>& tablePrefix) const {
  const QString p = prefixOf(tablePrefix);
  Category c;
  c.id = asInt(raw(row, p, 0));
  c.name = optText(raw(row, p, 1));
  c.description = optText(raw(row, p, 2));
  return c;
}

template <>
SearchHistory Table<SearchHistory>::map(const SqlRow& row, const std::optional<QString>& tablePrefix) const {
  const QString p = prefixOf(tablePrefix);
  SearchHistory s;
  s.id = asInt(raw(row, p, 0));
  s.keyword = asText(raw(row, p, 1));
  return s;
}

// The password and tokens come out as the row holds them; nothing is unsealed here.
template <>
User Table<User>::map(const SqlRow& row, const std::optional<QString>& tablePrefix) const {
  const QString p = prefixOf(tablePrefix);
  User u;
  u.id = asInt(raw(row, p, 0));
  u.type = static_cast<int>(asInt(raw(row, p, 1)));
  u.serverUrl = asText(raw(row, p, 2));
  u.username = asText(raw(row, p, 3));
  u.password = asText(raw(row, p, 4));
  u.musicPath = asText(raw(row, p, 5));
  // last_login is NOT NULL, so it is decoded directly; expires and both tokens may be NULL and
  // stay unset then.
  u.lastLogin = asDate(raw(row, p, 6));
  u.expires = optDate(raw(row, p, 7));
  u.accessToken = optText(raw(row, p, 8));
  u.refreshToken = optText(raw(row, p, 9));
  return u;
}

// No column of this table is nullable, so a single NULL makes the whole row throw.
template <>
NeteAlbum Table<NeteAlbum>::map(const SqlRow& row, const std::optional<QString>& tablePrefix) const {
  const QString p = prefixOf(tablePrefix);
  NeteAlbum n;
  n.id = asInt(raw(row, p, 0));
  n.type = static_cast<int>(asInt(raw(row, p, 1)));
  n.index = static_cast<int>(asInt(raw(row, p, 2)));
  n.artist = asText(raw(row, p, 3));
  n.name = asText(raw(row, p, 4));
  n.cover = asText(raw(row, p, 5));
  n.description = asText(raw(row, p, 6));
  return n;
}

namespace tables {

// Callers may compare the address to recognise a table, as salvageRows does, so the one static
// object must be returned by reference. The table has no primary key: the inserter must supply the
// id, and the schema does not keep it unique.
const CategorysTable& categorys() {
  static const CategorysTable t = define<Category>("categorys", QString(),
                                                   {{"id", "id", I, false, true},
                                                    {"name", "name", T, true, false},
                                                    {"description", "description", T, true, false}});
  return t;
}

// Neither id nor favorite is required on insert although both are NOT NULL: SQLite assigns the
// first and the default fills the second. source_type has no such fallback and must be given.
const AudiosTable& audios() {
  static const AudiosTable t = define<Audio>("audios", QStringLiteral("id"),
                                             {{"id", "id", I, false, false, nullptr, kIdKey, true},
                                              {"favorite", "favorite", B, false, false, "0", "CHECK (\"favorite\" IN (0, 1))"},
                                              {"year", "year", D, true, false},
                                              {"language", "language", T, true, false},
                                              {"album", "album", T, true, false},
                                              {"artist", "artist", T, true, false},
                                              {"album_id", "albumId", T, true, false},
                                              {"artist_id", "artistId", T, true, false},
                                              {"title", "title", T, true, false},
                                              {"letter", "letter", T, true, false},
                                              {"track_number", "trackNumber", I, true, false},
                                              {"lyrics", "lyrics", T, true, false},
                                              {"bitrate", "bitrate", I, true, false},
                                              {"samplerate", "samplerate", I, true, false},
                                              {"suffix", "suffix", T, true, false},
                                              {"url", "url", T, true, false},
                                              {"size", "size", I, true, false},
                                              {"file", "file", T, true, false},
                                              {"cover", "cover", T, true, false},
                                              {"genre", "genre", T, true, false},
                                              {"duration", "duration", I, true, false},
                                              {"last_played", "lastPlayed", D, true, false},
                                              {"category", "category", I, true, false, nullptr, "REFERENCES categorys (id)"},
                                              {"extra", "extra", T, true, false},
                                              {"source_type", "sourceType", I, false, true},
                                              {"hash", "hash", I, true, false}});
  return t;
}

const SearchHistorysTable& searchHistorys() {
  static const SearchHistorysTable t = define<SearchHistory>("search_historys", QStringLiteral("id"),
                                                             {{"id", "id", I, false, false, nullptr, kIdKey, true},
                                                              {"keyword", "keyword", T, false, true}});
  return t;
}

// Seven of the ten columns are NOT NULL; of these only id may be left out of an insert.
const UsersTable& users() {
  static const UsersTable t = define<User>("users", QStringLiteral("id"),
                                           {{"id", "id", I, false, false, nullptr, kIdKey, true},
                                            {"type", "type", I, false, true},
                                            {"server_url", "serverUrl", T, false, true},
                                            {"username", "username", T, false, true},
                                            {"password", "password", T, false, true},
                                            {"music_path", "musicPath", T, false, true},
                                            {"last_login", "lastLogin", D, false, true},
                                            {"expires", "expires", D, true, false},
                                            {"access_token", "accessToken", T, true, false},
                                            {"refresh_token", "refreshToken", T, true, false}});
  return t;
}

// "index" is an SQL keyword and works as a column name only because definition() quotes names;
// handwritten SQL must quote it too. As in categorys, the id is supplied by the inserter and not
// kept unique.
const NeteAlbumsTable& neteAlbums() {
  static const NeteAlbumsTable t = define<NeteAlbum>("nete_albums", QString(),
                                                     {{"id", "id", I, false, true},
                                                      {"type", "type", I, false, true},
                                                      {"index", "index", I, false, true},
                                                      {"artist", "artist", T, false, true},
                                                      {"name", "name", T, false, true},
                                                      {"cover", "cover", T, false, true},
                                                      {"description", "description", T, false, true}});
  return t;
}

// Looked up by column name once, then used by position, which spares map() a search per field and
// row. Deriving the list from audios() keeps the positions in step when columns move.
const std::vector<AudioMember>& audioMembers() {
  static const std::vector<AudioMember> members = [] {
    std::vector<AudioMember> out;
    for (const ColumnInfo& c : audios().columns()) out.push_back(audioMember(c.name));
    return out;
  }();
  return members;
}

// categorys stands before audios, whose category column refers to it; salvageRows copies in this
// order, so lists arrive before their tracks. A table left out here is not salvaged. The pointers
// lead to the static tables and are not owned by the caller.
QList<const TableInfo*> allSchemaEntities() {
  return {&categorys(), &audios(), &searchHistorys(), &users(), &neteAlbums()};
}

}  // namespace tables
