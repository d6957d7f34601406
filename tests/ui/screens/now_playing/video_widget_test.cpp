#include "ui/screens/now_playing/video_widget.h"

#include "ui/screens/tracks/components_fixture.h"
#include "library/audio_files.h"
#include "support/wait_until.h"
#include "support/xvfb.h"
#include "platform/mpv_library.h"

#include <QOpenGLContext>
#include <QProcess>
#include <QTest>

namespace {

using lumo::test::waitUntil;

// A 4 s test picture (a moving pattern with a running clock) made by ffmpeg.
bool makeClip(const QString& path) {
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"),
           {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x180:rate=25:duration=4"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
  return ff.waitForFinished(60000) && ff.exitCode() == 0 && QFile::exists(path);
}

class VideoTest : public lumo::test::ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    surfaces = std::make_shared<VideoSurfaces>();
    withSurfaces.emplace(play_service::hooks(), play_service::PlaybackHooks{.video = surfaces});
    clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeClip(clip));
  }
  void TearDown() override {
    surfaces->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    withSurfaces.reset();
    ComponentsFixture::TearDown();
  }
  std::shared_ptr<VideoSurfaces> surfaces;
  std::optional<lumo::Seam<play_service::PlaybackHooks>::Scope> withSurfaces;
  QString clip;
};

TEST_F(VideoTest, OpenPublishesAControllerAndCloseDropsItAndHides) {
  surfaces->open(clip);
  auto* first = VideoSurfaces::current();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->file(), clip);
  EXPECT_FALSE(first->isInitialized());  // opened by the first surface that needs it
  library::videoStatusProvider().set(library::VideoStatus::show);
  surfaces->open(clip);
  EXPECT_NE(VideoSurfaces::current(), first);
  surfaces->close();
  EXPECT_EQ(library::videoProvider().read(), nullptr);
  EXPECT_EQ(library::videoStatusProvider().read(), library::VideoStatus::hide);
}

// The video's handle opens downloaded files of a video site: it runs no
// script, no youtube-dl and reads no configuration, as the audio engine.
TEST_F(VideoTest, TheVideoHandleIsLockedDownAsTheAudioEngineIs) {
  surfaces->open(clip);
  VideoController* video = VideoSurfaces::current();
  bool opened = false;
  video->initialize([&](bool ok) { opened = ok; });
  ASSERT_TRUE(waitUntil([&] { return opened; }));
  ASSERT_TRUE(play_service::player().isValid());
  const auto* api = mpv_library::api();
  const auto videoValue = [&](const char* name) {
    char* text = api->get_property_string(video->handle(), name);
    const std::string value = text ? text : "(unknown)";
    api->free(text);
    return value;
  };
  for (const char* name : {"config", "load-scripts", "ytdl", "osc", "load-stats-overlay", "load-osd-console",
                           "load-auto-profiles", "input-default-bindings", "input-vo-keyboard", "terminal",
                           "resume-playback", "sub-auto", "audio-file-auto", "load-unsafe-playlists"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(videoValue(name), "no");
    EXPECT_EQ(play_service::player().engineProperty(name).toStdString(), "no");
  }
  EXPECT_EQ(videoValue("tls-verify"), "yes");
}

TEST_F(VideoTest, TheSyncStepOpensTheVideoThenFollowsTheAudioAlsoWhileNothingIsDrawn) {
  surfaces->open(clip);
  VideoController* video = VideoSurfaces::current();
  VideoWidget widget;  // the panel is closed: nothing drawn
  EXPECT_EQ(widget.view(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return video->isInitialized(); }));
  EXPECT_FALSE(video->isPlaying());  // the audio is not playing

  // The audio plays and the video is shown: the video plays along.
  const QString tone = dir.filePath(QStringLiteral("tone.wav"));
  ASSERT_TRUE(lumo::test::makeSine(tone, 4));
  play_service::player().setSource(tone);
  ASSERT_TRUE(waitUntil([&] { return play_service::player().playing(); }));
  library::videoStatusProvider().set(library::VideoStatus::show);
  ASSERT_TRUE(waitUntil([&] { return video->isPlaying(); }));
  const int before = widget.syncCount();
  library::openListProvider().set(true);
  EXPECT_EQ(widget.syncCount(), before + 1);
  library::videoStatusProvider().set(library::VideoStatus::hide);
  EXPECT_FALSE(video->isPlaying());
  library::openListProvider().set(false);
}

TEST_F(VideoTest, APlayerSeekMovesTheOpenVideo) {
  surfaces->open(clip);
  VideoController* video = VideoSurfaces::current();
  VideoWidget widget;
  ASSERT_TRUE(waitUntil([&] { return video->isInitialized(); }));
  play_service::seek(2500);
  ASSERT_TRUE(waitUntil([&] { return std::abs(video->position() - 2500) < 100; }));
}

// ---------------------------------------------------------------------------
// Drawing, on a private X server with Mesa's OpenGL: the test runs itself
// there as a child process.

constexpr const char* kChildFlag = "LUMO_VIDEO_CHILD";

int countLit(const QImage& image) {
  int lit = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) lit += qGray(image.pixel(x, y)) > 40 ? 1 : 0;
  return lit;
}

TEST_F(VideoTest, DrawsFramesAndFollowsSeeksOnARealDisplay) {
  if (qEnvironmentVariableIsSet(kChildFlag)) {
    if (!QOpenGLContext().create()) GTEST_SKIP() << "no OpenGL on this display";
    surfaces->open(clip);
    VideoController* video = VideoSurfaces::current();
    QWidget window;
    window.resize(320, 180);
    auto* view = new VideoView(&window);
    view->setGeometry(0, 0, 320, 180);
    view->setController(video);
    window.show();
    video->initialize({});
    ASSERT_TRUE(waitUntil([&] { return video->isInitialized(); }));
    ASSERT_TRUE(waitUntil([&] { return view->hasContext(); }));
    ASSERT_TRUE(waitUntil([&] { return view->framesDrawn() > 0 && countLit(view->grabFramebuffer()) > 100; }));
    const QImage start = view->grabFramebuffer();
    start.save(qEnvironmentVariable("LUMO_BUILD_DIR") + QStringLiteral("/screens/video_frame.png"));
    video->seek(3000);
    ASSERT_TRUE(waitUntil([&] { return std::abs(video->position() - 3000) < 100; }));
    ASSERT_TRUE(waitUntil([&] { return view->grabFramebuffer() != start; }));
    // A second view takes the one render context over.
    auto* second = new VideoView(&window);
    second->setGeometry(0, 0, 160, 90);
    second->show();
    second->setController(video);
    ASSERT_TRUE(waitUntil([&] { return second->hasContext(); }));
    EXPECT_FALSE(view->hasContext());
    return;
  }
  auto x = lumo::test::Xvfb::start(QStringLiteral("640x480x24"));
  if (!x) GTEST_SKIP() << lumo::test::Xvfb::missingReason().toStdString();
  QProcess child;
  QProcessEnvironment env = x->environment();
  env.insert(QString::fromLatin1(kChildFlag), QStringLiteral("1"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=VideoTest.DrawsFramesAndFollowsSeeksOnARealDisplay")});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString out = QString::fromUtf8(child.readAll());
  if (out.contains(QStringLiteral("[  SKIPPED ]"))) GTEST_SKIP() << "skipped without OpenGL: " << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
}

}  // namespace
