/*
 * Drives the playback service through its public functions and checks what reaches the queue, the
 * player, the settings, the database and the hooks. A typical test puts a queue and a current
 * track into the providers, calls one service function, and reads the result back from the
 * providers or the player. Those objects are shared by the whole process, so the fixture resets
 * them before each test, and the loop mode, queue and stored position have to be in place before a
 * track is loaded. Cloud sources are replaced by fakes for the length of a scope, with an HTTP
 * fixture serving the bytes. Since loading, storing and playback overlap, tests run a task to its
 * end or poll for a state instead of assuming when it is reached.
 */
#include "playback/play_service.h"

#include "foundation/storage.h"
#include "sources/cloud/alist_service.h"
#include "sources/cloud/baidu_links.h"
#include "sources/cloud/webdav_links.h"
#include "foundation/toast.h"
#include "platform/key_store.h"
#include "library/audio_files.h"
#include "database/database_service.h"
#include "playback/sidecar_lyric.h"
#include "database/track_identity.h"
#include "support/http_fixture.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QCoroTimer>
#include <QSettings>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include <chrono>

using namespace lumo;
using lumo::test::HttpFixture;
using lumo::test::runTask;
using lumo::test::waitUntil;

namespace {

constexpr int kWait = 20000;  // generous; nothing here is a speed assertion

Audio track(const QString& name) {
  // A queue entry that cannot load (no file, no url): enough for the queue rules.
  Audio a = Audio::empty();
  // Every track gets the same id, so only title and hash tell two entries apart.
  a.id = 1;
  a.title = name;
  // The hash depends on the title alone: two tracks made from the same letter count as the same
  // track, which the duplicate cases rely on.
  a.hash = stringHash(name);
  return a;
}

// Joined with an empty separator, the result turns a queue into a word such as "ACEBD". A track
// without a title adds nothing to that word.
QStringList titles(const QList<Audio>& list) {
  QStringList out;
  for (const auto& a : list) out << a.title.value_or(QString());
  return out;
}

// Makes one track per character, in order: "EB" gives E and then B, and "XX" gives two entries
// with equal hashes.
QList<Audio> tracks(const QString& letters) {
  QList<Audio> out;
  for (const QChar c : letters) out << track(QString(c));
  return out;
}

// Baidu fake whose token check takes a while, so a resolution overlaps other events.
struct SlowBaidu : source::BaiduNetdisk {
  // Goes into the JSON answer without escaping, so it must hold no quotes or backslashes.
  QString address;
  int delayMs = 800;
  // Counts link lookups, which come after the token check; a test can thus tell a resolution that
  // finished from one that never got that far.
  int resolved = 0;
  QCoro::Task<QString> checkToken() override {
    // Suspends the coroutine without blocking the thread, so position events and other loads go on
    // during the delay.
    co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    co_return QStringLiteral("t");
  }
  QCoro::Task<QByteArray> get(QString, QUrlQuery) override {
    ++resolved;
    co_return QByteArray(R"({"list":[{"dlink":")") + address.toUtf8() + "\"}]}";
  }  QMap<QString, QString> headers() const override { return {}; }
};

// Answers with whatever account the test has set; an unset optional stands for no account.
struct FakeWebDav : source::WebDavAccounts {
  std::optional<source::Account> account;
  std::optional<source::Account> webdavAccount() const override { return account; }
};

// Records each call as text, in order. Tests compare the whole list, so an extra or misplaced call
// fails as surely as a missing one.
struct FakeVideo : play_service::VideoSurface {
  QStringList calls;
  void play() override { calls << QStringLiteral("play"); }
  void pause() override { calls << QStringLiteral("pause"); }
  void seek(qint64 ms) override { calls << QStringLiteral("seek %1").arg(ms); }
  void restart() override { calls << QStringLiteral("restart"); }
  void open(const QString& file) override { calls << QStringLiteral("open ") + file; }
  void close() override { calls << QStringLiteral("close"); }
};

// Hands out an audio address for the player and a separate video address for the download. The
// download writes no file: it notes its arguments and returns the path set by the test.
struct FakeBilibili : source::BilibiliMedia {
  QString audio;
  QString downloadedTo;
  QStringList downloads;
  QCoro::Task<source::MediaSource> getMediaSource(QString) override {
    // The Referer has to travel with the audio address; the Bilibili test checks that it arrives
    // at the server.
    co_return source::MediaSource{QString(audio), QStringLiteral("https://v.example/video.m4s"),
                                  QMap<QString, QString>{{QStringLiteral("Referer"), QStringLiteral("https://www.bilibili.com")}}};
  }
  QCoro::Task<QString> download(QString address, QString name) override {
    downloads << address + QLatin1Char(' ') + name;
    co_return QString(downloadedTo);
  }
};

class PlayServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // An in-memory store keeps the tests away from the keys of the machine they run on.
    platform::setKeyStore(platform::makeMemoryKeyStore());
    play_service::configurePlayer({QStringLiteral("null")});
    // Installed once, before any test adds its own listener. Tests that compare the stored
    // position inside their listener need this one to have run first.
    play_service::listenPositon();
  }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Each test has its own directory and therefore its own settings file, so stored values do not
    // carry over.
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    sidecar_lyric::setJournalPath(dir.filePath(QStringLiteral("hidden_lyrics")));
    // Stopped before the position is reset: a track still playing from earlier would store its own
    // position over the zero.
    play_service::player().stop();
    sPosition().set(0);
    // One database for the whole process: start every test with no rows.
    runTask(Database::instance().customStatement(QStringLiteral("DELETE FROM \"audios\""), {}, {QStringLiteral("audios")}));
    playerLoopModeProvider().notifier().set(LoopMode::off);
    playListProvider().set({});
    playProvider().set(Audio::empty());
    lyrics.clear();
    // The recorder replaces the lyric hook and captures the fixture, so the replacement has to end
    // before the fixture does; TearDown sees to that.
    hooks.emplace(play_service::hooks(),
                  play_service::PlaybackHooks{.updateLyric = [this](const QString& hash) { lyrics << hash; }});
  }

  void TearDown() override {
    // Playback ends while the recorder is still installed, and only then are the hooks given back.
    play_service::player().stop();
    hooks.reset();
  }

  // The fixture's hooks with `video` as the video surface, for one scope.
  lumo::Seam<play_service::PlaybackHooks>::Scope withVideo(std::shared_ptr<play_service::VideoSurface> video) {
    // Starts from a copy of the hooks in force, so the lyric recorder stays active and only the
    // video surface changes. The caller must keep the returned scope in a variable, or the
    // replacement ends at once.
    play_service::PlaybackHooks h = *play_service::hooks();
    h.video = std::move(video);
    return play_service::hooks().scoped(std::move(h));
  }

  QString path(const QString& name) const { return dir.filePath(name); }
  // Gives a playable track backed by a generated sine file. The file is made once per name: a
  // second call with the same name reuses it and ignores the length and frequency passed.
  Audio local(const QString& name, double seconds, int frequency = 440) {
    const QString file = path(name + QStringLiteral(".wav"));
    if (!QFileInfo::exists(file)) {
      // EXPECT and not ASSERT, because a fatal assertion returns from the function without a value
      // and so needs a void one.
      EXPECT_TRUE(test::makeSine(file, seconds, frequency));
    }
    Audio a = Audio::empty();
    a.id = 1;
    a.title = name;
    a.file = file;
    // Hashing the path makes repeated calls for one name yield the same track, while different
    // names stay distinct.
    a.hash = stringHash(file);
    return a;
  }
  Audio current() { return playProvider().read(); }
  // Reads the database and not the provider, so tests see what was really written. The task runs
  // to its end here, which lets the call be used inside a polling condition.
  QList<Audio> storedQueue() { return runTask(Database::instance().getAudios(MusicType::playlist)); }
  QList<Audio> storedRecent() { return runTask(Database::instance().getAudios(MusicType::recent)); }

  QTemporaryDir dir;
  // Hashes handed to the lyric hook, in the order of the calls.
  QStringList lyrics;
  // Optional so that SetUp can install the replacement and TearDown can drop it at a chosen
  // moment, before the members it refers to are destroyed.
  std::optional<lumo::Seam<play_service::PlaybackHooks>::Scope> hooks;
};

// ---------------------------------------------------------------------------
// Queue arithmetic

TEST_F(PlayServiceTest, QueueWorkedExamplesWithCPlaying) {
  struct Case {
    const char* call;
    std::function<void()> run;
    const char* expected;
  };
  // Each row starts from ABCDE with C playing. For "E, B" both tracks first leave their old
  // places, giving ACD, and then go in after C in the order passed: ACEBD. An append moves a
  // queued track to the end in the same way, so B gives ACDEB. Neither X is queued beforehand, so
  // both copies are kept. Index 9 lies beyond the five entries, so nothing is inserted.
  const std::vector<Case> cases = {
      {"addToNextPlay E, B", [] { play_service::addToNextPlay(tracks(QStringLiteral("EB"))); }, "ACEBD"},
      {"addToNextPlay D", [] { play_service::addToNextPlay(tracks(QStringLiteral("D"))); }, "ABCDE"},
      {"addToPlaylist F", [] { play_service::addToPlaylist(tracks(QStringLiteral("F"))); }, "ABCDEF"},
      {"addToPlaylist B", [] { play_service::addToPlaylist(tracks(QStringLiteral("B"))); }, "ACDEB"},
      {"addToPlaylist X, X repeats both", [] { play_service::addToPlaylist(tracks(QStringLiteral("XX"))); }, "ABCDEXX"},
      {"addToPlaylist B at 0 moves it", [] { play_service::addToPlaylist(tracks(QStringLiteral("B")), 0); }, "BACDE"},
      {"addToPlaylist beyond the end changes nothing",
       [] { play_service::addToPlaylist(tracks(QStringLiteral("FG")), 9); }, "ABCDE"},
      {"removeFromPlaylist 4 leaves playback alone", [] { play_service::removeFromPlaylist(4); }, "ABCD"},
      {"removeFromPlaylist 7 changes nothing", [] { play_service::removeFromPlaylist(7); }, "ABCDE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // Queue and current track are set again for each row, so no row depends on the one before.
    playListProvider().set(tracks(QStringLiteral("ABCDE")));
    playProvider().set(track(QStringLiteral("C")));
    c.run();
    EXPECT_EQ(titles(playListProvider().read()).join(QString()), QString::fromLatin1(c.expected));
    // None of these edits may change what is playing, not even those that move entries around C.
    EXPECT_EQ(current().title, QStringLiteral("C"));
  }
}

TEST_F(PlayServiceTest, MovesThroughTheQueueWithoutWrapping) {
  struct Case {
    const char* name;
    const char* playing;  // "" = the empty track
    std::function<void()> run;
    const char* expectedCurrent;
  };
  // Z is not in the queue: next then starts at the first item, while previous has nowhere to go.
  // Removing C at index 2 leaves ABDE, where index 2 is now D, so D plays. Removing E at index 4
  // leaves four entries and nothing at that index, so the empty track becomes current.
  const std::vector<Case> cases = {
      {"next moves on", "B", [] { play_service::next(); }, "C"},
      {"next on the last does nothing", "E", [] { play_service::next(); }, "E"},
      {"previous moves back", "B", [] { play_service::previous(); }, "A"},
      {"previous on the first does nothing", "A", [] { play_service::previous(); }, "A"},
      {"next with the current track not queued plays the first", "Z", [] { play_service::next(); }, "A"},
      {"previous with the current track not queued does nothing", "Z", [] { play_service::previous(); }, "Z"},
      {"playIndex plays that item", "A", [] { play_service::playIndex(3); }, "D"},
      {"removing the playing item plays the following one", "C", [] { play_service::removeFromPlaylist(2); }, "D"},
      {"removing the playing last item leaves the empty track", "E", [] { play_service::removeFromPlaylist(4); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    playListProvider().set(tracks(QStringLiteral("ABCDE")));
    playProvider().set(QString(c.playing).isEmpty() ? Audio::empty() : track(QString::fromLatin1(c.playing)));
    c.run();
    // The empty track has no title and reads as "", which matches the last row.
    EXPECT_EQ(current().title.value_or(QString()), QString::fromLatin1(c.expectedCurrent));
  }
}

TEST_F(PlayServiceTest, PlayIndexOfThePlayingItemDoesNotRestartIt) {
  playListProvider().set(tracks(QStringLiteral("ABC")));
  playProvider().set(track(QStringLiteral("B")));
  // The generation rises by one with each track set through the notifier. The title would be B
  // with or without a restart, so only this number can show that no second load began.
  const quint64 before = playProvider().notifier().generation();
  play_service::playIndex(1);
  EXPECT_EQ(playProvider().notifier().generation(), before);
}

TEST_F(PlayServiceTest, AddingToAnEmptyQueueMakesTheListTheQueueAndPlaysItsFirst) {
  // Both ways of adding must behave alike on an empty queue, so they share one body and start from
  // the same empty state.
  for (const auto& add : std::vector<std::function<void(QList<Audio>)>>{
           [](QList<Audio> l) { play_service::addToPlaylist(l); },
           [](QList<Audio> l) { play_service::addToNextPlay(l); }}) {
    playListProvider().set({});
    playProvider().set(Audio::empty());
    add(tracks(QStringLiteral("XYZ")));
    EXPECT_EQ(titles(playListProvider().read()).join(QString()), QStringLiteral("XYZ"));
    EXPECT_EQ(current().title, QStringLiteral("X"));
  }
}

TEST_F(PlayServiceTest, AddToNextPlayWithTheCurrentTrackNotQueuedInsertsAtTheFront) {
  playListProvider().set(tracks(QStringLiteral("ABC")));
  playProvider().set(track(QStringLiteral("Z")));
  // Z has no place in the queue to insert after, so X and Y go to index 0 and keep their order.
  play_service::addToNextPlay(tracks(QStringLiteral("XY")));
  EXPECT_EQ(titles(playListProvider().read()).join(QString()), QStringLiteral("XYABC"));
}

TEST_F(PlayServiceTest, ShuffleKeepsTheTracksWithTheCurrentOneFirst) {
  playListProvider().set(tracks(QStringLiteral("ABCDEFGH")));
  playProvider().set(track(QStringLiteral("D")));
  play_service::randomPlayList();
  QStringList after = titles(playListProvider().read());
  // Only the place of the current track is fixed. The order of the rest is not asserted, since a
  // shuffle may by chance return the order it was given.
  EXPECT_EQ(after.first(), QStringLiteral("D"));
  // Sorting removes the random order, so the comparison shows that no track was lost or doubled.
  after.sort();
  EXPECT_EQ(after.join(QString()), QStringLiteral("ABCDEFGH"));
  // Not queued: nothing changes.
  playListProvider().set(tracks(QStringLiteral("ABC")));
  playProvider().set(track(QStringLiteral("Z")));
  play_service::randomPlayList();
  EXPECT_EQ(titles(playListProvider().read()).join(QString()), QStringLiteral("ABC"));
}

TEST_F(PlayServiceTest, StoredQueueEndsEqualToTheLastQueueSet) {
  // Three queues are set back to back with no wait for the database, so their writes may overlap.
  // The stored rows must still end up as the last queue, not as an earlier one or a mix.
  playListProvider().notifier().set(tracks(QStringLiteral("ABC")));
  playListProvider().notifier().set(tracks(QStringLiteral("DE")));
  playListProvider().notifier().set(tracks(QStringLiteral("FGHI")));
  ASSERT_TRUE(waitUntil([&] { return titles(storedQueue()).join(QString()) == QStringLiteral("FGHI"); }, kWait));
  // Adding stores only the tracks not yet in the stored list.
  playListProvider().notifier().add(tracks(QStringLiteral("FJ")));
  // F is already queued: the queue in memory takes it a second time, giving FGHIFJ, while the
  // stored list gains only J and becomes FGHIJ.
  EXPECT_EQ(titles(playListProvider().read()).join(QString()), QStringLiteral("FGHIFJ"));
  ASSERT_TRUE(waitUntil([&] { return titles(storedQueue()).join(QString()) == QStringLiteral("FGHIJ"); }, kWait));
}

// ---------------------------------------------------------------------------
// Loading tracks

TEST_F(PlayServiceTest, EmptyTrackStopsThePlayerAndWritesNoRecentRow) {
  const Audio a = local(QStringLiteral("a"), 3);
  runTask(playProvider().notifier().set(a));
  ASSERT_TRUE(waitUntil([&] { return play_service::player().processingState() == ProcessingState::ready; }, kWait));
  // The row may appear after the load has returned. Waiting for it here means that the final count
  // of 1 cannot hide a late write.
  ASSERT_TRUE(waitUntil([&] { return storedRecent().size() == 1; }, kWait));
  runTask(playProvider().notifier().set(Audio::empty()));
  EXPECT_EQ(current(), Audio::empty());
  EXPECT_EQ(play_service::player().processingState(), ProcessingState::idle);
  EXPECT_EQ(storedRecent().size(), 1);
}

TEST_F(PlayServiceTest, RestoreStartsAtTheStoredPositionWithoutARecentRow) {
  const Audio a = local(QStringLiteral("six"), 6);
  // Has to be stored before the load, because a restore takes its start from this value.
  sPosition().set(2500);
  std::vector<qint64> positions;
  QObject ctx;
  // Attached before the load so that the very first position event is caught.
  play_service::player().positionStream().listen(&ctx, [&](qint64 p) { positions.push_back(p); });
  runTask(playProvider().notifier().set(a, false));
  ASSERT_TRUE(waitUntil([&] { return positions.size() >= 3; }, kWait));
  // Allows 100 ms below the stored 2500. Checking each event, and not just the last, catches a
  // track that starts at zero and jumps afterwards.
  for (qint64 p : positions) EXPECT_GE(p, 2400);
  EXPECT_TRUE(storedRecent().isEmpty());

  // With update the track starts at zero and is recorded.
  positions.clear();
  runTask(playProvider().notifier().set(a));
  ASSERT_TRUE(waitUntil([&] { return positions.size() >= 3; }, kWait));
  EXPECT_EQ(positions.front(), 0);
  // The restored run has already passed 2500, so values under 2000 show that the old position was
  // not used again.
  for (qint64 p : positions) EXPECT_LT(p, 2000);
  ASSERT_TRUE(waitUntil([&] { return storedRecent().size() == 1; }, kWait));
}

TEST_F(PlayServiceTest, PositionIsStoredOnEveryTickAndNeverAsZero) {
  const Audio a = local(QStringLiteral("six"), 6);
  std::vector<qint64> positions;
  QObject ctx;
  play_service::player().positionStream().listen(&ctx, [&](qint64 p) {
    positions.push_back(p);
    // The listener installed first has already stored this event.
    if (p > 0) {
      EXPECT_EQ(sPosition().get(), p);
    }
  });
  runTask(playProvider().notifier().set(a));
  ASSERT_TRUE(waitUntil([&] { return sPosition().get() > 500; }, kWait));
  // At least two events are needed to show that storing goes on during playback and is not a
  // single write at the start.
  EXPECT_GE(positions.size(), 2u);
  // Stopping clears the current track but keeps the stored position.
  play_service::stop();
  const int kept = sPosition().get();
  EXPECT_GT(kept, 500);
  EXPECT_EQ(current(), Audio::empty());
  // Loading again emits position 0 first; it is not stored.
  runTask(playProvider().notifier().set(a));
  EXPECT_EQ(sPosition().get(), kept);
}

// The settings file is rewritten whole on every write: a few seconds of
// playing write it at most once, a pause writes the position it left.
TEST_F(PlayServiceTest, PositionReachesTheSettingsFileOnPauseNotOnEveryTick) {
  const Audio a = local(QStringLiteral("six"), 6);
  const QString file = dir.filePath(QStringLiteral("settings.ini"));
  runTask(playProvider().notifier().set(a));
  // Writes out whatever is pending from the load, so the inode taken next is a baseline and those
  // writes are not counted.
  Shared::sync();
  // Saving replaces the settings file with a new one, so a changed inode number marks a write. A
  // missing file reads as 0.
  auto inode = [&] {
    struct stat st {};
    return ::stat(file.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  ino_t seen = inode();
  int writes = 0;
  int ticks = 0;
  int last = 0;
  // The condition also does the counting: each poll compares inode and position with the last ones
  // seen, until playback has passed three seconds.
  ASSERT_TRUE(waitUntil([&] {
    if (const ino_t now = inode(); now != seen) {
      seen = now;
      ++writes;
    }
    if (sPosition().get() != last) {
      last = sPosition().get();
      ++ticks;
    }
    return sPosition().get() > 3000;
  }, kWait));
  // Without several position changes the limit on writes would prove nothing, so their number is
  // checked first.
  EXPECT_GE(ticks, 4);
  EXPECT_LE(writes, 1) << "over " << ticks << " position events";

  play_service::pause();
  // Taken after the pause, when the position stands still, so the file has one fixed value to
  // reach.
  const int left = sPosition().get();
  ASSERT_TRUE(waitUntil([&] {
    QSettings onDisk(file, QSettings::IniFormat);
    return onDisk.value(QStringLiteral("position")).toInt() == left;
  }, kWait));
}

TEST_F(PlayServiceTest, SeekWhilePausedStartsThePlayer) {
  const Audio a = local(QStringLiteral("six"), 6);
  runTask(playProvider().notifier().set(a));
  ASSERT_TRUE(waitUntil([&] { return play_service::player().processingState() == ProcessingState::ready; }, kWait));
  play_service::pause();
  EXPECT_FALSE(play_service::player().playing());
  play_service::seek(3000);
  EXPECT_TRUE(play_service::player().playing());
  // A position 200 ms past the target shows that playback really runs on from there, not just that
  // the playing flag was set.
  ASSERT_TRUE(waitUntil([&] { return play_service::player().position() > 3200; }, kWait));
  play_service::playOrPause();
  EXPECT_FALSE(play_service::player().playing());
  play_service::playOrPause();
  EXPECT_TRUE(play_service::player().playing());
}

// ---------------------------------------------------------------------------
// The end of a track, by loop mode. Tracks start 1.5 s before the end rule
// applies (restore position) so each case takes a few seconds.

TEST_F(PlayServiceTest, LoopAllMovesOnOnceAtTheEnd) {
  // The third track is there to expose a double advance: with only two, a second step would have
  // nowhere to go and would pass unnoticed.
  const QList<Audio> queue{local(QStringLiteral("a"), 5), local(QStringLiteral("b"), 5, 660), local(QStringLiteral("c"), 5, 880)};
  playerLoopModeProvider().notifier().set(LoopMode::all);
  playListProvider().set(queue);
  // The files last 5000 ms. Starting at 2500, the track reaches 4000, where the end rule applies,
  // after 1.5 s.
  sPosition().set(2500);
  runTask(playProvider().notifier().set(queue[0], false));
  ASSERT_TRUE(waitUntil([&] { return current().hash == queue[1].hash; }, kWait));
  ASSERT_TRUE(waitUntil([&] { return play_service::player().processingState() == ProcessingState::ready; }, kWait));
  ASSERT_TRUE(waitUntil([&] { return play_service::player().position() > 500; }, kWait));
  // Position events go on arriving after the switch; the current track must still be the second
  // one and not the third.
  EXPECT_EQ(current().hash, queue[1].hash);
}

TEST_F(PlayServiceTest, LoopAllAdvancesExactlyOnceWhileTheNextTrackResolvesSlowly) {
  HttpFixture server;
  // Only the bytes of this file are used; the queue gets a remote track that is served the same
  // audio over HTTP.
  const Audio b0 = local(QStringLiteral("b"), 5, 660);
  const QByteArray wav = test::readAll(*b0.file);
  server.route(QStringLiteral("/b.wav"), [&](const HttpFixture::Request&) { return HttpFixture::Response::bytes(wav, "audio/wav"); });
  auto baidu = std::make_shared<SlowBaidu>();
  baidu->address = server.url(QStringLiteral("/b.wav?fid=1"));
  baidu->delayMs = 1200;  // longer than the gap between two position events
  // The replacement lasts as long as this variable, so it must stay in scope until the remote
  // track has been resolved.
  const auto baiduClient = source::linkResolverOf(SourceType::baidu).scoped(std::make_shared<source::BaiduLinks>(baidu));
  Audio remote = Audio::empty();
  remote.title = QStringLiteral("remote b");
  remote.sourceType = toIndex(SourceType::baidu);
  // For this source the stored url is a JSON description that has to be resolved into a link, not
  // an address the player could open.
  remote.url = QStringLiteral(R"({"path":"/b.wav","file_id":1})");
  remote.hash = 4242;

  const QList<Audio> queue{local(QStringLiteral("a"), 5), remote, local(QStringLiteral("c"), 5, 880)};
  playerLoopModeProvider().notifier().set(LoopMode::all);
  playListProvider().set(queue);
  sPosition().set(2500);
  runTask(playProvider().notifier().set(queue[0], false));
  const quint64 generation = playProvider().notifier().generation();
  // The token changes when the player is given a new source. The current track switches before its
  // link is known, so waiting for the token is what shows that the remote track has reached the
  // player.
  const quint64 token = play_service::player().loadToken();
  ASSERT_TRUE(waitUntil([&] { return play_service::player().loadToken() != token; }, kWait));
  // The remote track plays; the end of the first track moved the queue on once.
  ASSERT_TRUE(waitUntil([&] { return play_service::player().position() > 500; }, kWait));
  EXPECT_EQ(current().hash, remote.hash);
  // One step above the value read after the first load: the events that arrived during the slow
  // lookup did not move the queue again.
  EXPECT_EQ(playProvider().notifier().generation(), generation + 1);
  EXPECT_EQ(baidu->resolved, 1);
  EXPECT_FALSE(server.requestsTo(QStringLiteral("/b.wav")).isEmpty());
}

TEST_F(PlayServiceTest, AChoiceNearTheEndIsNotAdvancedAgainWhileItsSourceResolves) {
  HttpFixture server;
  const Audio b0 = local(QStringLiteral("b"), 5, 660);
  const QByteArray wav = test::readAll(*b0.file);
  server.route(QStringLiteral("/b.wav"), [&](const HttpFixture::Request&) { return HttpFixture::Response::bytes(wav, "audio/wav"); });
  Audio remote = Audio::empty();
  remote.title = QStringLiteral("remote b");
  remote.sourceType = toIndex(SourceType::baidu);
  remote.url = QStringLiteral(R"({"path":"/b.wav","file_id":1})");
  remote.hash = 4243;
  const QList<Audio> queue{local(QStringLiteral("a"), 5), remote, local(QStringLiteral("c"), 5, 880)};

  struct Case {
    const char* what;
    std::function<void()> choose;
  };
  for (const Case& c : {Case{"next pressed", [] { play_service::next(); }},
                        Case{"double click on the next row", [] {
                               // The second call finds the item already current, so it must
                               // neither restart the load nor move the queue on.
                               play_service::playIndex(1);
                               play_service::playIndex(1);
                             }}}) {
    SCOPED_TRACE(c.what);
    auto baidu = std::make_shared<SlowBaidu>();
    baidu->address = server.url(QStringLiteral("/b.wav?fid=1"));
    // The choice is made just after 2600 ms of a 5000 ms file. With 2500 ms to resolve, the link
    // comes at about 5100, so the old track passes both the end rule at 4000 and its real end
    // first.
    baidu->delayMs = 2500;  // the first track reaches its end meanwhile
    const auto baiduClient = source::linkResolverOf(SourceType::baidu).scoped(std::make_shared<source::BaiduLinks>(baidu));
    playerLoopModeProvider().notifier().set(LoopMode::all);
    playListProvider().set(queue);
    sPosition().set(2500);
    runTask(playProvider().notifier().set(queue[0], false));
    ASSERT_TRUE(waitUntil([&] { return play_service::player().position() > 2600; }, kWait));
    // Read before the choice so that the change of source cannot be missed. The generation is read
    // after it, so the choice itself does not count as an advance.
    const quint64 token = play_service::player().loadToken();
    c.choose();
    const quint64 generation = playProvider().notifier().generation();
    ASSERT_TRUE(waitUntil([&] { return play_service::player().loadToken() != token; }, kWait));
    ASSERT_TRUE(waitUntil([&] { return play_service::player().position() > 300; }, kWait));
    EXPECT_EQ(current().hash, remote.hash);
    EXPECT_EQ(playProvider().notifier().generation(), generation);
    // Ends the remote track before the next case, whose first wait is on the player's position.
    play_service::player().stop();
  }
}

TEST_F(PlayServiceTest, LoopAllOnTheLastItemRepeatsItWithoutWrapping) {
  const QList<Audio> queue{local(QStringLiteral("a"), 5), local(QStringLiteral("b"), 5, 660)};
  playerLoopModeProvider().notifier().set(LoopMode::all);
  playListProvider().set(queue);
  sPosition().set(2500);
  // Read before the load, so the expected value is one higher for that load alone; a repeat of the
  // last item must not count as a new track.
  const quint64 before = playProvider().notifier().generation();
  runTask(playProvider().notifier().set(queue[1], false));
  std::vector<qint64> positions;
  QObject ctx;
  play_service::player().positionStream().listen(&ctx, [&](qint64 p) { positions.push_back(p); });
  // The source starts over: the position runs back near zero.
  ASSERT_TRUE(waitUntil([&] { return !positions.empty() && positions.back() > 4000; }, kWait));
  ASSERT_TRUE(waitUntil([&] { return !positions.empty() && positions.back() < 1000; }, kWait));
  EXPECT_EQ(current().hash, queue[1].hash);
  EXPECT_EQ(playProvider().notifier().generation(), before + 1);
}

TEST_F(PlayServiceTest, LoopOneRepeatsTheTrackAndOffCompletesIt) {
  const QList<Audio> queue{local(QStringLiteral("a"), 5), local(QStringLiteral("b"), 5, 660)};
  for (LoopMode mode : {LoopMode::one, LoopMode::off}) {
    SCOPED_TRACE(int(mode));
    playerLoopModeProvider().notifier().set(mode);
    playListProvider().set(queue);
    sPosition().set(2500);
    // A fresh list for each mode, so positions from the previous round cannot satisfy the waits.
    std::vector<qint64> positions;
    QObject ctx;
    play_service::player().positionStream().listen(&ctx, [&](qint64 p) { positions.push_back(p); });
    runTask(playProvider().notifier().set(queue[0], false));
    if (mode == LoopMode::one) {
      ASSERT_TRUE(waitUntil([&] { return !positions.empty() && positions.back() > 4000; }, kWait));
      ASSERT_TRUE(waitUntil([&] { return !positions.empty() && positions.back() < 1000; }, kWait));
    } else {
      ASSERT_TRUE(waitUntil([&] { return play_service::player().processingState() == ProcessingState::completed; }, kWait));
      // On completion playing() stays true: it reflects the request to play, while the processing
      // state tells that the source has run out.
      EXPECT_TRUE(play_service::player().playing());
    }
    EXPECT_EQ(current().hash, queue[0].hash);
  }
}

TEST_F(PlayServiceTest, ATrackShorterThanFourSecondsNeverTriggersTheEndRule) {
  // At 3.9 s the track is just under the limit. One second before its end would be 2900 ms, so
  // passing 3000 and then returning to the start with the same track current shows that the rule
  // did not fire.
  const QList<Audio> queue{local(QStringLiteral("short"), 3.9), local(QStringLiteral("b"), 5, 660)};
  playerLoopModeProvider().notifier().set(LoopMode::all);
  playListProvider().set(queue);
  std::vector<qint64> positions;
  QObject ctx;
  play_service::player().positionStream().listen(&ctx, [&](qint64 p) { positions.push_back(p); });
  runTask(playProvider().notifier().set(queue[0]));
  ASSERT_TRUE(waitUntil([&] { return !positions.empty() && positions.back() > 3000; }, kWait));
  ASSERT_TRUE(waitUntil([&] { return !positions.empty() && positions.back() < 1000; }, kWait));
  EXPECT_EQ(current().hash, queue[0].hash);
}

// ---------------------------------------------------------------------------
// Remote tracks

TEST_F(PlayServiceTest, StaleResolutionNeverReachesThePlayer) {
  HttpFixture server;
  const Audio six = local(QStringLiteral("six"), 6);
  const QByteArray wav = test::readAll(*six.file);
  server.route(QStringLiteral("/six.wav"), [&](const HttpFixture::Request&) { return HttpFixture::Response::bytes(wav, "audio/wav"); });
  auto baidu = std::make_shared<SlowBaidu>();
  baidu->address = server.url(QStringLiteral("/six.wav?fid=1"));
  const auto baiduClient = source::linkResolverOf(SourceType::baidu).scoped(std::make_shared<source::BaiduLinks>(baidu));
  Audio remote = Audio::empty();
  remote.title = QStringLiteral("slow");
  remote.sourceType = toIndex(SourceType::baidu);
  remote.url = QStringLiteral(R"({"path":"/six.wav","file_id":1})");
  remote.hash = 99;

  auto& play = playProvider().notifier();
  // The task runs up to its first suspension, the slow token check, and is left there unfinished
  // while another track is chosen.
  auto pending = play.set(remote);
  const Audio a = local(QStringLiteral("two"), 2);
  runTask(play.set(a));
  // Taken once the local track is loaded; any later change would mean that the outdated link had
  // replaced it.
  const quint64 token = play_service::player().loadToken();
  // Lets the outdated resolution run to its end. The task is moved because it cannot be copied.
  runTask(std::move(pending));
  // The link was in fact obtained, so the checks below show that a finished result was dropped,
  // not that the lookup was skipped.
  EXPECT_EQ(baidu->resolved, 1);
  EXPECT_EQ(play_service::player().loadToken(), token);
  EXPECT_EQ(current().hash, a.hash);
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/six.wav")).isEmpty());
}

TEST_F(PlayServiceTest, RemoteTrackWithoutDurationIsSkippedAfterThreeSeconds) {
  HttpFixture server;  // 404 for everything: the track never reports a duration
  Audio dead = Audio::empty();
  dead.title = QStringLiteral("dead");
  dead.sourceType = toIndex(SourceType::alist);
  dead.url = server.url(QStringLiteral("/dead.mp3"));
  dead.hash = 7;
  const auto alistLinks = source::linkResolverOf(SourceType::alist).scoped(alistService().links());
  const Audio a = local(QStringLiteral("a"), 5);
  const Audio b = local(QStringLiteral("b"), 5, 660);

  struct Case {
    const char* name;
    QList<Audio> queue;
    // Hash of the track expected to take over; no value means that the dead track stays current.
    std::optional<qint64> followedBy;
  };
  // With a, dead, b the item after the dead one follows, which is b. If the dead track is not
  // queued, playback goes to the first item, a. As the last item it has no successor and stays.
  const std::vector<Case> cases = {
      {"the next queue item follows", {a, dead, b}, b.hash},
      {"not queued: the first item follows", {a, b}, a.hash},
      {"the last item: nothing follows", {a, dead}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    play_service::player().stop();
    playListProvider().set(c.queue);
    const quint64 before = playProvider().notifier().generation();
    runTask(playProvider().notifier().set(dead));
    if (c.followedBy) {
      ASSERT_TRUE(waitUntil([&] { return current().hash == c.followedBy; }, kWait));
    } else {
      // Wait past the 3 s check by the clock of the player's own events.
      QTest::qWait(3500);
      // The single step is the load of the dead track itself; the three-second check has passed by
      // now and set nothing further.
      EXPECT_EQ(playProvider().notifier().generation(), before + 1);
      EXPECT_EQ(current().hash, dead.hash);
    }
  }
}

TEST_F(PlayServiceTest, FailedResolutionStopsTheOldSourceAndShowsAToast) {
  QStringList toasts;
  // Serves as the context of the connection: when it is destroyed at the end of the test, the
  // lambda is disconnected and no longer touches the local list.
  QObject ctx;
  QObject::connect(&Toast::hub(), &Toast::Hub::message, &ctx, [&](const Toast::Message& m) { toasts << m.text; });
  const Audio a = local(QStringLiteral("six"), 6);
  runTask(playProvider().notifier().set(a));
  // A source must really be loaded first, or there would be nothing for the failed resolution to
  // stop.
  ASSERT_TRUE(waitUntil([&] { return play_service::player().processingState() == ProcessingState::ready; }, kWait));

  Audio cloud = Audio::empty();
  cloud.title = QStringLiteral("云端");
  cloud.sourceType = toIndex(SourceType::aliyun);  // not logged in
  cloud.url = QStringLiteral(R"({"drive_id":"d","file_id":"f"})");
  cloud.hash = 5;
  runTask(playProvider().notifier().set(cloud));
  // The track that failed stays current although the player is idle, and the message names it by
  // its title.
  EXPECT_EQ(current().hash, cloud.hash);
  EXPECT_EQ(play_service::player().state(), (PlayerState{false, ProcessingState::idle}));
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_TRUE(toasts.first().contains(QStringLiteral("云端")));
}

TEST_F(PlayServiceTest, WebDavTrackIsFetchedWithTheAccountsBasicHeader) {
  HttpFixture server;
  const QByteArray wav = test::readAll(*local(QStringLiteral("a"), 1).file);
  server.route(QStringLiteral("/dav/a.wav"), [&](const HttpFixture::Request&) { return HttpFixture::Response::bytes(wav, "audio/wav"); });
  auto dav = std::make_shared<FakeWebDav>();
  // The password contains a colon on purpose. Basic credentials are split at the first one only,
  // so "user:sec:ret" has to be encoded whole.
  dav->account = source::Account{server.url(QStringLiteral("/dav")), QStringLiteral("user"), QStringLiteral("sec:ret")};
  const auto webdavClient = source::linkResolverOf(SourceType::webdav).scoped(std::make_shared<source::WebDavLinks>(dav));
  Audio t = Audio::empty();
  t.title = QStringLiteral("dav");
  t.sourceType = toIndex(SourceType::webdav);
  // The track's own data carries the address and the user name but no password, so the expected
  // header can only be built with the account.
  t.url = QStringLiteral(R"({"url":"%1","headers":{"url":"%2","username":"user"}})")
              .arg(server.url(QStringLiteral("/dav/a.wav")), server.url(QStringLiteral("/dav")));
  t.hash = 11;
  runTask(playProvider().notifier().set(t));
  ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(QStringLiteral("/dav/a.wav")).isEmpty(); }, kWait));
  // The player may fetch the file in several requests, and each must carry the header. The wait
  // above ensures that there is at least one to check.
  for (const auto& r : server.requestsTo(QStringLiteral("/dav/a.wav")))
    EXPECT_EQ(r.header("authorization"), "Basic " + QByteArray("user:sec:ret").toBase64());
}

// ---------------------------------------------------------------------------
// Side-car lyric and lyric loading

TEST_F(PlayServiceTest, SidecarLyricIsAsideForThreeSecondsAndTheLyricLoadsAfterwards) {
  const Audio a = local(QStringLiteral("sung"), 6);
  const QString lrc = sidecar_lyric::sidecarPath(*a.file, QStringLiteral(".lrc"));
  const QString vrc = sidecar_lyric::sidecarPath(*a.file, QStringLiteral(".vrc"));
  {
    // The inner scope closes the file, so the text is on disk before the track is loaded.
    QFile f(lrc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[00:01.00]la");
  }
  runTask(playProvider().notifier().set(a));
  // No wait is needed: the side-car has already been renamed when the load returns, and the lyric
  // hook must stay silent while it is aside.
  EXPECT_FALSE(QFileInfo::exists(lrc));
  EXPECT_TRUE(QFileInfo::exists(vrc));
  EXPECT_TRUE(lyrics.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(lrc); }, kWait));
  EXPECT_FALSE(QFileInfo::exists(vrc));
  ASSERT_TRUE(waitUntil([&] { return !lyrics.isEmpty(); }, kWait));
  // Comparing the whole list shows that the lyric was requested once, for this track, and not a
  // second time when the side-car came back.
  EXPECT_EQ(lyrics, QStringList{QString::number(*a.hash)});

  // Without a side-car the lyric loads at once.
  lyrics.clear();
  const Audio b = local(QStringLiteral("plain"), 2);
  runTask(playProvider().notifier().set(b));
  // Checked directly after the load, without polling, since there is no side-car to wait for.
  EXPECT_EQ(lyrics, QStringList{QString::number(*b.hash)});
}

TEST_F(PlayServiceTest, ProvidersFollowThePlayer) {
  // Nothing loaded: no duration reads as zero.
  EXPECT_EQ(playerDurationProvider().read(), 0);
  EXPECT_EQ(play_service::playerStatesProvider().read(), (PlayerState{false, ProcessingState::idle}));
  const Audio a = local(QStringLiteral("two"), 2);
  runTask(playProvider().notifier().set(a));
  // Leaves 100 ms of room below the nominal two seconds for the duration the player reports.
  ASSERT_TRUE(waitUntil([&] { return playerDurationProvider().read() > 1900; }, kWait));
  ASSERT_TRUE(waitUntil([&] { return playerPositionProvider().read() > 300; }, kWait));
  // The loop mode set to off in SetUp lets the short track run to completion instead of repeating.
  ASSERT_TRUE(waitUntil([&] { return play_service::playerStatesProvider().read() == PlayerState{true, ProcessingState::completed}; }, kWait));
  play_service::stop();
  EXPECT_EQ(playerDurationProvider().read(), 0);
  EXPECT_EQ(play_service::playerStatesProvider().read(), (PlayerState{false, ProcessingState::idle}));
}

TEST_F(PlayServiceTest, BilibiliVideoOpensFromTheCacheOrAfterItsDownload) {
  HttpFixture server;
  const QByteArray wav = test::readAll(*local(QStringLiteral("a"), 1).file);
  // Answers any address with audio, so the stream link needs no route of its own.
  server.fallback([&](const HttpFixture::Request&) { return HttpFixture::Response::bytes(wav, "audio/wav"); });
  auto video = std::make_shared<FakeVideo>();
  // Holds the video hook for the whole test. The lyric recorder of the fixture stays installed
  // beneath it.
  const auto videoHooks = withVideo(video);
  auto bilibili = std::make_shared<FakeBilibili>();
  bilibili->audio = server.url(QStringLiteral("/audio.m4s"));
  // No such file is created. The video fake only notes the path it is told to open, so the name is
  // enough.
  bilibili->downloadedTo = path(QStringLiteral("fresh.mp4"));
  const auto bilibiliClient = source::playbackClients().bilibili.scoped(bilibili);
  // The service looks for cached videos in this folder, which is where the second half of the test
  // places one.
  sVideoPath().set(dir.path());

  Audio clip = Audio::empty();
  clip.title = QStringLiteral("clip");
  clip.sourceType = toIndex(SourceType::bilibili);
  clip.url = QStringLiteral(R"({"params":{"bvid":"BV1xx"},"cid":7})");
  clip.hash = 3;
  // The cache name comes from the url as stored, not from the resolved link, so the same clip
  // finds its file again.
  const QString name = QString::number(stringHash(*clip.url));

  // Not cached: downloaded under the hash of the stored url, then opened.
  runTask(playProvider().notifier().set(clip));
  ASSERT_TRUE(waitUntil([&] { return video->calls.contains(QStringLiteral("open ") + bilibili->downloadedTo); }, kWait));
  EXPECT_EQ(bilibili->downloads, QStringList{QStringLiteral("https://v.example/video.m4s ") + name});
  ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(QStringLiteral("/audio.m4s")).isEmpty(); }, kWait));
  EXPECT_EQ(server.requestsTo(QStringLiteral("/audio.m4s")).first().header("referer"), "https://www.bilibili.com");

  // Cached: opened at once, nothing downloaded.
  QFile cached(dir.filePath(name + QStringLiteral(".mp4")));
  ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
  cached.close();
  video->calls.clear();
  runTask(playProvider().notifier().set(clip));
  // Compared without a wait and as a whole list: the cached file is opened before the load
  // returns, with no other video call around it.
  EXPECT_EQ(video->calls, QStringList{QStringLiteral("open ") + cached.fileName()});
  EXPECT_EQ(bilibili->downloads.size(), 1);

  // A local track drops the video; stop pauses and drops it too.
  video->calls.clear();
  runTask(playProvider().notifier().set(local(QStringLiteral("a"), 1)));
  EXPECT_EQ(video->calls, QStringList{QStringLiteral("close")});
  video->calls.clear();
  play_service::seek(500);
  // The seek is passed to the video surface in the same milliseconds, even though the current
  // track is a local one.
  EXPECT_EQ(video->calls, QStringList{QStringLiteral("seek 500")});
  video->calls.clear();
  play_service::stop();
  // The order matters: the video is paused first and closed after that.
  EXPECT_EQ(video->calls, (QStringList{QStringLiteral("pause"), QStringLiteral("close")}));
}

TEST_F(PlayServiceTest, LoopModeIsStoredAndHandedToThePlayer) {
  // SetUp leaves the mode at off, so starting with one and ending with off makes each step a real
  // change that could not pass on a leftover value.
  for (LoopMode mode : {LoopMode::one, LoopMode::all, LoopMode::off}) {
    playerLoopModeProvider().notifier().set(mode);
    // The setting holds the integer value of the mode, so the numbering of the enum is part of
    // what is stored.
    EXPECT_EQ(sReleaseMode().get(), int(mode));
    EXPECT_EQ(play_service::player().loopMode(), mode);
    EXPECT_EQ(playerLoopModeProvider().read(), mode);
  }
}

}  // namespace
