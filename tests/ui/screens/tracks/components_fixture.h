/*
 * Gives each test a known playback state and a record of the calls made on the video. The player
 * is configured once for a suite, while settings, providers and the recorder are set anew before
 * every test. The recorder is installed through a scoped hook, so calls made on the video surface
 * end up as strings that a test can compare in order.
 */
#pragma once

// The now-playing pieces over a real player with null output, fresh
// settings, and a recording video surface in place of the libmpv one.

#include "lyrics/lrc.h"
#include "lyrics/lyric_tool.h"
#include "playback/play_link.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "library/library_state.h"
#include "playback/play_service.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "support/snapshot.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumo::test {

// What playback asks of the open video, in order.
class RecordingVideo final : public play_service::VideoSurface {
 public:
  void play() override { calls << QStringLiteral("play"); }
  void pause() override { calls << QStringLiteral("pause"); }
  // The position is part of the entry, so seek(1500) is logged as "seek 1500".
  void seek(qint64 ms) override { calls << QStringLiteral("seek %1").arg(ms); }
  void restart() override { calls << QStringLiteral("restart"); }
  void open(const QString& file) override { calls << QStringLiteral("open ") + file; }
  void close() override { calls << QStringLiteral("close"); }
  QStringList calls;
};

class ComponentsFixture : public ::testing::Test {
 public:
  static void SetUpTestSuite() { play_service::configurePlayer({QStringLiteral("null")}); }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    sAnimateSpeed().set(0);
    video = std::make_shared<RecordingVideo>();
    hooks.emplace(play_service::hooks(), play_service::PlaybackHooks{.video = video});
    // These providers are shared across tests, so each is put back to an empty or zero state here.
    lyricProvider().set(LyricTool::empty());
    playerDurationProvider().set(0);
    playerPositionProvider().set(0);
    playProvider().set(Audio::empty());
    playListProvider().notifier().set({}, false);
    library::videoStatusProvider().set(library::VideoStatus::hide);
    play_service::playerStatesProvider().set({});
  }
  // Ending the scope takes this test's hooks out again before the next test installs its own.
  void TearDown() override { hooks.reset(); }

  static LyricToolPtr lyricOf(const QString& lrc) { return std::make_shared<LyricTool>(Lrc::fromLrcText(lrc)); }

  static QImage snapshot(QWidget* w, const QString& name) { return lumo::test::snapshot(w, name); }

  QTemporaryDir dir;
  std::shared_ptr<RecordingVideo> video;
  std::optional<lumo::Seam<play_service::PlaybackHooks>::Scope> hooks;
};

}  // namespace lumo::test
