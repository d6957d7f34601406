#pragma once

// The plugins' switches: the ten settings "alistUsed" … "subsonicUsed" and
// one provider of the plugins switched on, so that a screen naming them
// (the home bar's 云服务 chip and its drive chips) follows every switch.
// A write of a switch goes through `set`; code that writes the setting
// itself (a logout switching its plugin off) calls `refresh` after.
// UI thread only.

#include "database/enums.h"
#include "foundation/state.h"
#include "foundation/storage.h"

#include <QList>

namespace plugin_switches {

// The kind's setting; null for a value outside the ten kinds, which reads
// as off and takes no write.
ReadWriteValue<bool>* setting(PluginType type);
bool isOn(PluginType type);
// Stores the switch and publishes the plugins switched on.
void set(PluginType type, bool on);
// Publishes the plugins switched on as the settings hold them now.
void refresh();
// The plugins switched on, in catalogue order.
lumo::StateProvider<QList<PluginType>>& provider();

}  // namespace plugin_switches
