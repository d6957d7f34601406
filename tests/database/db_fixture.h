#pragma once

// A fresh library database in a temporary folder for each test, with an
// in-memory key store, plus a second, independent SQLite reader of the file
// so tests check what is really stored.

#include "platform/key_store.h"
#include "database/database_service.h"
#include "support/run_task.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace lumo::test {

// Rows of a query run on the file by a separate connection (read-only).
inline QList<QVariantList> rawRows(const QString& file, const QString& sql) {
  sqlite3* handle = nullptr;
  QList<QVariantList> rows;
  if (sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file.toStdString();
    sqlite3_close(handle);
    return rows;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(handle);
    sqlite3_close(handle);
    return rows;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    QVariantList row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: row.append(static_cast<qint64>(sqlite3_column_int64(stmt, i))); break;
        case SQLITE_NULL: row.append(QVariant()); break;
        default: row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)))); break;
      }
    }
    rows.append(row);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(handle);
  return rows;
}

// QCoro's waitFor never returns when the task throws, so failures are
// caught inside a coroutine and handed back as text.
template <typename T>
QCoro::Task<std::optional<QString>> catching(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (const DatabaseError& e) {
    co_return e.message();
  } catch (const std::exception& e) {
    co_return QString::fromUtf8(e.what());
  }
  co_return std::nullopt;
}

// The error text of a failing task; none when it succeeded.
template <typename T>
std::optional<QString> errorOf(QCoro::Task<T>&& task) {
  return QCoro::waitFor(catching(std::move(task)));
}

inline qint64 rawCount(const QString& file, const QString& where) {
  return rawRows(file, QStringLiteral("SELECT COUNT(*) FROM audios WHERE ") + where).value(0).value(0).toLongLong();
}

inline Audio track(const QString& title, qint64 hash, int sourceType = 0) {
  Audio a;
  a.title = title;
  a.hash = hash;
  a.sourceType = sourceType;
  return a;
}

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    keys = platform::makeMemoryKeyStore();
    db = std::make_unique<AppDatabase>(folder(), keys.get());
  }
  void TearDown() override {
    if (db && !db->isClosed()) runTask(db->close());
    db.reset();
  }

  QString folder() const { return dir.path() + QStringLiteral("/database"); }
  QString file() const { return folder() + QStringLiteral("/db.sqlite"); }
  qint64 count(const QString& where) { return rawCount(file(), where); }
  QStringList titles(const QList<Audio>& audios) {
    QStringList out;
    for (const auto& a : audios) out.append(a.title.value_or(QStringLiteral("<null>")));
    return out;
  }

  QTemporaryDir dir;
  std::unique_ptr<platform::KeyStore> keys;
  std::unique_ptr<AppDatabase> db;
};

// Collects what a stream delivers; waits with a generous time-out.
template <typename T>
struct Collector {
  QObject context;
  QList<T> values;
  QStringList errors;
  lumo::StreamSubscription sub;

  explicit Collector(const lumo::Stream<T>& stream) {
    sub = stream.listen(
        &context, [this](const T& v) { values.append(v); }, [this](const QString& e) { errors.append(e); });
  }
  bool waitForCount(int n, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return values.size() >= n; }, timeoutMs);
  }
  bool waitForError(int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return !errors.isEmpty(); }, timeoutMs);
  }
};

}  // namespace lumo::test
