/*
 * Turns account rows into records with their secrets opened, obtains the key for that, and seals
 * secrets still stored in the clear. loadKey gets the key and hands it to the waiters in KeyState;
 * readUser and userById then open the three secret columns with it. clearSecrets collects the
 * unsealed values and sealSecrets writes them back sealed, so the first must run before the
 * second.
 */
#include "database/account_secrets.h"

#include "foundation/log.h"
#include "platform/key_store.h"
#include "database/secret_box.h"
#include "database/tables.h"

#include <sqlite3.h>

#include <exception>

namespace db {

const QString kUserColumns = QStringLiteral(
    "\"id\", \"type\", \"server_url\", \"username\", \"password\", \"music_path\", \"last_login\", \"expires\", "
    "\"access_token\", \"refresh_token\"");

namespace {

const QString kKeyName = QStringLiteral("database-key");

QString opened(const QByteArray& key, const QString& stored, const char* column, qint64 id) {
  if (!db::secret_box::isSealed(stored)) return stored;  // written before secrets were sealed
  if (auto plain = db::secret_box::open(key, stored, QLatin1String(column))) return *plain;
  // The key is gone or the text is damaged: the account has to sign in again.
  Log::e(QStringLiteral("users: the %1 of account %2 cannot be decrypted; sign in again")
             .arg(QLatin1String(column))
             .arg(id));
  return QString();
}
std::optional<QString> opened(const QByteArray& key, const std::optional<QString>& stored, const char* column,
                              qint64 id) {
  // A stored token that cannot be opened comes back as an empty string, not as none; only a null
  // column gives none.
  return stored ? std::optional(opened(key, *stored, column, id)) : std::nullopt;
}

}  // namespace

QString sealed(const QByteArray& key, const QString& plain, const char* column) {
  return db::secret_box::seal(key, plain, QLatin1String(column));
}
std::optional<QString> sealed(const QByteArray& key, const std::optional<QString>& plain, const char* column) {
  return plain ? std::optional(sealed(key, *plain, column)) : std::nullopt;
}

User readUser(sqlite3_stmt* s, const QByteArray& key) {
  SqlRow row;
  const char* names[] = {"id", "type", "server_url", "username", "password", "music_path",
                         "last_login", "expires", "access_token", "refresh_token"};
  // Columns are read by position, so these names, their count and kUserColumns must change
  // together.
  for (int i = 0; i < 10; ++i) row.insert(QLatin1String(names[i]), Session::columnValue(s, i));
  User u = tables::users().map(row);
  u.password = opened(key, u.password, "password", u.id);
  u.accessToken = opened(key, u.accessToken, "access_token", u.id);
  u.refreshToken = opened(key, u.refreshToken, "refresh_token", u.id);
  return u;
}

std::optional<User> userById(Session& s, qint64 id, const QByteArray& key) {
  std::optional<User> found;
  s.forEach(QStringLiteral("SELECT ") + kUserColumns + QStringLiteral(" FROM \"users\" WHERE \"id\" = ? LIMIT 1"),
            {SqlValue(id)}, [&](sqlite3_stmt* stmt) { found = readUser(stmt, key); });
  return found;
}

// The task shares ownership of `state` across its suspensions, but `keys` is a plain reference and
// must outlive it.
QCoro::Task<> loadKey(platform::KeyStore& keys, std::shared_ptr<KeyState> state) {
  std::optional<QByteArray> key;
  std::optional<QString> failure;
  try {
    auto stored = co_await keys.read(kKeyName);
    // A key of any other length, say 16 bytes, is logged and then replaced just like a missing
    // one.
    if (stored && stored->size() == 32) {
      key = *stored;
    } else {
      if (stored) Log::e(QStringLiteral("The stored database key is damaged; stored account secrets are lost"));
      QByteArray fresh = db::secret_box::newKey();
      // Stored before it is handed out: if the write throws, `key` stays empty and no secret gets
      // sealed with a key that was never kept.
      co_await keys.write(kKeyName, fresh);
      key = fresh;
    }
  } catch (const std::exception& e) {
    failure = QStringLiteral("The database key is not available: %1").arg(QString::fromUtf8(e.what()));
    Log::e(*failure);
  }
  // Reached after a failure too, so waiters are resumed with the error and `loading` is cleared
  // for a later attempt.
  state->answer(key, failure);
}

std::vector<ClearSecret> clearSecrets(Session& s) {
  static const char* const kSecretColumns[] = {"password", "access_token", "refresh_token"};
  std::vector<ClearSecret> found;
  s.forEach(QStringLiteral("SELECT \"id\", \"password\", \"access_token\", \"refresh_token\" FROM \"users\""), {},
            [&](sqlite3_stmt* st) {
              for (int i = 0; i < 3; ++i) {
                // Column 0 is the id, hence the shift: i = 1 reads column 2, access_token, which
                // is kSecretColumns[1].
                const SqlValue v = Session::columnValue(st, i + 1);
                if (v.isNull() || db::secret_box::isSealed(v.toString())) continue;
                found.push_back({sqlite3_column_int64(st, 0), kSecretColumns[i], v.toString()});
              }
            });
  return found;
}

void sealSecrets(Session& s, const std::vector<ClearSecret>& clear, const QByteArray& key) {
  // A column name cannot be a bound parameter, so it is put into the SQL text; clearSecrets takes
  // it from its fixed list.
  s.transaction([&] {
    for (const ClearSecret& c : clear) {
      // Only where the value is still the one read: an update in between wins.
      s.execute(QStringLiteral("UPDATE \"users\" SET \"%1\" = ? WHERE \"id\" = ? AND \"%1\" = ?")
                    .arg(QLatin1String(c.column)),
                {sealed(key, c.plain, c.column), c.id, c.plain});
    }
  });
}

}  // namespace db
