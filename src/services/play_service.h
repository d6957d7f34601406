#pragma once

// Playback: the one audio player, the current track (`Play`), the play queue
// (`PlayList`), the loop modes and the providers the screens follow.
//
// Contract
// - UI thread only. Database writes are handed to the database worker and
//   not awaited; remote addresses are resolved by coroutines that run
//   between UI events, so a later `Play::set` may overtake an earlier one.
//   Only the newest `Play::set` reaches the player (a load generation).
// - `player()` is made on first use and lives until `disposePlayer()` (the
//   main window's teardown). Tests and benchmarks call `configurePlayer`
//   before the first use to get a null audio output.

#include "services/audio_player.h"

#include "common/utils/state.h"

#include <QColor>
#include <QList>

namespace play_service {

void configurePlayer(const lumo::AudioPlayerConfig& config);
lumo::AudioPlayer& player();
// Stops and destroys the player (the main window's teardown).
void disposePlayer();

}  // namespace play_service

namespace lumo {

// Follows the player's state stream.
class PlayerStates : public StateNotifier<PlayerState> {
 public:
  PlayerStates();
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

Provider<PlayerStates>& playerStatesProvider();
Provider<PlayerPosition>& playerPositionProvider();
Provider<PlayerDuration>& playerDurationProvider();
Provider<PlayerLoopMode>& playerLoopModeProvider();
// Colour swatches of the playing cover (shade 500 of each); blue, purple,
// red, orange, yellow until a cover is read.
StateProvider<QList<QColor>>& colorsProvider();
// Width of the now-playing panel in pixels.
StateProvider<double>& playWidthProvider();
// The full-screen view's volume indicator is shown.
StateProvider<bool>& showVolumeProvider();

}  // namespace lumo
