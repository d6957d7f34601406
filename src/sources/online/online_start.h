#pragma once

// The remote switch request start-up starts without waiting (the other,
// the video site's device identifiers, is bilibili_service::getCookie). A
// placeholder until the Netease service lands: it only logs. Its address is
// a setting (`sSourceSwitchUrl`) that defaults to empty, and an empty
// address means no request at all.

namespace netease_service {
// Fetches the on/off switches of the online sources into the four
// permission settings.
void checkPermission();
}  // namespace netease_service
