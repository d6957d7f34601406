/*
 * Checks how the volume notifier reacts to steps, slider values, mutes and display changes, and
 * what each of these leaves in the settings and in the player. The fixture gives each test a
 * settings file in its own temporary directory and a freshly configured player. A test stores a
 * starting value first and then makes a Volume, because the notifier reads the stored value when
 * it is made. The notifier works in 0 to 100 and the player in 0 to 1, so the expectations divide
 * by 100.
 */
#include "playback/volume.h"

#include "foundation/storage.h"
#include "playback/play_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace lumo;

namespace {

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    play_service::configurePlayer({QStringLiteral("null")});
  }
  void TearDown() override { play_service::disposePlayer(); }
  QTemporaryDir dir;
};

// One row of the table: the state before, the call under test, and the state after it.
struct StepCase {
  const char* name;
  double start;
  bool startMuted;
  std::function<void(Volume&)> op;
  double value;
  bool muted;
  bool changed;  // stored, flipped, player told
};

TEST_F(VolumeTest, StepAndMuteRules) {
  const auto up = [](Volume& v) { v.setVolume(true); };
  const auto down = [](Volume& v) { v.setVolume(false); };
  const std::vector<StepCase> cases = {
      {"raise at 100 does nothing", 100, false, up, 100, false, false},
      {"lower at 0 keeps a mute", 0, true, down, 0, true, false},
      {"raise from 97 stops at 100", 97, false, up, 100, false, true},
      {"lower from 3 stops at 0 and mutes", 3, false, down, 0, true, true},
      {"raise while muted unmutes", 40, true, up, 45, false, true},
      {"lower while muted unmutes", 40, true, down, 35, false, true},
      {"lower to exactly 0 mutes", 5, false, down, 0, true, true},
      {"raise at 100 while muted keeps the mute", 100, true, up, 100, true, false},
      {"slider sets the value as given", 80, false, [](Volume& v) { v.setVolume(std::nullopt, 33.5); }, 33.5, false,
       true},
      {"slider to 0 mutes", 80, false, [](Volume& v) { v.setVolume(std::nullopt, 0.0); }, 0, true, true},
      {"slider above 0 unmutes", 80, true, [](Volume& v) { v.setVolume(std::nullopt, 20.0); }, 20, false, true},
      {"slider beyond the range is clamped", 80, false, [](Volume& v) { v.setVolume(std::nullopt, 250.0); }, 100,
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sVolume().set(c.start);
    Volume v;
    // The mute itself reaches the player, so it has to come before the marker is set below.
    if (c.startMuted) v.toggleMute();
    play_service::player().setVolume(0.123);  // a marker: unchanged unless the rule tells the player
    const bool before = v.state();
    c.op(v);
    EXPECT_DOUBLE_EQ(v.value(), c.value);
    EXPECT_EQ(v.muted(), c.muted);
    // The state is a bool that flips, so the test compares it with the earlier reading and expects
    // no fixed value.
    EXPECT_EQ(v.state() != before, c.changed);
    EXPECT_DOUBLE_EQ(sVolume().get(), c.changed ? c.value : c.start);
    // Raising from a muted 40 gives 45 and a player at 0.45; lowering from 3 mutes and gives 0.0;
    // a refused step leaves 0.123.
    const double expectedPlayer = c.changed ? (c.muted ? 0.0 : c.value / 100.0) : 0.123;
    EXPECT_DOUBLE_EQ(play_service::player().volume(), expectedPlayer);
  }
}

TEST_F(VolumeTest, MuteKeepsTheValueAndIsNeverStored) {
  sVolume().set(60.0);
  Volume v;
  v.toggleMute();
  EXPECT_TRUE(v.muted());
  EXPECT_DOUBLE_EQ(play_service::player().volume(), 0.0);
  EXPECT_DOUBLE_EQ(v.displayed(), 0.0);
  EXPECT_DOUBLE_EQ(sVolume().get(), 60.0);
  // Unmuting needs no stored copy of the old level: the value stayed 60 all along, so the player
  // gets 0.6 back.
  v.toggleMute();
  EXPECT_DOUBLE_EQ(play_service::player().volume(), 0.6);
  EXPECT_DOUBLE_EQ(v.value(), 60.0);
}

TEST_F(VolumeTest, MutingAtZeroAndUnmutingLeavesThePlayerSilent) {
  sVolume().set(0.0);
  Volume v;
  v.toggleMute();
  v.toggleMute();
  EXPECT_DOUBLE_EQ(play_service::player().volume(), 0.0);
}

TEST_F(VolumeTest, ShowVolumeFlipsOnlyOnChange) {
  Volume v;
  const bool s0 = v.state();
  v.showVolume(false);
  EXPECT_EQ(v.state(), s0);
  v.showVolume(true);
  EXPECT_TRUE(v.shown());
  EXPECT_NE(v.state(), s0);
}

TEST_F(VolumeTest, ANewNotifierReadsTheStoredValueUnmuted) {
  sVolume().set(35.0);
  volumeProvider().notifier().toggleMute();
  // Dropping the notifier discards its mute; the next one starts from the stored 35.
  volumeProvider().invalidate();
  EXPECT_DOUBLE_EQ(volumeProvider().notifier().value(), 35.0);
  EXPECT_FALSE(volumeProvider().notifier().muted());
}

}  // namespace
