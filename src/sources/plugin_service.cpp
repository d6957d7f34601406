/*
 * Routes the plugin screens' requests (browse, scan, restore, login, logout) to the drive or
 * media-server service of a plugin kind. isCloud() decides the way: cloud kinds go through the
 * seams of driveOf(), the others through mediaService(), and either lookup may yield null, which
 * callers handle. Accounts and chosen folders live in one provider per kind, and browsing and
 * scanning both read the chosen folder from there. Work nobody waits for runs through detach(), so
 * its failures end in the log, while loginAndWait() passes failures to its caller.
 */
#include "sources/plugin_service.h"

#include "database/database_service.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "sources/plugin_path.h"
#include "sources/media_server/subsonic_family_service.h"
#include "sources/source_service.h"
#include "sources/source_toast.h"

#include <array>

namespace {

// Each use defines a function with its own static provider, made at the first call. An empty
// optional means no account.
#define LUMO_USER_PROVIDER(fn)                                          \
  UserProvider& fn() {                                                  \
    static UserProvider provider{[] { return std::optional<User>{}; }}; \
    return provider;                                                    \
  }
// The chosen folder starts at the root until a screen sets another.
#define LUMO_CHOOSE_PROVIDER(fn)                                    \
  ChooseProvider& fn() {                                            \
    static ChooseProvider provider{[] { return QStringLiteral("/"); }}; \
    return provider;                                                \
  }

// The media-server service of a plugin kind, or none (cloud kinds, or Emby
// and Jellyfin before their services are installed).
SourceService* mediaService(PluginType type) {
  // Services are looked up by SourceType index, whose numbering is separate from PluginType, hence
  // the explicit mapping.
  switch (type) {
    case PluginType::jellyfin: return source_service::currentService(toIndex(SourceType::jellyfin));
    case PluginType::navidrome: return source_service::currentService(toIndex(SourceType::navidrome));
    case PluginType::emby: return source_service::currentService(toIndex(SourceType::emby));
    case PluginType::subsonic: return source_service::currentService(toIndex(SourceType::subsonic));
    default: return nullptr;
  }
}

// Runs a task nobody waits for; its failure is logged here.
void detach(QString what, QCoro::Task<> task) {
  // The lambda captures nothing and takes both values as parameters, because parameters are kept
  // in the coroutine's frame while the closure itself is gone once this statement ends. Captures
  // would dangle after the first suspension.
  [](QString what, QCoro::Task<> task) -> QCoro::Task<> {
    try {
      co_await std::move(task);
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("%1 failed: %2").arg(what, Log::redact(QString::fromUtf8(e.what()))));
    }
  }(std::move(what), std::move(task));
}

}  // namespace

LUMO_USER_PROVIDER(alistUserProvider)
LUMO_USER_PROVIDER(webdavUserProvider)
LUMO_USER_PROVIDER(baiduUserProvider)
LUMO_USER_PROVIDER(aliyunUserProvider)
LUMO_USER_PROVIDER(pan123UserProvider)
LUMO_USER_PROVIDER(quarkUserProvider)
LUMO_USER_PROVIDER(jellyfinUserProvider)
LUMO_USER_PROVIDER(navidromeUserProvider)
LUMO_USER_PROVIDER(embyUserProvider)
LUMO_USER_PROVIDER(subsonicUserProvider)

LUMO_CHOOSE_PROVIDER(alistChooseProvider)
LUMO_CHOOSE_PROVIDER(webdavChooseProvider)
LUMO_CHOOSE_PROVIDER(baiduChooseProvider)
LUMO_CHOOSE_PROVIDER(aliyunChooseProvider)
LUMO_CHOOSE_PROVIDER(pan123ChooseProvider)
LUMO_CHOOSE_PROVIDER(quarkChooseProvider)

UserProvider& userProvider(PluginType type) {
  // Without a default label the compiler can warn when a new kind is not handled; the return below
  // serves only values outside the enum.
  switch (type) {
    case PluginType::alist: return alistUserProvider();
    case PluginType::webdav: return webdavUserProvider();
    case PluginType::baidu: return baiduUserProvider();
    case PluginType::aliyun: return aliyunUserProvider();
    case PluginType::pan123: return pan123UserProvider();
    case PluginType::quark: return quarkUserProvider();
    case PluginType::jellyfin: return jellyfinUserProvider();
    case PluginType::navidrome: return navidromeUserProvider();
    case PluginType::emby: return embyUserProvider();
    case PluginType::subsonic: return subsonicUserProvider();
  }
  return alistUserProvider();
}

// Media servers have no folder of their own and fall through to the alist provider, so check
// isCloud() before using or setting the result.
ChooseProvider& chooseProvider(PluginType type) {
  switch (type) {
    case PluginType::webdav: return webdavChooseProvider();
    case PluginType::baidu: return baiduChooseProvider();
    case PluginType::aliyun: return aliyunChooseProvider();
    case PluginType::pan123: return pan123ChooseProvider();
    case PluginType::quark: return quarkChooseProvider();
    default: return alistChooseProvider();
  }
}

namespace plugin_service {

// The array has one seam per cloud kind, indexed by the enum value, so its size must grow with the
// range isCloud() accepts. All media-server kinds share the one empty seam.
lumo::Seam<CloudDriveService*>& driveOf(PluginType type) {
  static std::array<lumo::Seam<CloudDriveService*>, 6> drives{
      lumo::Seam<CloudDriveService*>{nullptr}, lumo::Seam<CloudDriveService*>{nullptr},
      lumo::Seam<CloudDriveService*>{nullptr}, lumo::Seam<CloudDriveService*>{nullptr},
      lumo::Seam<CloudDriveService*>{nullptr}, lumo::Seam<CloudDriveService*>{nullptr}};
  static lumo::Seam<CloudDriveService*> none{nullptr};
  // A media-server kind has no drive: a seam nothing fills.
  return isCloud(type) ? drives[std::size_t(type)] : none;
}

// Relies on the cloud kinds coming first in the enum with quark as the last of them: quark is 5
// and passes, jellyfin is 6 and does not.
bool isCloud(PluginType type) { return int(type) >= 0 && int(type) <= int(PluginType::quark); }

namespace {

// The login form's fields as each cloud kind's login takes them.
QMap<QString, QString> driveForm(PluginType type, const QString& address, const QString& account,
                                 const QString& password, const QString& code) {
  // The keys are a contract with each drive's login and are case-sensitive, as in "Cookie". Fields
  // a kind does not use are left out, not sent empty.
  QMap<QString, QString> form;
  switch (type) {
    case PluginType::alist:
    case PluginType::webdav:
      form.insert(QStringLiteral("url"), address);
      form.insert(QStringLiteral("username"), account);
      form.insert(QStringLiteral("password"), password);
      break;
    case PluginType::baidu:
    case PluginType::aliyun: form.insert(QStringLiteral("code"), code); break;
    case PluginType::pan123:
      form.insert(QStringLiteral("username"), account);
      form.insert(QStringLiteral("password"), password);
      break;
    case PluginType::quark: form.insert(QStringLiteral("Cookie"), code); break;
    default: break;
  }
  return form;
}

// Lists the folder `path` of `type` into `out`, unless a newer folder was
// chosen meanwhile (its own listing then answers).
QCoro::Task<> listInto(lumo::StreamController<BrowseItems>::Weak out, PluginType type, QString path,
                       std::shared_ptr<int> generation, int mine) {
  CloudDriveService* drive = driveOf(type).get();
  if (!drive) {
    if (auto c = lumo::StreamController<BrowseItems>::lock(out))
      c->addError(QStringLiteral("%1 is not available in this build").arg(toString(type)));
    co_return;
  }
  // Both outcomes are kept until after the check below, so that an outdated listing reports
  // neither its items nor its error.
  QString error;
  BrowseItems items;
  try {
    auto listing = drive->browse(path);
    items = co_await std::move(listing);
  } catch (const std::exception& e) {
    // The user reads what failed and why; the log keeps the detail.
    Log::e(QStringLiteral("%1 browse of %2 failed: %3").arg(toString(type), path, QString::fromUtf8(e.what())));
    error = failure::cannotReach(source_toast::nameOf(type), e);
  }
  // If folder A is listing number 1 and B is chosen before A answers, the number is 2 by then and
  // A's late result is dropped.
  if (*generation != mine) co_return;
  // Holding only a weak reference during the request lets the stream go away meanwhile; then there
  // is nobody to answer.
  auto c = lumo::StreamController<BrowseItems>::lock(out);
  if (!c) co_return;
  if (!error.isEmpty()) {
    c->addError(error);
  } else {
    c->add(items);
  }
}

}  // namespace

lumo::Stream<BrowseItems> browseItemsProvider(PluginType type) {
  lumo::StreamController<BrowseItems> out;
  if (!isCloud(type)) {
    // Media servers have no folders: one empty listing, handed to whoever listens.
    lumo::StreamController<BrowseItems> once(true);
    once.add(BrowseItems{});
    return once.stream();
  }
  // The callbacks are stored in the controller, so a strong reference in them would keep it alive
  // for good.
  auto weak = out.weak();
  // Lives while someone listens: the watch of the chosen folder, the number
  // of the listing that may still answer, and the stream itself (nobody
  // else holds it once the caller's copy is gone; the last listener's
  // leaving ends this).
  struct Listening {
    QObject context;
    // Shared, since a listing still under way compares against it after this struct is gone.
    std::shared_ptr<int> generation = std::make_shared<int>(0);
    std::optional<lumo::StreamController<BrowseItems>> stream;
  };
  // One slot for both callbacks: filled when listening starts, emptied when it ends, null in
  // between.
  auto listening = std::make_shared<std::unique_ptr<Listening>>();
  out.setOnListen([weak, type, listening] {
    *listening = std::make_unique<Listening>();
    Listening* l = listening->get();
    l->stream = lumo::StreamController<BrowseItems>::lock(weak);
    auto list = [weak, type, generation = l->generation](const QString& path) {
      // Raising the number here makes the listings already under way stale at once. The task is
      // not awaited; listInto() catches the browse failure itself.
      listInto(weak, type, path, generation, ++*generation);
    };
    chooseProvider(type).watch(&l->context, list);
    // Lists the folder already chosen, so a listener need not wait for the choice to change.
    list(chooseProvider(type).read());
  });
  out.setOnCancel([listening] {
    // Must come before the reset, which drops this struct's hold on the number. A later listener
    // gets a new counter, so without the raise an old listing would still find its own number
    // current and could answer into the new listening.
    if (*listening) ++*(*listening)->generation;
    listening->reset();
  });
  return out.stream();
}

QCoro::Task<> scanItems(PluginType type) {
  // Read before the first suspension, so choosing another folder while the list is being emptied
  // does not change what is scanned.
  const QString path = chooseProvider(type).read();
  // The running scan would go on filling the list emptied below.
  if (CloudDriveService* drive = isCloud(type) ? driveOf(type).get() : nullptr) drive->stopScan();
  scanItemProvider().notifier().reset();
  auto emptying = Database::instance().deleteCategory(ListNumber::cloudScan(type));
  // Awaited so that the old rows are gone before the new scan starts adding its own. For a media
  // server the work ends here.
  co_await std::move(emptying);
  if (!isCloud(type)) co_return;
  auto& users = userProvider(type);
  // The screens offer a scan only with an account there.
  if (users.read()) users.set(users.read()->copyWith(path));
  // Looked up afresh, because the seam may have changed during the wait above.
  CloudDriveService* drive = driveOf(type).get();
  if (!drive) {
    Log::e(QStringLiteral("%1 cannot scan: it is not available in this build").arg(toString(type)));
    co_return;
  }
  // The caller's task ends once the scan has started, not when it is finished.
  detach(toString(type) + QStringLiteral(" scan"), drive->scanItems(path));
}

QCoro::Task<> scanTracklistItems(PluginType type) {
  CloudDriveService* drive = isCloud(type) ? driveOf(type).get() : nullptr;
  if (!drive) {
    Log::e(QStringLiteral("%1 cannot scan into track lists here").arg(toString(type)));
    co_return;
  }
  // Unlike scanItems(), this waits for the whole scan and lets its failure reach the caller.
  auto scanning = drive->scanTracklistItems(chooseProvider(type).read());
  co_await std::move(scanning);
}

// Restores the services one after another; a failure is logged and the next one still gets its
// turn.
QCoro::Task<> sourceInit() {
  for (PluginType type : {PluginType::emby, PluginType::jellyfin, PluginType::navidrome, PluginType::subsonic}) {
    SourceService* service = mediaService(type);
    if (!service) continue;
    try {
      co_await service->sourceInit();
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("%1 restore failed: %2").arg(toString(type), QString::fromUtf8(e.what())));
    }
  }
}

QCoro::Task<> pluginInit(lumo::Ref&) { return pluginInit(); }

// A single account of any kind stops the whole restore, the other kinds included. Otherwise the
// drives and services are started side by side without waiting, and kinds without one are skipped
// silently.
QCoro::Task<> pluginInit() {
  // The order the providers are looked at; any account means "already restored".
  for (PluginType type : {PluginType::aliyun, PluginType::alist, PluginType::webdav, PluginType::baidu,
                          PluginType::pan123, PluginType::quark, PluginType::navidrome, PluginType::jellyfin,
                          PluginType::emby, PluginType::subsonic}) {
    if (userProvider(type).read().has_value()) co_return;
  }
  for (PluginType type : {PluginType::alist, PluginType::webdav, PluginType::baidu, PluginType::aliyun,
                          PluginType::pan123, PluginType::quark}) {
    if (CloudDriveService* drive = driveOf(type).get())
      detach(toString(type) + QStringLiteral(" init"), drive->init());
  }
  for (PluginType type : {PluginType::emby, PluginType::jellyfin, PluginType::navidrome, PluginType::subsonic}) {
    if (SourceService* service = mediaService(type))
      detach(toString(type) + QStringLiteral(" pluginInit"), service->pluginInit());
  }
}

// Takes its texts by value because they must outlive the caller's while the login is suspended. A
// missing drive or service is thrown as a SourceError, so it reaches the caller in the same way as
// a failed login.
QCoro::Task<> loginAndWait(PluginType type, QString address, QString account, QString password, QString code) {
  if (isCloud(type)) {
    CloudDriveService* drive = driveOf(type).get();
    if (!drive) throw SourceError(QStringLiteral("%1 is not available in this build").arg(toString(type)));
    auto work = drive->login(driveForm(type, address, account, password, code));
    co_await std::move(work);
    co_return;
  }
  // Media servers take address, account and password; the code is ignored for them.
  SourceService* service = mediaService(type);
  if (!service) throw SourceError(QStringLiteral("%1 has no login here").arg(toString(type)));
  QMap<QString, QString> form;
  form.insert(QStringLiteral("url"), address);
  form.insert(QStringLiteral("username"), account);
  form.insert(QStringLiteral("password"), password);
  co_await service->login(std::move(form));
}

// Has its own wrapper in place of detach() because the user must also see why the login failed.
// Exceptions from loginAndWait() are kept in its task and surface at the co_await, inside the try.
void login(PluginType type, const QString& address, const QString& account, const QString& password,
           const QString& code) {
  [](PluginType type, QCoro::Task<> task) -> QCoro::Task<> {
    try {
      co_await std::move(task);
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("%1 login failed: %2").arg(toString(type), Log::redact(QString::fromUtf8(e.what()))));
      source_toast::show(source_toast::loginFailureText(e));
    }
  }(type, loginAndWait(type, address, account, password, code));
}

// Returns before the logout has finished; failures go to the log without a toast.
void logout(PluginType type) {
  if (isCloud(type)) {
    CloudDriveService* drive = driveOf(type).get();
    if (!drive) {
      Log::e(QStringLiteral("%1 has no logout here").arg(toString(type)));
      return;
    }
    detach(toString(type) + QStringLiteral(" logout"), drive->logout());
    return;
  }
  SourceService* service = mediaService(type);
  if (!service) {
    Log::e(QStringLiteral("%1 has no logout here").arg(toString(type)));
    return;
  }
  detach(toString(type) + QStringLiteral(" logout"), service->logout());
}

}  // namespace plugin_service
