// Playback through the program's own wiring when the audio output cannot
// open (a machine without a sound device): libmpv ends every file, and the
// user is told why instead of seeing a player that silently stopped.
// Its own program: the one player of a process takes its output once.

#include "app/wiring.h"

#include "database/track_identity.h"
#include "foundation/storage.h"
#include "foundation/toast.h"
#include "platform/key_store.h"
#include "playback/play_link.h"
#include "playback/play_service.h"

#include "library/audio_files.h"
#include "support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::ProcessingState;
using lumo::test::waitUntil;

namespace {

constexpr int kWait = 20000;  // generous: nothing here is timed

TEST(WiringNoSound, AnOutputThatCannotOpenShowsTheReasonAndTheButtonGoesBackToPlay) {
  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  platform::setKeyStore(platform::makeMemoryKeyStore());
  // An output libmpv has no driver for fails as a missing device does.
  play_service::configurePlayer({QStringLiteral("lumo-no-such-output")});
  const App::Wiring wiring;
  QStringList toasts;
  QObject context;
  QObject::connect(&Toast::hub(), &Toast::Hub::message, &context, [&](const Toast::Message& m) { toasts << m.text; });

  const QString file = dir.filePath(QStringLiteral("tone.wav"));
  ASSERT_TRUE(lumo::test::makeSine(file, 2));
  Audio a = Audio::empty();
  a.id = 1;
  a.title = QStringLiteral("音");
  a.file = file;
  a.hash = stringHash(file);
  play_service::updatePlayList({a}, 0);
  ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }, kWait)) << "no word of the failure";
  EXPECT_EQ(toasts, QStringList{QStringLiteral("无法播放：音频输出设备无法打开")});
  EXPECT_EQ(play_service::playerStatesProvider().read(), (play_service::PlayerState{false, ProcessingState::idle}));

  // Play again: the same word again, and no "playing" over silence.
  play_service::controls()->play();
  ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }, kWait)) << "play did nothing and said nothing";
  EXPECT_EQ(toasts.last(), QStringLiteral("无法播放：音频输出设备无法打开"));
  EXPECT_EQ(play_service::playerStatesProvider().read(), (play_service::PlayerState{false, ProcessingState::idle}));
  play_service::stop();
}

}  // namespace
