#include "sources/media_server/subsonic_family_service.h"

AudioEx::ServerSong source_detail::serverSong(const subsonic::Song& s) {
  AudioEx::ServerSong song;
  song.id = s.id;
  song.title = s.title;
  song.album = s.album;
  song.artist = s.artist;
  song.albumId = s.albumId;
  song.artistId = s.artistId;
  // Navidrome reads a song without art as cover id "", Subsonic as none; an
  // empty id has no cover link either way.
  if (s.coverArt && !s.coverArt->isEmpty()) song.coverArt = s.coverArt;
  song.duration = s.duration;
  song.bitRate = s.bitRate;
  song.size = s.size;
  song.samplingRate = s.samplingRate;
  song.genre = s.genre;
  return song;
}

NavidromeService& navidromeService() {
  static NavidromeService service;
  return service;
}

SubsonicService& subsonicService() {
  static SubsonicService service;
  return service;
}
