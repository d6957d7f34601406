#pragma once

// The scan counter: how many audio files the running scans have found.
// The folder scan adds one per audio file as it is found and one more when
// a folder's listing is done; cloud-drive scans add one per file. The plugin
// settings page shows it and resets it before a cloud scan.
//
// UI thread only; workers post their steps there.

#include "common/utils/state.h"

class ScanItem : public lumo::StateNotifier<int> {
 public:
  ScanItem() : lumo::StateNotifier<int>(0) {}
  void increment() { setState(state() + 1); }
};

namespace plugin_service {
// Discarded when no screen watches it.
lumo::Provider<ScanItem>& scanItemProvider();
}  // namespace plugin_service
