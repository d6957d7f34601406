/*
 * Holds the shared player state, swatches and transport seam as function-local statics, each built
 * on first call, so no caller depends on static initialisation order.
 */
#include "playback/play_link.h"

#include "foundation/log.h"

namespace play_service {

lumo::StateProvider<PlayerState>& playerStatesProvider() {
  static lumo::StateProvider<PlayerState> p([] { return PlayerState{}; });
  return p;
}

lumo::StateProvider<QList<material_color::MaterialSwatch>>& colorsProvider() {
  namespace S = material_color::Swatches;
  static lumo::StateProvider<QList<material_color::MaterialSwatch>> p(
      [] { return QList<material_color::MaterialSwatch>{S::blue(), S::purple(), S::red(), S::orange(), S::yellow()}; });
  return p;
}

lumo::Seam<Controls>& controls() {
  static lumo::Seam<Controls> c;
  return c;
}

void callPlayOrPause() {
  // An unset std::function tests false, so a press before registration is only logged.
  if (const auto& call = controls()->playOrPause) call();
  else Log::d("play/pause: no player yet");
}

}  // namespace play_service
