// The online searches bound to music_api's clients. Apart from the
// searches, so that what uses the searches alone links no client.

#include "lyrics/online_lyric_search.h"

#include "api/kugou/kugou_client.h"
#include "api/netease/netease_client.h"
#include "api/qq/qq_client.h"

namespace lyric_service {

// Each lambda copies its client's shared pointer, so a client lives at least as long as some copy
// of the returned calls. The lambdas are plain functions that hand back the client's own task, so
// no coroutine frame depends on the lambda object.
OnlineCalls onlineCalls(std::shared_ptr<music_api::QQ> qq, std::shared_ptr<music_api::KuGou> kugou,
                        std::shared_ptr<music_api::Netease> netease, QString qqCoverHost) {
  OnlineCalls calls;
  calls.qqCoverHost = std::move(qqCoverHost);
  // A null client leaves its member unset, which the searches read as a source that is not
  // configured: it is left out of combined searches, and single lyric requests to it come back
  // without a lyric.
  if (qq) {
    calls.qq = OnlineCalls::Qq{
        .search = [qq](QString keyword) { return qq->search(std::move(keyword)); },
        .songInfo = [qq](qint64 id) { return qq->songInfo(id); },
        .albumInfo = [qq](QString mid) { return qq->albumInfo(std::move(mid)); },
        .songLyric3 = [qq](qint64 id, QString mid) { return qq->songLyric3(id, std::move(mid)); },
    };
  }
  if (kugou) {
    calls.kugou = OnlineCalls::Kugou{
        .searchSong = [kugou](QString keyword) { return kugou->searchSong(std::move(keyword)); },
        .krc = [kugou](QString hash) { return kugou->krc(std::move(hash)); },
        .albumInfo = [kugou](QString albumId) { return kugou->albumInfo(std::move(albumId)); },
    };
  }
  if (netease) {
    calls.netease = OnlineCalls::Netease{
        .search = [netease](QString keyword) { return netease->search(std::move(keyword)); },
        .lyric = [netease](QString id) { return netease->lyric(std::move(id)); },
    };
  }
  return calls;
}

}  // namespace lyric_service
