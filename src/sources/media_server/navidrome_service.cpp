/*
 * Converts a Navidrome song to a track and owns the one service instance.
 */
#include "sources/media_server/navidrome_service.h"

::Audio NavidromeKind::toAudio(const Song& s, const AudioEx::MediaServerLinks& links) {
  AudioEx::ServerSong song = source_detail::serverSong(s);
  // An empty cover id leaves serverSong's value as it was.
  if (!s.coverArt.isEmpty()) song.coverArt = s.coverArt;
  song.samplingRate = s.samplingRate;
  song.genre = s.genre;
  return AudioEx::fromNavidrome(song, links);
}

NavidromeService& navidromeService() {
  static NavidromeService service;
  return service;
}
