#pragma once

// The Netease pages' data: plain GET requests to the Netease web host
// (`sNeteaseHost`), the tracks they fetch cached in the library database,
// the two play actions of the card tiles, the lyric check of a playing
// Netease track, and the four album feeds.
//
// Contract:
// - UI thread; everything is a QCoro task. A failed request, an answer that
//   is not the expected JSON object, a missing list or a malformed entry
//   throws `NeteaseError` (or the HTTP client's error) from that operation;
//   nothing is stored then, and what was cached before stays.
// - Every request carries "timestamp"; the album, playlist and album-feed
//   requests also a User-Agent of `music_api::userAgents()` and the host's
//   origin as Referer; the top-list request carries neither. Query values go
//   through `Http::Params` (percent-encoded); ids are numbers.
// - Tracks are stored in the background after they are returned: list 9
//   (`ListNumber::neteaseAlbums`) keeps an album's songs under the card's id
//   (`albumId`), list id + 1000 a playlist's tracks. No expiry.
// - What this layer cannot reach itself (the player, the lyric cache, the
//   online lyric client) comes through the seams below.

#include "database/audio_ex.h"
#include "database/models.h"
#include "foundation/failure.h"
#include "foundation/seam.h"
#include "foundation/state.h"
#include "sources/online/netease_page_answers.h"
#include "sources/online/tile_generators.h"
#include "sources/playback_clients.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace netease_service {

// A feed's refresh interval: cards older than this are fetched again once.
inline constexpr qint64 kFeedLifetimeMs = 7'200'000;

// The eleven public playlists the popular feed samples five of.
const QList<qint64>& popularPlaylistIds();

// ---- seams ----------------------------------------------------------------

// What the service hands upwards; start-up fills both (app/wiring.cpp).
struct Ports {
  // play_service::updatePlayList. Empty: the play actions only log.
  std::function<void(QList<Audio> tracks, int index)> play;
  // lyric_service::checkLyrics(hash, text, ".lrc"). Empty: nothing is written.
  std::function<void(QString hash, QString text)> writeLyric;
};
lumo::Seam<Ports>& ports();

// The song's lyric from the online lyric client (lyric_service::getNrc):
// the text, "" when the song has none, nullopt when the request failed.
using LyricFetch = std::function<QCoro::Task<std::optional<QString>>(qint64 songId)>;
// Empty: not built yet; checkNeteItem logs and writes nothing, so the next
// play asks again.
lumo::Seam<LyricFetch>& lyricFetch();

// Time and chance. Empty members are the real ones: the system clock
// (`timestamp`), unseeded draws, a real timer. Tests fill them.
struct Environment {
  std::function<qint64()> clock;
  Draw draw;
  std::function<QCoro::Task<>(int ms)> pause;
};
lumo::Seam<Environment>& environment();

// ---- requests and cached tracks -------------------------------------------

// The host setting without a trailing slash: "https://music.163.com".
QString origin();

// The songs of the album: from list 9 by the card's id when cached, else
// "/api/album/<id>". An answer whose "code" is not 200 is asked again, at
// most 3 times in all, 1 s and then 2 s later; after the third an empty list.
// `depth` counts the tries already made (callers pass 0).
QCoro::Task<QList<Audio>> getNeteAlbums(NeteAlbum card, int depth = 0);

struct PlaylistDetail {
  QJsonArray rawTracks;  // the answer's track objects; empty on a cache hit
  QList<Audio> tracks;
};
// The playlist's tracks: from list id + 1000 when cached (no raw tracks),
// else "/api/v1/playlist/detail" with id and n=100.
QCoro::Task<PlaylistDetail> getPlaylistDetail(qint64 id);
// The request itself, whatever is cached (the popular build needs the raw
// tracks); stores the tracks like getPlaylistDetail.
QCoro::Task<PlaylistDetail> fetchPlaylistDetail(qint64 id);
// The tracks of a playlist or top list, from the cache when present.
QCoro::Task<QList<Audio>> getNeteListItems(qint64 id);

// The album (a card of a feed) or the top list replaces the play queue and
// its first track plays. An empty or failed list changes nothing.
QCoro::Task<> playNete(NeteAlbum card);
QCoro::Task<> playList(NeteAlbum card);

// Makes sure the lyric cache holds "<hash>.lrc" for a Netease track: an
// existing file (even an empty one) means nothing to do; otherwise the
// lyric is fetched and written, an empty lyric included. A failed fetch
// writes nothing, so the next play asks again.
QCoro::Task<> checkNeteItem(qint64 songId, QString hash);

// The playback client start-up installs as source::playbackClients().netease.
std::shared_ptr<source::NeteaseItems> makeNeteaseItems();

// ---- album feeds -----------------------------------------------------------

struct AlbumFeed {
  QList<NeteAlbum> cards;
  QList<GridTile> tiles;  // at least one per card
};

// The cards of a light- or dark-side answer ("albums"), stored in the
// background (one row per feed and id).
QCoro::Task<QList<NeteAlbum>> getAlbumDetail(QString path, Feed feed);

// One build of each feed. The cached cards when fresh (stored refresh time +
// 2 h not earlier than now) and not empty, else a request; the refresh time
// is stored only once the new cards arrived, so a failed refresh is tried
// again at the next run.
QCoro::Task<AlbumFeed> buildLightSide();
QCoro::Task<AlbumFeed> buildDarkSide();
QCoro::Task<QList<NeteAlbum>> buildToplist();
// The cached popular cards, or (none cached) the albums of five sampled
// playlists, one card per album; then at most 100 of them in random order.
QCoro::Task<AlbumFeed> buildPopular();

// A feed that builds once, at the first watch, and gives every watch of the
// run that one result (or error). `retry` (the page's "重试") drops a failed
// build, so the next watch builds again; a good one stays.
template <typename T>
class OnceFeed {
 public:
  explicit OnceFeed(std::function<QCoro::Task<T>()> build);
  ~OnceFeed();
  OnceFeed(const OnceFeed&) = delete;
  OnceFeed& operator=(const OnceFeed&) = delete;

  QCoro::Task<T> watch();
  void retry();

 private:
  struct State;
  std::function<QCoro::Task<T>()> build_;
  std::shared_ptr<State> state_;
};

// The program's four feeds (each lives until the program ends).
OnceFeed<AlbumFeed>& lightSideProvider();
OnceFeed<AlbumFeed>& darkSideProvider();
OnceFeed<AlbumFeed>& popularProvider();
OnceFeed<QList<NeteAlbum>>& toplistProvider();

// The card whose detail page is open; none at first (the card tiles set
// it, the detail page reads it).
lumo::Provider<lumo::StateNotifier<std::optional<NeteAlbum>>>& neteAlbumProvider();

}  // namespace netease_service
