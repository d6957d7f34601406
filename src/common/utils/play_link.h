#pragma once

// What the kit and the shared view builders need of the player, until the
// playback service owns it.
//
// PLAYBACK OWNS THIS: `play_service::playerStatesProvider`, `colorsProvider`
// and the three transport calls belong to services/play_service. When that
// service lands it should take these declarations over (move them into its
// header, delete play_link.cpp, keep this file as a forwarding include or
// drop it) and register its play/pause/seek calls with `setControls` or call
// sites directly. Nothing here talks to libmpv.

#include "common/utils/material_color/swatch.h"
#include "common/utils/state.h"

#include <QList>

#include <functional>

namespace play_service {

enum class ProcessingState { idle, loading, buffering, ready, completed };

struct PlayerState {
  bool playing = false;
  ProcessingState processingState = ProcessingState::idle;
  bool operator==(const PlayerState&) const = default;
};

// The player's state, updated from the audio player's state stream.
lumo::StateProvider<PlayerState>& playerStatesProvider();

// The swatches of the playing cover's palette; first blue, purple, red,
// orange, yellow.
lumo::StateProvider<QList<material_color::MaterialSwatch>>& colorsProvider();

// The transport calls PlayButton makes. Empty until the player registers them.
struct Controls {
  std::function<void()> play;
  std::function<void()> pause;
  std::function<void(qint64 positionMs)> seek;
};
void setControls(Controls controls);
const Controls& controls();

}  // namespace play_service
