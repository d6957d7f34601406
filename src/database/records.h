#pragma once

// Row records and companions of the five library tables.
//
// A record (`Audio`, `Category`, `SearchHistory`, `User`, `NeteAlbum`) holds
// one whole row, fields in column order. Nullable columns are std::optional,
// and `Audio`'s nullable texts are NullableText (the same reading in less
// room: a library holds one `Audio` per track); null and the empty text are
// different values. `Audio` is also the track
// value every subsystem passes around, stored or not (`id` -1 when it was not
// read from the table).
//
// A companion (`AudiosCompanion`, ...) is a partial row for an insert or an
// update: each member is a `Value<T>` that is either absent or present; a
// present value of a nullable column may be null (std::nullopt), which writes
// NULL.
//
// Date-times are QDateTime with millisecond precision in memory; the table
// keeps whole seconds since the epoch and reads them back as local time.
//
// Secrets: `User::password`, `accessToken` and `refreshToken` never appear in
// `toString()` (nor in companion texts). `toJson()` of a `User` carries them
// (it is the record's JSON form), so never log it; use `toString()`.
//
// Plain values, any thread.

#include "database/enums.h"
#include "database/nullable_text.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

// One SQL value: a null QVariant is SQL NULL; otherwise qint64, double,
// QString or QByteArray. Booleans and date-times are already encoded
// (0/1, whole seconds) by the time they are a SqlValue.
using SqlValue = QVariant;

// Column values in column order, keyed by SQL column name.
using ColumnValues = QList<std::pair<QString, SqlValue>>;

// An error of the database layer: SQLite's own errors, verification failures,
// mapping failures, rows that are missing where one is expected. The text is
// the message a caller may show or log (it never holds a secret).
class DatabaseError : public std::runtime_error {
 public:
  // What the failure says about the file, for those who tell the user.
  enum class Cause {
    other,         // the statement or the values (a check, a missing row, ...)
    diskFull,      // SQLite's SQLITE_FULL: the disk (or the file's page limit) has no room
    storage,       // the file cannot be written: I/O error, read-only, permission
    unusableFile,  // not a database, damaged, or it cannot be opened at all
  };
  explicit DatabaseError(const QString& message, Cause cause = Cause::other)
      : std::runtime_error(message.toStdString()), message_(message), cause_(cause) {}
  const QString& message() const { return message_; }
  Cause cause() const { return cause_; }

 private:
  QString message_;
  Cause cause_;
};

// The text of a caught exception: a DatabaseError's message, any other
// std::exception's what(), else "unknown error".
QString exceptionText(const std::exception_ptr& error);

// An optional companion member: absent, or present with a value (which may be
// std::nullopt for nullable columns).
template <typename T>
class Value {
 public:
  Value() = default;
  Value(T value) : present_(true), value_(std::move(value)) {}  // NOLINT: implicit on purpose
  // So `{.title = QString("x")}` works for a Value<std::optional<QString>>.
  template <typename U>
    requires(!std::is_same_v<std::decay_t<U>, Value> && !std::is_same_v<std::decay_t<U>, T> &&
             std::is_constructible_v<T, U &&>)
  Value(U&& value) : present_(true), value_(std::forward<U>(value)) {}  // NOLINT
  static Value absent() { return Value(); }

  bool present() const { return present_; }
  const T& value() const { return value_; }

  bool operator==(const Value& o) const { return present_ == o.present_ && (!present_ || value_ == o.value_); }

 private:
  bool present_ = false;
  T value_{};
};

// ---------------------------------------------------------------------------
// Records

struct Audio {
  qint64 id = -1;
  bool favorite = false;
  std::optional<QDateTime> year;  // release date
  NullableText language;
  NullableText album;
  NullableText artist;
  NullableText albumId;
  NullableText artistId;
  NullableText title;
  NullableText letter;  // index letter of the title
  std::optional<qint64> trackNumber;
  NullableText lyrics;
  std::optional<qint64> bitrate;
  std::optional<qint64> samplerate;
  NullableText suffix;
  NullableText url;  // remote locator: an address or a JSON text; never credentials
  std::optional<qint64> size;
  NullableText file;   // local file path
  NullableText cover;  // path or address; never credentials
  NullableText genre;  // several joined by "/"
  std::optional<qint64> duration;  // whole seconds
  std::optional<QDateTime> lastPlayed;
  std::optional<qint64> category;  // list number
  NullableText extra;
  int sourceType = 0;  // SourceType index
  std::optional<qint64> hash;  // track identity

  // The empty track: id -1, hash -1, sourceType 0, every other field empty.
  static Audio empty();

  bool operator==(const Audio& o) const;
  QString toString() const;
  QJsonObject toJson() const;
  ColumnValues toColumns(bool omitNulls) const;
};

// The first position of the track `hash` in `tracks`, -1 when none (a track's
// hash is its identity in every list).
int indexByHash(const QList<Audio>& tracks, std::optional<qint64> hash);

// The member of Audio that holds one `audios` column. The column order lives
// in the table descriptor (tables::audios()); code that reads or writes rows
// walks the descriptor and finds each column's member here by its SQL name.
using AudioMember = std::variant<qint64 Audio::*, bool Audio::*, int Audio::*, std::optional<qint64> Audio::*,
                                 NullableText Audio::*, std::optional<QDateTime> Audio::*>;
// Throws DatabaseError for a column Audio has no member for.
AudioMember audioMember(QStringView column);

struct Category {
  qint64 id = 0;
  std::optional<QString> name;
  std::optional<QString> description;

  bool operator==(const Category& o) const;
  QString toString() const;
  QJsonObject toJson() const;
  ColumnValues toColumns(bool omitNulls) const;
};

struct SearchHistory {
  qint64 id = 0;
  QString keyword;

  bool operator==(const SearchHistory& o) const;
  QString toString() const;
  QJsonObject toJson() const;
  ColumnValues toColumns(bool omitNulls) const;
};

struct User {
  qint64 id = 0;
  int type = 0;  // PluginType index
  QString serverUrl;
  QString username;
  QString password;  // secret (Aliyun keeps the default drive id here)
  QString musicPath;
  QDateTime lastLogin;
  std::optional<QDateTime> expires;
  std::optional<QString> accessToken;   // secret
  std::optional<QString> refreshToken;  // secret

  User copyWith(const QString& musicPath) const;

  bool operator==(const User& o) const;
  QString toString() const;  // without the three secrets
  QJsonObject toJson() const;
  ColumnValues toColumns(bool omitNulls) const;
};

struct NeteAlbumsCompanion;

struct NeteAlbum {
  qint64 id = 0;
  int type = 0;  // feed (tab page) number
  int index = 0;  // position within the feed
  QString artist;
  QString name;
  QString cover;
  QString description;

  NeteAlbumsCompanion toCompanion() const;

  bool operator==(const NeteAlbum& o) const;
  QString toString() const;
  QJsonObject toJson() const;
  ColumnValues toColumns(bool omitNulls) const;
};

// Records hold only Qt's implicitly shared types and plain values, none of
// which point into themselves: lists of them may move elements bytewise
// (a 100,000-track QList grows by realloc instead of element moves).
Q_DECLARE_TYPEINFO(Audio, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Category, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(SearchHistory, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(User, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(NeteAlbum, Q_RELOCATABLE_TYPE);

size_t qHash(const Audio& v, size_t seed = 0);
size_t qHash(const Category& v, size_t seed = 0);
size_t qHash(const SearchHistory& v, size_t seed = 0);
size_t qHash(const User& v, size_t seed = 0);
size_t qHash(const NeteAlbum& v, size_t seed = 0);

// ---------------------------------------------------------------------------
// Companions

struct AudiosCompanion {
  Value<qint64> id;
  Value<bool> favorite;
  Value<std::optional<QDateTime>> year;
  Value<std::optional<QString>> language;
  Value<std::optional<QString>> album;
  Value<std::optional<QString>> artist;
  Value<std::optional<QString>> albumId;
  Value<std::optional<QString>> artistId;
  Value<std::optional<QString>> title;
  Value<std::optional<QString>> letter;
  Value<std::optional<qint64>> trackNumber;
  Value<std::optional<QString>> lyrics;
  Value<std::optional<qint64>> bitrate;
  Value<std::optional<qint64>> samplerate;
  Value<std::optional<QString>> suffix;
  Value<std::optional<QString>> url;
  Value<std::optional<qint64>> size;
  Value<std::optional<QString>> file;
  Value<std::optional<QString>> cover;
  Value<std::optional<QString>> genre;
  Value<std::optional<qint64>> duration;
  Value<std::optional<QDateTime>> lastPlayed;
  Value<std::optional<qint64>> category;
  Value<std::optional<QString>> extra;
  Value<int> sourceType;
  Value<std::optional<qint64>> hash;

  // `sourceType` made present; every other member as given (absent by default).
  static AudiosCompanion insert(int sourceType, AudiosCompanion rest = {});

  bool operator==(const AudiosCompanion& o) const = default;
  ColumnValues toColumns() const;
  QString toString() const;
};

struct CategorysCompanion {
  Value<qint64> id;
  Value<std::optional<QString>> name;
  Value<std::optional<QString>> description;
  Value<qint64> rowid;

  static CategorysCompanion insert(qint64 id, Value<std::optional<QString>> name = {},
                                   Value<std::optional<QString>> description = {});

  bool operator==(const CategorysCompanion& o) const = default;
  ColumnValues toColumns() const;
  QString toString() const;
};

struct SearchHistorysCompanion {
  Value<qint64> id;
  Value<QString> keyword;

  bool operator==(const SearchHistorysCompanion& o) const = default;
  ColumnValues toColumns() const;
  QString toString() const;
};

struct UsersCompanion {
  Value<qint64> id;
  Value<int> type;
  Value<QString> serverUrl;
  Value<QString> username;
  Value<QString> password;
  Value<QString> musicPath;
  Value<QDateTime> lastLogin;
  Value<std::optional<QDateTime>> expires;
  Value<std::optional<QString>> accessToken;
  Value<std::optional<QString>> refreshToken;

  static UsersCompanion insert(int type, const QString& serverUrl, const QString& username,
                               const QString& password, const QString& musicPath, const QDateTime& lastLogin,
                               Value<std::optional<QDateTime>> expires = {},
                               Value<std::optional<QString>> accessToken = {},
                               Value<std::optional<QString>> refreshToken = {});

  bool operator==(const UsersCompanion& o) const = default;
  ColumnValues toColumns() const;
  QString toString() const;  // without the three secrets
};

struct NeteAlbumsCompanion {
  Value<qint64> id;
  Value<int> type;
  Value<int> index;
  Value<QString> artist;
  Value<QString> name;
  Value<QString> cover;
  Value<QString> description;
  Value<qint64> rowid;

  bool operator==(const NeteAlbumsCompanion& o) const = default;
  ColumnValues toColumns() const;
  QString toString() const;
};

// ---------------------------------------------------------------------------
// Value encodings shared by records, descriptors and queries.

namespace db_value {
// Whole seconds since the epoch (fraction dropped, towards minus infinity for
// dates before 1970 so 1969-12-31 23:59:59.5 stays in its own second).
qint64 toSeconds(const QDateTime& dt);
// The stored seconds as a local-time date-time.
QDateTime fromSeconds(qint64 seconds);
// Record text form of a date-time: "2024-01-02 03:04:05.678" (local), with a
// trailing "Z" for a UTC value and three more digits only for microseconds.
QString dateTimeText(const QDateTime& dt);
// Date-time equality of the records: same instant and both UTC or both not.
bool sameDateTime(const QDateTime& a, const QDateTime& b);
}  // namespace db_value
