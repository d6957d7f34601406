#include "database/salvage.h"

#include "database/connection.h"
#include "database/enums.h"
#include "database/tables.h"

#include "foundation/log.h"

#include <QSet>

#include <sqlite3.h>

#include <functional>
#include <limits>

namespace db {

namespace {

// Jumps past damage, per table: enough for a file with damage in many
// places, and a bound on the reads a hopeless table costs.
constexpr int kMaxJumps = 4096;
// The furthest single jump is 2^61 row ids: past any row id in use.
constexpr int kMaxJumpBits = 62;

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

int columnIndex(const TableInfo& table, const char* name) {
  const QList<ColumnInfo>& columns = table.columns();
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].name == QLatin1String(name)) return i;
  return -1;
}

class Statement {
 public:
  ~Statement() { sqlite3_finalize(stmt_); }
  sqlite3_stmt** address() { return &stmt_; }
  sqlite3_stmt* get() const { return stmt_; }
  // The first step of the rows with a row id above `after`.
  int stepFrom(qint64 after) {
    sqlite3_reset(stmt_);
    sqlite3_bind_int64(stmt_, 1, after);
    return sqlite3_step(stmt_);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Hands every row of `table` that `from` can read to `take`, its values in
// the table's column order. True when the table was read whole.
bool readTable(sqlite3* from, const TableInfo& table, const std::function<void(const QVariantList&)>& take) {
  QStringList columns;
  for (const ColumnInfo& c : table.columns()) columns << quoted(c.name);
  const QByteArray sql = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ? ORDER BY rowid")
                             .arg(columns.join(QStringLiteral(", ")), quoted(table.name()))
                             .toUtf8();
  Statement select;
  if (sqlite3_prepare_v2(from, sql.constData(), -1, select.address(), nullptr) != SQLITE_OK) {
    Log::e(QStringLiteral("Salvage: the table %1 cannot be read: %2")
               .arg(table.name(), QString::fromUtf8(sqlite3_errmsg(from))));
    return false;
  }
  const int count = static_cast<int>(columns.size());
  bool whole = true;
  // Row ids of this program's tables start at 1.
  qint64 after = 0;
  int jumps = 0;
  int rc = select.stepFrom(after);
  for (;;) {
    while (rc == SQLITE_ROW) {
      const qint64 rowid = sqlite3_column_int64(select.get(), 0);
      QVariantList values;
      values.reserve(count);
      for (int i = 1; i <= count; ++i) values << Session::columnValue(select.get(), i);
      // A value on a damaged overflow page reads as nothing and leaves an error.
      const int code = sqlite3_errcode(from);
      if (code == SQLITE_ROW || code == SQLITE_OK || code == SQLITE_DONE) {
        take(values);
      } else {
        whole = false;
      }
      after = rowid;
      rc = sqlite3_step(select.get());
    }
    if (rc == SQLITE_DONE) break;
    whole = false;
    // Damage after `after`: the first row id past it that a read reaches.
    bool past = false;
    for (int bit = 0; bit < kMaxJumpBits && jumps < kMaxJumps; ++bit, ++jumps) {
      const qint64 gap = qint64(1) << bit;
      if (after > std::numeric_limits<qint64>::max() - gap) break;
      rc = select.stepFrom(after + gap);
      if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        past = true;
        break;
      }
    }
    if (!past || rc == SQLITE_DONE) break;
  }
  sqlite3_reset(select.get());
  return whole;
}

}  // namespace

bool Salvage::listsWhole() const {
  return !incomplete.contains(tables::categorys().name()) && !incomplete.contains(tables::audios().name());
}
bool Salvage::favouritesWhole() const { return !incomplete.contains(tables::audios().name()); }
bool Salvage::accountsWhole() const { return !incomplete.contains(tables::users().name()); }

Salvage salvageRows(sqlite3* damaged, Session& into) {
  Salvage out;
  QSet<qint64> lists;
  QSet<qint64> favourites;
  const int listId = columnIndex(tables::categorys(), "id");
  const int favorite = columnIndex(tables::audios(), "favorite");
  const int hash = columnIndex(tables::audios(), "hash");
  const int audioId = columnIndex(tables::audios(), "id");
  into.transaction([&] {
    for (const TableInfo* table : tables::allSchemaEntities()) {
      QStringList columns;
      QStringList marks;
      for (const ColumnInfo& c : table->columns()) {
        columns << quoted(c.name);
        marks << QStringLiteral("?");
      }
      // OR IGNORE: a row the new file's checks refuse is left out, not the table.
      const QString insert = QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                 .arg(quoted(table->name()), columns.join(QStringLiteral(", ")),
                                      marks.join(QStringLiteral(", ")));
      qint64 copied = 0;
      const bool whole = readTable(damaged, *table, [&](const QVariantList& values) {
        if (into.execute(insert, values) == 0) return;
        ++copied;
        if (table == &tables::categorys()) {
          const qint64 id = values.value(listId).toLongLong();
          if (id >= ListNumber::userListFirst) lists.insert(id);
        } else if (table == &tables::audios() && values.value(favorite).toLongLong() == 1) {
          // A favourite shows in several lists: counted once, by its identity.
          const QVariant identity = values.value(hash);
          favourites.insert(identity.isNull() ? -values.value(audioId).toLongLong() : identity.toLongLong());
        } else if (table == &tables::users()) {
          ++out.accounts;
        }
      });
      out.rows += copied;
      if (!whole) {
        out.incomplete << table->name();
        Log::e(QStringLiteral("Salvage: the table %1 could not be read whole; %2 rows brought over")
                   .arg(table->name())
                   .arg(copied));
      }
    }
  });
  out.lists = static_cast<int>(lists.size());
  out.favourites = static_cast<int>(favourites.size());
  return out;
}

}  // namespace db
