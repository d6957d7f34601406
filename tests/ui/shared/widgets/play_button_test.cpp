// The player's play button: what it shows for each state of the player,
// and that its taps reach the player through the transport seam.

#include "ui/shared/widgets/play_button.h"

#include "playback/play_link.h"
#include "ui/kit/material/button.h"
#include "widgets_fixture.h"

namespace {

using play_service::ProcessingState;

// An alias that adds nothing to the shared set-up; it only gives these tests a suite name of their
// own.
class PlayButtonTest : public widgets_test::WidgetsTest {};

TEST_F(PlayButtonTest, ShowsByPlayerState) {
  using S = PlayButton::Shows;
  // Loading and buffering show the spinner whatever the playing flag says, while completed turns
  // to replay only if the player still counts as playing: completed with playing false is plain
  // play.
  const struct {
    bool playing;
    ProcessingState state;
    S shows;
  } cases[] = {
      {false, ProcessingState::idle, S::play},         {false, ProcessingState::ready, S::play},
      {true, ProcessingState::ready, S::pause},        {true, ProcessingState::completed, S::replay},
      {true, ProcessingState::buffering, S::spinner},  {false, ProcessingState::loading, S::spinner},
      {false, ProcessingState::completed, S::play},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlayButton::showsFor({c.playing, c.state}), c.shows) << c.playing << int(c.state);
}

TEST_F(PlayButtonTest, FollowsTheProviderAndCallsThePlayer) {
  QStringList calls;
  // The callbacks stand in the order play, pause, seek. They write into `calls`, which is declared
  // first and so outlives them.
  const auto controls = play_service::controls().scoped({[&] { calls << "play"; }, [&] { calls << "pause"; },
                                                        [&](qint64 ms) { calls << QStringLiteral("seek %1").arg(ms); }});
  auto& states = play_service::playerStatesProvider();
  states.set({false, ProcessingState::ready});
  PlayButton button;
  button.resize(button.sizeHint());
  EXPECT_EQ(button.shows(), PlayButton::Shows::play);
  // The inner button is asked for again after every state change, since the control shown may be
  // another one by then.
  qobject_cast<kit::Button*>(button.current())->click();
  states.set({true, ProcessingState::ready});
  EXPECT_EQ(button.shows(), PlayButton::Shows::pause);
  qobject_cast<kit::Button*>(button.current())->click();
  // A tap on replay adds "seek 0" and nothing else, so the final list has three calls.
  states.set({true, ProcessingState::completed});
  qobject_cast<kit::Button*>(button.current())->click();
  states.set({true, ProcessingState::buffering});
  EXPECT_EQ(button.shows(), PlayButton::Shows::spinner);
  EXPECT_EQ(calls, (QStringList{"play", "pause", "seek 0"}));
}

}  // namespace
