// The Netease readers: a reply (online_reply.h) read as the client's answer,
// then as a lyric answer and a search answer, each found song as the lyric
// search and the scrape read it.

#include "api/netease/netease_answers.h"
#include "online_reply.h"

namespace {

using lumo::fuzz::tolerate;
using music_api::ShapeError;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumo::fuzz::quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = lumo::fuzz::onlineReplyOf(data, size);
  if (!reply) return 0;
  QString why;
  const std::optional<music_api::Answer> answer = music_api::neteaseAnswerOf(*reply, &why);
  if (!answer) {
    if (why.isEmpty()) lumo::fuzz::broken("no answer and no reason");
    return 0;
  }
  if (answer->code < 101 || answer->code > 599) lumo::fuzz::broken("an answer code outside 101..599");
  const music_api::NeteaseLyricTexts lyric = music_api::neteaseLyricOf(*answer);
  if (lyric.lyric.isEmpty() && lyric.translation) lumo::fuzz::broken("a translation without a lyric");
  tolerate<ShapeError>([&] {
    for (const QVariant& song : music_api::neteaseSongsOf(*answer)) {
      (void)music_api::neteaseSongIdOf(song);
      tolerate<ShapeError>([&] { music_api::requiredInteger(music_api::at(song, {"id"}), "id"); });
      tolerate<ShapeError>([&] { music_api::neteaseSongInfoOf(song); });
    }
  });
  return 0;
}
