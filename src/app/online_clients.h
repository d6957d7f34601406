#pragma once

// The online lyric clients (QQ music, Kugou, Netease) as the settings
// configure them, bound for the lyric searches. A client whose settings
// cannot be used is left out (that service then takes no part, as when its
// remote switch is off), with one log line that names the setting and
// never its value. Read when the wiring fills the search seams.
//
// UI thread only.

#include "lyrics/online_lyric_search.h"

namespace online_clients {

lyric_service::OnlineCalls callsFromSettings();

}  // namespace online_clients
