/*
 * Owns the single audio player and exposes its state to the screens. The first call to player()
 * builds it from the stored configuration and applies the saved volume and loop mode. The
 * notifiers start from the player's values and then follow its streams, so creating one of them
 * also creates the player if there is none.
 */
#include "services/play_service.h"

#include "common/utils/storage.h"

#include <memory>

namespace play_service {
namespace {

// Read only when a player is built; a change made later waits until the player is disposed and
// made again.
lumo::AudioPlayerConfig& playerConfig() {
  static lumo::AudioPlayerConfig config;
  return config;
}

std::unique_ptr<lumo::AudioPlayer>& playerSlot() {
  static std::unique_ptr<lumo::AudioPlayer> slot;
  return slot;
}

// The stored number is the one PlayerLoopMode::set gets by casting the enum, so the two must
// agree. Any other number means off.
lumo::LoopMode loopModeOf(int index) {
  switch (index) {
    case 1: return lumo::LoopMode::one;
    case 2: return lumo::LoopMode::all;
    default: return lumo::LoopMode::off;
  }
}

}  // namespace

void configurePlayer(const lumo::AudioPlayerConfig& config) { playerConfig() = config; }

lumo::AudioPlayer& player() {
  auto& slot = playerSlot();
  if (!slot) {
    slot = std::make_unique<lumo::AudioPlayer>(playerConfig());
    // The setting is a percentage and the player takes a fraction: 50 becomes 0.5.
    slot->setVolume(sVolume().get() / 100.0);
    slot->setLoopMode(loopModeOf(sReleaseMode().get()));
  }
  return *slot;
}

// Looks at the slot directly, since player() would build a new player just to destroy it. A
// player() call after this one makes a fresh player.
void disposePlayer() {
  auto& slot = playerSlot();
  if (!slot) return;
  slot->stop();
  slot.reset();
}

}  // namespace play_service

namespace lumo {

using play_service::player;

PlayerStates::PlayerStates() : StateNotifier(player().state()) {
  player().playerStateStream().listen(signal(), [this](const PlayerState& s) { setState(s); });
}

// Starts at zero, not at the player's current position, until the stream delivers a value.
PlayerPosition::PlayerPosition() : StateNotifier(0) {
  player().positionStream().listen(signal(), [this](qint64 p) { setState(p); });
}

PlayerDuration::PlayerDuration() : StateNotifier(player().duration().value_or(0)) {
  player().durationStream().listen(signal(), [this](const std::optional<qint64>& d) {
    setState(d.value_or(player().duration().value_or(0)));
  });
}

PlayerLoopMode::PlayerLoopMode() : StateNotifier(player().loopMode()) {}

// The player and the saved setting change before the state, so listeners told of the new mode find
// both already up to date.
void PlayerLoopMode::set(LoopMode mode) {
  player().setLoopMode(mode);
  sReleaseMode().set(static_cast<int>(mode));
  setState(mode);
}

Provider<PlayerStates>& playerStatesProvider() {
  static Provider<PlayerStates> p([] { return std::make_unique<PlayerStates>(); });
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
// Discarding this notifier loses nothing, because the next one reads the mode back from the
// player.
Provider<PlayerLoopMode>& playerLoopModeProvider() {
  static Provider<PlayerLoopMode> p([] { return std::make_unique<PlayerLoopMode>(); }, Disposal::autoDispose);
  return p;
}
StateProvider<QList<QColor>>& colorsProvider() {
  // Material blue, purple, red, orange and yellow.
  static StateProvider<QList<QColor>> p([] {
    return QList<QColor>{QColor(0x21, 0x96, 0xF3), QColor(0x9C, 0x27, 0xB0), QColor(0xF4, 0x43, 0x36),
                         QColor(0xFF, 0x98, 0x00), QColor(0xFF, 0xEB, 0x3B)};
  });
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
