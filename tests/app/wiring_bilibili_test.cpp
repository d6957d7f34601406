// A Bilibili track as start-up wires it: the Bilibili service resolves it
// against a loopback stand-in of the video site, libmpv (null output) plays
// the audio stream with the site's headers, and the video is downloaded
// once into the video folder and opened on the video surface.

#include "app/wiring.h"

#include "database/enums.h"
#include "database/track_identity.h"
#include "foundation/storage.h"
#include "library/library_state.h"
#include "platform/key_store.h"
#include "playback/play_service.h"
#include "sources/online/bilibili_service.h"
#include "ui/screens/now_playing/video_widget.h"

#include "library/audio_files.h"
#include "support/bilibili_site.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using lumo::test::BilibiliSite;
using lumo::test::waitUntil;

namespace {

// Each test queues tracks through play_service and then watches three things from outside: the
// requests the loopback site received, the player's position, and the file held by the video
// provider. SetUp gives the site a tone and a generated clip and points the service's host and the
// video folder at this test's own values. Resolving, playing and downloading run asynchronously,
// so a test waits for an observable sign of one step before it triggers or checks the next. Delays
// and error statuses set on the site before a track is queued create the races and failures.
constexpr int kWait = 20000;  // generous: nothing here is timed

// Encodes one second of a 64x48 test picture at 5 frames per second. It needs ffmpeg on the search
// path: a program that does not start, runs past 30 seconds, crashes or exits with a code other
// than 0 gives false, which ends SetUp at its assertion.
bool makeVideo(const QString& path) {
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                      QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                      QStringLiteral("-i"), QStringLiteral("testsrc=size=64x48:rate=5:duration=1"),
                                      QStringLiteral("-c:v"), QStringLiteral("mpeg4"), path});
  return ff.waitForFinished(30000) && ff.exitStatus() == QProcess::NormalExit && ff.exitCode() == 0;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WiringBilibiliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so the folder with the settings file outlives this function and serves all tests of
    // the suite.
    static QTemporaryDir settings;
    Shared::init(settings.filePath(QStringLiteral("settings.ini")));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    play_service::configurePlayer({QStringLiteral("null")});
  }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The player and the device ids do not belong to the fixture, so they are reset here before
    // the new site's host is set.
    play_service::stop();
    bilibili_service::forgetDeviceIds();
    sBilibiliApiHost().set(site.host());
    sBilibiliVideoSite().set(QStringLiteral("https://video.example"));
    sVideoPath().set(dir.filePath(QStringLiteral("videos")));
    const QString audio = dir.filePath(QStringLiteral("audio.wav"));
    const QString video = dir.filePath(QStringLiteral("video.mp4"));
    ASSERT_TRUE(lumo::test::makeSine(audio, 6));
    ASSERT_TRUE(makeVideo(video));
    site.files.insert(QStringLiteral("/audio.wav"), contents(audio));
    site.files.insert(QStringLiteral("/video.mp4"), contents(video));
    // The same tone under a second path, so that requests for the next track are counted apart
    // from those for the first.
    site.files.insert(QStringLiteral("/next.wav"), contents(audio));
  }
  void TearDown() override {
    play_service::stop();
    // Objects waiting for deleteLater are deleted here, while the fixture's members, the site and
    // the wiring among them, still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The url is no address but a JSON text with the ids the service needs. The cid also makes the
  // id, title and hash: 77 gives the title 第77P and a url ending in "cid":77, so tests with
  // different cids use different video files.
  static Audio bilibiliTrack(int cid) {
    Audio a = Audio::empty();
    a.id = cid;
    a.title = QStringLiteral("第%1P").arg(cid);
    a.sourceType = int(SourceType::bilibili);
    a.url = QStringLiteral(R"({"params":{"bvid":"BV1wired"},"cid":%1})").arg(cid);
    a.hash = stringHash(*a.url);
    return a;
  }
  Audio plainTrack() const {
    Audio a = Audio::empty();
    a.id = 900;
    a.title = QStringLiteral("下一首");
    a.sourceType = int(SourceType::alist);
    a.url = site.streamUrl(QStringLiteral("/next.wav"));
    a.hash = stringHash(*a.url);
    return a;
  }
  // Builds the path from the hash of the track's url, which must be set, so a test can place or
  // look for the file without asking the service.
  QString videoFileOf(const Audio& track) const {
    return sVideoPath().get() + QLatin1Char('/') + QString::number(stringHash(*track.url)) + QStringLiteral(".mp4");
  }
  // Empty both when no video is set and when the provider holds something other than a
  // VideoController.
  static QString openVideo() {
    auto* video = qobject_cast<VideoController*>(library::videoProvider().read());
    return video ? video->file() : QString();
  }
  static bool plays(qint64 ms) { return play_service::player().position() > ms; }
  int requestsTo(const char* path) const { return int(site.server.requestsTo(QString::fromLatin1(path)).size()); }

  BilibiliSite site;
  // Declared after the site, so it is destroyed before it.
  const App::Wiring wiring;
  QTemporaryDir dir;
};

// The track plays with the site's headers; its video is downloaded and
// opened; the next track's request carries none of those headers.
TEST_F(WiringBilibiliTest, ABilibiliTrackPlaysWithItsHeadersAndTheNextTrackCarriesNone) {
  const Audio track = bilibiliTrack(77);
  play_service::updatePlayList({track, plainTrack()}, 0);
  ASSERT_TRUE(waitUntil([] { return plays(300); }, kWait)) << "the Bilibili stream did not play";
  ASSERT_GE(requestsTo("/audio.wav"), 1);
  const auto stream = site.server.requestsTo(QStringLiteral("/audio.wav")).first();
  EXPECT_EQ(stream.header("referer"), "https://video.example/video/BV1wired");
  EXPECT_EQ(stream.header("origin"), "https://video.example");
  EXPECT_EQ(stream.header("cookie"), "buvid3=B3-ID; buvid4=B4-ID");
  EXPECT_TRUE(stream.header("user-agent").contains("Chrome/89.0.4389.90"));
  EXPECT_EQ(site.server.requestsTo(QStringLiteral("/x/player/playurl")).first().rawTarget,
            "/x/player/playurl?bvid=BV1wired&cid=77&fnval=16");

  ASSERT_TRUE(waitUntil([&] { return openVideo() == videoFileOf(track); }, kWait)) << "no video opened";
  EXPECT_EQ(requestsTo("/video.mp4"), 1);
  // The video is fetched with the bare site as referer, whereas the audio stream names the track's
  // own page.
  EXPECT_EQ(site.server.requestsTo(QStringLiteral("/video.mp4")).first().header("referer"), "https://video.example");
  EXPECT_EQ(QFileInfo(videoFileOf(track)).size(), site.files.value(QStringLiteral("/video.mp4")).size());

  play_service::next();
  // The position alone does not tell which track it belongs to, so a request for the next file is
  // required as well.
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/next.wav") >= 1 && plays(300); }, kWait)) << "the next track did not play";
  for (const auto& r : site.server.requestsTo(QStringLiteral("/next.wav"))) {
    EXPECT_FALSE(r.headers.contains("cookie"));
    EXPECT_FALSE(r.headers.contains("referer"));
    EXPECT_FALSE(r.headers.contains("origin"));
    EXPECT_NE(r.header("user-agent"), stream.header("user-agent"));
  }
  EXPECT_EQ(library::videoProvider().read(), nullptr) << "the video stayed open under a track without one";
}

// Seeking in the stream: the position goes on from the new point, and every
// request the engine makes for it (a range after a seek) keeps the site's headers.
TEST_F(WiringBilibiliTest, ASeekInABilibiliStreamPlaysOnFromThereWithItsHeaders) {
  play_service::updatePlayList({bilibiliTrack(83)}, 0);
  ASSERT_TRUE(waitUntil([] { return plays(200); }, kWait));
  play_service::seek(4000);
  // The mark lies 100 ms past the seek point, so a stream that lands on 4000 and stalls there does
  // not pass.
  ASSERT_TRUE(waitUntil([] { return plays(4100); }, kWait)) << "the seek did not take";
  for (const auto& r : site.server.requestsTo(QStringLiteral("/audio.wav"))) {
    EXPECT_EQ(r.header("cookie"), "buvid3=B3-ID; buvid4=B4-ID");
    EXPECT_EQ(r.header("referer"), "https://video.example/video/BV1wired");
  }
}

TEST_F(WiringBilibiliTest, AVideoAlreadyInTheFolderIsOpenedWithoutADownload) {
  const Audio track = bilibiliTrack(78);
  // QFile::copy does not create folders, so the video folder has to exist first.
  QDir().mkpath(sVideoPath().get());
  ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("video.mp4")), videoFileOf(track)));
  play_service::updatePlayList({track}, 0);
  ASSERT_TRUE(waitUntil([&] { return openVideo() == videoFileOf(track); }, kWait));
  ASSERT_TRUE(waitUntil([] { return plays(200); }, kWait));
  EXPECT_EQ(requestsTo("/video.mp4"), 0);
}

// Set twice while its video is still coming, a track downloads it once.
TEST_F(WiringBilibiliTest, ATrackSetTwiceDownloadsItsVideoOnce) {
  const Audio track = bilibiliTrack(79);
  // The delay keeps the first download unfinished while the track is set again; the wait for its
  // request makes sure that it has begun.
  site.fileDelayMs.insert(QStringLiteral("/video.mp4"), 1500);
  play_service::updatePlayList({track}, 0);
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/video.mp4") == 1; }, kWait));
  play_service::updatePlayList({track}, 0);
  ASSERT_TRUE(waitUntil([&] { return openVideo() == videoFileOf(track); }, kWait));
  // Two resolutions show that the second setting was acted on, so the single download below is not
  // due to its being ignored.
  EXPECT_GE(requestsTo("/x/player/playurl"), 2);
  EXPECT_EQ(requestsTo("/video.mp4"), 1);
}

TEST_F(WiringBilibiliTest, AFailedDownloadLeavesNoFileAndOpensNoVideo) {
  const Audio track = bilibiliTrack(80);
  site.fileStatus.insert(QStringLiteral("/video.mp4"), 404);
  play_service::updatePlayList({track}, 0);
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/video.mp4") == 1; }, kWait));
  ASSERT_TRUE(waitUntil([] { return plays(300); }, kWait)) << "the audio must play without its video";
  EXPECT_FALSE(QFile::exists(videoFileOf(track)));
  // Looks at the whole folder, so a partial download left under another name would fail too.
  EXPECT_TRUE(QDir(sVideoPath().get()).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(library::videoProvider().read(), nullptr);
}

// The video arrives after another track was set: it is kept in the folder
// for the next time, but not opened under the other track.
TEST_F(WiringBilibiliTest, AVideoThatArrivesAfterAnotherTrackWasSetIsNotOpened) {
  const Audio track = bilibiliTrack(81);
  site.fileDelayMs.insert(QStringLiteral("/video.mp4"), 1500);
  play_service::updatePlayList({track, plainTrack()}, 0);
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/video.mp4") == 1; }, kWait));
  play_service::next();
  // The late file on disk shows that the download ended after the switch; the 300 ms of playback
  // awaited next leave time for a wrongly opened video to show up.
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(videoFileOf(track)); }, kWait));
  ASSERT_TRUE(waitUntil([] { return plays(300); }, kWait));
  EXPECT_EQ(lumo::playProvider().read().title, QStringLiteral("下一首"));
  EXPECT_EQ(library::videoProvider().read(), nullptr);
}

// An answer without audio fails the resolution: nothing plays, the queue
// stays as it was.
TEST_F(WiringBilibiliTest, AnAnswerWithoutAudioPlaysNothingAndKeepsTheQueue) {
  // A well-formed answer whose audio list is empty, so the refusal comes from its content and not
  // from a failed request.
  site.playData = R"({"dash":{"audio":[]}})";
  const QList<Audio> queue{bilibiliTrack(82), plainTrack()};
  play_service::updatePlayList(queue, 0);
  // The request is awaited first, because a resolution that has not begun is not resolving either
  // and would let the next wait pass too early.
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/x/player/playurl") == 1; }, kWait));
  // The answer read and refused: the resolution is over, not still waiting
  // on the site.
  ASSERT_TRUE(waitUntil([] { return !lumo::playProvider().notifier().resolving(); }, kWait));
  ASSERT_TRUE(waitUntil([] { return !play_service::playerStatesProvider().read().playing; }, kWait));
  EXPECT_EQ(requestsTo("/audio.wav"), 0);
  EXPECT_EQ(lumo::playListProvider().read().size(), 2);
}

}  // namespace
