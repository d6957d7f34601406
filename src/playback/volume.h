#pragma once

// `Volume`: the one place through which the player's volume and mute change.
//
// The state is a bool with no meaning of its own: every change flips it so
// that watchers rebuild and read the fields. Only `value` is stored (setting
// "volume", a double in percent); `muted` and `shown` live as long as the
// notifier. The player always gets value / 100, or 0 while muted.
// UI thread only.

#include "foundation/state.h"

#include <optional>

namespace lumo {

class Volume : public StateNotifier<bool> {
 public:
  Volume();

  bool muted() const { return muted_; }
  bool shown() const { return shown_; }
  double value() const { return value_; }
  // What sliders show: 0 while muted, else value.
  double displayed() const { return muted_ ? 0.0 : value_; }

  // With `volume` (a slider, 0..100): value becomes it. Without, `isAdd`
  // steps by 5 (true up, false down), clamped to 0..100; a step at the end
  // of the range does nothing at all. A step or a set to 0 mutes, to anything
  // else unmutes.
  void setVolume(std::optional<bool> isAdd = std::nullopt, std::optional<double> volume = std::nullopt);
  // Flips `muted`; the stored value is never touched.
  void toggleMute();
  // Opens or closes the hover slider.
  void showVolume(bool flag);

 private:
  void flip() { setState(!state()); }
  void applyToPlayer();

  bool muted_ = false;
  bool shown_ = false;
  double value_ = 80.0;
};

Provider<Volume>& volumeProvider();

}  // namespace lumo
