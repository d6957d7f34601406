#include "playback/play_service.h"

#include "foundation/log.h"
#include "foundation/storage.h"
#include "foundation/timer.h"
#include "foundation/toast.h"
#include "database/database_service.h"
#include "playback/play_sources.h"
#include "playback/sidecar_lyric.h"
#include "database/track_identity.h"
#include "foundation/unattended.h"
#include "platform/mpv_library.h"
#include "foundation/placeholder_covers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>

using lumo::LoopMode;

namespace play_service {
namespace {

lumo::AudioPlayerConfig& playerConfig() {
  static lumo::AudioPlayerConfig config;
  return config;
}

std::unique_ptr<lumo::AudioPlayer>& playerSlot() {
  static std::unique_ptr<lumo::AudioPlayer> slot;
  return slot;
}

LoopMode loopModeOf(int index) {
  switch (index) {
    case 1: return LoopMode::one;
    case 2: return LoopMode::all;
    default: return LoopMode::off;
  }
}

// The context of playback's own timers and listeners; lives for the process.
QObject* context() {
  static QObject object;
  return &object;
}

}  // namespace

// Pauses the open video and drops it (videoProvider none, status hide).
void closeVideo() {
  if (hooks()->video) hooks()->video->close();
}

void configurePlayer(const lumo::AudioPlayerConfig& config) { playerConfig() = config; }

lumo::AudioPlayer& player() {
  auto& slot = playerSlot();
  if (!slot) {
    // A crash or kill while a side-car lyric was moved aside leaves it as
    // ".vrc"; the player's creation is the start of playback, so undo it here.
    sidecar_lyric::restoreStray();
    slot = std::make_unique<lumo::AudioPlayer>(playerConfig());
    slot->setVolume(sVolume().get() / 100.0);
    slot->setLoopMode(loopModeOf(sReleaseMode().get()));
    // The screens watch the player's state through the provider of the
    // state layer (PlayButton and the shell need no player to build).
    play_service::playerStatesProvider().set(slot->state());
    slot->playerStateStream().listen(slot.get(), [](const lumo::PlayerState& s) {
      play_service::playerStatesProvider().set(s);
    });
    // Without this the failure shows only as a player that went idle.
    slot->failureStream().listen(slot.get(), [](const QString& reason) {
      Toast::showFailure(QCoreApplication::translate("Playback", "无法播放：") + reason);
    });
  }
  return *slot;
}

void prepareEngine() {
  mpv_library::preload(context(), [] {
    if (!player().prepareEngine()) Log::e(QStringLiteral("start-up: the audio engine is not available"));
  });
}

void disposePlayer() {
  auto& slot = playerSlot();
  if (!slot) return;
  slot->stop();
  slot.reset();
}

lumo::Seam<PlaybackHooks>& hooks() {
  static lumo::Seam<PlaybackHooks> h;
  return h;
}

namespace {
AppDatabase& database() {
  if (AppDatabase* db = hooks()->database) return *db;
  return Database::instance();
}
}  // namespace

QCoro::Task<source::MediaSource> getSources(Audio audio) {
  co_return co_await play_sources::resolve(audio.sourceType, audio.url.value_or(QString()), audio.hash.value_or(0));
}

void play() {
  // With nothing loaded (the track failed to load) the engine has nothing to
  // un-pause: load the current track again, which either plays or says why not.
  const Audio& current = lumo::playProvider().read();
  const bool loadable = current.file.value_or(QString()).size() || current.url.value_or(QString()).size();
  if (player().processingState() == lumo::ProcessingState::idle && loadable &&
      !lumo::playProvider().notifier().resolving()) {
    lumo::unattended(lumo::playProvider().notifier().set(current), QStringLiteral("loading the track again"));
    return;
  }
  player().play();
  if (hooks()->video) hooks()->video->play();
}

void pause() {
  player().pause();
  if (hooks()->video) hooks()->video->pause();
}

void playOrPause() {
  if (player().playing()) pause();
  else play();
}

void seek(qint64 positionMs) {
  player().seek(positionMs);
  if (hooks()->video) hooks()->video->seek(positionMs);
  if (!player().playing()) player().play();
}

void stop() {
  player().stop();
  if (hooks()->video) hooks()->video->pause();
  closeVideo();
  lumo::unattended(lumo::playProvider().notifier().set(Audio::empty()), QStringLiteral("stop"));
}

// ---------------------------------------------------------------------------
// The end of a track

namespace {

// Whether the end rule already acted for the current stretch of the end
// window. The rule holds on every position event from second d - 1 to the
// end and, for a remote next track, until its resolution hands the player a
// new source; it must act once. It re-arms when the position leaves the end
// window (a loop starting over, a seek back) or a new source starts.
struct EndGuard {
  quint64 loadToken = 0;
  bool armed = true;
};

// "position" is current in memory on every event; the settings file gets it
// at most this often while playing (each write rewrites the whole file), and
// on pause, stop, a track change and exit.
constexpr qint64 kPositionWriteMs = 5000;

QElapsedTimer& lastPositionWrite() {
  static QElapsedTimer timer;
  return timer;
}

void storePosition(qint64 positionMs) {
  sPosition().hold(static_cast<int>(std::min<qint64>(positionMs, std::numeric_limits<int>::max())));
  auto& last = lastPositionWrite();
  if (!last.isValid() || last.elapsed() >= kPositionWriteMs) {
    sPosition().flush();
    last.start();
  }
}

void onPosition(qint64 positionMs) {
  static EndGuard guard;
  auto& p = player();
  if (p.loadToken() != guard.loadToken) {
    guard.loadToken = p.loadToken();
    guard.armed = true;
  }
  if (positionMs <= 0) return;
  storePosition(positionMs);
  const qint64 s = positionMs / 1000;
  if (s <= 3) {
    guard.armed = true;
    return;
  }
  if (!p.duration()) return;
  const qint64 d = *p.duration() / 1000;
  if (s < d - 1) {
    guard.armed = true;
    return;
  }
  if (!guard.armed) return;
  // A track chosen meanwhile is still resolving: this end is that of the
  // track before it, and must not move the queue on from the new choice.
  if (lumo::playProvider().notifier().resolving()) return;
  guard.armed = false;
  switch (p.loopMode()) {
    case LoopMode::all:
      IntervalTimer::call([] { next(); }, 100, QStringLiteral("next"));
      break;
    case LoopMode::one:
      // The audio starts over by the player's own loop; the video follows.
      IntervalTimer::call([] {
        if (hooks()->video) hooks()->video->restart();
      });
      break;
    case LoopMode::off:
      break;
  }
}

}  // namespace

void flushPosition() {
  sPosition().flush();
  lastPositionWrite().start();
}

void listenPositon() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (auto* app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit, context(), [] { flushPosition(); });
  // A pause or a stop, by whatever means, writes the position it left.
  player().playerStateStream().listen(context(), [](const lumo::PlayerState& s) {
    if (!s.playing) flushPosition();
  });
  player().positionStream().listen(context(), [](qint64 p) { onPosition(p); });
}

// ---------------------------------------------------------------------------
// The queue

int indexPlaylist() {
  const auto& queue = lumo::playListProvider().read();
  if (queue.isEmpty()) return 0;
  return indexByHash(queue, lumo::playProvider().read().hash);
}

namespace {
void playTrack(const Audio& audio) {
  lumo::unattended(lumo::playProvider().notifier().set(audio), QStringLiteral("loading a track"));
}
}  // namespace

void updatePlayList(QList<Audio> list, int index) {
  if (index < 0 || index >= list.size()) {
    Log::e(QStringLiteral("updatePlayList: index %1 outside a list of %2").arg(index).arg(list.size()));
    return;
  }
  const Audio chosen = list[index];
  lumo::playListProvider().notifier().set(std::move(list));
  playTrack(chosen);
}

std::optional<QList<Audio>> queueWithAdded(QList<Audio> q, const QList<Audio>& list,
                                           std::optional<qint64> currentHash, std::optional<int> index) {
  int shift = 0;
  bool moved = false;
  for (const Audio& t : list) {
    const int j = indexByHash(q, t.hash);
    if (j < 0) continue;
    const int k = indexByHash(q, currentHash);  // taken before the removal
    q.removeAt(j);
    if (j < k) --shift;
    moved = true;
  }
  int at = q.size();
  if (index) {
    // The queue view's drag and drop passes an index that already counts the
    // removal of the one moved track.
    at = (moved && list.size() == 1) ? *index : std::max(0, *index + shift);
  }
  if (at < 0 || at > q.size()) return std::nullopt;
  for (int i = 0; i < list.size(); ++i) q.insert(at + i, list[i]);
  return q;
}

void addToPlaylist(QList<Audio> list, std::optional<int> index) {
  const QList<Audio> queue = lumo::playListProvider().read();
  if (queue.isEmpty()) {
    updatePlayList(std::move(list), 0);
    return;
  }
  auto next = queueWithAdded(queue, list, lumo::playProvider().read().hash, index);
  if (!next) {
    Log::e(QStringLiteral("addToPlaylist: insertion point %1 beyond the queue").arg(index.value_or(-1)));
    return;
  }
  lumo::playListProvider().notifier().set(std::move(*next));
}

void addToNextPlay(QList<Audio> list) {
  const QList<Audio>& queue = lumo::playListProvider().read();
  if (queue.isEmpty()) {
    updatePlayList(std::move(list), 0);
    return;
  }
  const int i = indexByHash(queue, lumo::playProvider().read().hash);
  addToPlaylist(std::move(list), i + 1);
}

void removeFromPlaylist(int index) {
  QList<Audio> q = lumo::playListProvider().read();
  if (index < 0 || index >= q.size()) {
    Log::e(QStringLiteral("removeFromPlaylist: index %1 outside the queue").arg(index));
    return;
  }
  const int i = indexByHash(q, lumo::playProvider().read().hash);
  if (index == i) {
    if (index < q.size() - 1) playTrack(q[index + 1]);
    else stop();
  }
  q.removeAt(index);
  lumo::playListProvider().notifier().set(std::move(q));
}

void randomPlayList() {
  QList<Audio> q = lumo::playListProvider().read();
  if (q.isEmpty()) return;
  const int i = indexPlaylist();
  if (i < 0) return;
  q.removeAt(i);
  std::shuffle(q.begin(), q.end(), *QRandomGenerator::global());
  q.prepend(lumo::playProvider().read());
  lumo::playListProvider().notifier().set(std::move(q));
}

void next() {
  const auto& queue = lumo::playListProvider().read();
  const int i = indexPlaylist();
  if (i < queue.size() - 1) playTrack(queue[i + 1]);
}

void previous() {
  const auto& queue = lumo::playListProvider().read();
  const int i = indexPlaylist();
  if (i > 0 && i <= queue.size()) playTrack(queue[i - 1]);
}

void playIndex(int index) {
  const auto& queue = lumo::playListProvider().read();
  if (index < 0 || index >= queue.size()) {
    Log::e(QStringLiteral("playIndex: index %1 outside the queue").arg(index));
    return;
  }
  if (index != indexPlaylist()) playTrack(queue[index]);
}

}  // namespace play_service

// ---------------------------------------------------------------------------
// Notifiers and providers

namespace lumo {

using play_service::hooks;
using play_service::player;

Play::Play() : StateNotifier(Audio::empty()) {}

namespace {

void takeCoverColour(const Audio& audio) {
  if (sColorMode().get() != 4 || !hooks()->colorByImage) return;
  const QString cover = audio.cover.value_or(QString());
  hooks()->colorByImage(cover.isEmpty() ? lumo::kSmallPlaceholderCover : cover);
}

void loadLyric(const Audio& audio) {
  if (hooks()->updateLyric) hooks()->updateLyric(QString::number(audio.hash.value_or(-1)));
}

// After 3 s: a remote source that still has no duration is passed over.
void skipIfSilent(quint64 generation, std::optional<qint64> hash) {
  QTimer::singleShot(3000, play_service::context(), [generation, hash] {
    // A later track took over meanwhile: its own check decides.
    if (playProvider().notifier().generation() != generation) return;
    const auto duration = player().duration();
    const bool silent = (duration && *duration == 0) ||
                        (!duration && player().processingState() == ProcessingState::idle);
    if (!silent) return;
    const QList<Audio>& queue = playListProvider().read();
    int last = -1;
    for (int i = 0; i < queue.size(); ++i)
      if (queue[i].hash == hash) last = i;
    const int following = last + 1;
    if (following >= queue.size()) return;
    Log::e(QStringLiteral("no duration 3 s after loading, playing the next track"));
    unattended(playProvider().notifier().set(queue[following]), QStringLiteral("skipping a silent track"));
  });
}

// Downloads the video of a Bilibili track and opens it, unless another track
// was set meanwhile.
QCoro::Task<> downloadVideo(std::shared_ptr<source::BilibiliMedia> client, QString address, QString name,
                            quint64 generation) {
  const QString path = co_await client->download(address, name);
  if (playProvider().notifier().generation() == generation && hooks()->video) hooks()->video->open(path);
}

}  // namespace

QCoro::Task<> Play::set(Audio audio, bool update) {
  play_service::flushPosition();  // the track that was playing keeps where it was
  const quint64 generation = ++generation_;
  const QString file = audio.file.value_or(QString());
  const QString url = audio.url.value_or(QString());
  resolving_ = file.isEmpty() && !url.isEmpty();
  setState(audio);
  if (file.isEmpty() && url.isEmpty()) {
    Log::e(QStringLiteral("播放数据为空 ") + audio.title.value_or(QString()));
    player().stop();
    // The lyric follows the title even to a track that does not play: the
    // last track's lines must not stay on with no position to move them.
    loadLyric(audio);
    co_return;
  }

  source::MediaSource source;
  std::optional<QString> hiddenLyric;
  if (file.isEmpty()) {
    try {
      source = co_await play_service::getSources(audio);
    } catch (const std::exception& e) {
      if (generation != generation_) co_return;  // a newer track took over; nothing to undo
      resolving_ = false;
      Log::e(QStringLiteral("cannot resolve \"%1\": %2").arg(audio.title.value_or(QString()), QString::fromUtf8(e.what())));
      // The title already shows the new track: the old source must not play on under it.
      player().stop();
      play_service::closeVideo();
      loadLyric(audio);
      Toast::showFailure(QCoreApplication::translate("Playback", "无法播放：") + audio.title.value_or(QString()));
      co_return;
    }
    if (generation != generation_) co_return;
    resolving_ = false;
    if (!source.videoAddress) {
      play_service::closeVideo();
    } else {
      const QString name = QString::number(stringHash(url));
      const QString cached = sVideoPath().get() + QLatin1Char('/') + name + QStringLiteral(".mp4");
      if (QFileInfo::exists(cached)) {
        if (hooks()->video) hooks()->video->open(cached);
      } else if (const auto bilibili = *source::playbackClients().bilibili) {
        unattended(downloadVideo(bilibili, *source.videoAddress, name, generation), QStringLiteral("video download"));
      }
    }
  } else {
    hiddenLyric = sidecar_lyric::hide(file);
    source.address = file;
    play_service::closeVideo();
  }

  if (update) unattended(play_service::database().updateRecentItem(audio), QStringLiteral("recent list"));
  player().setSource(source.address, source.headers.value_or(QMap<QString, QString>()),
                     update ? 0 : std::max(0, sPosition().get()));
  takeCoverColour(audio);

  if (file.isEmpty()) skipIfSilent(generation, audio.hash);

  if (hiddenLyric) {
    // The side-car goes back after 3 s in any case; the lyric only loads when
    // this track is still the current one.
    const QString lrc = *hiddenLyric;
    QTimer::singleShot(3000, play_service::context(), [lrc, generation, audio] {
      sidecar_lyric::restore(lrc);
      if (playProvider().notifier().generation() == generation) loadLyric(audio);
    });
  } else {
    loadLyric(audio);
  }
}

void Play::update(Audio audio) {
  setState(audio);
  unattended(play_service::database().updateRecentItem(audio), QStringLiteral("recent list"));
  takeCoverColour(audio);
}

void PlayList::set(QList<Audio> list, bool update) {
  setState(list);
  if (update) unattended(play_service::database().updatePlayListItems(list), QStringLiteral("storing the queue"));
}

void PlayList::add(QList<Audio> list) {
  setState(state() + list);
  unattended(play_service::database().insertItems(ListNumber::playQueue, std::move(list)),
             QStringLiteral("adding to the queue"));
}

PlayerPosition::PlayerPosition() : StateNotifier(0) {
  player().positionStream().listen(signal(), [this](qint64 p) { setState(p); });
}

PlayerDuration::PlayerDuration() : StateNotifier(player().duration().value_or(0)) {
  player().durationStream().listen(signal(), [this](const std::optional<qint64>& d) {
    setState(d.value_or(player().duration().value_or(0)));
  });
}

PlayerLoopMode::PlayerLoopMode() : StateNotifier(player().loopMode()) {}

void PlayerLoopMode::set(LoopMode mode) {
  player().setLoopMode(mode);
  sReleaseMode().set(static_cast<int>(mode));
  setState(mode);
}

Provider<Play>& playProvider() {
  static Provider<Play> p([] { return std::make_unique<Play>(); });
  return p;
}
Provider<PlayList>& playListProvider() {
  static Provider<PlayList> p([] { return std::make_unique<PlayList>(); });
  return p;
}
Provider<PlayerPosition>& playerPositionProvider() {
  static Provider<PlayerPosition> p([] { return std::make_unique<PlayerPosition>(); });
  return p;
}
Provider<PlayerDuration>& playerDurationProvider() {
  static Provider<PlayerDuration> p([] { return std::make_unique<PlayerDuration>(); }, Disposal::autoDispose);
  return p;
}
Provider<PlayerLoopMode>& playerLoopModeProvider() {
  static Provider<PlayerLoopMode> p([] { return std::make_unique<PlayerLoopMode>(); }, Disposal::autoDispose);
  return p;
}
StateProvider<double>& playWidthProvider() {
  static StateProvider<double> p([] { return playWidth(); });
  return p;
}
StateProvider<bool>& showVolumeProvider() {
  static StateProvider<bool> p([] { return false; });
  return p;
}

}  // namespace lumo
