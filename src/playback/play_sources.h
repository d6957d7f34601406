#pragma once

// Turning a stored remote track into a playable address, by its source type.
//
// No address is cached: every call asks the source again. The cloud drives
// resolve their own tracks through the registry (sources/link_resolver.h);
// media servers, Bilibili and Netease through their playback clients
// (sources/playback_clients.h). Failures (a token check, a request, an
// answer without the expected fields, a stored text that is not the expected
// JSON, a source that is not logged in or not registered) throw
// `SourceError` or let the source's own exception through.

#include "sources/playback_clients.h"

#include <QCoroTask>
#include <QString>

namespace play_sources {

// `sourceType`: the index of the track's SourceType; `url` its stored text;
// `hash` its hash (the Netease lyric cache key). A source whose headers carry
// credentials has its redirects walked first (foundation/origin.h): the
// address is where they end, with only the headers that may go there.
QCoro::Task<source::MediaSource> resolve(int sourceType, QString url, qint64 hash);

}  // namespace play_sources
