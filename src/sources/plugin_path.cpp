/*
 * Keeps the browse path as a list of segments plus an index, so that going back moves the index
 * and keeps the later segments for next(), while each operation ends in publish(), which makes the
 * joined path the new state.
 */
#include "sources/plugin_path.h"

PluginPath::PluginPath() : StateNotifier(QStringLiteral("/")) {}

QString PluginPath::currentLocation() const { return segments_.mid(0, index_ + 1).join(QLatin1Char('/')); }

QString PluginPath::publish() {
  setState(currentLocation());
  return state();
}

QString PluginPath::init(const std::optional<QString>& path) {
  segments_ = QStringList{path.value_or(QStringLiteral("/"))};
  index_ = 0;
  return publish();
}

QString PluginPath::goTo(const QString& path) {
  segments_ = path.split(QLatin1Char('/'));
  // "//music" splits into two empty texts and "music"; dropping the second gives "/music". In
  // "/music" the second entry is "music" and stays.
  if (segments_.size() >= 2 && segments_[1].isEmpty()) segments_.removeAt(1);
  index_ = static_cast<int>(segments_.size()) - 1;
  return publish();
}

QString PluginPath::go(const QString& name) {
  // Opening a folder after prev() discards the levels that next() could have returned to.
  segments_ = segments_.mid(0, index_ + 1);
  segments_.append(name);
  index_ = static_cast<int>(segments_.size()) - 1;
  return publish();
}

QString PluginPath::next() {
  if (index_ < segments_.size() - 1) ++index_;
  return publish();
}

QString PluginPath::prev() {
  if (index_ > 0) --index_;
  return publish();
}

QString PluginPath::first() {
  index_ = 0;
  return publish();
}

int ScanItem::increment() {
  const int before = state();
  setState(before + 1);
  return before;
}

int ScanItem::set(int value) {
  setState(value);
  return value;
}

lumo::Provider<PluginPath>& pluginPathProvider() {
  static lumo::Provider<PluginPath> provider{[] { return std::make_unique<PluginPath>(); }};
  return provider;
}

lumo::Provider<ScanItem>& scanItemProvider() {
  static lumo::Provider<ScanItem> provider{[] { return std::make_unique<ScanItem>(); }, lumo::Disposal::autoDispose};
  return provider;
}
