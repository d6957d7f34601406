/*
 * Restores, stores and forgets the account of one media server kind. The user-name setting
 * together with the plugin type picks the row, and an empty setting means no account. Logout
 * clears the setting but leaves the row in the database, so a later login under the same name
 * finds it again.
 */
#include "sources/media_server/media_server_account.h"

#include "database/database_service.h"
#include "sources/plugin_switches.h"
#include "sources/source_toast.h"

#include <QDateTime>

namespace media_server_detail {

QString describe(const std::exception_ptr& error) {
  try {
    // An exception_ptr cannot be read directly, so it is rethrown to reach what(). It must not be
    // null; `logged` takes it inside a catch block, where an exception is current.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return Log::redact(QString::fromUtf8(e.what()));
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace media_server_detail

QCoro::Task<> MediaServerAccount::pluginInit() {
  const std::optional<User> row = co_await storedAccount();
  if (row) users().set(row);
}

QCoro::Task<> MediaServerAccount::logout() {
  dropClient();
  values_.userSetting().set(QString());
  values_.usedSetting().set(false);
  plugin_switches::refresh();
  users().set(std::nullopt);
  co_return;
}

QCoro::Task<std::optional<User>> MediaServerAccount::storedAccount() const {
  const QString name = values_.userSetting().get();
  if (name.isEmpty()) co_return std::nullopt;
  co_return co_await Database::instance().getUser(values_.plugin, name);
}

QCoro::Task<User> MediaServerAccount::storeAccount(User entered, std::function<void()> useClient) {
  AppDatabase& db = Database::instance();
  const std::optional<User> stored = co_await db.getUser(values_.plugin, entered.username);
  User row = std::move(entered);
  // A repeated login keeps the id and music path of its row, while the address and secrets come
  // from `entered`.
  row.id = stored ? stored->id : User{}.id;
  row.type = toIndex(values_.plugin);
  row.musicPath = stored ? stored->musicPath : QStringLiteral("/");
  row.lastLogin = QDateTime::currentDateTime();
  row.expires = std::nullopt;
  if (stored) {
    co_await db.updateUser(row);
  } else {
    co_await db.insertUser(row);
    // The table assigned the id: hand the provider the row as stored.
    if (const auto inserted = co_await db.getUser(values_.plugin, row.username)) row = *inserted;
  }
  useClient();
  // The server answered: a failure from now on is news to the user.
  source_toast::serverAnswered(values_.plugin);
  // storedAccount() looks the row up by this name, so it must be the one just written.
  values_.userSetting().set(row.username);
  users().set(row);
  co_return row;
}

SourceError MediaServerAccount::notLoggedIn() const {
  return SourceError(QStringLiteral("%1 is not logged in").arg(values_.name));
}

QString MediaServerAccount::requireData(const std::optional<QString>& data, MusicType type) {
  // Only a missing value throws. An empty text passes, and as a track search keyword it matches
  // each track that has a name.
  if (!data) throw SourceError(QStringLiteral("%1 needs an id or keyword").arg(toString(type)));
  return *data;
}
