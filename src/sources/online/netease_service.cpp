/*
 * Fetches, caches and hands out the tracks and album cards of the Netease pages. Track and card
 * reads try the library database first and go through getJson on a miss; what arrives is parsed
 * completely before it is stored. The play actions turn a failure into an empty list, which leaves
 * the queue alone, while the feed builders let it through to OnceFeed, which keeps it for its
 * watchers. Player, lyric client, clock and chance come in through the seams, whose empty members
 * are checked at each use.
 */
#include "sources/online/netease_service.h"

#include "api/online/user_agents.h"
#include "database/database_service.h"
#include "database/enums.h"
#include "foundation/address.h"
#include "foundation/closing.h"
#include "foundation/http.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "foundation/unattended.h"
#include "sources/online/online_start.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <utility>

namespace netease_service {
namespace {

qint64 now() {
  const auto& clock = environment()->clock;
  return clock ? clock() : timestamp();
}

// Returns a reference, either to the installed draw or to the static one, so a caller must not
// hold it across a change of the environment.
const Draw& draw() {
  static const Draw unseeded = unseededDraw();
  const auto& d = environment()->draw;
  return d ? d : unseeded;
}

QCoro::Task<> pause(int ms) {
  if (const auto& p = environment()->pause) {
    auto waiting = p(ms);
    co_await std::move(waiting);
    co_return;
  }
  // Ends at once when the program closes: the next try then fails at once.
  auto waiting = lumo::pause(ms);
  co_await std::move(waiting);
}

// A User-Agent of the five at random, the origin as Referer, and the
// time-outs written out (they equal the shared client's today).
Http::Options browserOptions() {
  const QStringList& agents = music_api::userAgents();
  Http::Options options;
  // Draws from a fresh unseeded source rather than draw(), so requests do not use up numbers of an
  // installed sequence that the tile layouts depend on.
  options.headers = {{"User-Agent", agents.at(unseededDraw()(int(agents.size()))).toUtf8()},
                     {"Referer", origin().toUtf8()}};
  options.connectTimeoutMs = 4000;
  options.receiveTimeoutMs = 3000;
  return options;
}

enum class Dress { browser, bare };

// GET `path` on the host with "timestamp" after `params`; the answer must be
// a JSON object.
QCoro::Task<QJsonObject> getJson(QString path, Dress dress, Http::Params params = {}) {
  // Added to this coroutine's own copy of the parameters; the caller's set stays without a
  // timestamp.
  params.add(QStringLiteral("timestamp"), now());
  const Http::Options options = dress == Dress::browser ? browserOptions() : Http::Options();
  auto request = Http::get<QByteArray>(origin() + path, options, params);
  const QByteArray body = co_await std::move(request);
  co_return answerObjectOf(body, path);
}

void storeInBackground(qint64 list, const QList<Audio>& tracks) {
  // An empty list would count as a cache miss on the next read anyway, so there is nothing worth
  // storing.
  if (tracks.isEmpty()) return;
  lumo::unattended(Database::instance().insertItems(list, tracks), QStringLiteral("Storing Netease tracks"));
}

void storeCardsInBackground(const QList<NeteAlbum>& cards) {
  if (cards.isEmpty()) return;
  lumo::unattended(Database::instance().insertNeteAlbums(cards), QStringLiteral("Storing Netease cards"));
}

void play(const QList<Audio>& tracks, const QString& what) {
  if (tracks.isEmpty()) {
    Log::d(QStringLiteral("netease_service: %1 has no tracks; the queue stays").arg(what));
    return;
  }
  if (!ports()->play) {
    Log::d("netease_service: no player installed");
    return;
  }
  ports()->play(tracks, 0);
}

// With a refresh stored at 1,000,000, cards are still fresh at 8,200,000 and stale from 8,200,001
// on.
bool stale(qint64 storedAt, qint64 at) { return storedAt + kFeedLifetimeMs < at; }

QCoro::Task<AlbumFeed> buildSide(QString path, Feed feed, ReadWriteValue<qint64>& storedAt) {
  // Read once, before any waiting: the freshness test and the stored refresh time use the same
  // moment, so the lifetime counts from the start of the build.
  const qint64 at = now();
  auto cached = Database::instance().getNeteAlbums(int(feed));
  QList<NeteAlbum> cards = co_await std::move(cached);
  if (cards.isEmpty() || stale(storedAt.get(), at)) {
    auto fetch = getAlbumDetail(path, feed);
    cards = co_await std::move(fetch);
    // An empty answer leaves the old time in place, so it does not pass for a refresh. A throwing
    // fetch never gets here.
    if (!cards.isEmpty()) storedAt.set(at);
  }
  const auto tiles = sideGeneratePatternWithConstraints(int(cards.size()), draw());
  co_return AlbumFeed{cards, tiles};
}

}  // namespace

const QList<qint64>& popularPlaylistIds() {
  static const QList<qint64> ids{2859214503, 2829816518, 5327906368, 5362359247, 3136952023, 60198,
                                 180106,     5212729721, 2724708415, 5300458264, 7463185187};
  return ids;
}

lumo::Seam<Ports>& ports() {
  static lumo::Seam<Ports> seam;
  return seam;
}

lumo::Seam<LyricFetch>& lyricFetch() {
  static lumo::Seam<LyricFetch> seam;
  return seam;
}

lumo::Seam<Environment>& environment() {
  static lumo::Seam<Environment> seam;
  return seam;
}

QString origin() {
  return withoutTrailingSlash(sNeteaseHost().get());
}

// ---- tracks ----

QCoro::Task<QList<Audio>> getNeteAlbums(NeteAlbum card, int depth) {
  auto cachedRead = Database::instance().getNeteAlbumAudios(card.id);
  const QList<Audio> cached = co_await std::move(cachedRead);
  if (!cached.isEmpty()) co_return cached;

  const QString path = QStringLiteral("/api/album/%1").arg(card.id);
  auto request = getJson(path, Dress::browser);
  const QJsonObject answer = co_await std::move(request);
  const qint64 code = albumCodeOf(answer, path);
  if (code != 200) {
    // The service answers a busy moment with another code: wait a little
    // longer each time rather than ask again at once.
    constexpr int kTries = 3;
    // Depth 0 waits 1000 ms and depth 1 waits 2000 ms; at depth 2 the test 2 + 1 >= 3 ends the
    // tries with an empty list instead of an error.
    if (depth + 1 >= kTries) {
      Log::e(QStringLiteral("netease_service: album %1 answered code %2 %3 times; giving up")
                 .arg(card.id)
                 .arg(code)
                 .arg(kTries));
      co_return QList<Audio>();
    }
    auto waiting = pause(1000 * (depth + 1));
    co_await std::move(waiting);
    // The next try starts at the cache read again, so tracks stored during the pause are used
    // without another request.
    auto again = getNeteAlbums(card, depth + 1);
    co_return co_await std::move(again);
  }
  const QJsonArray songs = albumSongsOf(answer, path);
  QList<Audio> tracks = AudioEx::fromNeteJsons(songs);
  const QString albumId = QString::number(card.id);
  // The cache is read by the card's id, so each track must carry exactly that id before it is
  // stored, whatever the song's own JSON says.
  for (Audio& t : tracks) t.albumId = albumId;
  storeInBackground(ListNumber::neteaseAlbums, tracks);
  co_return tracks;
}

QCoro::Task<PlaylistDetail> fetchPlaylistDetail(qint64 id) {
  const QString path = QStringLiteral("/api/v1/playlist/detail");
  Http::Params params{{QStringLiteral("id"), id}, {QStringLiteral("n"), 100}};
  auto request = getJson(path, Dress::browser, params);
  const QJsonObject answer = co_await std::move(request);
  PlaylistDetail detail;
  detail.rawTracks = playlistTracksOf(answer, path);
  detail.tracks = AudioEx::fromNeteJsons(detail.rawTracks);
  storeInBackground(ListNumber::neteasePlaylist(id), detail.tracks);
  co_return detail;
}

QCoro::Task<PlaylistDetail> getPlaylistDetail(qint64 id) {
  auto cachedRead = Database::instance().getNeteAudios(ListNumber::neteasePlaylist(id));
  QList<Audio> cached = co_await std::move(cachedRead);
  // Raw tracks are not cached, so a hit returns them empty. Code that needs them must call
  // fetchPlaylistDetail.
  if (!cached.isEmpty()) co_return PlaylistDetail{QJsonArray(), cached};
  auto fetch = fetchPlaylistDetail(id);
  co_return co_await std::move(fetch);
}

QCoro::Task<QList<Audio>> getNeteListItems(qint64 id) {
  auto detail = getPlaylistDetail(id);
  co_return (co_await std::move(detail)).tracks;
}

QCoro::Task<> playNete(NeteAlbum card) {
  QList<Audio> tracks;
  // A failure is logged here and leaves the list empty; play() then keeps the current queue. The
  // caller of this task therefore cannot tell a failed load from an empty album.
  try {
    auto songs = getNeteAlbums(card, 0);
    tracks = co_await std::move(songs);
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("netease_service: album %1 not loaded: %2").arg(card.id).arg(QString::fromUtf8(e.what())));
  }
  play(tracks, QStringLiteral("album %1").arg(card.id));
}

QCoro::Task<> playList(NeteAlbum card) {
  QList<Audio> tracks;
  try {
    auto items = getNeteListItems(card.id);
    tracks = co_await std::move(items);
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("netease_service: list %1 not loaded: %2").arg(card.id).arg(QString::fromUtf8(e.what())));
  }
  play(tracks, QStringLiteral("list %1").arg(card.id));
}

QCoro::Task<> checkNeteItem(qint64 songId, QString hash) {
  const QString folder = sLyricPath().get();
  if (QFileInfo::exists(QDir(folder).filePath(hash + QStringLiteral(".lrc")))) co_return;
  const LyricFetch& fetch = *lyricFetch();
  if (!fetch) {
    Log::d("netease_service: no online lyric client installed; the lyric is asked for at the next play");
    co_return;
  }
  auto asking = fetch(songId);
  const std::optional<QString> lyric = co_await std::move(asking);
  // Only a missing value means failure. An empty text goes on to be written, and the resulting
  // file stops further requests for a song without a lyric.
  if (!lyric) {
    Log::d(QStringLiteral("netease_service: the lyric of song %1 was not fetched; asked again at the next play").arg(songId));
    co_return;
  }
  if (!ports()->writeLyric) {
    Log::d("netease_service: no lyric cache installed");
    co_return;
  }
  ports()->writeLyric(hash, *lyric);
}

namespace {
class NeteaseItemsClient final : public source::NeteaseItems {
 public:
  QCoro::Task<> checkNeteItem(qint64 songId, QString hash) override {
    // The namespace must be spelled out: the bare name would find this member first and call
    // itself without end.
    auto check = netease_service::checkNeteItem(songId, std::move(hash));
    co_await std::move(check);
  }
};
}  // namespace

std::shared_ptr<source::NeteaseItems> makeNeteaseItems() { return std::make_shared<NeteaseItemsClient>(); }

// ---- feeds ----

QCoro::Task<QList<NeteAlbum>> getAlbumDetail(QString path, Feed feed) {
  auto request = getJson(path, Dress::browser);
  const QJsonObject answer = co_await std::move(request);
  // Throws on the first malformed card, before the store below, so cached cards are never mixed
  // with half an answer.
  const QList<NeteAlbum> cards = albumCardsOf(answer, path, feed);
  storeCardsInBackground(cards);
  co_return cards;
}

QCoro::Task<AlbumFeed> buildLightSide() {
  auto build = buildSide(QStringLiteral("/api/discovery/newAlbum"), Feed::lightSide, sLightSideTimeout());
  co_return co_await std::move(build);
}

QCoro::Task<AlbumFeed> buildDarkSide() {
  auto build = buildSide(QStringLiteral("/api/album/new"), Feed::darkSide, sDarkSideTimeout());
  co_return co_await std::move(build);
}

QCoro::Task<QList<NeteAlbum>> buildToplist() {
  const qint64 at = now();
  auto cached = Database::instance().getNeteAlbums(int(Feed::toplist));
  QList<NeteAlbum> cards = co_await std::move(cached);
  // Both conditions are needed: a recent refresh time says nothing if the database holds no cards.
  if (!cards.isEmpty() && !stale(sToplistTimeout().get(), at)) co_return cards;

  const QString path = QStringLiteral("/api/toplist");
  auto request = getJson(path, Dress::bare);
  const QJsonObject answer = co_await std::move(request);
  const QList<NeteAlbum> fetched = toplistCardsOf(answer, path);
  if (!fetched.isEmpty()) sToplistTimeout().set(at);
  storeCardsInBackground(fetched);
  co_return fetched;
}

QCoro::Task<AlbumFeed> buildPopular() {
  auto cachedRead = Database::instance().getNeteAlbums(int(Feed::popular));
  QList<NeteAlbum> cards = co_await std::move(cachedRead);
  if (cards.isEmpty()) {
    // Shared by all five playlists, so an album that appears in two of them gets one card.
    QSet<qint64> taken;
    for (const qint64 playlist : sampleSize(popularPlaylistIds(), 5, draw())) {
      // Playlists are asked one after another, and one failure ends the build before any card is
      // stored. Tracks of the playlists already fetched are still stored.
      auto fetch = fetchPlaylistDetail(playlist);
      const PlaylistDetail detail = co_await std::move(fetch);
      addPopularCards(detail.rawTracks, taken, cards);
    }
    if (!cards.isEmpty()) {
      auto store = Database::instance().insertNeteAlbums(cards);
      co_await std::move(store);
    }
  }
  // With 250 cards 100 are drawn; with 40 the sample takes all 40. The stored cards are not
  // reduced, so a later run can show others.
  const QList<NeteAlbum> shown = sampleSize(cards, int(std::min<qsizetype>(cards.size(), 100)), draw());
  const auto tiles = generatePatternWithConstraints(int(shown.size()), draw());
  co_return AlbumFeed{shown, tiles};
}

// ---- once-per-run feeds ----

template <typename T>
struct OnceFeed<T>::State {
  // Set at the first watch and never reset; retry() swaps in a new State instead.
  bool started = false;
  // Once this is true, either value or error is set, and neither changes again.
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;
  lumo::ChangeSignal finished;
};

template <typename T>
OnceFeed<T>::OnceFeed(std::function<QCoro::Task<T>()> build)
    : build_(std::move(build)), state_(std::make_shared<State>()) {}

template <typename T>
OnceFeed<T>::~OnceFeed() = default;

namespace {
// Runs detached from the watch that started it, so it owns its state and builder by value. It
// catches everything, since nobody awaits it, and sets done before the signal so that resumed
// watchers find a finished result.
template <typename State, typename T>
QCoro::Task<> runOnce(std::shared_ptr<State> state, std::function<QCoro::Task<T>()> build) {
  try {
    auto task = build();
    state->value.emplace(co_await std::move(task));
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
  Q_EMIT state->finished.changed();
}
}  // namespace

template <typename T>
QCoro::Task<T> OnceFeed<T>::watch() {
  // Keeps the state alive across the wait, and keeps this watch on its own build even if retry()
  // replaces state_ meanwhile.
  const std::shared_ptr<State> state = state_;
  if (!state->started) {
    // Set before the build starts, so a watch arriving while it runs only waits.
    state->started = true;
    runOnce<State, T>(state, build_);
  }
  // A build that finishes without suspending has already sent its signal; waiting for it then
  // would never end, hence the test.
  if (!state->done) co_await qCoro(&state->finished, &lumo::ChangeSignal::changed);
  if (state->error) std::rethrow_exception(state->error);
  // A copy: QCoro 0.8 moves from any non-const lvalue given to co_return,
  // which would empty the result for the next watch.
  T result = *state->value;
  co_return result;
}

template <typename T>
void OnceFeed<T>::retry() {
  // A running build and a good result are left alone. Watches that hold the failed state still get
  // its error.
  if (state_->done && state_->error) state_ = std::make_shared<State>();
}

// The member definitions live in this source file, so a feed of another result type needs its own
// line here.
template class OnceFeed<AlbumFeed>;
template class OnceFeed<QList<NeteAlbum>>;

// The first call only stores the builder; no database read or request happens before the first
// watch().
OnceFeed<AlbumFeed>& lightSideProvider() {
  static OnceFeed<AlbumFeed> feed(buildLightSide);
  return feed;
}

OnceFeed<AlbumFeed>& darkSideProvider() {
  static OnceFeed<AlbumFeed> feed(buildDarkSide);
  return feed;
}

OnceFeed<AlbumFeed>& popularProvider() {
  static OnceFeed<AlbumFeed> feed(buildPopular);
  return feed;
}

OnceFeed<QList<NeteAlbum>>& toplistProvider() {
  static OnceFeed<QList<NeteAlbum>> feed(buildToplist);
  return feed;
}

lumo::Provider<lumo::StateNotifier<std::optional<NeteAlbum>>>& neteAlbumProvider() {
  static lumo::Provider<lumo::StateNotifier<std::optional<NeteAlbum>>> provider(
      [] { return std::optional<NeteAlbum>(); });
  return provider;
}

}  // namespace netease_service
