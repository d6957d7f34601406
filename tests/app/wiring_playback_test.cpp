// Playback as a user drives it, through the program's own wiring and libmpv
// (null output): the state the play button shows (playerStatesProvider)
// against what the engine really does, and what the user is told when a
// track cannot play.

#include "app/wiring.h"

#include "database/track_identity.h"
#include "foundation/storage.h"
#include "foundation/toast.h"
#include "lyrics/lyric_service.h"
#include "platform/key_store.h"
#include "playback/play_link.h"
#include "playback/play_service.h"

#include "library/audio_files.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using lumo::ProcessingState;
using lumo::test::waitUntil;

namespace {

constexpr int kWait = 20000;  // generous: nothing here is timed

class WiringPlaybackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static QTemporaryDir settings;
    Shared::init(settings.filePath(QStringLiteral("settings.ini")));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    play_service::configurePlayer({QStringLiteral("null")});
  }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    play_service::stop();
    lumo::playerLoopModeProvider().notifier().set(lumo::LoopMode::off);
    QObject::connect(&Toast::hub(), &Toast::Hub::message, &context,
                     [this](const Toast::Message& m) { toasts << m.text; });
  }
  void TearDown() override { play_service::stop(); }

  Audio track(const QString& name, const QString& file) const {
    Audio a = Audio::empty();
    a.id = 1;
    a.title = name;
    a.file = file;
    a.hash = stringHash(file);
    return a;
  }
  Audio tone(const QString& name, double seconds) {
    const QString file = dir.filePath(name + QStringLiteral(".wav"));
    EXPECT_TRUE(lumo::test::makeSine(file, seconds));
    return track(name, file);
  }

  static play_service::PlayerState shown() { return play_service::playerStatesProvider().read(); }
  static QString enginePaused() { return play_service::player().engineProperty("pause"); }
  // What the button shows agrees with libmpv: playing exactly when a source
  // is there and the engine is not paused.
  static bool showsTheTruth() {
    const auto s = shown();
    const bool engineRuns = s.processingState != ProcessingState::idle && enginePaused() == QStringLiteral("no");
    return s.playing == engineRuns;
  }
  // The newest track really plays: its position runs past `ms` and the
  // button says so.
  static bool plays(qint64 ms) {
    return play_service::player().position() > ms && shown().playing && enginePaused() == QStringLiteral("no");
  }

  const App::Wiring wiring;
  QTemporaryDir dir;
  QObject context;
  QStringList toasts;
};

// The track ends with loop off; the next one, chosen by "next" or picked in
// the queue, plays and the button follows the engine. libmpv used to pause
// by itself at the end of a file, a while after it: an un-pause before the
// next load then raced that pause, and lost now and then.
TEST_F(WiringPlaybackTest, AfterATrackEndsTheNextOnePlaysAndTheButtonShowsTheEngine) {
  QList<Audio> queue;
  for (int i = 0; i < 6; ++i) queue << tone(QStringLiteral("t%1").arg(i), 0.5);
  play_service::updatePlayList(queue, 0);
  for (int i = 1; i < queue.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(waitUntil([] { return shown().processingState == ProcessingState::completed; }, kWait));
    // libmpv's pause at the end came some 400 ms after it: give it the time
    // to come (were it still made), as a user does before picking a track.
    QTest::qWait(1000);
    EXPECT_TRUE(showsTheTruth()) << "button playing=" << shown().playing << ", engine pause=" << qPrintable(enginePaused());
    if (i % 2) play_service::next();
    else play_service::playIndex(i);
    ASSERT_TRUE(waitUntil([] { return plays(300); }, kWait))
        << "silent: engine pause=" << qPrintable(enginePaused()) << ", button playing=" << shown().playing;
    EXPECT_EQ(lumo::playProvider().read().hash, queue[i].hash);
  }
}

TEST_F(WiringPlaybackTest, PauseAndPlayShowWhatTheEngineDoes) {
  play_service::updatePlayList({tone(QStringLiteral("long"), 6)}, 0);
  ASSERT_TRUE(waitUntil([] { return plays(200); }, kWait));
  play_service::controls()->pause();
  EXPECT_EQ(enginePaused(), QStringLiteral("yes"));
  EXPECT_FALSE(shown().playing);
  play_service::controls()->play();
  EXPECT_EQ(enginePaused(), QStringLiteral("no"));
  EXPECT_TRUE(shown().playing);
}

// A file that cannot play says why and leaves the button on play; pressing
// play tries it again, and says why again.
TEST_F(WiringPlaybackTest, AFileThatCannotPlayShowsTheReasonAndTheButtonGoesBackToPlay) {
  const QString garbage = dir.filePath(QStringLiteral("garbage.mp3"));
  {
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray noise;
    for (int i = 0; i < 65536; ++i) noise.append(char((i * 7919) % 251));
    f.write(noise);
  }
  struct Case {
    QString file;
    QString toast;
  };
  for (const Case& c : {Case{dir.filePath(QStringLiteral("missing.mp3")), QStringLiteral("无法播放：文件不存在")},
                        Case{garbage, QStringLiteral("无法播放：文件格式无法识别")}}) {
    SCOPED_TRACE(c.file.toStdString());
    toasts.clear();
    play_service::updatePlayList({track(QStringLiteral("坏"), c.file)}, 0);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }, kWait)) << "no word of the failure";
    EXPECT_EQ(toasts, QStringList{c.toast});
    EXPECT_EQ(shown(), (play_service::PlayerState{false, ProcessingState::idle}));

    play_service::controls()->play();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }, kWait)) << "play did nothing and said nothing";
    EXPECT_EQ(toasts.last(), c.toast);
    EXPECT_EQ(shown(), (play_service::PlayerState{false, ProcessingState::idle}));
  }
}

// A side-car lyric far longer than any song's is refused when the track
// plays; the user reads why the page says "无歌词", and the next track's
// lyric loads as ever.
TEST_F(WiringPlaybackTest, ALyricFileTooBigToLoadIsNamedInAToast) {
  sLyricPath().set(dir.filePath(QStringLiteral("lyrics")));
  QDir().mkpath(sLyricPath().get());
  const Audio huge = tone(QStringLiteral("huge"), 4);
  const Audio small = tone(QStringLiteral("small"), 4);
  auto write = [](const Audio& track, const QByteArray& text) {
    QFile f(QDir(sLyricPath().get()).filePath(QString::number(*track.hash) + QStringLiteral(".lrc")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  QByteArray many;
  for (int i = 0; i <= lyric_service::kMaxLyricLines; ++i)
    many += QStringLiteral("[%1:%2.%3]第 %4 行\n")
                .arg(i / 6000, 2, 10, QChar('0'))
                .arg(i / 100 % 60, 2, 10, QChar('0'))
                .arg(i % 100, 2, 10, QChar('0'))
                .arg(i)
                .toUtf8();
  write(huge, many);
  write(small, QByteArrayLiteral("[00:00.00]一行\n"));

  play_service::updatePlayList({huge, small}, 0);
  ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }, kWait)) << "the refusal was only logged";
  EXPECT_EQ(toasts, QStringList{QStringLiteral("歌词文件过大（超过 20000 行），未加载")});
  EXPECT_FALSE(lumo::lyricProvider().read()->hasLyric());

  play_service::next();
  ASSERT_TRUE(waitUntil([] { return lumo::lyricProvider().read()->hasLyric(); }, kWait));
  EXPECT_EQ(toasts.size(), 1);
}

}  // namespace
