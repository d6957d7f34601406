// The Kugou readers: a reply (online_reply.h) read as the client's answer,
// then as the lyric search's candidates, the lyric download and a song
// search, each found song as the lyric search and the scrape read it (the
// answer's own "data" standing for its album's).

#include "api/kugou/kugou_answers.h"
#include "online_reply.h"

namespace {

using lumo::fuzz::tolerate;
using music_api::KugouLyricError;
using music_api::ShapeError;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumo::fuzz::quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = lumo::fuzz::onlineReplyOf(data, size);
  if (!reply) return 0;
  const std::optional<music_api::Answer> answer = music_api::kugouAnswerOf200(*reply);
  if (!answer) return 0;
  tolerate<KugouLyricError>([&] { music_api::kugouFirstCandidate(*answer); });
  tolerate<KugouLyricError>([&] { music_api::kugouLyricContent(*answer); });
  const QVariant album = music_api::at(answer->data, {"data"});
  tolerate<ShapeError>([&] {
    for (const QVariant& song : music_api::kugouSongsOf(*answer)) {
      (void)music_api::kugouHashOf(song);
      tolerate<ShapeError>([&] { music_api::kugouRequiredHashOf(song); });
      tolerate<ShapeError>([&] { music_api::kugouAlbumIdOf(song); });
      tolerate<ShapeError>([&] { music_api::kugouSongInfoOf(song, album); });
    }
  });
  return 0;
}
