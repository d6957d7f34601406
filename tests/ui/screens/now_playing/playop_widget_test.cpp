/*
 * Drives a 248 by 248 PlayOpWidget with synthetic pointer events, button clicks and provider
 * writes, then checks visibility, geometry, routes and repaint cost. The video status provider
 * works in both directions: tests write it to open or close the video area, and read it back after
 * a click to see what the button did. Hover and reveal are polled until they reach their end
 * values, because the checks that follow depend on them.
 */
#include "ui/screens/now_playing/playop_widget.h"

#include "ui/shared/routers/router.h"
#include "ui/screens/now_playing/play_seek_widget.h"
#include "ui/screens/tracks/components_fixture.h"
#include "ui/kit/material/button.h"
#include "support/ink.h"
#include "support/wait_until.h"

#include <QTest>

namespace {

using lumo::test::waitUntil;
using library::VideoStatus;

class PlayOpTest : public lumo::test::ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    // Tests read the current route name after a click, so both routers must start from their reset
    // state.
    rootRouter().reset();
    router().reset();
    op = std::make_unique<PlayOpWidget>();
    op->resize(248, 248);
    op->show();
  }
  void TearDown() override {
    // The widget goes first, while everything the base fixture set up still exists.
    op.reset();
    ComponentsFixture::TearDown();
  }
  void hover(bool in) {
    QEvent e(in ? QEvent::Enter : QEvent::Leave);
    if (in) {
      // Qt 6 delivers Enter as a QEnterEvent carrying positions, so a plain QEvent would not do
      // here; Leave has no such class.
      QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
      QCoreApplication::sendEvent(op.get(), &enter);
    } else {
      QCoreApplication::sendEvent(op.get(), &e);
    }
    ASSERT_TRUE(waitUntil([&] { return op->hover() == (in ? 1.0 : 0.0); }));
  }
  std::unique_ptr<PlayOpWidget> op;
};

TEST_F(PlayOpTest, ButtonsShowOnlyWhileThePointerIsOverTheCover) {
  EXPECT_FALSE(op->scrapeButton()->isVisible());
  EXPECT_FALSE(op->enlargeButton()->isVisible());
  snapshot(op.get(), "cover_overlay_idle");
  hover(true);
  EXPECT_TRUE(op->scrapeButton()->isVisible());
  EXPECT_EQ(op->scrapeButton()->pos(), QPoint(8, 8));
  // QRect::right() is left + width - 1, so an 8 pixel margin in a 248 pixel cover ends at 239, not
  // 240.
  EXPECT_EQ(op->enlargeButton()->geometry().right(), 248 - 8 - 1);
  snapshot(op.get(), "cover_overlay_hover");
  hover(false);
  EXPECT_FALSE(op->enlargeButton()->isVisible());
}

TEST_F(PlayOpTest, TheVideoAreaOpensFromAThreeToOneBandToSixteenByNine) {
  EXPECT_NEAR(op->videoArea().height(), 248.0 / 3, 1e-6);
  EXPECT_EQ(op->video(), nullptr);  // removed at 0, and its sync with it
  library::videoStatusProvider().set(VideoStatus::show);
  ASSERT_TRUE(waitUntil([&] { return op->reveal() == 1.0; }));
  // The height grows from about 82.67 at reveal 0 to 139.5 at reveal 1, with the width staying
  // 248.
  EXPECT_NEAR(op->videoArea().height(), 248.0 * 9 / 16, 1e-6);
  EXPECT_NE(op->video(), nullptr);
  snapshot(op.get(), "cover_overlay_video_shown");
  library::videoStatusProvider().set(VideoStatus::hide);
  ASSERT_TRUE(waitUntil([&] { return op->reveal() == 0.0; }));
  EXPECT_EQ(op->video(), nullptr);
}

TEST_F(PlayOpTest, EnlargeOpensTheFullScreenViewOnlyWhileTheVideoShows) {
  hover(true);
  op->enlargeButton()->click();
  EXPECT_EQ(rootRouter().currentState().name, QStringLiteral("lyric"));
  // Without this reset the next check could not tell the second click's route from the first
  // one's.
  rootRouter().reset();
  library::videoStatusProvider().set(VideoStatus::show);
  op->enlargeButton()->click();
  EXPECT_EQ(rootRouter().currentState().name, QStringLiteral("full_screen"));
  EXPECT_EQ(library::videoStatusProvider().read(), VideoStatus::fullscreen);
  op->scrapeButton()->click();
  // Scraping goes through router(), while the two enlarge routes above went through rootRouter().
  EXPECT_EQ(router().currentState().name, QStringLiteral("scrape"));
}

TEST_F(PlayOpTest, OnlyBilibiliTracksHaveTheVideoToggle) {
  EXPECT_EQ(op->videoButton(), nullptr);
  Audio bili = Audio::empty();
  bili.title = QStringLiteral("视频");
  bili.sourceType = 1;
  lumo::playProvider().set(bili);
  ASSERT_NE(op->videoButton(), nullptr);
  hover(true);
  op->videoButton()->click();
  EXPECT_EQ(library::videoStatusProvider().read(), VideoStatus::show);
  // The button is looked up again after the status change instead of keeping the earlier pointer.
  ASSERT_TRUE(waitUntil([&] { return op->videoButton() != nullptr; }));
  op->videoButton()->click();
  EXPECT_EQ(library::videoStatusProvider().read(), VideoStatus::hide);
}

TEST_F(PlayOpTest, TheFrostedBackdropIsBlurredOncePerCoverAndSize) {
  op->grab();
  // Counted relative to the first grab, so blurs made while the widget was being shown do not
  // matter.
  const int once = op->blurCount();
  for (int i = 0; i < 5; ++i) op->grab();
  EXPECT_EQ(op->blurCount(), once);
  op->resize(300, 300);
  op->grab();
  EXPECT_EQ(op->blurCount(), once + 1);
}

// A track without a cover under the dark theme: the frost over the light
// placeholder is light, and the dark theme's light text vanished into it.
TEST_F(PlayOpTest, WithoutACoverInTheDarkThemeTheTitleAndTimesStandOut) {
  const AppTheme before = Theme::current();
  Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::dark), false);
  Audio a = Audio::empty();
  a.title = QStringLiteral("没有封面的歌");
  a.artist = QStringLiteral("歌手");
  lumo::playProvider().set(a);
  lumo::playerDurationProvider().set(180000);
  lumo::playerPositionProvider().set(65000);
  QCoreApplication::processEvents();
  PlaySeekWidget* seek = op->seek();
  const QRect block = seek->geometry();
  // The slider takes the lowest 28 pixels and the times the 20 above it: with a lower edge at 240,
  // the times start at 192 and the title area ends there.
  const int timeTop = block.bottom() + 1 - 28 - 20;  // above the slider
  const double title = lumo::test::inkContrast(op.get(), seek, QRect(block.left(), block.top(), block.width(), timeTop - block.top()));
  const double times = lumo::test::inkContrast(op.get(), seek, QRect(block.left(), timeTop, block.width(), 20));
  snapshot(op.get(), "cover_overlay_dark_no_cover");
  // The theme is shared by the whole process, so it is restored once the pixels are measured and
  // before any check reports.
  Theme::instance().apply(before, false);
  EXPECT_GE(title, 4.5) << "title and artist";
  EXPECT_GE(times, 3.0) << "elapsed and remaining time";
}

}  // namespace
