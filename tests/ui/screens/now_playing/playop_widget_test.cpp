#include "ui/screens/now_playing/playop_widget.h"

#include "ui/shared/routers/router.h"
#include "ui/screens/now_playing/play_seek_widget.h"
#include "ui/screens/tracks/components_fixture.h"
#include "ui/kit/material/button.h"
#include "support/wait_until.h"

#include <QTest>

namespace {

using lumo::test::waitUntil;
using library::VideoStatus;

class PlayOpTest : public lumo::test::ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    rootRouter().reset();
    router().reset();
    op = std::make_unique<PlayOpWidget>();
    op->resize(248, 248);
    op->show();
  }
  void TearDown() override {
    op.reset();
    ComponentsFixture::TearDown();
  }
  void hover(bool in) {
    QEvent e(in ? QEvent::Enter : QEvent::Leave);
    if (in) {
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
  rootRouter().reset();
  library::videoStatusProvider().set(VideoStatus::show);
  op->enlargeButton()->click();
  EXPECT_EQ(rootRouter().currentState().name, QStringLiteral("full_screen"));
  EXPECT_EQ(library::videoStatusProvider().read(), VideoStatus::fullscreen);
  op->scrapeButton()->click();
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
  ASSERT_TRUE(waitUntil([&] { return op->videoButton() != nullptr; }));
  op->videoButton()->click();
  EXPECT_EQ(library::videoStatusProvider().read(), VideoStatus::hide);
}

TEST_F(PlayOpTest, TheFrostedBackdropIsBlurredOncePerCoverAndSize) {
  op->grab();
  const int once = op->blurCount();
  for (int i = 0; i < 5; ++i) op->grab();
  EXPECT_EQ(op->blurCount(), once);
  op->resize(300, 300);
  op->grab();
  EXPECT_EQ(op->blurCount(), once + 1);
}

}  // namespace
