#pragma once

// Calls into the player that start-up and the tray need before (and
// without depending on) the playback library. The playback library sets the
// hook once (`play_hooks::playOrPause() = [] { play_service::playOrPause(); };`
// at its start-up); until then the call only logs.

#include <functional>

namespace play_hooks {

std::function<void()>& playOrPause();

// Runs the hook, or logs that no player is there.
void callPlayOrPause();

}  // namespace play_hooks
