/*
 * Converts a server song to an Audio through AudioEx and builds the single service lazily.
 */
#include "services/source/subsonic_service.h"

::Audio SubsonicKind::toAudio(const Song& s, const AudioEx::MediaServerLinks& links) {
  return AudioEx::fromSubsonic(source_detail::serverSong(s), links);
}

SubsonicService& subsonicService() {
  static SubsonicService service;
  return service;
}
