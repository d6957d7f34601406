#pragma once

// The platform backends of global_hotkeys.h; each returns null when it
// cannot work in this session (no X connection, ...).

#include "platform/global_hotkeys.h"

namespace platform::backends {

#if defined(LUMO_HAVE_XCB)
std::unique_ptr<GlobalHotkeys> createX11();
#endif
#if defined(__APPLE__)
std::unique_ptr<GlobalHotkeys> createCarbon();
#endif

}  // namespace platform::backends
