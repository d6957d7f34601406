#pragma once

// The browse path of the folder browsers (`PluginPath`) and the scan counter
// (`ScanItem`), shared by the cloud drives, the plugin screens and the local
// folder page. UI thread only.

#include "foundation/state.h"

#include <QString>
#include <QStringList>

#include <optional>

// State: the current location, always `currentLocation()` after an operation.
class PluginPath : public lumo::StateNotifier<QString> {
 public:
  PluginPath();

  // One entry: the whole path (not split), "/" when none is given.
  QString init(const std::optional<QString>& path = std::nullopt);
  // The path split at "/"; an empty second entry (from a leading "/") is
  // dropped; the last entry is the current one.
  QString goTo(const QString& path);
  // Drops the levels after the current one and opens `name`.
  QString go(const QString& name);
  QString next();
  QString prev();
  // Back to the first level; the levels after it stay for `next`.
  QString first();

  QString currentLocation() const;
  const QStringList& segments() const { return segments_; }
  int index() const { return index_; }

 private:
  QString publish();
  QStringList segments_{QStringLiteral("/")};
  int index_ = 0;
};

// State: the number of songs the scan under way has found.
class ScanItem : public lumo::StateNotifier<int> {
 public:
  ScanItem() : StateNotifier(0) {}
  // Adds one; returns the value before.
  int increment();
  int set(int value);
  void reset() { setState(0); }
};

lumo::Provider<PluginPath>& pluginPathProvider();
lumo::Provider<ScanItem>& scanItemProvider();
