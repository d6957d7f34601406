#pragma once

// The left rail's tab buttons and the player's play / pause / replay button.
//
// `tabButton`: a 36 x 36 elevated kit button, no padding, showing only an
// icon in `color` (none: the button's foreground, which follows the theme). `playButton`: the same round button with an icon turned
// by `angle` radians (the transport buttons of the player panels).
// `PlayButton` watches the player's state: a spinner while loading or
// buffering (even when playing), else play when not playing, pause while
// playing, and replay (seek to 0) once the track has completed.

#include "playback/play_link.h"
#include "ui/kit/control_kit/icons.h"

#include <QWidget>

#include <QColor>

#include <functional>
#include <optional>

namespace kit {

class Button;

Button* tabButton(const IconData& icon, std::function<void()> onTap, std::optional<QColor> color);
Button* playButton(const IconData& icon, std::function<void()> onTap, double angle = 0);

class PlayButton : public QWidget {
  Q_OBJECT
 public:
  enum class Shows { spinner, play, pause, replay };
  explicit PlayButton(double angle = 0, QWidget* parent = nullptr);

  static Shows showsFor(const play_service::PlayerState& state);
  Shows shows() const { return shows_; }
  QWidget* current() const { return current_; }
  QSize sizeHint() const override { return {36, 36}; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild(const play_service::PlayerState& state);
  double angle_;
  Shows shows_ = Shows::play;
  QWidget* current_ = nullptr;
};

}  // namespace kit
