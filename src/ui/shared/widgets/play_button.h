#pragma once

// The player's play / pause / replay button: it watches the player's state
// and shows a spinner while loading or buffering (even when playing), else
// play when not playing, pause while playing, and replay (seek to 0) once
// the track has completed. Its taps go through the player's transport seam
// (play_service::controls()). UI thread only.

#include "playback/play_link.h"

#include <QWidget>

class PlayButton : public QWidget {
  Q_OBJECT
 public:
  enum class Shows { spinner, play, pause, replay };
  // `angle`: the icon's turn in radians, as kit::playButton takes it.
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
