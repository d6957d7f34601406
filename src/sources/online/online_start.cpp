#include "sources/online/online_start.h"

#include "foundation/log.h"
#include "foundation/storage.h"

namespace netease_service {

void checkPermission() {
  if (sSourceSwitchUrl().get().isEmpty()) {
    Log::d("netease_service: no source switch address set, keeping the stored switches");
    return;
  }
  Log::d("netease_service: source switch request not built yet");
}

}  // namespace netease_service
