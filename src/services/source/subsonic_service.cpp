#include "services/source/subsonic_service.h"

::Audio SubsonicKind::toAudio(const Song& s, const AudioEx::MediaServerLinks& links) {
  AudioEx::ServerSong song;
  song.id = s.id;
  song.title = s.title;
  song.album = s.album;
  song.artist = s.artist;
  song.albumId = s.albumId;
  song.artistId = s.artistId;
  song.duration = s.duration;
  song.bitRate = s.bitRate;
  song.size = s.size;
  return AudioEx::fromSubsonic(song, links);
}

SubsonicService& subsonicService() {
  static SubsonicService service;
  return service;
}
