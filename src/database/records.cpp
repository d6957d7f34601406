/*
 * Gives the row records and their companions hashes, text forms, JSON, SQL column values and
 * record equality from one field list per table. A Fields<...>::each walk hands a visitor the
 * name, column, member pointer and shown flag of each field. The visitors leave the encoding of a
 * single value to the overloads of same, text, json, sql and hashOf. Most public methods further
 * down are one-line calls into these templates. A field left out of its list would drop out of all
 * these forms without a compile error.
 */
#include "database/records.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QTimeZone>

#include <cmath>

// ---------------------------------------------------------------------------
// Value encodings

namespace db_value {

qint64 toSeconds(const QDateTime& dt) {
  // For example, -500 ms gives -((500 + 999) / 1000) = -1, and -1000 ms gives -(1999 / 1000) = -1,
  // so a whole second is not moved.
  const qint64 ms = dt.toMSecsSinceEpoch();
  // Floor division: 12:00:00.750 -> 12:00:00, and before 1970 the second the
  // instant lies in, not the one after it.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// The result is local time with zero milliseconds, so a UTC value, or one with a fraction, that
// was stored and read back no longer equals the original under sameDateTime.
QDateTime fromSeconds(qint64 seconds) { return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime); }

QString dateTimeText(const QDateTime& dt) {
  if (!dt.isValid()) return QStringLiteral("null");
  const bool utc = dt.timeSpec() == Qt::UTC;
  QString text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  if (utc) text += QLatin1Char('Z');
  return text;
}

bool sameDateTime(const QDateTime& a, const QDateTime& b) {
  return a == b && (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC);
}

}  // namespace db_value

namespace {

// ---- text forms ----

QString text(qint64 v) { return QString::number(v); }
QString text(int v) { return QString::number(v); }
QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString text(const QString& v) { return v; }
QString text(const QDateTime& v) { return db_value::dateTimeText(v); }
// The call inside picks among the overloads declared above this template, so a new value type
// needs its text overload placed above it. The same holds for json and sql below.
template <typename T>
QString text(const std::optional<T>& v) {
  return v ? text(*v) : QStringLiteral("null");
}
QString text(const NullableText& v) { return v ? *v : QStringLiteral("null"); }

// Builds "Type(name: value, name: value)" piece by piece. `first` keeps the separator away from
// the opening bracket, and done() adds the closing one to a copy, so more members can be appended
// until then.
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
  // A companion member shows one of three states: Value.absent(), Value(null) for a present null,
  // or a value such as Value(7).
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
// JSON keeps the milliseconds, unlike the SQL form, which cuts to whole seconds.
QJsonValue json(const QDateTime& v) { return QJsonValue(v.toMSecsSinceEpoch()); }
template <typename T>
QJsonValue json(const std::optional<T>& v) {
  return v ? json(*v) : QJsonValue(QJsonValue::Null);
}
QJsonValue json(const NullableText& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

// ---- SQL values ----

SqlValue sql(qint64 v) { return SqlValue(v); }
SqlValue sql(int v) { return SqlValue(static_cast<qint64>(v)); }
SqlValue sql(bool v) { return SqlValue(static_cast<qint64>(v ? 1 : 0)); }
SqlValue sql(const QString& v) { return SqlValue(v); }
// An invalid date-time counts as no value, so verification refuses it where a value is required.
SqlValue sql(const QDateTime& v) { return v.isValid() ? SqlValue(db_value::toSeconds(v)) : SqlValue(); }
template <typename T>
SqlValue sql(const std::optional<T>& v) {
  return v ? sql(*v) : SqlValue();
}
SqlValue sql(const NullableText& v) { return v ? SqlValue(*v) : SqlValue(); }

// Collects (column, value) pairs in call order. omitNulls concerns only the std::optional and
// NullableText overloads of col; a plain field is appended whatever it holds, so an invalid
// lastLogin still gives a NULL entry.
struct Columns {
  ColumnValues out;
  bool omitNulls = false;
  template <typename T>
  Columns& col(const char* name, const T& v) {
    out.append({QLatin1String(name), sql(v)});
    return *this;
  }
  template <typename T>
  Columns& col(const char* name, const std::optional<T>& v) {
    if (!v && omitNulls) return *this;
    out.append({QLatin1String(name), sql(v)});
    return *this;
  }
  Columns& col(const char* name, const NullableText& v) {
    if (!v && omitNulls) return *this;
    out.append({QLatin1String(name), sql(v)});
    return *this;
  }
  // Whether the value is null plays no part here: a title set to std::nullopt appends NULL, while
  // an absent title appends nothing, whatever omitNulls says.
  template <typename T>
  Columns& member(const char* name, const Value<T>& v) {
    if (v.present()) out.append({QLatin1String(name), sql(v.value())});
    return *this;
  }
};

// ---- equality ----

bool same(const QDateTime& a, const QDateTime& b) { return db_value::sameDateTime(a, b); }
// The date-time overloads win over the template below, so records tell UTC from local time.
// Companions compare with Value's ==, which goes by the instant alone.
bool same(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || db_value::sameDateTime(*a, *b);
}
template <typename T>
bool same(const T& a, const T& b) {
  return a == b;
}

// Hashing only the instant keeps the rule that equal values hash equally. A UTC and a local value
// of one instant share a hash though they are unequal, which is just a collision.
size_t hashOf(const QDateTime& v, size_t seed) { return qHash(v.toMSecsSinceEpoch(), seed); }
template <typename T>
size_t hashOf(const T& v, size_t seed) {
  return qHash(v, seed);
}
template <typename T>
size_t hashOf(const std::optional<T>& v, size_t seed) {
  return v ? hashOf(*v, seed) : qHash(0x5eed, seed);
}
size_t hashOf(const NullableText& v, size_t seed) { return v ? qHash(*v, seed) : qHash(0x5eed, seed); }

// Chains the fields: the hash so far seeds the next field's hash and is also mixed in times 31.
// Order therefore counts, and a record with artist and title swapped normally gets another hash.
struct Hasher {
  size_t h;
  template <typename T>
  Hasher& operator()(const T& v) {
    h = hashOf(v, h) ^ (h * 31);
    return *this;
  }
};

// ---- one field list per record ----
//
// Each record names its fields once, in column order: the name its text and
// JSON forms use, its column, the member, and whether the text form shows it
// (secrets never go into a text form, which may end up in a log). The same
// list serves the record and its companion, whose members have the same names.

template <typename T>
constexpr bool isValue = false;
template <typename T>
constexpr bool isValue<Value<T>> = true;

constexpr bool kShown = true;
constexpr bool kSecret = false;

// Declared without a body, so using a type that has no field list fails to compile. each takes the
// owner type R as a parameter, which lets &R::title name a member of the record or of its
// companion.
template <typename R>
struct Fields;

template <typename R>
bool sameFields(const R& a, const R& b) {
  bool equal = true;
  // The walk cannot stop early, but once `equal` is false the && skips the remaining comparisons.
  Fields<R>::template each<R>([&](const char*, const char*, auto m, bool) { equal = equal && same(a.*m, b.*m); });
  return equal;
}

template <typename R>
TextForm textOf(const char* type, const R& r) {
  TextForm t(type);
  Fields<R>::template each<R>([&](const char* name, const char*, auto m, bool shown) {
    if (!shown) return;
    if constexpr (isValue<std::decay_t<decltype(r.*m)>>) {
      t.member(name, r.*m);
    } else {
      t.field(name, r.*m);
    }
  });
  // The closing bracket is still missing, so that callers can append rowid before done().
  return t;
}

template <typename R>
QJsonObject jsonOf(const R& r) {
  QJsonObject o;
  Fields<R>::template each<R>(
      [&](const char* name, const char*, auto m, bool) { o.insert(QLatin1String(name), json(r.*m)); });
  return o;
}

template <typename R>
Columns columnsOf(const R& r, bool omitNulls = false) {
  // For companions omitNulls has no effect, because Columns::member does not look at it. For a
  // record it does: Audio::empty() gives just id -1, favorite 0, source_type 0 and hash -1 with
  // omitNulls, and all 26 columns without it.
  Columns c{{}, omitNulls};
  Fields<R>::template each<R>([&](const char*, const char* column, auto m, bool) {
    if constexpr (isValue<std::decay_t<decltype(r.*m)>>) {
      c.member(column, r.*m);
    } else {
      c.col(column, r.*m);
    }
  });
  return c;
}

template <typename R>
size_t hashOfFields(const R& r, size_t seed) {
  Hasher h{seed};
  Fields<R>::template each<R>([&](const char*, const char*, auto m, bool) { h(r.*m); });
  return h.h;
}

// ---- the lists ----

template <>
struct Fields<Audio> {
  // The first name goes to text and JSON, the second to SQL and audioMember. A new entry needs a
  // member of that name in both Audio and AudiosCompanion, since the same lines are compiled for
  // each.
  template <typename R, typename V>
  static void each(V&& v) {
    v("id", "id", &R::id, kShown);
    v("favorite", "favorite", &R::favorite, kShown);
    v("year", "year", &R::year, kShown);
    v("language", "language", &R::language, kShown);
    v("album", "album", &R::album, kShown);
    v("artist", "artist", &R::artist, kShown);
    v("albumId", "album_id", &R::albumId, kShown);
    v("artistId", "artist_id", &R::artistId, kShown);
    v("title", "title", &R::title, kShown);
    v("letter", "letter", &R::letter, kShown);
    v("trackNumber", "track_number", &R::trackNumber, kShown);
    v("lyrics", "lyrics", &R::lyrics, kShown);
    v("bitrate", "bitrate", &R::bitrate, kShown);
    v("samplerate", "samplerate", &R::samplerate, kShown);
    v("suffix", "suffix", &R::suffix, kShown);
    v("url", "url", &R::url, kShown);
    v("size", "size", &R::size, kShown);
    v("file", "file", &R::file, kShown);
    v("cover", "cover", &R::cover, kShown);
    v("genre", "genre", &R::genre, kShown);
    v("duration", "duration", &R::duration, kShown);
    v("lastPlayed", "last_played", &R::lastPlayed, kShown);
    v("category", "category", &R::category, kShown);
    v("extra", "extra", &R::extra, kShown);
    v("sourceType", "source_type", &R::sourceType, kShown);
    v("hash", "hash", &R::hash, kShown);
  }
};
// Inherits the list; each<AudiosCompanion> then resolves the same names to Value members.
template <>
struct Fields<AudiosCompanion> : Fields<Audio> {};

template <>
struct Fields<Category> {
  template <typename R, typename V>
  static void each(V&& v) {
    v("id", "id", &R::id, kShown);
    v("name", "name", &R::name, kShown);
    v("description", "description", &R::description, kShown);
  }
};
// rowid is not in the shared list because Category has no such member; the companion's methods
// append it.
template <>
struct Fields<CategorysCompanion> : Fields<Category> {};

template <>
struct Fields<SearchHistory> {
  template <typename R, typename V>
  static void each(V&& v) {
    v("id", "id", &R::id, kShown);
    v("keyword", "keyword", &R::keyword, kShown);
  }
};
template <>
struct Fields<SearchHistorysCompanion> : Fields<SearchHistory> {};

template <>
struct Fields<User> {
  template <typename R, typename V>
  static void each(V&& v) {
    v("id", "id", &R::id, kShown);
    v("type", "type", &R::type, kShown);
    v("serverUrl", "server_url", &R::serverUrl, kShown);
    v("username", "username", &R::username, kShown);
    // kSecret affects textOf alone: the password still takes part in JSON, columns, equality and
    // the hash.
    v("password", "password", &R::password, kSecret);
    v("musicPath", "music_path", &R::musicPath, kShown);
    v("lastLogin", "last_login", &R::lastLogin, kShown);
    v("expires", "expires", &R::expires, kShown);
    v("accessToken", "access_token", &R::accessToken, kSecret);
    v("refreshToken", "refresh_token", &R::refreshToken, kSecret);
  }
};
template <>
struct Fields<UsersCompanion> : Fields<User> {};

template <>
struct Fields<NeteAlbum> {
  template <typename R, typename V>
  static void each(V&& v) {
    v("id", "id", &R::id, kShown);
    v("type", "type", &R::type, kShown);
    v("index", "index", &R::index, kShown);
    v("artist", "artist", &R::artist, kShown);
    v("name", "name", &R::name, kShown);
    v("cover", "cover", &R::cover, kShown);
    v("description", "description", &R::description, kShown);
  }
};
template <>
struct Fields<NeteAlbumsCompanion> : Fields<NeteAlbum> {};

}  // namespace

// ---------------------------------------------------------------------------
// Audio

int indexByHash(const QList<Audio>& tracks, std::optional<qint64> hash) {
  // An empty `hash` equals an empty track hash, so std::nullopt finds the first track without an
  // identity rather than nothing.
  for (qsizetype i = 0; i < tracks.size(); ++i)
    if (tracks[i].hash == hash) return static_cast<int>(i);
  return -1;
}

// Walks Audio's field list and compares SQL names, so "album_id" gives &Audio::albumId while
// "albumId" throws.
AudioMember audioMember(QStringView column) {
  std::optional<AudioMember> found;
  Fields<Audio>::each<Audio>([&](const char*, const char* sqlName, auto m, bool) {
    // The pointer's type selects the variant alternative, so a field of a new type needs its own
    // entry in AudioMember.
    if (!found && column == QLatin1String(sqlName)) found = AudioMember(m);
  });
  if (!found) throw DatabaseError(QStringLiteral("audios: no track field holds the column %1").arg(column));
  return *found;
}

// The hash is -1 and not null, so this track differs from a default-constructed Audio.
Audio Audio::empty() {
  Audio a;
  a.hash = -1;
  return a;
}

bool Audio::operator==(const Audio& o) const { return this == &o || sameFields(*this, o); }
QString Audio::toString() const { return textOf("Audio", *this).done(); }
QJsonObject Audio::toJson() const { return jsonOf(*this); }
ColumnValues Audio::toColumns(bool omitNulls) const { return columnsOf(*this, omitNulls).out; }
size_t qHash(const Audio& v, size_t seed) { return hashOfFields(v, seed); }

// Overwrites a sourceType already set in `rest`; the argument wins.
AudiosCompanion AudiosCompanion::insert(int sourceType, AudiosCompanion rest) {
  rest.sourceType = sourceType;
  return rest;
}
ColumnValues AudiosCompanion::toColumns() const { return columnsOf(*this).out; }
QString AudiosCompanion::toString() const { return textOf("AudiosCompanion", *this).done(); }

// ---------------------------------------------------------------------------
// Category

bool Category::operator==(const Category& o) const { return this == &o || sameFields(*this, o); }
QString Category::toString() const { return textOf("Category", *this).done(); }
QJsonObject Category::toJson() const { return jsonOf(*this); }
ColumnValues Category::toColumns(bool omitNulls) const { return columnsOf(*this, omitNulls).out; }
size_t qHash(const Category& v, size_t seed) { return hashOfFields(v, seed); }

CategorysCompanion CategorysCompanion::insert(qint64 id, Value<std::optional<QString>> name,
                                              Value<std::optional<QString>> description) {
  CategorysCompanion c;
  c.id = id;
  c.name = std::move(name);
  c.description = std::move(description);
  return c;
}
ColumnValues CategorysCompanion::toColumns() const { return columnsOf(*this).member("rowid", rowid).out; }
QString CategorysCompanion::toString() const {
  return textOf("CategorysCompanion", *this).member("rowid", rowid).done();
}

// ---------------------------------------------------------------------------
// SearchHistory

bool SearchHistory::operator==(const SearchHistory& o) const { return this == &o || sameFields(*this, o); }
QString SearchHistory::toString() const { return textOf("SearchHistory", *this).done(); }
QJsonObject SearchHistory::toJson() const { return jsonOf(*this); }
ColumnValues SearchHistory::toColumns(bool omitNulls) const { return columnsOf(*this, omitNulls).out; }
size_t qHash(const SearchHistory& v, size_t seed) { return hashOfFields(v, seed); }

ColumnValues SearchHistorysCompanion::toColumns() const { return columnsOf(*this).out; }
QString SearchHistorysCompanion::toString() const { return textOf("SearchHistorysCompanion", *this).done(); }

// ---------------------------------------------------------------------------
// User

User User::copyWith(const QString& path) const {
  // Only musicPath changes; the copy keeps id, tokens and lastLogin, so it still stands for the
  // same row.
  User u = *this;
  u.musicPath = path;
  return u;
}

bool User::operator==(const User& o) const { return this == &o || sameFields(*this, o); }
QString User::toString() const { return textOf("User", *this).done(); }
QJsonObject User::toJson() const { return jsonOf(*this); }
ColumnValues User::toColumns(bool omitNulls) const { return columnsOf(*this, omitNulls).out; }
size_t qHash(const User& v, size_t seed) { return hashOfFields(v, seed); }

// Takes the columns that have no null form as plain arguments and leaves id absent, so toColumns
// names no id. An invalid lastLogin still counts as present and goes out as NULL.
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
ColumnValues UsersCompanion::toColumns() const { return columnsOf(*this).out; }
QString UsersCompanion::toString() const { return textOf("UsersCompanion", *this).done(); }

// ---------------------------------------------------------------------------
// NeteAlbum

NeteAlbumsCompanion NeteAlbum::toCompanion() const {
  // Each listed member becomes present, even at its default, so an id of 0 is written as 0. rowid,
  // which the record lacks, stays absent.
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
bool NeteAlbum::operator==(const NeteAlbum& o) const { return this == &o || sameFields(*this, o); }
QString NeteAlbum::toString() const { return textOf("NeteAlbum", *this).done(); }
QJsonObject NeteAlbum::toJson() const { return jsonOf(*this); }
ColumnValues NeteAlbum::toColumns(bool omitNulls) const { return columnsOf(*this, omitNulls).out; }
size_t qHash(const NeteAlbum& v, size_t seed) { return hashOfFields(v, seed); }

ColumnValues NeteAlbumsCompanion::toColumns() const { return columnsOf(*this).member("rowid", rowid).out; }
QString NeteAlbumsCompanion::toString() const {
  return textOf("NeteAlbumsCompanion", *this).member("rowid", rowid).done();
}

// Rethrows the exception to sort it by type. `error` must hold an exception, because
// std::rethrow_exception does not allow a null pointer.
QString exceptionText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseError& e) {
    // Caught before std::exception, its base, so the stored QString is returned without a trip
    // through what().
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}
