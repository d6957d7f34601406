#include "database/connection.h"

#include "database/big_blocks.h"

#include "foundation/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace db {

namespace {

// The file is mapped, up to this size: the library is read whole for the
// all-tracks list, and its pages are then read in place instead of copied
// through SQLite's cache.
constexpr qint64 kMappedBytes = 256 << 20;

QString sqliteMessage(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
}

DatabaseError::Cause causeOf(int rc) {
  switch (rc & 0xff) {  // the primary code of an extended one
    case SQLITE_FULL:
      return DatabaseError::Cause::diskFull;
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return DatabaseError::Cause::storage;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
      return DatabaseError::Cause::unusableFile;
    default:
      return DatabaseError::Cause::other;
  }
}

[[noreturn]] void fail(sqlite3* db, int rc, const QString& what) {
  throw DatabaseError(QStringLiteral("%1: %2 (code %3)").arg(what, sqliteMessage(db, rc)).arg(rc), causeOf(rc));
}

// The authorizer sees every table a statement writes while it is prepared.
int collectWrites(void* target, int action, const char* arg1, const char*, const char*, const char*) {
  if (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) {
    if (arg1 && std::strncmp(arg1, "sqlite_", 7) != 0)
      static_cast<QSet<QString>*>(target)->insert(QString::fromUtf8(arg1));
  }
  return SQLITE_OK;
}

// SQLite's temporary-directory setting is process-wide and must not change
// while another connection uses it.
std::mutex& tempDirMutex() {
  static std::mutex m;
  return m;
}
int& openConnections() {
  static int n = 0;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Session

struct Session::Cached {
  sqlite3_stmt* stmt = nullptr;
  QSet<QString> writes;
  ~Cached() { sqlite3_finalize(stmt); }
};

Session::Session(sqlite3* handle) : db_(handle) {}
Session::~Session() {
  for (Recent& r : recent_) r.cached = nullptr;
  byHandle_.clear();
  cache_.clear();
}

sqlite3_stmt* Session::prepare(const QString& sql, const QVariantList& args) {
  sqlite3_stmt* stmt = statement(sql);
  const int expected = sqlite3_bind_parameter_count(stmt);
  if (expected != args.size())
    throw DatabaseError(QStringLiteral("Statement expects %1 values, %2 given").arg(expected).arg(args.size()));
  for (int i = 0; i < args.size(); ++i) bind(stmt, i + 1, args[i]);
  return stmt;
}

sqlite3_stmt* Session::statement(const QString& sql) {
  // A batch sends a few statements thousands of times, in turn: compare the
  // text's address with the recent ones before hashing a long SQL text
  // again. Each entry holds its text, so an address is never reused by
  // another text while it is remembered.
  Cached* found = nullptr;
  for (Recent& r : recent_) {
    if (r.cached && r.text.constData() == sql.constData() && r.text.size() == sql.size()) {
      found = r.cached;
      break;
    }
  }
  if (found) {
    countSteps(found->stmt);
    sqlite3_reset(found->stmt);
    sqlite3_clear_bindings(found->stmt);
    return found->stmt;
  }
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    auto cached = std::make_shared<Cached>();
    sqlite3_set_authorizer(db_, collectWrites, &cached->writes);
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                      &cached->stmt, nullptr);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db_, rc, QStringLiteral("Could not prepare statement"));
    byHandle_.insert(cached->stmt, cached.get());
    it = cache_.insert(sql, cached);
  }
  Recent& slot = recent_[nextRecent_];
  nextRecent_ = (nextRecent_ + 1) % std::size(recent_);
  slot.text = sql;
  slot.cached = it->get();
  sqlite3_stmt* stmt = slot.cached->stmt;
  countSteps(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return stmt;
}

void Session::bindText(sqlite3_stmt* stmt, int index, const std::optional<QString>& text) {
  if (!text) {
    sqlite3_bind_null(stmt, index);
    return;
  }
  const QByteArray utf8 = text->toUtf8();
  sqlite3_bind_text64(stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                      SQLITE_UTF8);
}

void Session::bindInt(sqlite3_stmt* stmt, int index, const std::optional<qint64>& value) {
  if (value) sqlite3_bind_int64(stmt, index, *value);
  else sqlite3_bind_null(stmt, index);
}

qint64 Session::run(sqlite3_stmt* stmt) {
  while (step(stmt)) {
  }
  const qint64 changes = sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes64(db_);
  sqlite3_reset(stmt);
  return changes;
}

void Session::bind(sqlite3_stmt* stmt, int index, const SqlValue& value) {
  int rc = SQLITE_OK;
  if (value.isNull()) {
    rc = sqlite3_bind_null(stmt, index);
  } else {
    switch (value.typeId()) {
      case QMetaType::Bool:
        rc = sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
        break;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::Long:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
      case QMetaType::Short:
      case QMetaType::UShort:
        rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        rc = sqlite3_bind_double(stmt, index, value.toDouble());
        break;
      case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                 SQLITE_TRANSIENT);
        break;
      }
      default: {
        // The file is UTF-8: convert here rather than in SQLite's slower translation.
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text64(stmt, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
    }
  }
  if (rc != SQLITE_OK) fail(sqlite3_db_handle(stmt), rc, QStringLiteral("Could not bind value %1").arg(index));
}

SqlValue Session::columnValue(sqlite3_stmt* stmt, int index) {
  switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
      return SqlValue(static_cast<qint64>(sqlite3_column_int64(stmt, index)));
    case SQLITE_FLOAT:
      return SqlValue(sqlite3_column_double(stmt, index));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
      return SqlValue(QString::fromUtf8(text, sqlite3_column_bytes(stmt, index)));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, index));
      return SqlValue(QByteArray(data, sqlite3_column_bytes(stmt, index)));
    }
    default:
      return SqlValue();
  }
}

bool Session::step(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    ++rowsRead_;
    return true;
  }
  countSteps(stmt);
  if (rc == SQLITE_DONE) {
    noteWrite(stmt);
    return false;
  }
  const QString message = sqliteMessage(db_, rc);
  sqlite3_reset(stmt);
  throw DatabaseError(QStringLiteral("%1 (code %2)").arg(message).arg(rc), causeOf(rc));
}

void Session::countSteps(sqlite3_stmt* stmt) {
  machineSteps_ += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
}

void Session::noteWrite(sqlite3_stmt* stmt) {
  if (sqlite3_stmt_readonly(stmt) || sqlite3_changes64(db_) == 0) return;
  // A batch runs one statement thousands of times: once its tables are in
  // the set it writes to, there is nothing more to note until that set is
  // taken or dropped.
  if (stmt == noted_) return;
  const auto it = byHandle_.constFind(stmt);
  if (it == byHandle_.constEnd()) return;
  QSet<QString>& target = depth_ > 0 ? pending_ : touched_;
  target.unite((*it)->writes);
  noted_ = stmt;
}

qint64 Session::execute(const QString& sql, const QVariantList& args) { return run(prepare(sql, args)); }

void Session::forEach(const QString& sql, const QVariantList& args, const std::function<void(sqlite3_stmt*)>& onRow) {
  sqlite3_stmt* stmt = prepare(sql, args);
  try {
    while (step(stmt)) onRow(stmt);
  } catch (...) {
    sqlite3_reset(stmt);
    throw;
  }
  sqlite3_reset(stmt);
}

QList<SqlRow> Session::select(const QString& sql, const QVariantList& args) {
  QList<SqlRow> rows;
  forEach(sql, args, [&](sqlite3_stmt* stmt) {
    SqlRow row;
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) row.insert(QString::fromUtf8(sqlite3_column_name(stmt, i)), columnValue(stmt, i));
    rows.append(std::move(row));
  });
  return rows;
}

SqlValue Session::scalar(const QString& sql, const QVariantList& args) {
  SqlValue value;
  bool first = true;
  forEach(sql, args, [&](sqlite3_stmt* stmt) {
    if (first) value = columnValue(stmt, 0);
    first = false;
  });
  return value;
}

void Session::exec(const QString& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    throw DatabaseError(QStringLiteral("%1 (code %2)").arg(message).arg(rc), causeOf(rc));
  }
}

void Session::transaction(const std::function<void()>& body) {
  if (depth_ > 0) {
    body();
    return;
  }
  execute(QStringLiteral("BEGIN IMMEDIATE"));
  depth_ = 1;
  noted_ = nullptr;
  try {
    body();
    depth_ = 0;
    execute(QStringLiteral("COMMIT"));
  } catch (...) {
    depth_ = 0;
    pending_.clear();
    noted_ = nullptr;
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  touched_.unite(pending_);
  pending_.clear();
  noted_ = nullptr;
}

void Session::wroteOnlyList(const QString& table, qint64 list) {
  for (QSet<QString>* set : {&pending_, &touched_})
    if (set->remove(table)) set->insert(listOf(table, list));
  noted_ = nullptr;
}

QString listOf(const QString& table, qint64 list) { return table + QLatin1Char('#') + QString::number(list); }

bool readsChanged(const QSet<QString>& reads, const QSet<QString>& changed) {
  for (const QString& c : changed) {
    if (reads.contains(c)) return true;
    const qsizetype mark = c.indexOf(QLatin1Char('#'));
    if (mark >= 0) {
      if (reads.contains(c.left(mark))) return true;
      continue;
    }
    const QString prefix = c + QLatin1Char('#');
    for (const QString& r : reads)
      if (r.startsWith(prefix)) return true;
  }
  return false;
}

QSet<QString> Session::takeTouched() {
  noted_ = nullptr;
  return std::exchange(touched_, {});
}

// ---------------------------------------------------------------------------
// Worker

struct Connection::Worker {
  struct Job {
    std::function<void(Session&)> work;
    std::function<void(std::exception_ptr)> done;
    bool opens = true;  // the closing job must not create the file it closes
    std::shared_ptr<Ahead> ahead;  // set for a job ahead of need
    std::shared_ptr<const std::atomic<bool>> unwanted;  // set for a droppable read
  };
  // A finished job's news for the UI thread. Kept here, not in the posted
  // event: an event posted to the connection dies with it, and the
  // coroutine waiting for the job would never resume (and never be freed).
  struct Delivery {
    QSet<QString> touched;
    std::function<void(std::exception_ptr)> done;
    std::exception_ptr error;
  };

  QString folder;
  QPointer<Connection> owner;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> queue;
  std::deque<Job> aside;  // jobs ahead of need, not yet run to their end
  std::atomic<bool> othersWaiting = false;  // mirrors !queue.empty() || closed, for the progress handler
  bool stopping = false;  // no new jobs; the thread ends once the queue is empty
  bool closed = false;    // set when close() was asked for
  bool openFailureTold = false;  // worker thread only
  std::atomic<bool> setAside = false;  // a damaged file is set aside and salvaged
  bool recoveryTried = false;  // worker thread only: once per connection
  bool ended = false;     // the thread has been joined: nothing runs any more
  int unfinished = 0;     // jobs queued or running
  std::condition_variable idle;  // told when `unfinished` falls to 0
  std::deque<Delivery> outbox;  // not yet handed to the UI thread, in order
  std::thread thread;

  std::chrono::milliseconds letGoDelay{3000};  // guarded by `mutex`

  // Worker-thread state.
  sqlite3* db = nullptr;
  std::unique_ptr<Session> session;
  qint64 rowsSinceLetGo = 0;
  qint64 stepsSinceLetGo = 0;
  bool workedSinceLetGo = false;

  bool hasWork() const { return !queue.empty() || !aside.empty(); }

  // Under `mutex`. A job aside that someone waits for (or that is to end)
  // goes first: it was sent before the jobs queued now, or its end is all
  // that is left of it. Then the queue; the jobs ahead of need last. Once
  // closed, nobody is left to need those.
  Job takeNext() {
    Job job;
    const auto first = std::find_if(aside.begin(), aside.end(),
                                    [&](const Job& j) { return closed || !j.ahead->mayGiveWay(); });
    if (first != aside.end()) {
      job = std::move(*first);
      aside.erase(first);
      if (closed) job.ahead->withdraw();
    } else if (!queue.empty()) {
      job = std::move(queue.front());
      queue.pop_front();
    } else {
      job = std::move(aside.front());
      aside.pop_front();
    }
    othersWaiting = !queue.empty() || closed;
    return job;
  }

  // While a job ahead of need or a droppable read runs: SQLite asks every
  // thousand VM steps whether to stop.
  struct GivingWay {
    Worker& w;
    Ahead* ahead;
    const std::atomic<bool>* unwanted;
    bool stopped = false;
    GivingWay(Worker& worker, const Job& job) : w(worker), ahead(job.ahead.get()), unwanted(job.unwanted.get()) {
      if (asks() && w.db) sqlite3_progress_handler(w.db, 1000, &GivingWay::ask, this);
    }
    ~GivingWay() {
      if (asks() && w.db) sqlite3_progress_handler(w.db, 0, nullptr, nullptr);
    }
    bool asks() const { return ahead || unwanted; }
    static int ask(void* self) {
      auto* g = static_cast<GivingWay*>(self);
      const bool stop = g->unwanted ? g->unwanted->load()
                                    : g->ahead->isWithdrawn() || (g->w.othersWaiting && g->ahead->mayGiveWay());
      g->stopped = g->stopped || stop;
      return stop ? 1 : 0;
    }
  };

  void loop() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        if (!hasWork() && !stopping && owesLetGo()) {
          const bool quiet = !wake.wait_for(lock, letGoDelay, [&] { return stopping || hasWork(); });
          if (quiet) {
            lock.unlock();
            letGo();
            lock.lock();
          }
        }
        wake.wait(lock, [&] { return stopping || hasWork(); });
        if (!hasWork()) break;
        job = takeNext();
      }
      std::exception_ptr error;
      QSet<QString> touched;
      bool stopped = false;
      // A job that meets a damaged file runs once more, on the new file.
      for (bool recovered = false;;) {
        try {
          // Not wanted any more: it ends unrun.
          if ((job.ahead && job.ahead->isWithdrawn()) || (job.unwanted && job.unwanted->load())) throw GaveWay();
          if (job.opens) {
            stopped = runOpening(job);
          } else {
            shut();
          }
        } catch (const DatabaseError& e) {
          if (!recovered && job.opens && recover(e)) {
            recovered = true;
            continue;
          }
          error = std::current_exception();
          tellFailure(e);
        } catch (...) {
          error = std::current_exception();
        }
        break;
      }
      if (session) {
        touched = session->takeTouched();
        const qint64 rows = session->takeRowsRead();
        rowsSinceLetGo += rows;
        stepsSinceLetGo += session->takeMachineSteps();
        // A long list is handed over without the file's pages it was read
        // from: the user holds the list, not both.
        if (rows >= kLongList) handBackAfterList();
      }
      workedSinceLetGo = true;
      // Stopped halfway, whatever the job made of it: it starts afresh later,
      // or ends now when it is no longer wanted.
      if (stopped && job.ahead && !job.ahead->isWithdrawn()) {
        std::lock_guard lock(mutex);
        aside.push_front(std::move(job));
        continue;
      }
      if (stopped) error = std::make_exception_ptr(GaveWay());
      deliver(std::move(touched), std::move(job.done), error);
      {
        std::lock_guard lock(mutex);
        if (--unfinished == 0) idle.notify_all();
      }
    }
    shut();
  }

  // What big jobs leave behind, given back once the worker has been idle
  // for `letGoDelay`. A read of the whole library leaves every page of the
  // file mapped into this process (60 MB for 100,000 tracks, counted as its
  // memory for as long as the mapping lasts); a batch of writes leaves
  // SQLite's page cache full (up to 32 MB), and what SQLite frees stays with
  // the allocator unless it is trimmed. A read is big by the rows it hands
  // over or by the steps it took: the album and artist lists walk every
  // track for a few thousand rows. A read that hands over a long list (tens
  // of thousands of tracks) gives its mapping and the allocator's spare back
  // at once (handBackAfterList), before the list is delivered: the list and
  // the pages would otherwise be held together just as a page shows the
  // list. The next read maps again the pages it touches, a minor fault each
  // (they stay in the system's file cache): tens of milliseconds for a walk
  // of 100,000 tracks, which the album and artist lists (10,000 albums at
  // most in such a library) do not pay.
  static constexpr qint64 kBigRead = 5000;  // rows
  static constexpr qint64 kLongList = 20'000;  // rows
  static constexpr qint64 kBigWalk = 20'000;  // steps of SQLite's machine
  static constexpr int kBigCache = 4 << 20;  // bytes

  int cacheBytes() const {
    int bytes = 0;
    int highest = 0;
    if (db) sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &bytes, &highest, 0);
    return bytes;
  }

  // Once after a run of jobs: what the cache cannot give back (pages in
  // use) is not asked for again and again.
  bool owesLetGo() const {
    return workedSinceLetGo && session && db && (bigRead() || cacheBytes() >= kBigCache);
  }

  bool bigRead() const { return rowsSinceLetGo >= kBigRead || stepsSinceLetGo >= kBigWalk; }

  void letGo() {
    workedSinceLetGo = false;
    if (!session || !db) return;
    const bool big = bigRead();
    rowsSinceLetGo = 0;
    stepsSinceLetGo = 0;
    if (big) unmap();
    if (cacheBytes() >= kBigCache) sqlite3_db_release_memory(db);
    giveBackSpare();
  }

  // After a read that hands over a long list, before it is delivered: the
  // mapped pages, and what the read's decoding freed, so that the list is
  // all its owner holds.
  void handBackAfterList() {
    unmap();
    giveBackSpare();
  }

  // What was freed and the allocator keeps otherwise: the spare big blocks
  // and the heap's free pages.
  static void giveBackSpare() {
    BigBlocks::dropSpare();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
  }

  // Gives the file's mapped pages back. SQLite maps the file afresh when
  // the limit changes back; the next read finds the pages in the system's
  // file cache.
  void unmap() {
    if (!session || !db) return;
    try {
      session->exec(QStringLiteral("PRAGMA mmap_size=0"));
      session->exec(QStringLiteral("PRAGMA mmap_size=%1").arg(kMappedBytes));
    } catch (const DatabaseError& e) {
      Log::e(QStringLiteral("The database file could not be mapped afresh: %1").arg(e.message()));
    }
  }

  void deliver(QSet<QString> touched, std::function<void(std::exception_ptr)> done, std::exception_ptr error) {
    if (touched.isEmpty() && !done) return;
    {
      std::lock_guard lock(mutex);
      outbox.push_back({std::move(touched), std::move(done), error});
    }
    post();
  }

  // Asks the owner's thread to hand out the outbox. When the owner goes
  // first, the event goes with it; its finish() hands out what is left.
  void post() {
    Connection* target = owner.data();
    if (!target) return;
    QMetaObject::invokeMethod(
        target, [target, w = weakSelf] { handOut(w.lock(), target, 1); }, Qt::QueuedConnection);
  }

  // On the owner's thread: each finished job's tables, then its completion,
  // in the order the jobs ran; at most `count` of them. An event posted for
  // one delivery hands out one, so completions keep their places among the
  // thread's other events. A completion may resume a coroutine that destroys
  // the connection: nothing of it is touched after that. True when there
  // was anything to hand out.
  static bool handOut(const std::shared_ptr<Worker>& w, QPointer<Connection> target,
                      size_t count = std::numeric_limits<size_t>::max()) {
    if (!w) return false;
    for (size_t given = 0;; ++given) {
      const bool any = given > 0;
      if (given == count) return any;
      Delivery d;
      bool tell = false;
      {
        std::lock_guard lock(w->mutex);
        if (w->outbox.empty()) return any;
        d = std::move(w->outbox.front());
        w->outbox.pop_front();
        // Once the worker has ended, nobody can read the changed tables
        // again: waking the watched queries would only fail them.
        tell = !w->ended;
      }
      if (tell && target && !d.touched.isEmpty()) Q_EMIT target->tablesChanged(d.touched);
      if (d.done) d.done(d.error);
    }
  }

  std::weak_ptr<Worker> weakSelf;

  // Opens the file. Whatever stops it from opening makes the file unusable
  // for this run, whatever SQLite's code for it was.
  void openOrTell() {
    try {
      open();
    } catch (const DatabaseError& e) {
      throw DatabaseError(e.message(), DatabaseError::Cause::unusableFile);
    }
  }

  // Opens the file and runs the job; true when it gave way halfway.
  bool runOpening(Job& job) {
    openOrTell();
    GivingWay givingWay(*this, job);
    try {
      job.work(*session);
    } catch (...) {
      if (!givingWay.stopped) throw;
    }
    return givingWay.stopped;
  }

  QString filePath() const { return folder + QStringLiteral("/db.sqlite"); }

  // After `e`: when the file is damaged and may be set aside, sets it
  // aside, makes a new one with what it still gives and tells so. True when
  // the new file is open.
  bool recover(const DatabaseError& e) {
    if (!setAside.load() || recoveryTried || e.cause() != DatabaseError::Cause::unusableFile) return false;
    shut();
    const QString file = filePath();
    // A folder of that name, or no file: nothing to set aside. The check of a
    // file reads all of it: once.
    if (!QFileInfo(file).isFile()) return false;
    recoveryTried = true;
    if (!isDamaged(file)) return false;
    const QString kept = keptName(file);
    if (!moveWithJournal(file, kept)) return false;
    Salvage salvage;
    try {
      open();
      salvage = salvageFrom(kept);
    } catch (const DatabaseError& failure) {
      Log::e(QStringLiteral("A new library file cannot be made (%1): the damaged one stays").arg(failure.message()));
      shut();
      for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(file + QLatin1String(suffix));
      moveWithJournal(kept, file);
      return false;
    }
    salvage.damagedFile = kept;
    Log::e(QStringLiteral("The damaged library file was kept as %1; %2 rows brought into a new one").arg(kept).arg(salvage.rows));
    session->takeTouched();
    // Every watched query reads the new file again.
    QSet<QString> all;
    for (const TableInfo* table : tables::allSchemaEntities()) all.insert(table->name());
    deliver(std::move(all), {}, nullptr);
    QMetaObject::invokeMethod(
        owner.data(), [target = owner, salvage] {
          if (target) Q_EMIT target->recovered(salvage);
        },
        Qt::QueuedConnection);
    return true;
  }

  // Whether SQLite's own check finds `file` damaged. A file it cannot open
  // at all (no permission) or cannot read for an I/O error does not count:
  // it may be fine.
  static bool isDamaged(const QString& file) {
    sqlite3* handle = nullptr;
    int rc = openReadOnly(file, &handle);
    bool damaged = false;
    if (rc == SQLITE_OK) {
      sqlite3_stmt* check = nullptr;
      rc = sqlite3_prepare_v2(handle, "PRAGMA quick_check(1)", -1, &check, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_step(check);
      if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        damaged = !text || std::strcmp(text, "ok") != 0;
      }
      sqlite3_finalize(check);
    }
    const int primary = rc & 0xff;
    damaged = damaged || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    sqlite3_close_v2(handle);
    return damaged;
  }

  // "<file>.damaged-<date and time>", made unique with "-2", "-3", ...
  static QString keptName(const QString& file) {
    const QString base = file + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal")); ++n)
      name = base + QStringLiteral("-%1").arg(n);
    return name;
  }

  // Renames `from` and its journal files to `to`; nothing moved on failure.
  static bool moveWithJournal(const QString& from, const QString& to) {
    const auto move = [](const QString& a, const QString& b) {
      return std::rename(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()) == 0;
    };
    if (!move(from, to)) {
      Log::e(QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
      return false;
    }
    const QString wal = QStringLiteral("-wal");
    if (QFileInfo::exists(from + wal) && !move(from + wal, to + wal)) {
      Log::e(QStringLiteral("Cannot rename %1: %2").arg(from + wal, QString::fromLocal8Bit(std::strerror(errno))));
      move(to, from);
      return false;
    }
    // The index of the journal: made again from it when missing.
    const QString shm = QStringLiteral("-shm");
    if (QFileInfo::exists(from + shm) && !move(from + shm, to + shm)) QFile::remove(from + shm);
    return true;
  }

  // Opens `file` to be read only: it stays as it was. Without a journal
  // beside it, SQLite makes none either (and reads no other file).
  static int openReadOnly(const QString& file, sqlite3** handle) {
    QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro");
    if (!QFileInfo::exists(file + QStringLiteral("-wal"))) uri += QStringLiteral("&immutable=1");
    return sqlite3_open_v2(uri.toUtf8().constData(), handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  }

  // The rows `kept` still gives, copied into the open new file.
  Salvage salvageFrom(const QString& kept) {
    sqlite3* damaged = nullptr;
    const int rc = openReadOnly(kept, &damaged);
    Salvage salvage;
    if (rc == SQLITE_OK) {
      // A file shorter than its header says is refused whole otherwise;
      // with this SQLite reads the pages that are there. Nothing is written.
      sqlite3_exec(damaged, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
      salvage = salvageRows(damaged, *session);
    } else {
      Log::e(QStringLiteral("The damaged library file cannot be read: %1").arg(sqliteMessage(damaged, rc)));
      for (const TableInfo* table : tables::allSchemaEntities()) salvage.incomplete << table->name();
    }
    sqlite3_close_v2(damaged);
    return salvage;
  }

  // An unusable file is told once (a file damaged past its first page opens
  // and fails only at the statement that reads the damage); a failed write
  // each time, the owner decides what to make of a series of them.
  void tellFailure(const DatabaseError& e) {
    if (e.cause() == DatabaseError::Cause::unusableFile) {
      if (std::exchange(openFailureTold, true)) return;
      QMetaObject::invokeMethod(
          owner.data(), [target = owner, reason = e.message()] {
            if (target) Q_EMIT target->openFailed(reason);
          },
          Qt::QueuedConnection);
    } else if (e.cause() == DatabaseError::Cause::diskFull || e.cause() == DatabaseError::Cause::storage) {
      QMetaObject::invokeMethod(
          owner.data(), [target = owner, reason = e.message(), full = e.cause() == DatabaseError::Cause::diskFull] {
            if (target) Q_EMIT target->writeFailed(reason, full);
          },
          Qt::QueuedConnection);
    }
  }

  void open() {
    if (db) return;
    const QString cache = folder + QStringLiteral("/cache");
    if (!QDir().mkpath(folder) || !QDir().mkpath(cache))
      throw DatabaseError(QStringLiteral("Could not create the database folder %1").arg(folder));
    {
      std::lock_guard lock(tempDirMutex());
      // Memory statistics put a global lock around every allocation of
      // SQLite; nothing here reads them. Only possible before SQLite starts.
      static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
      }();
      Q_UNUSED(configured)
      if (openConnections() == 0) {
        sqlite3_free(sqlite3_temp_directory);
        sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::toNativeSeparators(cache).toUtf8().constData());
      }
      const QByteArray path = (folder + QStringLiteral("/db.sqlite")).toUtf8();
      sqlite3* handle = nullptr;
      const int rc = sqlite3_open_v2(path.constData(), &handle,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
      if (rc != SQLITE_OK) {
        const QString message = sqliteMessage(handle, rc);
        sqlite3_close_v2(handle);
        throw DatabaseError(QStringLiteral("Could not open the database: %1").arg(message));
      }
      db = handle;
      ++openConnections();
    }
    session = std::make_unique<Session>(db);
    try {
      sqlite3_busy_timeout(db, 5000);
      session->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
      // FULL: a commit is on disk before it is reported, even through a power cut.
      session->exec(QStringLiteral("PRAGMA synchronous=FULL"));
      // categorys.id is not unique and built-in lists have no categorys row:
      // the declared reference must never be enforced.
      session->exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
      // The library is read whole for the all-tracks list: map the file
      // instead of reading it through a 2 MB cache (unmapAfterBigRead).
      session->exec(QStringLiteral("PRAGMA mmap_size=%1").arg(kMappedBytes));
      session->exec(QStringLiteral("PRAGMA cache_size=-32768"));
      createSchema();
    } catch (...) {
      shut();
      throw;
    }
  }

  void createSchema() {
    const qint64 version = session->scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    session->transaction([&] {
      if (version == 0) {
        for (const TableInfo* table : tables::allSchemaEntities()) session->exec(table->createStatement());
        session->exec(QStringLiteral("PRAGMA user_version = 1"));
      }
      // Not part of the tables. The album and artist lists run one lookup per
      // track for each group column (their statements' text is fixed): each
      // index carries every column its lookups read, so no lookup touches the
      // rows themselves, and the artist index keeps albums in order so its
      // distinct count needs no temporary table. The first also keeps "is
      // this track already in the list" a lookup, and keeps the lists' rows in
      // the order they came in before. Without a covering index for a lookup
      // the planner may walk a wider one for every track instead.
      for (const char* old : {"audios_category_hash", "audios_album_category", "audios_artist_category"})
        session->exec(QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(QLatin1String(old)));
      session->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"audios_category_hash_groups\" ON \"audios\" "
                                   "(\"category\", \"hash\", \"album\", \"album_id\", \"artist\", \"artist_id\")"));
      session->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"audios_album_groups\" ON \"audios\" "
                                   "(\"album\", \"category\", \"artist\", \"artist_id\", \"cover\")"));
      session->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"audios_artist_groups\" ON \"audios\" "
                                   "(\"artist\", \"category\", \"album\", \"cover\")"));
    });
    session->takeTouched();
  }

  void shut() {
    session.reset();
    if (db) {
      sqlite3_close_v2(db);
      db = nullptr;
      std::lock_guard lock(tempDirMutex());
      --openConnections();
    }
  }
};

void Connection::setAsideWhenDamaged() { worker_->setAside = true; }

Connection::Connection(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), worker_(std::make_shared<Worker>()) {
  worker_->folder = folder_;
  worker_->owner = this;
  worker_->weakSelf = worker_;
  // The worker reads the table descriptions, which are statics made on first
  // use. Made here, before this connection, they are destroyed after it (and
  // after its worker is joined) even when the connection itself is a static.
  tables::allSchemaEntities();
  worker_->thread = std::thread([w = worker_] {
    pthread_setname_np(pthread_self(), "lumo-database");
    w->loop();
  });
}

Connection::~Connection() { finish(); }

void Connection::finish() {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stopping = true;
    worker_->closed = true;
    worker_->othersWaiting = true;
  }
  worker_->wake.notify_all();
  if (worker_->thread.joinable()) worker_->thread.join();
  {
    std::lock_guard lock(worker_->mutex);
    worker_->ended = true;
  }
  // Every job sent has run; their completions are handed out now, on this
  // thread, instead of waiting for an event loop: at the end of the program
  // none runs again, and a coroutine left waiting would never be freed.
  if (QThread::currentThread() == thread()) Worker::handOut(worker_, this);
}

void Connection::settle() {
  if (QThread::currentThread() != thread()) return;
  const std::shared_ptr<Worker> w = worker_;
  const QPointer<Connection> self(this);
  // A completion may send the next job of its coroutine: until a round
  // finds nothing left to run and nothing to hand out.
  do {
    std::unique_lock lock(w->mutex);
    w->idle.wait(lock, [&] { return w->unfinished == 0; });
  } while (Worker::handOut(w, self) && self);
}

void Connection::setLetGoDelay(std::chrono::milliseconds delay) {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->letGoDelay = delay;
  }
  worker_->wake.notify_all();
}

QString Connection::filePath() const { return folder_ + QStringLiteral("/db.sqlite"); }

void Connection::submit(std::function<void(Session&)> work, std::function<void(std::exception_ptr)> done) {
  enqueue(std::move(work), std::move(done), nullptr);
}

void Connection::enqueue(std::function<void(Session&)> work, std::function<void(std::exception_ptr)> done,
                         std::shared_ptr<const std::atomic<bool>> unwanted) {
  bool ended = false;
  {
    std::lock_guard lock(worker_->mutex);
    if (!worker_->closed) {
      ++worker_->unfinished;
      worker_->queue.push_back({std::move(work), std::move(done), true, nullptr, std::move(unwanted)});
      worker_->othersWaiting = true;
      worker_->wake.notify_one();
      return;
    }
    ended = worker_->ended;
  }
  refuse(std::move(done), ended);
}

void Connection::submitDroppable(std::shared_ptr<const std::atomic<bool>> unwanted, std::function<void(Session&)> work,
                                 std::function<void(std::exception_ptr)> done) {
  enqueue(std::move(work), std::move(done), std::move(unwanted));
}

void Connection::submitAhead(std::shared_ptr<Ahead> ahead, std::function<void(Session&)> work,
                             std::function<void(std::exception_ptr)> done) {
  bool ended = false;
  {
    std::lock_guard lock(worker_->mutex);
    if (!worker_->closed) {
      ++worker_->unfinished;
      worker_->aside.push_back({std::move(work), std::move(done), true, std::move(ahead)});
      worker_->wake.notify_one();
      return;
    }
    ended = worker_->ended;
  }
  refuse(std::move(done), ended);
}

void Connection::refuse(std::function<void(std::exception_ptr)> done, bool ended) {
  if (!done) return;
  auto error = std::make_exception_ptr(DatabaseError(QStringLiteral("The database is closed")));
  // After finish() no event loop may come (the end of the program): the
  // caller, running right now, learns at once. Before it, the refusal waits
  // its turn behind the completions already out, like any job's.
  if (ended) {
    done(error);
    return;
  }
  worker_->deliver({}, std::move(done), error);
}

QCoro::Task<> Connection::close() {
  // The closing job is the last one the worker accepts.
  bool done = false;
  std::coroutine_handle<> waiting;
  struct Awaiter {
    bool* done;
    std::coroutine_handle<>* waiting;
    bool await_ready() const noexcept { return *done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { *waiting = h; }
    void await_resume() const noexcept {}
  };
  {
    std::lock_guard lock(worker_->mutex);
    if (worker_->closed) co_return;
    worker_->closed = true;
    ++worker_->unfinished;
    Worker::Job job;
    job.opens = false;
    job.done = [&done, &waiting](std::exception_ptr) {
      done = true;
      if (waiting) waiting.resume();
    };
    worker_->queue.push_back(std::move(job));
    worker_->othersWaiting = true;
    worker_->wake.notify_one();
  }
  Awaiter finished{&done, &waiting};
  co_await finished;
}

bool Connection::isClosed() const {
  std::lock_guard lock(worker_->mutex);
  return worker_->closed;
}

bool gaveWay(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const GaveWay&) {
    return true;
  } catch (...) {
  }
  return false;
}

QString escapeLike(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

}  // namespace db
