#pragma once

// The player as the screens see it: its state, the cover's colour swatches
// and the transport calls. The playback service (playback/play_service)
// feeds `playerStatesProvider` from the engine and start-up registers its
// calls in the seam `controls`; the kit, the tray and the shared view builders
// use only this header, so they build and test without libmpv.

#include "foundation/material_color/swatch.h"
#include "foundation/seam.h"
#include "foundation/state.h"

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

// The transport calls of the kit's PlayButton and the tray: a seam that
// start-up fills with the player's calls (app/wiring.cpp); empty before.
struct Controls {
  std::function<void()> play{};
  std::function<void()> pause{};
  std::function<void(qint64 positionMs)> seek{};
  std::function<void()> playOrPause{};
};
lumo::Seam<Controls>& controls();

// Runs controls().playOrPause, or logs that there is no player yet (the tray
// is up before the player).
void callPlayOrPause();

}  // namespace play_service
