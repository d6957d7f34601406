/*
 * Builds tracks from Subsonic songs and owns the service instance.
 */
#include "sources/media_server/subsonic_service.h"

::Audio SubsonicKind::toAudio(const Song& s, const AudioEx::MediaServerLinks& links) {
  AudioEx::ServerSong song = source_detail::serverSong(s);
  // Takes the id as sent, even an empty one.
  song.coverArt = s.coverArt;
  return AudioEx::fromSubsonic(song, links);
}

SubsonicService& subsonicService() {
  static SubsonicService service;
  return service;
}
