#pragma once

// The media-server side of playback: start-up installs one
// `MediaServerStreamSigner` as `source::playbackClients().mediaServers`.
//
// A media-server row keeps its stream link without credentials; at play time
// the signer hands it to the service of the row's source type, whose live
// client signs it (a new salt each time for Navidrome and Subsonic; Emby and
// Jellyfin add their token header: `SourceService::signRequest`). A track whose
// server is not logged in, or whose link names another server, fails to
// resolve: it is never asked for without credentials, nor with the
// credentials of another server. UI thread.

#include "sources/playback_clients.h"

class MediaServerStreamSigner final : public source::MediaServerStreams {
 public:
  QCoro::Task<source::MediaSource> stream(int sourceType, QString locator) override;
};
