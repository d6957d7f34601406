/*
 * Drives the full-screen view by wheel, mouse buttons and its seek bar, and checks what reaches
 * the volume, the route, the video status and the player. Delays such as the volume display's run
 * on a manual clock, so a test can stop one millisecond short of a deadline; fades and the player
 * run in real time and are polled with waitUntil. The route, volume and video status live outside
 * the view, so SetUp or the test sets them before use. open() has to come before wheel(), which
 * sends its event to the current view.
 */
#include "ui/screens/lyric/full_screen.h"

#include "ui/shared/routers/router.h"
#include "ui/screens/now_playing/play_seek_widget.h"
#include "ui/screens/lyric/pointer_fade.h"
#include "library/audio_files.h"
#include "library/library_state.h"
#include "playback/volume.h"

#include "ui/screens/lyric/lyric_fixture.h"
#include "support/manual_clock.h"
#include "support/wait_until.h"

#include <QTest>
#include <QWheelEvent>

using namespace lyric_test;
using lumo::test::waitUntil;

namespace {

class FullScreenTest : public LyricScreenTest {
 protected:
  void SetUp() override {
    LyricScreenTest::SetUp();
    // The size checks rest on this width: the bar is 300 wide and the cover 300 by 300.
    lumo::playWidthProvider().set(300);
    rootRouter().reset();
    lumo::showVolumeProvider().set(false);
  }
  void TearDown() override {
    // The view goes first, so it does not outlive the player that the base TearDown disposes of.
    view.reset();
    LyricScreenTest::TearDown();
  }
  // The fixture keeps ownership; the returned pointer is good until the next open() or
  // view.reset().
  FullScreen* open() {
    view = std::make_unique<FullScreen>();
    grab(view.get(), {1124, 760});
    return view.get();
  }
  void wheel(int dy) {
    // `dy` is the angle delta, where 120 is one notch of a common wheel; the pixel delta is left
    // empty.
    QWheelEvent e(QPointF(500, 300), QPointF(500, 300), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &e);
  }
  lumo::test::ManualClock clock{lumo::test::ManualClock::withDebouncer};
  std::unique_ptr<FullScreen> view;
};

TEST_F(FullScreenTest, WheelStepsTheVolumeAndShowsItUntilOneSecondAfterTheLastStep) {
  struct Case {
    double start;
    int steps;
    int dy;
    double end;
  };
  // One notch is worth 5: 50 + 3 x 5 = 65 and 50 - 2 x 5 = 40. The other two cases run into the
  // limits: 90 + 15 stops at 100 and 3 - 5 stops at 0.
  const Case cases[] = {{50, 3, 120, 65}, {90, 3, 120, 100}, {50, 2, -120, 40}, {3, 1, -120, 0}};
  open();
  auto& volume = lumo::volumeProvider().notifier();
  for (const auto& c : cases) {
    volume.setVolume(std::nullopt, c.start);
    // A case must not start muted, or the display would read 0% whatever the volume is.
    if (volume.muted()) volume.toggleMute();
    for (int i = 0; i < c.steps; ++i) {
      wheel(c.dy);
      // The gap of 500 ms is shorter than the second the display stays, so each step has to start
      // that second again.
      clock.advance(500);
    }
    EXPECT_EQ(volume.value(), c.end) << c.start;
    EXPECT_TRUE(view->volumeIndicator()->isShowing());
    EXPECT_EQ(view->volumeIndicator()->text(), QString::number(int(volume.muted() ? 0 : c.end)) + "%");
    // The loop already moved 500 ms past the last step, so this makes 999 ms and the next advance
    // the full second.
    clock.advance(499);
    EXPECT_TRUE(lumo::showVolumeProvider().read());
    clock.advance(1);
    EXPECT_FALSE(lumo::showVolumeProvider().read());
    EXPECT_FALSE(view->volumeIndicator()->isShowing());
  }
}

TEST_F(FullScreenTest, ControlsShowOnMovementAndTheBarHasItsSize) {
  open();
  EXPECT_FALSE(view->bar()->isVisible());
  view->controls()->pointerMoved();
  ASSERT_TRUE(waitUntil([&] { return !view->controls()->isRunning(); }));
  EXPECT_TRUE(view->bar()->isVisible());
  EXPECT_EQ(view->bar()->size(), QSize(300, 80));
  // That is x = 412 and y = 648: centred, with 32 pixels left below the bar.
  EXPECT_EQ(view->bar()->geometry(), QRect((1124 - 300) / 2, 760 - 32 - 80, 300, 80));
  EXPECT_EQ(view->closeButton()->pos(), QPoint(24, 24));
  EXPECT_FALSE(view->showsVideo());
  EXPECT_EQ(view->picture()->size(), QSize(300, 300));
  lumo::showVolumeProvider().set(true);
  ASSERT_TRUE(waitUntil([&] { return view->volumeIndicator()->opacity() >= 1.0; }));
  save(view->grab().toImage(), QStringLiteral("full_screen_cover_controls"));
  clock.advance(2000);
  EXPECT_FALSE(view->controls()->isShowing());
}

TEST_F(FullScreenTest, RightClickAndBackButtonLeaveAndGiveTheVideoBackToItsSurface) {
  for (Qt::MouseButton button : {Qt::RightButton, Qt::BackButton}) {
    rootRouter().reset();
    rootRouter().go(QStringLiteral("full_screen"));
    library::videoStatusProvider().set(library::VideoStatus::fullscreen);
    open();
    QWidget* target = view->childAt(QPoint(500, 300));
    ASSERT_NE(target, nullptr);
    // The event goes straight to the child under the point, so the point must be in that child's
    // coordinates.
    const QPoint at = target->mapFrom(view.get(), QPoint(500, 300));
    QTest::mousePress(target, button, {}, at);
    QTest::mouseRelease(target, button, {}, at);
    clock.advance(200);
    EXPECT_EQ(rootRouter().currentLocation(), QStringLiteral("/")) << int(button);
    EXPECT_EQ(library::videoStatusProvider().read(), library::VideoStatus::show);
    // Dropped before the next round sets the route and the video status again.
    view.reset();
  }
}

TEST_F(FullScreenTest, DragEndSeeksThePlayerItselfSoAPausedPlayerStaysPaused) {
  QTemporaryDir audio;
  const QString file = audio.filePath(QStringLiteral("twenty.wav"));
  ASSERT_TRUE(lumo::test::makeSine(file, 20.0));
  auto& player = play_service::player();
  player.setSource(file);
  // Drag values are fractions of the duration, so the duration must be known before a drag: 0.7 of
  // 20 s is 14 s.
  ASSERT_TRUE(waitUntil([&] { return lumo::playerDurationProvider().read() > 19000; }));
  player.pause();
  open();
  struct Case {
    const char* lyric;
    double v;
    qint64 expected;
  };
  const Case cases[] = {
      {"", 0.5, 10000},                                         // no lyric: the dropped time
      {"[00:05.00]five\n[00:12.00]twelve", 0.7, 12000},         // 14 s: the line 2 s before
      {"[00:05.00]five\n[00:12.00]twelve", 0.875, 17500},       // 17.5 s: 5 whole seconds away
  };
  for (const auto& c : cases) {
    lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(QString::fromUtf8(c.lyric), lumo::lyricSeparator())));
    view->bar()->dragStarted(c.v);
    view->bar()->dragMoved(c.v);
    view->bar()->dragEnded(c.v);
    // The bar still counts as dragging for one second after the drop.
    EXPECT_TRUE(view->bar()->isDragging());
    ASSERT_TRUE(waitUntil([&] { return std::abs(player.position() - c.expected) < 60; }))
        << c.v << " " << player.position();
    EXPECT_FALSE(player.playing()) << c.v;
    // The wait for the seek ran in real time and left the manual clock alone, so the full second
    // is still ahead here.
    clock.advance(999);
    EXPECT_TRUE(view->bar()->isDragging());
    clock.advance(1);
    EXPECT_FALSE(view->bar()->isDragging());
  }
  player.stop();
}

}  // namespace
