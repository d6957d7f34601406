/*
 * Keeps one child widget that matches the player's state and replaces it on each state report. The
 * constructor builds the first child from the state it reads, then watches for later ones. A click
 * only calls the transport; the face changes when the player reports a new state.
 */
#include "ui/shared/widgets/play_button.h"

#include "foundation/log.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/container.h"
#include "ui/kit/material/icon_button.h"
#include "ui/kit/material/progress_bar.h"
#include "ui/kit/retire.h"

#include <QResizeEvent>

PlayButton::PlayButton(double angle, QWidget* parent) : QWidget(parent), angle_(angle) {
  setFixedSize(36, 36);
  auto& states = play_service::playerStatesProvider();
  rebuild(states.read());
  states.watch(this, [this](const play_service::PlayerState& s) { rebuild(s); });
}

// The order of the tests decides: playing while buffering gives the spinner, and a completed track
// gives replay only if `playing` is still true, otherwise play.
PlayButton::Shows PlayButton::showsFor(const play_service::PlayerState& s) {
  using play_service::ProcessingState;
  if (s.processingState == ProcessingState::loading || s.processingState == ProcessingState::buffering)
    return Shows::spinner;
  if (!s.playing) return Shows::play;
  if (s.processingState != ProcessingState::completed) return Shows::pause;
  return Shows::replay;
}

void PlayButton::rebuild(const play_service::PlayerState& state) {
  Log::d(QStringLiteral("播放状态: playing=%1 processing=%2").arg(state.playing).arg(int(state.processingState)));
  shows_ = showsFor(state);
  // The state changes from inside the current button's own click.
  kit::retire(current_);
  switch (shows_) {
    case Shows::spinner: {
      ContainerFields f;
      f.width = f.height = 36;
      f.useEffect = true;
      f.alignment = Qt::AlignCenter;
      f.child = kit::ProgressBar::circular();
      current_ = new kit::Container(std::move(f));
      break;
    }
    case Shows::play:
      // The handler is looked up at the click, not when the button is built, and an empty one
      // makes the click do nothing.
      current_ = kit::playButton(Icons::playArrowRounded, [] { if (auto& f = play_service::controls()->play) f(); }, angle_);
      break;
    case Shows::pause:
      current_ = kit::playButton(Icons::pauseRounded, [] { if (auto& f = play_service::controls()->pause) f(); }, angle_);
      break;
    case Shows::replay:
      current_ = kit::playButton(Icons::refreshRounded, [] { if (auto& f = play_service::controls()->seek) f(0); }, angle_);
      break;
  }
  // setParent hides a widget, so show() has to come after it.
  current_->setParent(this);
  current_->setGeometry(rect());
  current_->show();
}

void PlayButton::resizeEvent(QResizeEvent*) {
  if (current_) current_->setGeometry(rect());
}
