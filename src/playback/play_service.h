#pragma once

// Playback: the one audio player, the current track (`Play`), the play queue
// (`PlayList`), the loop modes and the providers the screens follow.
//
// Contract
// - UI thread only. Database writes go to the database worker and are not
//   awaited (failures are logged); the worker runs them in the order they
//   were sent, so the stored queue always ends as the last queue set.
// - `Play::set` is asynchronous: a remote track is resolved first (network
//   requests of the source clients). Every call takes a new load generation
//   and only the newest one hands its source, video and lyric on; an older
//   resolution that finishes late is dropped. Callers never await it.
// - A failed resolution stops the player (the previous source does not play
//   on under the new title), logs the error and shows a toast.
// - `player()` is made on first use and lives until `disposePlayer()` (the
//   main window's teardown). Tests and benchmarks call `configurePlayer`
//   before the first use to get a null audio output.
// - The end of a track moves the queue on exactly once (loop all), however
//   long the next track takes to resolve.

#include "playback/audio_player.h"
#include "database/records.h"
#include "sources/playback_clients.h"

#include "foundation/seam.h"
#include "foundation/state.h"

#include <QColor>
#include <QList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;

namespace lumo {

// The current track. Its first state is the empty track.
class Play : public StateNotifier<Audio> {
 public:
  Play();

  // Makes `audio` the current track at once and loads it. With `update`
  // true it is recorded in the recent list and starts at zero; with false
  // (the start-up restore) it starts at the stored "position".
  QCoro::Task<> set(Audio audio, bool update = true);
  // Replaces the current track's data without touching the player.
  void update(Audio audio);

  // The generation of the newest `set` (tests).
  quint64 generation() const { return generation_; }
  // Whether the newest track's source is still being resolved: the player
  // then still plays the track before it.
  bool resolving() const { return resolving_; }

 private:
  quint64 generation_ = 0;
  bool resolving_ = false;
};

// The play queue, in play order. Its first state is empty. (Not a user track
// list: those are `Category` rows, listed as `Playlist` records; the queue's
// name is the established one, as is `PlayListPage`'s, its panel's.)
class PlayList : public StateNotifier<QList<Audio>> {
 public:
  PlayList() = default;
  // The queue becomes `list`; with `update` it is stored as list 2.
  void set(QList<Audio> list, bool update = true);
  // Appends `list` (duplicates kept); stores the tracks not yet in list 2.
  void add(QList<Audio> list);
};

// Follows the player's position stream (milliseconds).
class PlayerPosition : public StateNotifier<qint64> {
 public:
  PlayerPosition();
};

// Follows the player's duration stream (milliseconds); a missing duration
// reads as the player's current one, else zero.
class PlayerDuration : public StateNotifier<qint64> {
 public:
  PlayerDuration();
};

// The loop mode; read from the player once, changed only through `set`.
class PlayerLoopMode : public StateNotifier<LoopMode> {
 public:
  PlayerLoopMode();
  // The player's loop mode, the setting "releaseMode" and the state.
  void set(LoopMode mode);
};

Provider<Play>& playProvider();
Provider<PlayList>& playListProvider();
Provider<PlayerPosition>& playerPositionProvider();
Provider<PlayerDuration>& playerDurationProvider();
Provider<PlayerLoopMode>& playerLoopModeProvider();
// Width of the now-playing panel in pixels.
StateProvider<double>& playWidthProvider();
// The full-screen view's volume indicator is shown.
StateProvider<bool>& showVolumeProvider();

}  // namespace lumo

namespace play_service {

void configurePlayer(const lumo::AudioPlayerConfig& config);
// The one player; made on first use (which also undoes side-car lyric moves
// an earlier run left behind).
lumo::AudioPlayer& player();
// Opens libmpv on a worker, then makes the player's engine on the UI thread;
// returns at once. Start-up calls it once the window shows: nothing before
// the first frame waits for the engine, and a play request that comes
// earlier waits for the library itself.
void prepareEngine();
// Stops and destroys the player (the main window's teardown).
void disposePlayer();

// The open video of a Bilibili track (the video surface installs it).
class VideoSurface {
 public:
  virtual ~VideoSurface() = default;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void seek(qint64 positionMs) = 0;
  // Seeks to zero and plays once the seek completed (loop one).
  virtual void restart() = 0;
  // Pauses the open video and opens a controller on `file` (videoProvider).
  virtual void open(const QString& file) = 0;
  // Pauses the open video; no video, status hide.
  virtual void close() = 0;
};

// What playback calls in its neighbours; each is optional. A seam: start-up
// fills it (app/wiring.cpp); empty, playback does without.
struct PlaybackHooks {
  // lyric_service.updateLyric with the track's hash in decimal.
  std::function<void(const QString& hash)> updateLyric{};
  // supply.colorByImage on the cover (path, address or asset), then the theme colour.
  std::function<void(const QString& cover)> colorByImage{};
  std::shared_ptr<VideoSurface> video{};
  // Where the recent list and the queue are stored; null: the program's
  // database. It must outlive its use.
  AppDatabase* database{};
};
lumo::Seam<PlaybackHooks>& hooks();

// Resolves a track without a local file: (address, video address, headers).
QCoro::Task<source::MediaSource> getSources(Audio audio);

void play();
void pause();
void playOrPause();
// Seeks the player and the open video; a paused player starts playing.
void seek(qint64 positionMs);
// Stops, clears the video and makes the empty track current.
void stop();
// Pauses the open video and drops it.
void closeVideo();

// Installs the position listener (stores "position", applies the loop mode
// at the end of a track). Once; later calls do nothing. (The name keeps its
// established spelling.)
void listenPositon();
// "position" is current in memory on every position event; the settings
// file gets it at most every 5 s while playing, and at once on a pause, a
// stop, a track change and exit (or when this is called).
void flushPosition();

// The index of the current track in the queue by hash: the first match,
// -1 when none, 0 when the queue is empty.
int indexPlaylist();

void updatePlayList(QList<Audio> list, int index);
void addToNextPlay(QList<Audio> list);
void addToPlaylist(QList<Audio> list, std::optional<int> index = std::nullopt);
void removeFromPlaylist(int index);
void randomPlayList();
void next();
void previous();
void playIndex(int index);

// The queue arithmetic of addToPlaylist: the new queue, or none when the
// insertion point lies beyond the end (the queue then stays as it was).
std::optional<QList<Audio>> queueWithAdded(QList<Audio> queue, const QList<Audio>& list,
                                           std::optional<qint64> currentHash, std::optional<int> index);

}  // namespace play_service
