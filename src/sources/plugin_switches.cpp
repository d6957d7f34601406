/*
 * Ties each plugin kind to its stored on/off setting and publishes the list of kinds that are on.
 * The settings hold the truth and the provider only a list computed from them, so a direct write
 * to a setting stays unseen by watchers until `refresh` recomputes it.
 */
#include "sources/plugin_switches.h"

namespace plugin_switches {

namespace {
// The published list follows this order; a kind left out here would never be listed, even with its
// setting on.
constexpr PluginType kAll[] = {PluginType::alist,  PluginType::webdav,   PluginType::baidu,     PluginType::aliyun,
                               PluginType::pan123, PluginType::quark,    PluginType::jellyfin,  PluginType::navidrome,
                               PluginType::emby,   PluginType::subsonic};

QList<PluginType> switchedOn() {
  QList<PluginType> on;
  for (PluginType type : kAll)
    if (isOn(type)) on << type;
  return on;
}
}  // namespace

ReadWriteValue<bool>* setting(PluginType type) {
  switch (type) {
    case PluginType::alist: return &sAlistUsed();
    case PluginType::webdav: return &sWebDAVUsed();
    case PluginType::baidu: return &sBaiduUsed();
    case PluginType::aliyun: return &sAliyunUsed();
    case PluginType::pan123: return &sPan123Used();
    case PluginType::quark: return &sQuarkUsed();
    case PluginType::jellyfin: return &sJellyfinUsed();
    case PluginType::navidrome: return &sNavidromeUsed();
    case PluginType::emby: return &sEmbyUsed();
    case PluginType::subsonic: return &sSubsonicUsed();
  }
  return nullptr;
}

bool isOn(PluginType type) {
  const auto* s = setting(type);
  return s && s->get();
}

void set(PluginType type, bool on) {
  auto* s = setting(type);
  if (!s) return;
  // Stored before the refresh, because `switchedOn` reads the settings back.
  s->set(on);
  refresh();
}

void refresh() { provider().set(switchedOn()); }

lumo::StateProvider<QList<PluginType>>& provider() {
  static lumo::StateProvider<QList<PluginType>> p{[] { return switchedOn(); }};
  return p;
}

}  // namespace plugin_switches
