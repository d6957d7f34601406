#pragma once

// Plugin dispatch and start-up restore.
//
// The plugin screens and the library's cloud page never call a source
// directly: they call these operations with a PluginType, which hand the
// work to that kind's service. Also here: the ten user providers (the
// logged-in account of each kind, or none), the chosen-folder providers of
// the cloud kinds, and the two restores of start-up.
//
//   co_await plugin_service::sourceInit();   // start-up, before the UI
//   plugin_service::pluginInit(ref);         // every build of the root
//   plugin_service::login(PluginType::navidrome, url, user, password, code);
//   userProvider(PluginType::navidrome).watch(page, [](const std::optional<User>& u) { ... });
//
// UI thread only. login/logout/pluginInit return at once; the work runs on
// and reports through the user providers (and a toast on refusal). Their
// failures are logged, never thrown at the caller. Cloud-drive kinds are
// dispatched here once their services exist; until then those calls log.

#include "foundation/state.h"
#include "database/enums.h"
#include "database/records.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace lumo {
class Ref;
}

using UserProvider = lumo::StateProvider<std::optional<User>>;

UserProvider& alistUserProvider();
UserProvider& webdavUserProvider();
UserProvider& baiduUserProvider();
UserProvider& aliyunUserProvider();
UserProvider& pan123UserProvider();
UserProvider& quarkUserProvider();
UserProvider& jellyfinUserProvider();
UserProvider& navidromeUserProvider();
UserProvider& embyUserProvider();
UserProvider& subsonicUserProvider();

// The user provider of a kind.
UserProvider& userProvider(PluginType type);

// The folder each cloud kind's browser shows and a scan starts from ("/").
using ChooseProvider = lumo::StateProvider<QString>;
ChooseProvider& alistChooseProvider();
ChooseProvider& webdavChooseProvider();
ChooseProvider& baiduChooseProvider();
ChooseProvider& aliyunChooseProvider();
ChooseProvider& pan123ChooseProvider();
ChooseProvider& quarkChooseProvider();
// The chosen-folder provider of a kind; every media-server kind gets Alist's.
ChooseProvider& chooseProvider(PluginType type);

namespace plugin_service {

// Restores the media-server clients from the stored accounts, in the order
// Emby, Jellyfin, Navidrome, Subsonic, each awaited. A failing restore is
// logged and the next one runs.
QCoro::Task<> sourceInit();

// While no user provider holds an account, starts (without waiting) the
// restores that fill them: the cloud drives, then Emby, Jellyfin, Navidrome
// and Subsonic. Does nothing as soon as one provider holds a user. Completes
// at once; the restores run on. The ref is the root's (the providers here
// are global, so it is not needed to reach them).
QCoro::Task<> pluginInit();
QCoro::Task<> pluginInit(lumo::Ref& ref);

// The login form's four fields, passed unchanged. Returns at once.
void login(PluginType type, const QString& address, const QString& account, const QString& password,
           const QString& code);
// Returns at once.
void logout(PluginType type);

// The login work of a media-server kind, for callers that want to wait
// (tests, a spinner); fails with the service's error.
QCoro::Task<> loginAndWait(PluginType type, QString address, QString account, QString password);

}  // namespace plugin_service
