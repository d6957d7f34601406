/*
 * Turns database records and their companions into text, JSON and SQL column values, and compares
 * and hashes the records. The overloads text, json, sql, same and hashOf each handle a single
 * value; the builders TextForm, Columns and Hasher chain them over the fields of a row. Audio
 * feeds its fields through two macro lists, while the other types spell theirs out. A record
 * yields all its columns, or skips empty optionals on request; a companion yields only its present
 * members, so a present null is written and an absent member is not. Date-times are milliseconds
 * in JSON but whole seconds in SQL.
 */
#include "services/database/records.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QTimeZone>

#include <cmath>

// ---------------------------------------------------------------------------
// Value encodings

namespace db_value {

// The 999 makes the division round away from zero for negative input: -1 ms gives -(1000 / 1000) =
// -1, -1000 ms gives -(1999 / 1000) = -1, and -1001 ms gives -(2000 / 1000) = -2.
qint64 toSeconds(const QDateTime& dt) {
  const qint64 ms = dt.toMSecsSinceEpoch();
  // Floor division: 12:00:00.750 -> 12:00:00, and before 1970 the second the
  // instant lies in, not the one after it.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// The result is in local time whatever the stored value came from, so a UTC date-time that went
// through toSeconds comes back as the same second but is no longer equal under sameDateTime.
QDateTime fromSeconds(qint64 seconds) { return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime); }

QString dateTimeText(const QDateTime& dt) {
  // Reads the same as an empty optional in the text forms.
  if (!dt.isValid()) return QStringLiteral("null");
  const bool utc = dt.timeSpec() == Qt::UTC;
  QString text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  // Only UTC is marked; a date-time with another offset prints its own clock time without the
  // offset.
  if (utc) text += QLatin1Char('Z');
  return text;
}

// QDateTime's == compares instants only. The second test also tells UTC from the rest: 12:00 UTC
// and the same instant in local time are different here, just as their texts differ.
bool sameDateTime(const QDateTime& a, const QDateTime& b) {
  return a == b && (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC);
}

}  // namespace db_value

namespace {

// ---- text forms ----

QString text(qint64 v) { return QString::number(v); }
QString text(int v) { return QString::number(v); }
// Without this overload a bool would promote to int and print as 1 or 0.
QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString text(const QString& v) { return v; }
QString text(const QDateTime& v) { return db_value::dateTimeText(v); }
// The plain overloads have to stand above this template: for built-in types such as int the call
// inside finds only what was declared before it. The same holds for json and sql.
template <typename T>
QString text(const std::optional<T>& v) {
  return v ? text(*v) : QStringLiteral("null");
}

// Builds "Type(name: value, name: value)". Each step returns the builder itself, so a chain may
// start on a temporary; done hands out a new string, which outlives it.
struct TextForm {
  QString out;
  bool first = true;
  explicit TextForm(const char* type) : out(QLatin1String(type) + QLatin1Char('(')) {}
  template <typename T>
  TextForm& field(const char* name, const T& v) {
    if (!first) out += QStringLiteral(", ");
    first = false;
    out += QLatin1String(name) + QStringLiteral(": ") + text(v);
    return *this;
  }
  // Keeps the two kinds of nothing apart: a present null prints "Value(null)", a member that was
  // not set prints "Value.absent()".
  template <typename T>
  TextForm& member(const char* name, const Value<T>& v) {
    if (!first) out += QStringLiteral(", ");
    first = false;
    out += QLatin1String(name) + QStringLiteral(": ");
    out += v.present() ? QStringLiteral("Value(") + text(v.value()) + QLatin1Char(')') : QStringLiteral("Value.absent()");
    return *this;
  }
  QString done() { return out + QLatin1Char(')'); }
};

// ---- JSON forms ----

QJsonValue json(qint64 v) { return QJsonValue(v); }
QJsonValue json(int v) { return QJsonValue(v); }
QJsonValue json(bool v) { return QJsonValue(v); }
QJsonValue json(const QString& v) { return QJsonValue(v); }
// Milliseconds since the epoch, so JSON keeps the fraction that the SQL form drops, but not
// whether the value was UTC.
QJsonValue json(const QDateTime& v) { return QJsonValue(v.toMSecsSinceEpoch()); }
template <typename T>
QJsonValue json(const std::optional<T>& v) {
  // An explicit JSON null, so the key stays in the object.
  return v ? json(*v) : QJsonValue(QJsonValue::Null);
}

// ---- SQL values ----

SqlValue sql(qint64 v) { return SqlValue(v); }
// Integers and bools are all widened to qint64, so SqlValue sees one integer type.
SqlValue sql(int v) { return SqlValue(static_cast<qint64>(v)); }
SqlValue sql(bool v) { return SqlValue(static_cast<qint64>(v ? 1 : 0)); }
SqlValue sql(const QString& v) { return SqlValue(v); }
// An invalid date-time counts as no value, so verification refuses it where a value is required.
SqlValue sql(const QDateTime& v) { return v.isValid() ? SqlValue(db_value::toSeconds(v)) : SqlValue(); }
template <typename T>
SqlValue sql(const std::optional<T>& v) {
  return v ? sql(*v) : SqlValue();
}

// Collects (column, value) pairs in the order of the calls.
struct Columns {
  ColumnValues out;
  bool omitNulls = false;
  // Taken for fields that are not optional. It ignores omitNulls, so such a column is listed even
  // when sql makes a null of an invalid date-time.
  template <typename T>
  Columns& col(const char* name, const T& v) {
    out.append({QLatin1String(name), sql(v)});
    return *this;
  }
  // More specialised than the overload above, so it is chosen for each optional field; only here
  // does omitNulls have an effect.
  template <typename T>
  Columns& col(const char* name, const std::optional<T>& v) {
    if (!v && omitNulls) return *this;
    out.append({QLatin1String(name), sql(v)});
    return *this;
  }
  // Presence alone decides: a present null gives a pair with a null value, whatever omitNulls
  // says.
  template <typename T>
  Columns& member(const char* name, const Value<T>& v) {
    if (v.present()) out.append({QLatin1String(name), sql(v.value())});
    return *this;
  }
};

// ---- equality ----

bool same(const QDateTime& a, const QDateTime& b) { return db_value::sameDateTime(a, b); }
bool same(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Both are filled or both empty at this point; two empty ones are equal.
  return !a || db_value::sameDateTime(*a, *b);
}
template <typename T>
bool same(const T& a, const T& b) {
  return a == b;
}

// Leaves out the UTC flag that same checks. That keeps the hash rule: equal values share an
// instant and so a hash, and two that differ only in the flag merely collide.
size_t hashOf(const QDateTime& v, size_t seed) { return qHash(v.toMSecsSinceEpoch(), seed); }
template <typename T>
size_t hashOf(const T& v, size_t seed) {
  return qHash(v, seed);
}
template <typename T>
size_t hashOf(const std::optional<T>& v, size_t seed) {
  // An empty optional mixes in a fixed number instead of passing the seed through unchanged.
  return v ? hashOf(*v, seed) : qHash(0x5eed, seed);
}

// Chains field hashes: h(a)(b) hashes b with the result for a as its seed, so the order of the
// fields matters.
struct Hasher {
  size_t h;
  template <typename T>
  Hasher& operator()(const T& v) {
    // Both uses of h on the right read the value from before this field.
    h = hashOf(v, h) ^ (h * 31);
    return *this;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Audio

Audio Audio::empty() {
  // The "no track" value: an Audio with its default fields and hash -1. Equality includes the
  // hash, so an otherwise blank track with another hash does not equal it.
  Audio a;
  a.hash = -1;
  return a;
}

// Field names for text and JSON. This list also drives equality and the hash, so a field left out
// here would be ignored by all four without a compile error. Its order is the order of the text
// form.
#define LUMO_AUDIO_FIELDS(X)                                                                              \
  X(id, "id") X(favorite, "favorite") X(year, "year") X(language, "language") X(album, "album")            \
  X(artist, "artist") X(albumId, "albumId") X(artistId, "artistId") X(title, "title") X(letter, "letter") \
  X(trackNumber, "trackNumber") X(lyrics, "lyrics") X(bitrate, "bitrate") X(samplerate, "samplerate")     \
  X(suffix, "suffix") X(url, "url") X(size, "size") X(file, "file") X(cover, "cover") X(genre, "genre")   \
  X(duration, "duration") X(lastPlayed, "lastPlayed") X(category, "category") X(extra, "extra")           \
  X(sourceType, "sourceType") X(hash, "hash")

// The same fields under their SQL names, such as albumId as "album_id". A new field has to go into
// both lists, and AudiosCompanion needs a member of the same name, since its methods expand them
// too.
#define LUMO_AUDIO_COLUMNS(X)                                                                          \
  X(id, "id") X(favorite, "favorite") X(year, "year") X(language, "language") X(album, "album")         \
  X(artist, "artist") X(albumId, "album_id") X(artistId, "artist_id") X(title, "title")                 \
  X(letter, "letter") X(trackNumber, "track_number") X(lyrics, "lyrics") X(bitrate, "bitrate")          \
  X(samplerate, "samplerate") X(suffix, "suffix") X(url, "url") X(size, "size") X(file, "file")         \
  X(cover, "cover") X(genre, "genre") X(duration, "duration") X(lastPlayed, "last_played")               \
  X(category, "category") X(extra, "extra") X(sourceType, "source_type") X(hash, "hash")

bool Audio::operator==(const Audio& o) const {
  if (this == &o) return true;
// Expands to one test per field, so the comparison ends at the first difference.
#define X(f, n) \
  if (!same(f, o.f)) return false;
  LUMO_AUDIO_FIELDS(X)
#undef X
  return true;
}

QString Audio::toString() const {
  TextForm t("Audio");
#define X(f, n) t.field(n, f);
  LUMO_AUDIO_FIELDS(X)
#undef X
  return t.done();
}

QJsonObject Audio::toJson() const {
  QJsonObject o;
// Every field gets a key, empty ones with null. QJsonObject sorts its keys, so the order of the
// list does not show.
#define X(f, n) o.insert(QLatin1String(n), json(f));
  LUMO_AUDIO_FIELDS(X)
#undef X
  return o;
}

ColumnValues Audio::toColumns(bool omitNulls) const {
  // With omitNulls an empty optional field has no pair at all, so a statement built from the
  // result cannot set that column to null.
  Columns c{{}, omitNulls};
#define X(f, n) c.col(n, f);
  LUMO_AUDIO_COLUMNS(X)
#undef X
  return c.out;
}

// Walks the same list as operator==, which keeps equal tracks on equal hashes.
size_t qHash(const Audio& v, size_t seed) {
  Hasher h{seed};
#define X(f, n) h(v.f);
  LUMO_AUDIO_FIELDS(X)
#undef X
  return h.h;
}

// The argument replaces any sourceType already set in rest; the other members pass through. rest
// is a copy, so the caller's companion does not change.
AudiosCompanion AudiosCompanion::insert(int sourceType, AudiosCompanion rest) {
  rest.sourceType = sourceType;
  return rest;
}

ColumnValues AudiosCompanion::toColumns() const {
  Columns c;
#define X(f, n) c.member(n, f);
  LUMO_AUDIO_COLUMNS(X)
#undef X
  return c.out;
}

// Uses the field names ("albumId"), while toColumns above uses the column names ("album_id").
QString AudiosCompanion::toString() const {
  TextForm t("AudiosCompanion");
#define X(f, n) t.member(n, f);
  LUMO_AUDIO_FIELDS(X)
#undef X
  return t.done();
}

// ---------------------------------------------------------------------------
// Category

bool Category::operator==(const Category& o) const {
  // The address test only saves work when a record is compared with itself.
  return this == &o || (id == o.id && name == o.name && description == o.description);
}
QString Category::toString() const {
  return TextForm("Category").field("id", id).field("name", name).field("description", description).done();
}
QJsonObject Category::toJson() const {
  return {{QStringLiteral("id"), json(id)}, {QStringLiteral("name"), json(name)},
          {QStringLiteral("description"), json(description)}};
}
ColumnValues Category::toColumns(bool omitNulls) const {
  Columns c{{}, omitNulls};
  c.col("id", id).col("name", name).col("description", description);
  return c.out;
}
// Must cover no field that operator== leaves out, or equal records could hash differently.
size_t qHash(const Category& v, size_t seed) {
  Hasher h{seed};
  h(v.id)(v.name)(v.description);
  return h.h;
}

// The id is required; name and description may be passed as absent and then yield no column. rowid
// is not touched and keeps its default.
CategorysCompanion CategorysCompanion::insert(qint64 id, Value<std::optional<QString>> name,
                                              Value<std::optional<QString>> description) {
  CategorysCompanion c;
  c.id = id;
  c.name = std::move(name);
  c.description = std::move(description);
  return c;
}
ColumnValues CategorysCompanion::toColumns() const {
  Columns c;
  // rowid exists only in the companion; the columns of a Category record never contain it.
  c.member("id", id).member("name", name).member("description", description).member("rowid", rowid);
  return c.out;
}
QString CategorysCompanion::toString() const {
  return TextForm("CategorysCompanion")
      .member("id", id)
      .member("name", name)
      .member("description", description)
      .member("rowid", rowid)
      .done();
}

// ---------------------------------------------------------------------------
// SearchHistory

bool SearchHistory::operator==(const SearchHistory& o) const {
  return this == &o || (id == o.id && keyword == o.keyword);
}
QString SearchHistory::toString() const {
  return TextForm("SearchHistory").field("id", id).field("keyword", keyword).done();
}
QJsonObject SearchHistory::toJson() const {
  return {{QStringLiteral("id"), json(id)}, {QStringLiteral("keyword"), json(keyword)}};
}
ColumnValues SearchHistory::toColumns(bool omitNulls) const {
  Columns c{{}, omitNulls};
  c.col("id", id).col("keyword", keyword);
  return c.out;
}
size_t qHash(const SearchHistory& v, size_t seed) {
  Hasher h{seed};
  h(v.id)(v.keyword);
  return h.h;
}

// Unlike the companions of Category and NeteAlbum, this one has no rowid column.
ColumnValues SearchHistorysCompanion::toColumns() const {
  Columns c;
  c.member("id", id).member("keyword", keyword);
  return c.out;
}
QString SearchHistorysCompanion::toString() const {
  return TextForm("SearchHistorysCompanion").member("id", id).member("keyword", keyword).done();
}

// ---------------------------------------------------------------------------
// User

User User::copyWith(const QString& path) const {
  // Copies everything, password and tokens included, and then replaces the path. An empty path is
  // stored as given; it does not mean "keep the old one".
  User u = *this;
  u.musicPath = path;
  return u;
}

// Password and tokens count as well, so a renewed token makes the user a different value. The two
// date-times go through same and thus also differ when only one is UTC.
bool User::operator==(const User& o) const {
  if (this == &o) return true;
  return id == o.id && type == o.type && serverUrl == o.serverUrl && username == o.username &&
         password == o.password && musicPath == o.musicPath && same(lastLogin, o.lastLogin) &&
         same(expires, o.expires) && accessToken == o.accessToken && refreshToken == o.refreshToken;
}
// Leaves out password, accessToken and refreshToken, so two users that are not equal can print the
// same text.
QString User::toString() const {
  return TextForm("User")
      .field("id", id)
      .field("type", type)
      .field("serverUrl", serverUrl)
      .field("username", username)
      .field("musicPath", musicPath)
      .field("lastLogin", lastLogin)
      .field("expires", expires)
      .done();
}
// Contains the password and both tokens, which toString omits, so this form must not stand in for
// it in log output.
QJsonObject User::toJson() const {
  return {{QStringLiteral("id"), json(id)},
          {QStringLiteral("type"), json(type)},
          {QStringLiteral("serverUrl"), json(serverUrl)},
          {QStringLiteral("username"), json(username)},
          {QStringLiteral("password"), json(password)},
          {QStringLiteral("musicPath"), json(musicPath)},
          {QStringLiteral("lastLogin"), json(lastLogin)},
          {QStringLiteral("expires"), json(expires)},
          {QStringLiteral("accessToken"), json(accessToken)},
          {QStringLiteral("refreshToken"), json(refreshToken)}};
}
ColumnValues User::toColumns(bool omitNulls) const {
  Columns c{{}, omitNulls};
  c.col("id", id)
      .col("type", type)
      .col("server_url", serverUrl)
      .col("username", username)
      .col("password", password)
      .col("music_path", musicPath)
      .col("last_login", lastLogin)
      .col("expires", expires)
      .col("access_token", accessToken)
      .col("refresh_token", refreshToken);
  return c.out;
}
size_t qHash(const User& v, size_t seed) {
  Hasher h{seed};
  // lastLogin and expires enter by their instant only; users that are equal still get equal
  // hashes.
  h(v.id)(v.type)(v.serverUrl)(v.username)(v.password)(v.musicPath)(v.lastLogin)(v.expires)(v.accessToken)(
      v.refreshToken);
  return h.h;
}

// Everything a new row must be given comes as a plain argument; the last three may be absent. The
// id cannot be passed here and keeps its default, unlike in CategorysCompanion::insert.
UsersCompanion UsersCompanion::insert(int type, const QString& serverUrl, const QString& username,
                                      const QString& password, const QString& musicPath, const QDateTime& lastLogin,
                                      Value<std::optional<QDateTime>> expires,
                                      Value<std::optional<QString>> accessToken,
                                      Value<std::optional<QString>> refreshToken) {
  UsersCompanion c;
  c.type = type;
  c.serverUrl = serverUrl;
  c.username = username;
  c.password = password;
  c.musicPath = musicPath;
  c.lastLogin = lastLogin;
  c.expires = std::move(expires);
  c.accessToken = std::move(accessToken);
  c.refreshToken = std::move(refreshToken);
  return c;
}
ColumnValues UsersCompanion::toColumns() const {
  Columns c;
  c.member("id", id)
      .member("type", type)
      .member("server_url", serverUrl)
      .member("username", username)
      .member("password", password)
      .member("music_path", musicPath)
      .member("last_login", lastLogin)
      .member("expires", expires)
      .member("access_token", accessToken)
      .member("refresh_token", refreshToken);
  return c.out;
}
// As in User::toString, password and tokens are missing, and the text does not even show whether
// they are present.
QString UsersCompanion::toString() const {
  return TextForm("UsersCompanion")
      .member("id", id)
      .member("type", type)
      .member("serverUrl", serverUrl)
      .member("username", username)
      .member("musicPath", musicPath)
      .member("lastLogin", lastLogin)
      .member("expires", expires)
      .done();
}

// ---------------------------------------------------------------------------
// NeteAlbum

NeteAlbumsCompanion NeteAlbum::toCompanion() const {
  // Copies the seven fields of the record; rowid has no counterpart there and keeps its default.
  NeteAlbumsCompanion c;
  c.id = id;
  c.type = type;
  c.index = index;
  c.artist = artist;
  c.name = name;
  c.cover = cover;
  c.description = description;
  return c;
}
bool NeteAlbum::operator==(const NeteAlbum& o) const {
  return this == &o || (id == o.id && type == o.type && index == o.index && artist == o.artist && name == o.name &&
                        cover == o.cover && description == o.description);
}
QString NeteAlbum::toString() const {
  return TextForm("NeteAlbum")
      .field("id", id)
      .field("type", type)
      .field("index", index)
      .field("artist", artist)
      .field("name", name)
      .field("cover", cover)
      .field("description", description)
      .done();
}
QJsonObject NeteAlbum::toJson() const {
  return {{QStringLiteral("id"), json(id)},         {QStringLiteral("type"), json(type)},
          {QStringLiteral("index"), json(index)},   {QStringLiteral("artist"), json(artist)},
          {QStringLiteral("name"), json(name)},     {QStringLiteral("cover"), json(cover)},
          {QStringLiteral("description"), json(description)}};
}
ColumnValues NeteAlbum::toColumns(bool omitNulls) const {
  Columns c{{}, omitNulls};
  // "index" is a reserved word in SQL, so a statement built from these names has to quote it.
  c.col("id", id)
      .col("type", type)
      .col("index", index)
      .col("artist", artist)
      .col("name", name)
      .col("cover", cover)
      .col("description", description);
  return c.out;
}
size_t qHash(const NeteAlbum& v, size_t seed) {
  Hasher h{seed};
  // The same seven fields as in operator==; a new field belongs in both.
  h(v.id)(v.type)(v.index)(v.artist)(v.name)(v.cover)(v.description);
  return h.h;
}

ColumnValues NeteAlbumsCompanion::toColumns() const {
  Columns c;
  c.member("id", id)
      .member("type", type)
      .member("index", index)
      .member("artist", artist)
      .member("name", name)
      .member("cover", cover)
      .member("description", description)
      .member("rowid", rowid);
  return c.out;
}
// Lists rowid too, so the text shows each member that toColumns may write.
QString NeteAlbumsCompanion::toString() const {
  return TextForm("NeteAlbumsCompanion")
      .member("id", id)
      .member("type", type)
      .member("index", index)
      .member("artist", artist)
      .member("name", name)
      .member("cover", cover)
      .member("description", description)
      .member("rowid", rowid)
      .done();
}
