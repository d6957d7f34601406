#pragma once

// What the four media-server kinds share, whichever family's dialect they
// speak (media_browser_service.h: Emby, Jellyfin; subsonic_family_service.h:
// Navidrome, Subsonic): the kind's values, the stored account, the login's
// publication and the logout. A family writes only its client, its login
// request and its listings.
//
// The account: the row in "users" of the kind and the user name of the
// user-name setting. A restore reads it and sends nothing. A login stores
// the address typed now (the one the new credentials belong to) with the
// family's secrets; only once the row is written does the new client go
// into use, and then the server-answered toast, the user-name setting and
// the provider follow, so a failed write changes nothing. A logout forgets
// in this order: the client, the user name, the switch, the provider.
//
// Failures of a data operation are logged with the kind's name, without
// secrets (`logged`), and thrown on.
//
// UI thread only.

#include "database/enums.h"
#include "database/records.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "sources/plugin_service.h"
#include "sources/source_service.h"

#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace media_server_detail {

// What failed, for the log: the message without secrets.
QString describe(const std::exception_ptr& error);

}  // namespace media_server_detail

struct ServerValues {
  SourceType source;
  PluginType plugin;
  QString name;  // for the log and the user: "Navidrome"
  ReadWriteValue<QString>& (*userSetting)();
  ReadWriteValue<bool>& (*usedSetting)();
};

class MediaServerAccount : public SourceService {
 public:
  explicit MediaServerAccount(ServerValues values) : values_(std::move(values)) {}

  SourceType sourceType() const override { return values_.source; }
  PluginType pluginType() const override { return values_.plugin; }
  bool isSwitchedOn() const override { return values_.usedSetting().get(); }

  // Puts the stored account into the kind's user provider.
  QCoro::Task<> pluginInit() override;
  QCoro::Task<> logout() override;

 protected:
  // Drops the client (logout); a family that can stop its requests does so.
  virtual void dropClient() = 0;

  // The row of the user-name setting; none without a user name or row.
  QCoro::Task<std::optional<User>> storedAccount() const;

  // Stores the account of an accepted login and returns it as stored:
  // `entered` carries the user name, the address and the family's secrets;
  // the kind, the login time, no expiry and (for a new row) the music path
  // "/" are set here. Then `useClient` puts the login's client into use,
  // and the toast, the user-name setting and the provider follow.
  QCoro::Task<User> storeAccount(User entered, std::function<void()> useClient);

  // The failure of calling a data operation without a client.
  SourceError notLoggedIn() const;
  // The id or keyword an operation of `type` needs.
  static QString requireData(const std::optional<QString>& data, MusicType type);

  // `task`, whose failure is logged with the kind's name and `what`.
  template <typename T>
  QCoro::Task<T> logged(QString what, QCoro::Task<T> task) const {
    return loggedAs<T>(values_.name, std::move(what), std::move(task));
  }

  const ServerValues& values() const { return values_; }
  UserProvider& users() const { return userProvider(values_.plugin); }

 private:
  template <typename T>
  static QCoro::Task<T> loggedAs(QString name, QString what, QCoro::Task<T> task) {
    try {
      co_return co_await std::move(task);
    } catch (...) {
      Log::e(QStringLiteral("%1 %2 failed: %3").arg(name, what, media_server_detail::describe(std::current_exception())));
      throw;
    }
  }

  ServerValues values_;
};
