#pragma once

// The database connection: one worker thread that owns the SQLite handle and
// runs jobs one at a time, in the order they were submitted.
//
// A job is a function of the worker's `Session`. `run` sends a job and
// resumes the awaiting coroutine on the UI thread (the thread that made the
// Connection) with the job's result or its exception. `submit` is the
// callback form, used by watched queries. Every job completes, exactly once:
// one still out when the connection finishes (its destructor, the end of
// the program) completes inside finish(), on the UI thread; one sent after
// finish() fails with "The database is closed" inside the call.
//
// After a job that changed rows, `tablesChanged` is emitted on the UI thread
// with the tables it wrote (found by SQLite's authorizer when a statement is
// prepared, counted only when the statement changed rows and its transaction
// committed). The signal comes before the job's result is delivered. A job
// that wrote the rows of one list only can say so (Session::wroteOnlyList):
// the table is then told as "audios#1" (db::listOf), which hits the watches
// of the whole table and of that list, not those of other lists
// (db::readsChanged).
//
// The file is opened at the first job: folders made, the process-wide
// temporary folder set, WAL journal, schema created when user_version is 0.
//
// A damaged file (SQLite reads it as no database or finds it malformed, and
// its own quick check agrees) is left as it is and told once (`openFailed`),
// unless `setAsideWhenDamaged` was called: then, once per connection, the
// file and its journal are renamed to "db.sqlite.damaged-<yyyyMMdd-HHmmss>"
// (and "-wal", "-shm"), a new file is made with every row the damaged one
// still gives (database/salvage.h), the job that met the damage runs again
// on it, every table counts as changed, and `recovered` tells what came
// over. When the new file cannot be made, the damaged one goes back to its
// name and is told as if nothing had been tried. A file that cannot be
// opened for another reason (a folder, no permission) is never moved.
//
// Jobs ahead of need (`submitAhead`: a list read before anyone asks for it)
// wait aside and run only while no other job is queued. While one runs, a
// job sent by anyone makes it give way: its statement is interrupted (a
// progress handler looks every thousand VM steps), it goes aside again and
// starts afresh once the queue is empty. Nothing of a run that gave way is
// delivered; its completion comes when a run reaches its end. Once claimed
// (someone waits for its result) it runs like any job, before the jobs still
// queued, and never gives way again. Withdrawn (its result is not wanted
// any more), or still unclaimed when the connection closes, it completes
// with `GaveWay`. Only these jobs ever give way: a write, or a read that
// somebody waits for, runs to its end.

#include "database/records.h"
#include "database/salvage.h"
#include "database/tables.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// The rows of one list (the category column) of `table`, as a watch reads
// them and a job tells its writes: "audios#0".
QString listOf(const QString& table, qint64 list);
// Whether writes told as `changed` touch what `reads` names: a table hits its
// own name and every list of it; a list hits the table and itself.
bool readsChanged(const QSet<QString>& reads, const QSet<QString>& changed);

// Worker-thread side: prepared statements (cached by SQL text), binding,
// stepping, transactions. Never touched by another thread.
class Session {
 public:
  explicit Session(sqlite3* handle);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  sqlite3* handle() const { return db_; }

  // A cached statement, reset, with `args` bound in order.
  sqlite3_stmt* prepare(const QString& sql, const QVariantList& args = {});
  // A cached statement, reset, nothing bound: for hot loops that bind
  // with the helpers below instead of building a value list.
  sqlite3_stmt* statement(const QString& sql);
  static void bindText(sqlite3_stmt* stmt, int index, const std::optional<QString>& text);
  static void bindInt(sqlite3_stmt* stmt, int index, const std::optional<qint64>& value);
  // Steps a statement; true while it yields a row. Throws DatabaseError.
  bool step(sqlite3_stmt* stmt);
  // Steps a bound write statement to its end; returns the changed rows.
  qint64 run(sqlite3_stmt* stmt);
  // Runs a write statement to completion; returns the number of changed rows.
  qint64 execute(const QString& sql, const QVariantList& args = {});
  // Rows keyed by result column name.
  QList<SqlRow> select(const QString& sql, const QVariantList& args = {});
  // Calls `onRow` for each row of the statement.
  void forEach(const QString& sql, const QVariantList& args, const std::function<void(sqlite3_stmt*)>& onRow);
  // One value of the first row, or a null value when there is no row.
  SqlValue scalar(const QString& sql, const QVariantList& args = {});
  // Unprepared SQL without parameters (pragmas, DDL).
  void exec(const QString& sql);

  // Runs `body` in one transaction: committed when it returns, rolled back
  // when it throws (the exception goes on). Nested calls join the outer one.
  void transaction(const std::function<void()>& body);

  static SqlValue columnValue(sqlite3_stmt* stmt, int index);
  static void bind(sqlite3_stmt* stmt, int index, const SqlValue& value);

  // Tables written by the current job (committed changes only).
  QSet<QString> takeTouched();
  // The current job's writes to `table` so far were all rows of one list
  // (`list`: the category column of audios): they are told as
  // db::listOf(table, list), so watches of other lists of the table are
  // not refreshed for them. A later write to the table counts whole again.
  void wroteOnlyList(const QString& table, qint64 list);
  // Rows stepped since the last call.
  qint64 takeRowsRead() { return std::exchange(rowsRead_, 0); }
  // Steps of SQLite's virtual machine since the last call, over every
  // statement: how much of the file the work walked, which a statement that
  // scans the whole library to return a few rows shows and its rows do not.
  qint64 takeMachineSteps() { return std::exchange(machineSteps_, 0); }

 private:
  void noteWrite(sqlite3_stmt* stmt);
  // Adds the statement's steps since its last count and starts it again.
  void countSteps(sqlite3_stmt* stmt);

  sqlite3* db_;
  struct Cached;
  QHash<QString, std::shared_ptr<Cached>> cache_;
  QHash<sqlite3_stmt*, Cached*> byHandle_;
  struct Recent {
    QString text;
    Cached* cached = nullptr;
  };
  Recent recent_[4];
  size_t nextRecent_ = 0;
  QSet<QString> touched_;
  QSet<QString> pending_;  // written inside the open transaction
  sqlite3_stmt* noted_ = nullptr;  // its tables are already in the current set
  int depth_ = 0;
  qint64 rowsRead_ = 0;
  qint64 machineSteps_ = 0;
};

// Shared by the sender of a job ahead of need (UI thread) and the worker.
class Ahead {
 public:
  // Someone waits for its result now. False when it was withdrawn first:
  // it ends with GaveWay, and the waiter needs a run of its own.
  bool claim() { return settle(claimed); }
  // Its result is not wanted any more. False when it was claimed first.
  bool withdraw() { return settle(withdrawn); }
  bool mayGiveWay() const { return state_.load() == ahead; }
  bool isWithdrawn() const { return state_.load() == withdrawn; }

 private:
  enum State { ahead, claimed, withdrawn };
  bool settle(State to) {
    int from = ahead;
    return state_.compare_exchange_strong(from, to) || from == to;
  }
  std::atomic<int> state_{ahead};
};

// What a job ahead of need that did not run to its end completes with.
struct GaveWay : std::exception {
  const char* what() const noexcept override { return "gave way"; }
};
bool gaveWay(const std::exception_ptr& error);

class Connection : public QObject {
  Q_OBJECT
 public:
  // `folder`: the database folder (made when missing); the file is
  // folder + "/db.sqlite", temporary files go to folder + "/cache".
  explicit Connection(QString folder, QObject* parent = nullptr);
  ~Connection() override;  // finishes the jobs already sent, then closes

  QString folder() const { return folder_; }
  QString filePath() const;

  // Callback form: `work` runs on the worker; `done` (may be empty) runs on
  // the UI thread afterwards with the exception the work threw, if any.
  void submit(std::function<void(Session&)> work, std::function<void(std::exception_ptr)> done = {});
  // The same for a read whose result its sender may stop wanting: once
  // `unwanted` is set it does not start, or its statement is interrupted
  // (the progress handler as for a job giving way), and it completes with
  // `GaveWay`. It keeps its place in the queue; `work` must not write.
  void submitDroppable(std::shared_ptr<const std::atomic<bool>> unwanted, std::function<void(Session&)> work,
                       std::function<void(std::exception_ptr)> done);
  // The same for a job ahead of need (see above). `work` may run more than
  // once: each run starts afresh and must not write.
  void submitAhead(std::shared_ptr<Ahead> ahead, std::function<void(Session&)> work,
                   std::function<void(std::exception_ptr)> done = {});

  // Sends `job` and resumes with its result on the UI thread.
  template <typename F>
  auto run(F job) -> QCoro::Task<std::invoke_result_t<F, Session&>>;

  // Finishes the jobs already sent and closes the file; later jobs fail.
  QCoro::Task<> close();
  // The same, blocking until the worker has ended: for the end of the
  // program, where no event loop runs and the jobs still queued (a last
  // save) must finish before the statics they read go away. Their
  // completions (and those of jobs already done but not yet delivered) run
  // before it returns; the tables they changed are no longer announced.
  void finish();
  bool isClosed() const;
  // See above. Any thread; takes effect at the next damage found.
  void setAsideWhenDamaged();
  // How long the worker waits, idle, before it gives back what big jobs
  // left (the file's mapped pages, SQLite's cache): 3 s unless set.
  void setLetGoDelay(std::chrono::milliseconds delay);
  // Blocks until every job sent has run and every completion has been
  // handed out, the jobs those completions send included; the connection
  // stays open. For the end of the event loop: the coroutines waiting for
  // the last jobs resume while the objects they touch still exist.
  void settle();

 Q_SIGNALS:
  void tablesChanged(const QSet<QString>& tables);
  // The file could not be opened (not a database, damaged, a folder, not
  // writable), or a statement found it damaged. Emitted once per connection;
  // every job fails until it opens.
  void openFailed(const QString& reason);
  // A job failed because the file could not be written: `diskFull` for
  // SQLite's "database or disk is full", else an I/O error, a read-only file
  // or missing permission. Emitted for each such job, before its result.
  void writeFailed(const QString& reason, bool diskFull);
  // The damaged file was set aside and a new one made (see above), before
  // the completion of the job that met the damage. Once per connection.
  void recovered(const db::Salvage& salvage);

 private:
  struct Worker;
  // `done` learns that the connection is closed.
  // Queues a job (`unwanted` may be empty): submit and submitDroppable.
  void enqueue(std::function<void(Session&)> work, std::function<void(std::exception_ptr)> done,
               std::shared_ptr<const std::atomic<bool>> unwanted);
  void refuse(std::function<void(std::exception_ptr)> done, bool ended);
  QString folder_;
  std::shared_ptr<Worker> worker_;
};

// ---- implementation of run ----

namespace detail {
template <typename R>
struct JobState {
  std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
  std::exception_ptr error;
  bool finished = false;
  std::coroutine_handle<> waiting;

  void finish(std::exception_ptr e) {
    error = e;
    finished = true;
    if (waiting) std::exchange(waiting, {}).resume();
  }
};

// Trivially destructible on purpose: GCC 12 mishandles awaiters with
// non-trivial members that are temporaries of a co_await expression.
template <typename R>
struct JobAwaiter {
  JobState<R>* state;
  bool await_ready() const noexcept { return state->finished; }
  void await_suspend(std::coroutine_handle<> h) noexcept { state->waiting = h; }
  void await_resume() const noexcept {}
};

template <typename R>
QCoro::Task<R> awaitJob(std::shared_ptr<JobState<R>> state) {
  JobAwaiter<R> awaiter{state.get()};
  co_await awaiter;
  if (state->error) std::rethrow_exception(state->error);
  if constexpr (!std::is_void_v<R>) co_return std::move(*state->value);
}
}  // namespace detail

// The job is sent at the call, so jobs keep the order of the calls even when
// their tasks are awaited later.
template <typename F>
auto Connection::run(F job) -> QCoro::Task<std::invoke_result_t<F, Session&>> {
  using R = std::invoke_result_t<F, Session&>;
  auto state = std::make_shared<detail::JobState<R>>();
  submit(
      [state, job = std::move(job)](Session& s) mutable {
        if constexpr (std::is_void_v<R>) {
          job(s);
          state->value = true;
        } else {
          state->value.emplace(job(s));
        }
      },
      [state](std::exception_ptr error) { state->finish(error); });
  return detail::awaitJob<R>(std::move(state));
}

// `text` with the LIKE wildcards (% and _) and the backslash escaped by a
// backslash: with ESCAPE '\\' the pattern matches `text` literally.
QString escapeLike(const QString& text);

}  // namespace db
