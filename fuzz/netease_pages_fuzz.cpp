// The Netease pages' readers (sources/online/netease_page_answers.h): any
// bytes as the answer of an album, a playlist, an album feed and the top
// lists, each song list on through the track converter as the pages store
// it, and the playlist's tracks as the popular feed's cards.

#include "answer_fuzz.h"
#include "database/audio_ex.h"
#include "sources/online/netease_page_answers.h"

namespace {

using lumo::fuzz::tolerate;
using netease_service::NeteaseError;

const QString kPath = QStringLiteral("/api/x");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumo::fuzz::quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QJsonObject answer;
  try {
    answer = netease_service::answerObjectOf(lumo::fuzz::bytesOf(data, size), kPath);
  } catch (const NeteaseError&) {
    return 0;
  }
  tolerate<NeteaseError>([&] { netease_service::albumCodeOf(answer, kPath); });
  tolerate<NeteaseError, ConvertError>([&] { AudioEx::fromNeteJsons(netease_service::albumSongsOf(answer, kPath)); });
  tolerate<NeteaseError, ConvertError>([&] {
    const QJsonArray tracks = netease_service::playlistTracksOf(answer, kPath);
    AudioEx::fromNeteJsons(tracks);
    QSet<qint64> taken;
    QList<NeteAlbum> cards;
    netease_service::addPopularCards(tracks, taken, cards);
    if (cards.size() != taken.size()) lumo::fuzz::broken("a popular album twice");
  });
  tolerate<NeteaseError>([&] { netease_service::albumCardsOf(answer, kPath, netease_service::Feed::lightSide); });
  tolerate<NeteaseError>([&] { netease_service::toplistCardsOf(answer, kPath); });
  return 0;
}
