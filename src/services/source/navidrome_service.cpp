/*
 * Copies a Navidrome song field by field into a ServerSong, which AudioEx::fromNavidrome combines
 * with the server links into an Audio record. The service is one static object made on first use.
 */
#include "services/source/navidrome_service.h"

::Audio NavidromeKind::toAudio(const Song& s, const AudioEx::MediaServerLinks& links) {
  AudioEx::ServerSong song;
  song.id = s.id;
  song.title = s.title;
  song.album = s.album;
  song.artist = s.artist;
  song.albumId = s.albumId;
  song.artistId = s.artistId;
  song.coverArt = s.coverArt;
  song.duration = s.duration;
  song.bitRate = s.bitRate;
  song.size = s.size;
  song.samplingRate = s.samplingRate;
  song.genre = s.genre;
  return AudioEx::fromNavidrome(song, links);
}

NavidromeService& navidromeService() {
  static NavidromeService service;
  return service;
}
