#pragma once

// Table descriptors of the five library tables: SQL names, columns in order,
// primary keys, the creation statements, row mapping and the verification
// run before a write. One descriptor per table, made at first use; they are
// immutable and may be used from any thread.

#include "database/records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// One result row: result column name to raw SQL value (null QVariant = NULL).
using SqlRow = QHash<QString, SqlValue>;

enum class ColumnKind { integer, text, boolean, dateTime };

struct ColumnInfo {
  QString name;       // SQL name: "album_id"
  QString table;      // SQL name of its table
  QString fieldName;  // record field: "albumId"
  ColumnKind kind = ColumnKind::integer;
  bool nullable = true;
  std::optional<QString> defaultLiteral;  // "0" for audios.favorite
  QString constraint;                     // "PRIMARY KEY AUTOINCREMENT", "CHECK (...)", "REFERENCES ..."
  bool autoIncrement = false;
  bool requiredOnInsert = false;

  // The column definition of the creation statement.
  QString definition() const;
};

// A verification failure: the record field and the message.
struct IntegrityFailure {
  QString field;
  QString message;
  bool operator==(const IntegrityFailure&) const = default;
};

class TableInfo {
 public:
  TableInfo(QString name, QList<ColumnInfo> columns, QString primaryKey);
  virtual ~TableInfo() = default;

  const QString& name() const { return name_; }
  const QList<ColumnInfo>& columns() const { return columns_; }
  // SQL name of the primary key column; empty for categorys and nete_albums.
  const QString& primaryKey() const { return primaryKey_; }
  const ColumnInfo* column(const QString& sqlName) const;

  // "CREATE TABLE IF NOT EXISTS "name" (...);"
  QString createStatement() const;

  // Failures of a write (empty when valid). `values` are the columns the
  // write supplies (present members, nulls included).
  QList<IntegrityFailure> validateIntegrity(const ColumnValues& values, bool isInserting = false) const;

  // Throws DatabaseError with the "Sorry, <subject> cannot be used for that
  // because:" text when `validateIntegrity` reports failures. `subject` is the
  // text form of the companion or record being written.
  void verifyOrThrow(const ColumnValues& values, bool isInserting, const QString& subject) const;

  // Two descriptors of one table are equal.
  bool operator==(const TableInfo& o) const { return name_ == o.name_; }

 protected:
  // Raw value of a column under prefix ("a1." or ""); throws DatabaseError
  // when a non-null column is NULL or missing.
  SqlValue raw(const SqlRow& row, const QString& prefix, int columnIndex) const;

 private:
  QString name_;
  QList<ColumnInfo> columns_;
  QString primaryKey_;
};

// A descriptor that maps rows to its record type R.
template <typename R>
class Table : public TableInfo {
 public:
  using TableInfo::TableInfo;
  // Builds the record from one row; `tablePrefix` "a1" looks keys up as
  // "a1.id". Throws DatabaseError when a non-null column is NULL or missing.
  R map(const SqlRow& row, const std::optional<QString>& tablePrefix = std::nullopt) const;
};

using AudiosTable = Table<Audio>;
using CategorysTable = Table<Category>;
using SearchHistorysTable = Table<SearchHistory>;
using UsersTable = Table<User>;
using NeteAlbumsTable = Table<NeteAlbum>;

namespace tables {
const CategorysTable& categorys();
const AudiosTable& audios();
const SearchHistorysTable& searchHistorys();
const UsersTable& users();
const NeteAlbumsTable& neteAlbums();
// The members of Audio that hold the columns of audios(), in column order.
const std::vector<AudioMember>& audioMembers();
// The five in creation order: categorys, audios, search_historys, users, nete_albums.
// Table names are those of the stored file, spelled as it spells them; the
// types and accessors follow them (`CategorysTable`, `getCategorys`).
QList<const TableInfo*> allSchemaEntities();
}  // namespace tables
