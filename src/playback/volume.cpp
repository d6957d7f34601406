#include "playback/volume.h"

#include "foundation/storage.h"
#include "playback/play_service.h"

#include <algorithm>
#include <cmath>

namespace lumo {

Volume::Volume() : value_(sVolume().get()) {}

void Volume::applyToPlayer() { play_service::player().setVolume(muted_ ? 0.0 : value_ / 100.0); }

void Volume::setVolume(std::optional<bool> isAdd, std::optional<double> volume) {
  if (volume) {
    // A slider gives 0..100; anything else (NaN, out of range) is clamped
    // rather than handed to the engine or stored.
    value_ = std::isfinite(*volume) ? std::clamp(*volume, 0.0, 100.0) : value_;
    // A direct set agrees with the step rule: at 0 the player is muted, above
    // it audible, so the flag, the player and the sliders never disagree.
    muted_ = value_ == 0.0;
  } else {
    if (!isAdd) return;
    if (*isAdd && value_ == 100.0) return;
    if (!*isAdd && value_ == 0.0) return;
    value_ = std::clamp(value_ + (*isAdd ? 5.0 : -5.0), 0.0, 100.0);
    muted_ = value_ == 0.0;
  }
  applyToPlayer();
  sVolume().set(value_);
  flip();
}

void Volume::toggleMute() {
  muted_ = !muted_;
  applyToPlayer();
  flip();
}

void Volume::showVolume(bool flag) {
  if (flag == shown_) return;
  shown_ = flag;
  flip();
}

Provider<Volume>& volumeProvider() {
  static Provider<Volume> provider([] { return std::make_unique<Volume>(); }, Disposal::autoDispose);
  return provider;
}

}  // namespace lumo
