#pragma once

// Account secrets (database layer internals): sealing and opening the secret
// columns of `users` (password, access_token, refresh_token; see
// secret_box.h), reading accounts with their secrets opened, the key that
// seals them, and sealing the secrets an older version stored in the clear.

#include "database/connection.h"
#include "database/records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace platform {
class KeyStore;
}

namespace db {

// The columns of `users` in the order readUser reads them.
extern const QString kUserColumns;

// The sealed text of a secret of `column`; none stays none.
QString sealed(const QByteArray& key, const QString& plain, const char* column);
std::optional<QString> sealed(const QByteArray& key, const std::optional<QString>& plain, const char* column);

// The account of the current row of a statement that selects kUserColumns,
// its secrets opened.
User readUser(sqlite3_stmt* s, const QByteArray& key);
// The account `id`, its secrets opened, or none.
std::optional<User> userById(Session& s, qint64 id, const QByteArray& key);

// The key that seals account secrets. It is fetched on the UI thread (where
// the key store answers), once, before an account job is sent: the worker
// never waits for the key store, so no library query queued behind an
// account job does either. One lookup runs at a time; a caller waits for it
// at most `timeout`, and a lookup that outlives its callers goes on and
// keeps its answer for the next one. A new key is made only when the store
// answered that it holds none: never while an earlier lookup may still
// find the key that older secrets are sealed with.
struct KeyState {
  struct Waiter {
    std::optional<QByteArray> key;
    std::optional<QString> error;
    bool finished = false;
    std::coroutine_handle<> waiting;

    void finish(std::optional<QByteArray> k, std::optional<QString> e) {
      if (finished) return;
      key = std::move(k);
      error = std::move(e);
      finished = true;
      if (waiting) std::exchange(waiting, {}).resume();
    }
  };
  // Trivially destructible, as the connection's job awaiter (GCC 12).
  struct Awaiter {
    Waiter* waiter;
    bool await_ready() const noexcept { return waiter->finished; }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->waiting = h; }
    void await_resume() const noexcept {}
  };

  std::optional<QByteArray> key;
  bool loading = false;
  std::chrono::milliseconds timeout{30000};
  std::vector<std::shared_ptr<Waiter>> waiters;

  void answer(std::optional<QByteArray> k, std::optional<QString> error) {
    loading = false;
    if (k) key = k;
    // Waiters may start account jobs when told: tell a copy, in order.
    const auto told = std::exchange(waiters, {});
    for (const auto& w : told) w->finish(k, error);
  }
};

// Reads the key from the store (a new one when it holds none or a damaged
// one) and tells `state`.
QCoro::Task<> loadKey(platform::KeyStore& keys, std::shared_ptr<KeyState> state);

// A secret stored in the clear: the row, the column, the value.
struct ClearSecret {
  qint64 id;
  const char* column;
  QString plain;
};

// The secrets of `users` that are not sealed.
std::vector<ClearSecret> clearSecrets(Session& s);
// Seals them in one transaction, each only where it still holds the value read.
void sealSecrets(Session& s, const std::vector<ClearSecret>& clear, const QByteArray& key);

}  // namespace db
