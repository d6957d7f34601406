/*
 * The hook sits in a function-local static, so it exists whenever it is first used.
 */
#include "services/play_hooks.h"

#include "common/utils/log.h"

namespace play_hooks {

std::function<void()>& playOrPause() {
  static std::function<void()> hook;
  return hook;
}

void callPlayOrPause() {
  if (playOrPause()) {
    playOrPause()();
  } else {
    Log::d("play/pause: no player yet");
  }
}

}  // namespace play_hooks
