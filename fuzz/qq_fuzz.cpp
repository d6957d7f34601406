// The QQ music readers (the lyric reply has its own target, qq_lyric): a
// reply (online_reply.h) read as the client's JSON and text answers, the
// JSON one as a search answer, each found song as the lyric search, the
// scrape and the album matching read it, and the answer itself as a song's
// detail and as an album.

#include "api/qq/qq_answers.h"
#include "online_reply.h"

namespace {

using lumo::fuzz::tolerate;
using music_api::AnswerError;
using music_api::ShapeError;

void readSong(const music_api::Answer& answer, const QVariant& song) {
  tolerate<ShapeError>([&] { music_api::qqLyricKeyOf(song); });
  tolerate<ShapeError>([&] { music_api::qqRequiredKeyOf(song); });
  tolerate<ShapeError>([&] { music_api::qqDetailIdOf(song); });
  (void)music_api::qqSongAlbumNameOf(song);
  tolerate<ShapeError>([&] { music_api::qqAlbumMidOf(song); });
  tolerate<ShapeError>([&] {
    const music_api::QqAlbum album = music_api::qqAlbumOf(answer, song);
    for (const QVariant& albumSong : album.songs) {
      tolerate<ShapeError>([&] { music_api::qqAlbumSongNameOf(albumSong); });
      tolerate<ShapeError>([&] { music_api::qqAlbumSongArtistOf(albumSong); });
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumo::fuzz::quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = lumo::fuzz::onlineReplyOf(data, size);
  if (!reply) return 0;
  tolerate<AnswerError>([&] {
    const music_api::Answer text = music_api::qqTextAnswerOf(*reply);
    tolerate<AnswerError>([&] { music_api::qqLyricAnswerOf(text, [](const QString& hex) { return hex; }); });
  });
  tolerate<AnswerError>([&] {
    const music_api::Answer answer = music_api::qqJsonAnswerOf(*reply);
    tolerate<ShapeError>([&] { music_api::qqSongDetailOf(answer); });
    tolerate<ShapeError>([&] {
      for (const QVariant& song : music_api::qqSongsOf(answer)) readSong(answer, song);
    });
  });
  return 0;
}
