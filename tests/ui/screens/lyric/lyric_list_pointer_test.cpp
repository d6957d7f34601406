// The lyric list in a real window on a private X server, driven by the
// pointer: the tap area under the pointer comes with Enter and moves, goes
// with Leave, and a click seeks to the line under it. The list paints its
// lines itself, so the tap area follows the pointer's position, not child
// widgets' Enter and Leave.

#include "ui/screens/lyric/lyric_view.h"

#include "ui/screens/lyric/lyric_fixture.h"
#include "library/audio_files.h"
#include "support/private_display.h"
#include "support/wait_until.h"

#include <QTest>

using namespace lyric_test;
using lumo::test::waitUntil;

namespace {

class LyricListPointerTest : public LyricScreenTest {
 protected:
  void SetUp() override {
    LyricScreenTest::SetUp();
    lumo::playWidthProvider().set(400);
    lyric_view::currentLyricIndex() = 0;
  }
  void pointTo(QPoint at) {
    QTest::mouseMove(view.get(), at);
    ASSERT_TRUE(waitUntil([&] { return view->mapFromGlobal(QCursor::pos()) == at; }));
  }
  std::unique_ptr<LyricView> view;
};

TEST_F(LyricListPointerTest, TheTapAreaFollowsThePointerAndAClickSeeksToItsLine) {
  if (!lumo::test::onPrivateDisplay()) return lumo::test::rerunOnPrivateDisplay();
  QTemporaryDir audio;
  const QString file = audio.filePath(QStringLiteral("twenty.wav"));
  ASSERT_TRUE(lumo::test::makeSine(file, 20.0));
  auto& player = play_service::player();
  player.setSource(file);
  ASSERT_TRUE(waitUntil([&] { return player.duration().has_value(); }));
  player.pause();
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(
      QStringLiteral("[00:00.00]zero\n[00:05.00]five\n[00:10.00]ten\n[00:15.00]fifteen"), lumo::lyricSeparator())));

  view = std::make_unique<LyricView>();
  view->resize(700, 600);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  ASSERT_TRUE(waitUntil([&] { return view->lineCount() == 4 && !view->isScrolling(); }));

  // Onto line 1, then line 2: the tap area and the hand go with the pointer.
  for (int row : {1, 2}) {
    SCOPED_TRACE(row);
    pointTo(view->rowRect(row).center());
    ASSERT_TRUE(waitUntil([&] { return view->hoveredRow() == row; }));
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
  }
  // Into the room above the lines: no tap area, no hand.
  pointTo(QPoint(350, 5));
  ASSERT_TRUE(waitUntil([&] { return view->hoveredRow() == -1; }));
  EXPECT_NE(view->cursor().shape(), Qt::PointingHandCursor);
  // Out of the window: Leave takes the tap area away.
  pointTo(view->rowRect(1).center());
  ASSERT_TRUE(waitUntil([&] { return view->hoveredRow() == 1; }));
  QTest::mouseMove(view.get(), QPoint(-50, -50));
  ASSERT_TRUE(waitUntil([&] { return view->hoveredRow() == -1; }));

  // A click, through the window as the X server gives it, on line 2.
  const QPoint at = view->rowRect(2).center();
  pointTo(at);
  QTest::mousePress(view->windowHandle(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(view->windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(view->tapLock());
  ASSERT_TRUE(waitUntil([&] { return std::abs(player.position() - 10000) < 200; })) << player.position();
  EXPECT_EQ(lyric_view::currentLyricIndex(), 2);
  ASSERT_TRUE(waitUntil([&] { return view->currentRow() == 2; }));
  player.stop();
  view.reset();
}

}  // namespace
