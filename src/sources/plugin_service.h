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
// failures are logged, never thrown at the caller.
//
// The cloud kinds reach their services through one seam per kind
// (`driveOf`), filled by each drive's service when it is built in, as the
// media servers fill `source_service::serviceOf`. An empty seam makes a
// login or logout of that kind log, its browse fail and its scans do
// nothing but log.

#include "foundation/state.h"
#include "database/enums.h"
#include "database/records.h"
#include "foundation/seam.h"
#include "sources/plugin_item.h"

#include <QMap>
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

// One browsed folder: its folders and its audio files, in the drive's order.
using BrowseItems = std::pair<QList<Dir>, QList<Music>>;

// A cloud drive's service as the dispatcher reaches it. Each operation
// reports its own failures (toasts, logs) and may also fail the task.
class CloudDriveService {
 public:
  virtual ~CloudDriveService() = default;
  // The login form's fields by the kind's keys ("url", "username",
  // "password"; "code"; "Cookie").
  virtual QCoro::Task<> login(QMap<QString, QString> form) = 0;
  virtual QCoro::Task<> logout() = 0;
  // Restores the stored account into the kind's user provider.
  virtual QCoro::Task<> init() = 0;
  // The entries of the folder `path` (the kind's chosen folder).
  virtual QCoro::Task<BrowseItems> browse(QString path) = 0;
  // Scans `path` into the drive's own list, counting into `scanItemProvider`.
  virtual QCoro::Task<> scanItems(QString path) = 0;
  // Scans the folders under `path` into user track lists.
  virtual QCoro::Task<> scanTracklistItems(QString path) = 0;
  // Stops the running scan at its next step (a drive runs one at a time).
  virtual void stopScan() {}
};

namespace plugin_service {

// The service of a cloud kind (alist .. quark); empty (null) until the
// drive's service fills it.
lumo::Seam<CloudDriveService*>& driveOf(PluginType type);

// Whether the kind has a folder browser and scans (the six cloud kinds).
bool isCloud(PluginType type);

// The listing of the kind's chosen folder: a value (or an error) for the
// folder chosen when the first listener comes, then one for every folder
// chosen after, until the last listener goes. A media-server kind lists
// two empty lists once.
lumo::Stream<BrowseItems> browseItemsProvider(PluginType type);

// Stops the drive's running scan, resets the scan counter, empties the
// drive's own list (ListNumber::cloudScan), puts the chosen folder into the
// user's music path (in memory only) and starts the drive's scan of it
// without waiting. Completes once the list is empty.
// A media-server kind empties the list and stops there.
QCoro::Task<> scanItems(PluginType type);
// The drive's scan of the chosen folder into track lists; cloud kinds only.
QCoro::Task<> scanTracklistItems(PluginType type);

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

// The login work, for callers that wait for it (the login form keeps its
// button disabled meanwhile); fails with the service's error, which the
// caller tells the user (failure::reason). A refused login fails too, and
// leaves the account as it was. The four fields pass untrimmed.
QCoro::Task<> loginAndWait(PluginType type, QString address, QString account, QString password, QString code);

}  // namespace plugin_service
