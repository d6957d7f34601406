#pragma once

// Start-up's two calls into the plugin service. Placeholders until the
// music sources land: both do nothing. The call points and their order are
// final (see src/app/startup.cpp and src/app/root.cpp).

#include "common/utils/state.h"

#include <QCoroTask>

namespace plugin_service {

// Restores the Emby, Jellyfin, Navidrome and Subsonic clients, in this
// order, from the stored accounts. Awaited before the interface starts.
QCoro::Task<> sourceInit();

// Started without waiting on every build of the application root; acts only
// while no plugin user provider holds a user.
QCoro::Task<> pluginInit(lumo::Ref& ref);

}  // namespace plugin_service
