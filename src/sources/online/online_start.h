#pragma once

// The two requests start-up starts without waiting. Placeholders until the
// online services land: each only logs. Their addresses are settings
// (`sSourceSwitchUrl`, `sVersionInfoUrl`) that default to empty, and an
// empty address means no request at all.

namespace bilibili_service {
// Fetches the video site's device-fingerprint cookie once per run.
void getCookie();
}  // namespace bilibili_service

namespace netease_service {
// Fetches the on/off switches of the online sources into the four
// permission settings.
void checkPermission();
}  // namespace netease_service
