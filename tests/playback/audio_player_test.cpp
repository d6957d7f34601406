/*
 * Plays short generated WAV files, from disk and from a local HTTP server, through the mpv engine
 * with the null output, and checks what the player reports. The fixture listens to the state,
 * position and duration streams and appends each event to a vector. A test loads a source, lets
 * the Qt event loop run until a condition holds, and then looks at the events. The vectors keep
 * growing during a test, so one that loads or seeks again clears those it is going to check.
 */
#include "playback/audio_player.h"

#include "foundation/log.h"

#include "library/audio_files.h"
#include "support/http_fixture.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace lumo;
using lumo::test::HttpFixture;

namespace {

// An upper limit only: qWaitFor returns as soon as its condition holds.
constexpr int kWait = 20000;  // generous: CI machines are slow, nothing here is timed

class AudioPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::makeSine(path("one.wav"), 1.0));
    ASSERT_TRUE(test::makeSine(path("six.wav"), 6.0, 660));
    player = std::make_unique<AudioPlayer>(AudioPlayer::Config{QStringLiteral("null")});
    ASSERT_TRUE(player->isValid());
    player->playerStateStream().listen(&context, [this](const PlayerState& s) { states.push_back(s); });
    player->positionStream().listen(&context, [this](qint64 p) { positions.push_back(p); });
    player->durationStream().listen(&context, [this](const std::optional<qint64>& d) { durations.push_back(d); });
  }

  QString path(const QString& name) const { return dir.filePath(name); }
  bool sawState(ProcessingState s) const {
    return std::any_of(states.begin(), states.end(), [s](const PlayerState& x) { return x.processingState == s; });
  }

  // Declared before the player and so destroyed after it: the files stay in place for as long as
  // the engine may read them.
  QTemporaryDir dir;
  QObject context;
  std::unique_ptr<AudioPlayer> player;
  std::vector<PlayerState> states;
  std::vector<qint64> positions;
  std::vector<std::optional<qint64>> durations;
};

TEST_F(AudioPlayerTest, EngineCarriesTheDisplayNameAndKeepsPitch) {
  EXPECT_EQ(player->engineProperty("audio-client-name"), QStringLiteral("露默音乐"));
  EXPECT_EQ(player->engineProperty("audio-pitch-correction"), QStringLiteral("yes"));
  EXPECT_EQ(player->engineProperty("tls-verify"), QStringLiteral("yes"));
}

TEST_F(AudioPlayerTest, LocalFileGoesLoadingReadyCompletedAndStaysPlaying) {
  player->setSource(path("one.wav"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->processingState() == ProcessingState::completed; }, kWait));

  ASSERT_FALSE(states.empty());
  // setSource starts playback without a call to play(), so the flag is true from the first event.
  // It stays true at the end, where only the processing state changes.
  EXPECT_EQ(states.front(), (PlayerState{true, ProcessingState::loading}));
  EXPECT_TRUE(sawState(ProcessingState::ready));
  EXPECT_EQ(states.back(), (PlayerState{true, ProcessingState::completed}));
  ASSERT_TRUE(player->duration().has_value());
  EXPECT_NEAR(double(*player->duration()), 1000.0, 60.0);
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions.front(), 0);
  // Equal neighbours pass; a step backwards does not.
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

TEST_F(AudioPlayerTest, SeekingToZeroReplaysACompletedSource) {
  player->setSource(path("one.wav"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->processingState() == ProcessingState::completed; }, kWait));
  // The first run left positions beyond 300 that would satisfy the wait below at once.
  positions.clear();
  player->seek(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->processingState() == ProcessingState::ready; }, kWait));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !positions.empty() && positions.back() > 300; }, kWait));
  EXPECT_TRUE(player->playing());
}

TEST_F(AudioPlayerTest, LoopOneAndAllStartTheSameSourceOverInsteadOfCompleting) {
  for (LoopMode mode : {LoopMode::one, LoopMode::all}) {
    SCOPED_TRACE(int(mode));
    player->setLoopMode(mode);
    player->setSource(path("one.wav"));
    // Being past 300 first is what gives the next wait its meaning: a position under 200 can then
    // only come from a new start, as in 310, 990, 40.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !positions.empty() && positions.back() > 300; }, kWait));
    // The position runs back to the start when the source starts over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !positions.empty() && positions.back() < 200; }, kWait));
    EXPECT_FALSE(sawState(ProcessingState::completed));
    // The player and the vectors are shared by both modes, so the second pass must not find
    // positions of the first.
    states.clear();
    positions.clear();
  }
}

TEST_F(AudioPlayerTest, StartPositionIsHonoured) {
  player->setSource(path("six.wav"), {}, 3000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return positions.size() >= 3; }, kWait));
  // The engine may land up to 100 ms early, but a position near 0 would mean that it started at
  // the beginning and jumped afterwards.
  for (qint64 p : positions) EXPECT_GE(p, 2900);
  EXPECT_EQ(positions.front(), 3000);
}

TEST_F(AudioPlayerTest, ASeekBeforeTheFileOpenedHappensOnceItDid) {
  player->setSource(path("six.wav"));
  // No event loop has run since setSource, so the player has to keep this seek until the file is
  // open. Only the last position is checked, as earlier ones may come from before the jump.
  player->seek(4000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return positions.size() >= 4; }, kWait));
  EXPECT_GE(positions.back(), 3900);
  EXPECT_LT(positions.back(), 6000);
}

TEST_F(AudioPlayerTest, NoPositionFromBeforeASeekArrivesAfterIt) {
  player->setSource(path("six.wav"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->position() > 500; }, kWait));
  // Nothing runs between clearing and seeking, so all that is recorded from here on came after the
  // seek. A late report from the old place, say 520, would fail the check for 3900.
  positions.clear();
  player->seek(4000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return positions.size() >= 4; }, kWait));
  for (qint64 p : positions) EXPECT_GE(p, 3900);
}

TEST_F(AudioPlayerTest, ANewerLoadHidesEveryEventOfTheReplacedOne) {
  // Starting at 4000 makes the old source easy to tell: its positions lie far above the 1000 ms
  // that the next one lasts.
  player->setSource(path("six.wav"), {}, 4000);
  const quint64 first = player->loadToken();
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->duration().has_value() && player->position() > 4100; }, kWait));
  positions.clear();
  durations.clear();
  player->setSource(path("one.wav"));
  EXPECT_GT(player->loadToken(), first);
  // The duration is cleared before the new source reports its own.
  ASSERT_FALSE(durations.empty());
  EXPECT_EQ(durations.front(), std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->processingState() == ProcessingState::completed; }, kWait));
  // The six-second source never shows: no position past one second, no 6 s duration.
  for (qint64 p : positions) EXPECT_LE(p, 1100) << "stale position " << p;
  for (const auto& d : durations) {
    if (d) {
      // The new source reports about 1000, the replaced one would report about 6000.
      EXPECT_LT(*d, 1500);
    }
  }
}

TEST_F(AudioPlayerTest, StopUnloadsTheSource) {
  player->setSource(path("six.wav"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->processingState() == ProcessingState::ready; }, kWait));
  player->stop();
  // Checked before the event loop runs again, so stop() itself must change the state and not wait
  // for the engine to confirm.
  EXPECT_EQ(player->state(), (PlayerState{false, ProcessingState::idle}));
  EXPECT_EQ(player->duration(), std::nullopt);
  // Nothing of the stopped source arrives afterwards.
  const auto count = positions.size();
  QTest::qWait(300);
  EXPECT_EQ(positions.size(), count);
}

TEST_F(AudioPlayerTest, PauseAndPlayFollowTheFlag) {
  player->setSource(path("six.wav"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !positions.empty() && positions.back() > 200; }, kWait));
  player->pause();
  EXPECT_FALSE(player->playing());
  const qint64 at = player->position();
  QTest::qWait(400);
  // The 100 ms leave room for a last report around the pause; without a pause the 400 ms wait
  // would add about 400.
  EXPECT_LE(player->position() - at, 100);
  player->play();
  EXPECT_TRUE(player->playing());
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->position() > at + 300; }, kWait));
}

struct RefusedCase {
  const char* address;
};

TEST_F(AudioPlayerTest, OnlyLocalFilesAndHttpAddressesReachTheEngine) {
  for (const char* address : {"lavfi://sine", "av://lavfi:sine", "memory://abc", "ftp://127.0.0.1/a.mp3",
                              "relative/file.mp3", "", "http://", "javascript:alert(1)"}) {
    SCOPED_TRACE(address);
    // A token of 0 means that no load was started, and the state stays idle because nothing was
    // loaded before.
    EXPECT_EQ(player->setSource(QString::fromUtf8(address)), 0u);
    EXPECT_EQ(player->processingState(), ProcessingState::idle);
  }
  EXPECT_TRUE(isPlayableAddress(QStringLiteral("/music/a.mp3")));
  EXPECT_TRUE(isPlayableAddress(QStringLiteral("file:///music/a.mp3")));
  EXPECT_TRUE(isPlayableAddress(QStringLiteral("https://example.org/a.mp3?sig=1")));
}

TEST_F(AudioPlayerTest, RequestHeadersArriveWholeOnAStreamedSource) {
  HttpFixture server;
  const QByteArray wav = test::readAll(path("one.wav"));
  server.route(QStringLiteral("/song.wav"), [&](const HttpFixture::Request&) {
    return HttpFixture::Response::bytes(wav, "audio/wav");
  });
  // A cookie with a comma and a value with a newline: the comma must survive, the newline must not.
  player->setSource(server.url(QStringLiteral("/song.wav")),
                    {{QStringLiteral("Cookie"), QStringLiteral("a=1, b=2")},
                     {QStringLiteral("Authorization"), QStringLiteral("Basic dTpw")},
                     {QStringLiteral("X-Test"), QStringLiteral("one\r\nInjected: yes")}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->processingState() == ProcessingState::completed; }, kWait));
  ASSERT_FALSE(server.requestsTo(QStringLiteral("/song.wav")).isEmpty());
  // The engine may ask for the file more than once, and each request must carry the headers.
  for (const auto& r : server.requestsTo(QStringLiteral("/song.wav"))) {
    EXPECT_EQ(r.header("cookie"), "a=1, b=2");
    EXPECT_EQ(r.header("authorization"), "Basic dTpw");
    // Just the two characters \r and \n are dropped, so the rest runs together into one value and
    // no header of its own appears.
    EXPECT_EQ(r.header("x-test"), "oneInjected: yes");
    EXPECT_FALSE(r.headers.contains("injected"));
  }
}

TEST_F(AudioPlayerTest, HeadersOfOneLoadDoNotLeakIntoTheNext) {
  HttpFixture server;
  const QByteArray wav = test::readAll(path("one.wav"));
  server.fallback([&](const HttpFixture::Request&) { return HttpFixture::Response::bytes(wav, "audio/wav"); });
  player->setSource(server.url(QStringLiteral("/a.wav")), {{QStringLiteral("Cookie"), QStringLiteral("secret=1")}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->processingState() == ProcessingState::completed; }, kWait));
  player->setSource(server.url(QStringLiteral("/b.wav")));
  // This relies on setSource leaving the completed state at once; otherwise the wait would end on
  // the state of the first load.
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->processingState() == ProcessingState::completed; }, kWait));
  // The loop does have requests to check: the second source could not have completed without being
  // fetched.
  for (const auto& r : server.requestsTo(QStringLiteral("/b.wav"))) EXPECT_FALSE(r.headers.contains("cookie"));
}

TEST_F(AudioPlayerTest, AMissingRemoteFileEndsIdleWithoutDuration) {
  HttpFixture server;  // answers 404 to everything
  player->setSource(server.url(QStringLiteral("/gone.mp3")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->processingState() == ProcessingState::idle; }, kWait));
  EXPECT_EQ(player->duration(), std::nullopt);
  // A failed load clears the play flag, unlike a track that reaches its end, which leaves it set.
  EXPECT_FALSE(player->playing());
}

TEST_F(AudioPlayerTest, EngineLogNeverCarriesTokensOfTheAddress) {
  QStringList lines;
  const auto previous = Log::setSink([&](Log::Level, const QString& line) { lines << line; });
  HttpFixture server;  // 404: mpv logs the address it failed to open
  player->setSource(server.url(QStringLiteral("/gone.mp3?fid=1&access_token=SECRET-TOKEN-1&sign=x")));
  // The result is kept and asserted only after the sink is put back: a failing ASSERT returns at
  // once and would leave the log writing to a list that is gone.
  const bool ended = QTest::qWaitFor([&] { return player->processingState() == ProcessingState::idle; }, kWait);
  Log::setSink(previous);
  ASSERT_TRUE(ended);
  ASSERT_FALSE(lines.isEmpty());
  // Shows that the address was logged at all; with a silent log the check for the token would
  // prove nothing.
  EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("gone.mp3")));
  for (const QString& line : lines) EXPECT_FALSE(line.contains(QStringLiteral("SECRET-TOKEN-1"))) << qPrintable(line);
}

TEST_F(AudioPlayerTest, VolumeIsAFractionClampedToOne) {
  // What the engine plays at, not what the player remembers.
  for (const auto& [given, percent] : {std::pair{0.35, 35.0}, std::pair{7.0, 100.0}, std::pair{-1.0, 0.0}}) {
    player->setVolume(given);
    // 0.35 gives 35 percent, 7.0 is cut to 100 and -1.0 is raised to 0. The value is read straight
    // after the call, so it must have reached the engine by then.
    EXPECT_DOUBLE_EQ(player->engineProperty("volume").toDouble(), percent) << given;
    EXPECT_DOUBLE_EQ(player->volume(), percent / 100.0) << given;
  }
}

// A listener that loads a new source while it is told of an event (the end
// rule does, at the end of a track) must find the new load untouched when
// the rest of that event is handled.
TEST_F(AudioPlayerTest, ALoadStartedByAListenerIsNotOverwrittenByTheEventThatToldIt) {
  // One way to be told of the end: hook attaches a listener to the player, and that listener calls
  // load when its event comes.
  struct Case {
    const char* what;
    std::function<void(AudioPlayer&, std::function<void()>)> hook;
  };
  QObject hooks;
  for (const Case& c : {
           Case{"the end's last position",
                [&](AudioPlayer& p, std::function<void()> load) {
                  // load is copied into the listener, which outlives this call of the hook.
                  p.positionStream().listen(&hooks, [&p, load](qint64 ms) {
                    // The duration may be unset, so it is tested before it is read. A position at
                    // or past it marks the last report of the track.
                    if (p.duration() && ms >= *p.duration()) load();
                  });
                }},
           Case{"the end's state",
                [&](AudioPlayer& p, std::function<void()> load) {
                  p.playerStateStream().listen(&hooks, [load](const PlayerState& s) {
                    if (s.processingState == ProcessingState::completed) load();
                  });
                }},
       }) {
    SCOPED_TRACE(c.what);
    // Each case has a player of its own, so only its own hook listens to it.
    AudioPlayer p(AudioPlayer::Config{QStringLiteral("null")});
    bool loaded = false;
    quint64 token = 0;
    c.hook(p, [&] {
      if (loaded) return;
      // Set before setSource, which sends events itself and could come back in here. Without the
      // guard, later events would load the source again and change the token.
      loaded = true;
      token = p.setSource(path("six.wav"));
    });
    p.setSource(path("one.wav"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, kWait));
    // The same token means that handling the rest of the old event started no further load.
    EXPECT_EQ(p.loadToken(), token);
    EXPECT_NE(p.processingState(), ProcessingState::completed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.position() > 300; }, kWait));
    // Had the old event finished over the new load, the state would be completed here although the
    // six-second source is playing.
    EXPECT_EQ(p.processingState(), ProcessingState::ready);
    EXPECT_TRUE(p.playing());
    hooks.disconnect();
    p.stop();
  }
}

}  // namespace
