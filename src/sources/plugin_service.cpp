#include "sources/plugin_service.h"

#include "foundation/log.h"
#include "sources/media_server/subsonic_family_service.h"
#include "sources/source_service.h"

#include <array>

namespace {

#define LUMO_USER_PROVIDER(fn)                                          \
  UserProvider& fn() {                                                  \
    static UserProvider provider{[] { return std::optional<User>{}; }}; \
    return provider;                                                    \
  }
#define LUMO_CHOOSE_PROVIDER(fn)                                    \
  ChooseProvider& fn() {                                            \
    static ChooseProvider provider{[] { return QStringLiteral("/"); }}; \
    return provider;                                                \
  }

// The media-server service of a plugin kind, or none (cloud kinds, or Emby
// and Jellyfin before their services are installed).
SourceService* mediaService(PluginType type) {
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

QCoro::Task<> pluginInit() {
  // The order the providers are looked at; any account means "already restored".
  for (PluginType type : {PluginType::aliyun, PluginType::alist, PluginType::webdav, PluginType::baidu,
                          PluginType::pan123, PluginType::quark, PluginType::navidrome, PluginType::jellyfin,
                          PluginType::emby, PluginType::subsonic}) {
    if (userProvider(type).read().has_value()) co_return;
  }
  // The cloud-drive restores (alist .. quark) join here with their services.
  for (PluginType type : {PluginType::emby, PluginType::jellyfin, PluginType::navidrome, PluginType::subsonic}) {
    if (SourceService* service = mediaService(type))
      detach(toString(type) + QStringLiteral(" pluginInit"), service->pluginInit());
  }
}

QCoro::Task<> loginAndWait(PluginType type, QString address, QString account, QString password) {
  SourceService* service = mediaService(type);
  if (!service) throw SourceError(QStringLiteral("%1 has no login here").arg(toString(type)));
  QMap<QString, QString> form;
  form.insert(QStringLiteral("url"), address);
  form.insert(QStringLiteral("username"), account);
  form.insert(QStringLiteral("password"), password);
  co_await service->login(std::move(form));
}

void login(PluginType type, const QString& address, const QString& account, const QString& password,
           const QString& code) {
  Q_UNUSED(code);  // the pasted code is for the cloud kinds' OAuth and cookie logins
  detach(toString(type) + QStringLiteral(" login"), loginAndWait(type, address, account, password));
}

void logout(PluginType type) {
  SourceService* service = mediaService(type);
  if (!service) {
    Log::e(QStringLiteral("%1 has no logout here").arg(toString(type)));
    return;
  }
  detach(toString(type) + QStringLiteral(" logout"), service->logout());
}

}  // namespace plugin_service
