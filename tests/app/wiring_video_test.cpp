// What start-up connects for videos: the surface of Bilibili tracks.

#include "app/wiring.h"

#include "foundation/storage.h"
#include "ui/screens/now_playing/video_widget.h"
#include "platform/mpv_library.h"
#include "library/library_state.h"
#include "playback/play_service.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Wiring, StartUpInstallsTheVideoSurfaceWithoutOpeningLibmpv) {
  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  const App::Wiring wiring;
  auto* surfaces = dynamic_cast<VideoSurfaces*>(play_service::hooks()->video.get());
  ASSERT_NE(surfaces, nullptr);
  // The play service's open reaches it: a controller is published, and the
  // engine is still not loaded (the first surface that draws opens it).
  play_service::hooks()->video->open(dir.filePath(QStringLiteral("123.mp4")));
  auto* video = qobject_cast<VideoController*>(library::videoProvider().read());
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->file(), dir.filePath(QStringLiteral("123.mp4")));
  EXPECT_FALSE(mpv_library::isOpen());
  play_service::closeVideo();
  EXPECT_EQ(library::videoProvider().read(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
