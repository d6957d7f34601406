#pragma once

// The plugin catalogue: the ten official rows (row i is PluginType i) and the
// twenty community placeholders, and the records a browsed folder yields.
//
// `PluginItem`, `Dir` and `Music` are immutable values with value equality,
// a hash over every field and a text form naming each field. The catalogue
// rows are constants; the providers hand them to the plugin screens.

#include "foundation/state.h"
#include "database/enums.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct PluginItem {
  QString name;
  QString author;
  QString description;
  QString version;
  QString icon;
  QString url;
  // The login form's labels, example defaults and help picture, in order.
  QList<std::pair<QString, QString>> setting;
  std::optional<quint32> color;  // ARGB
  std::optional<QString> route;  // set for the cloud kinds ("alist_setting")
  std::optional<PluginType> type;

  bool hasSetting(const QString& key) const;
  QString settingValue(const QString& key) const;
  bool operator==(const PluginItem&) const = default;
  QString toString() const;
};

struct Dir {
  QString name;
  QString path;
  bool operator==(const Dir&) const = default;
  QString toString() const;
};

struct Music {
  QString name;
  QString modified;
  bool operator==(const Music&) const = default;
  QString toString() const;
};

size_t qHash(const PluginItem& item, size_t seed = 0);
size_t qHash(const Dir& dir, size_t seed = 0);
size_t qHash(const Music& music, size_t seed = 0);

// The OAuth client ids the authorisation links carry (the setting, else the
// build's value; sources/oauth_app.h), read at each call.
QString baiduClientId();
QString aliyunClientId();

const QList<PluginItem>& officialItems();
const QList<PluginItem>& communityItems();

namespace plugin_item {
// A catalogue text (name, maker, description, form label) in the interface
// language; texts the catalogue does not mark come back unchanged.
QString shown(const QString& source);
// The official row's name of `type`, shown: every screen names a source so.
QString nameOf(PluginType type);
}  // namespace plugin_item

// A catalogue list whose `set(item)` replaces every row of the item's name.
class CatalogueItems : public lumo::StateNotifier<QList<PluginItem>> {
 public:
  using StateNotifier::StateNotifier;
  void set(const PluginItem& item);
};
using OfficialItem = CatalogueItems;
using CommunityItem = CatalogueItems;

lumo::Provider<OfficialItem>& officialItemProvider();
lumo::Provider<CommunityItem>& communityItemProvider();
// The plugin the setting page shows.
lumo::StateProvider<std::optional<PluginItem>>& pluginProvider();
