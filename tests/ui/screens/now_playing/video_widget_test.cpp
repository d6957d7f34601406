#include "ui/screens/now_playing/video_widget.h"

#include "ui/screens/lyric/full_screen.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/theme.h"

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

// A test picture of `seconds` (a moving pattern with a running clock) made
// by ffmpeg.
bool makeClip(const QString& path, int seconds = 4) {
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"),
           {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x180:rate=25:duration=%1").arg(seconds), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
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
// Drawing, on a private X server with Mesa's OpenGL: each test runs itself
// there as a child process.

constexpr const char* kChildFlag = "LUMO_VIDEO_CHILD";

int countLit(const QImage& image) {
  int lit = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) lit += qGray(image.pixel(x, y)) > 40 ? 1 : 0;
  return lit;
}

// Whether `view` draws a picture now: its frame is not black.
bool drawsPicture(VideoView* view) {
  return view && view->hasContext() && countLit(view->grabFramebuffer()) > 100;
}

// Runs the current test again in a child on a private X server with Mesa's
// software OpenGL; the child skips when there is no OpenGL.
void rerunWithOpenGL() {
  auto x = lumo::test::Xvfb::start(QStringLiteral("1280x800x24"));
  if (!x) GTEST_SKIP() << lumo::test::Xvfb::missingReason().toStdString();
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess child;
  QProcessEnvironment env = x->environment();
  env.insert(QString::fromLatin1(kChildFlag), QStringLiteral("1"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                          QString::fromUtf8(test->name()))});
  ASSERT_TRUE(child.waitForFinished(180000));
  const QString out = QString::fromUtf8(child.readAll());
  if (out.contains(QStringLiteral("[  SKIPPED ]"))) GTEST_SKIP() << "skipped without OpenGL: " << out.toStdString();
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

TEST_F(VideoTest, DrawsFramesAndFollowsSeeksOnARealDisplay) {
  if (!qEnvironmentVariableIsSet(kChildFlag)) return rerunWithOpenGL();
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
  // Paused first: on a slow machine the four-second clip would otherwise
  // reach its end before the second view comes.
  video->pause();
  video->seek(3000);
  ASSERT_TRUE(waitUntil([&] { return std::abs(video->position() - 3000) < 100; }));
  ASSERT_TRUE(waitUntil([&] { return view->grabFramebuffer() != start; }));
  // A second view takes the one render context over and draws the picture;
  // when it goes, the first one draws it again.
  auto* second = new VideoView(&window);
  second->setGeometry(0, 0, 160, 90);
  second->show();
  second->setController(video);
  ASSERT_TRUE(waitUntil([&] { return drawsPicture(second); })) << "the newer view stays black";
  EXPECT_FALSE(view->hasContext());
  view->setController(video);  // the older one asking again changes nothing
  EXPECT_TRUE(second->hasContext());
  delete second;
  EXPECT_TRUE(waitUntil([&] { return drawsPicture(view); })) << "the older view stays black";
}

// The panel's surface lives on under the full-screen view, and rebuilds
// whenever the video's status changes: the full-screen view shows the
// picture all the while it is open, and the panel shows it again after.
TEST_F(VideoTest, TheFullScreenViewShowsTheVideoAndThePanelShowsItAgainAfter) {
  if (!qEnvironmentVariableIsSet(kChildFlag)) return rerunWithOpenGL();
  if (!QOpenGLContext().create()) GTEST_SKIP() << "no OpenGL on this display";
  Typography::init();
  Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::dark), false);
  // Long enough that a loaded machine is still inside it when the panel
  // takes the picture back (a 4 s clip could end in between, and an ended
  // video draws black).
  constexpr int kSeconds = 60;
  const QString tone = dir.filePath(QStringLiteral("tone.wav"));
  ASSERT_TRUE(lumo::test::makeSine(tone, kSeconds));
  const QString longClip = dir.filePath(QStringLiteral("long_clip.mp4"));
  ASSERT_TRUE(makeClip(longClip, kSeconds));
  play_service::player().setSource(tone);
  ASSERT_TRUE(waitUntil([&] { return play_service::player().playing(); }));
  surfaces->open(longClip);
  library::videoStatusProvider().set(library::VideoStatus::show);
  library::openListProvider().set(true);

  QWidget window;
  window.resize(1124, 760);
  auto* panel = new VideoWidget(&window);
  panel->setGeometry(40, 40, 480, 270);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(waitUntil([&] { return drawsPicture(panel->view()); })) << "the panel stays black";

  // The enlarge button: the full-screen route over the page, then the status.
  auto* full = new FullScreen(&window);
  full->setGeometry(window.rect());
  full->show();
  library::videoStatusProvider().set(library::VideoStatus::fullscreen);
  auto fullView = [&] { return full->findChild<VideoView*>(); };
  ASSERT_NE(fullView(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return drawsPicture(fullView()); })) << "the full-screen view stays black";
  // The panel rebuilds on every change it watches: the picture stays where it is.
  library::openListProvider().set(false);
  library::openListProvider().set(true);
  QTest::qWait(300);
  EXPECT_TRUE(drawsPicture(fullView())) << "the panel took the picture back";
  const QImage shown = fullView()->grabFramebuffer();
  shown.save(qEnvironmentVariable("LUMO_BUILD_DIR") + QStringLiteral("/screens/video_full_screen.png"));

  // Leaving: the status first, then the route's page goes.
  library::videoStatusProvider().set(library::VideoStatus::show);
  delete full;
  EXPECT_TRUE(waitUntil([&] { return drawsPicture(panel->view()); })) << "the panel stays black after full screen";
  EXPECT_TRUE(waitUntil([&] { return VideoSurfaces::current()->position() > 0; }))
      << "the video stopped playing with the handover";
  library::openListProvider().set(false);
}

}  // namespace
