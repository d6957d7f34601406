// What the lyric page repaints while the music moves, in a real window on a
// private X server: the seek block is transparent, so whatever of it
// repaints repaints the page's backdrop under it too. A position report
// (five a second) may repaint only what it changed.

#include "ui/screens/lyric/lyric_page.h"

#include "ui/screens/lyric/lyric_fixture.h"
#include "ui/screens/now_playing/play_seek_widget.h"
#include "ui/kit/material/image.h"
#include "playback/play_link.h"
#include "playback/play_service.h"
#include "support/paint_spy.h"
#include "support/private_display.h"
#include "support/wait_until.h"

#include <QPaintEvent>
#include <QTest>

using namespace lyric_test;
using lumo::test::waitUntil;

namespace {

class LyricPageRepaintTest : public LyricScreenTest {
 protected:
  void SetUp() override {
    LyricScreenTest::SetUp();
    lumo::playWidthProvider().set(300);
    Audio a = Audio::empty();
    a.title = QStringLiteral("晴天");
    a.artist = QStringLiteral("周杰伦");
    lumo::playProvider().set(a);
    lumo::playerDurationProvider().set(240'500);  // the remaining time turns half a second after the elapsed
    lumo::playerPositionProvider().set(61'000);
  }
  void TearDown() override {
    page.reset();
    lumo::playerPositionProvider().set(0);
    lumo::playerDurationProvider().set(0);
    lumo::playProvider().set(Audio::empty());
    LyricScreenTest::TearDown();
  }

  // The backdrop's painted region after the position is set to `ms`, in
  // the seek block's coordinates. The position provider's change reaches
  // the block at once; the paint comes with the next turns of the loop.
  QRegion paintedAfter(qint64 ms) {
    QCoreApplication::processEvents();
    paints.clear();
    lumo::playerPositionProvider().set(ms);
    // A repaint that is due arrives within a few turns; none may be due.
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(20);
    }
    return paints.painted().translated(-seek()->mapTo(page.get(), QPoint(0, 0)));  // the backdrop fills the page
  }
  PlaySeekWidget* seek() const { return page->opWidget()->seek(); }

  std::unique_ptr<LyricsPage> page;
  lumo::test::PaintSpy paints;
};

TEST_F(LyricPageRepaintTest, APositionRepaintsOnlyTheTimesAndTheThumbThatChanged) {
  if (!lumo::test::onPrivateDisplay()) return lumo::test::rerunOnPrivateDisplay();
  ASSERT_FALSE(play_service::playerStatesProvider().read().playing);  // the backdrop stands still
  page = std::make_unique<LyricsPage>();
  page->resize(1124, 760);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  paints.watch(page->background());
  ASSERT_TRUE(waitUntil([&] { return seek()->width() > 200; }));
  const QRect block = seek()->rect();
  const QRect slider = seek()->slider()->geometry();
  // Everything above the time row: the title and the artist.
  const QRect title(0, 0, block.width(), slider.top() - 22);

  struct Case {
    const char* what;
    qint64 ms;
    bool times;  // the texts of the times change
  };
  // A four-minute track over a slider of a few hundred pixels: the thumb
  // moves a pixel every second or two.
  const Case cases[] = {
      {"within the same second", 61'200, false},
      {"the next second", 62'000, true},
      {"within that second again", 62'400, false},
      {"ten seconds on", 72'000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRegion painted = paintedAfter(c.ms) & block;
    const QRect bounds = painted.boundingRect();
    EXPECT_EQ(seek()->elapsedText(), QStringLiteral("01:%1").arg(c.ms / 1000 - 60, 2, 10, QLatin1Char('0')));
    EXPECT_FALSE(painted.intersects(title)) << bounds.y() << " " << bounds.height();
    if (c.times) EXPECT_FALSE(painted.isEmpty());
    // Texts that stay the same are not painted again: at most the thumb
    // moved, and only round it (not the whole slider).
    else EXPECT_TRUE((slider.contains(bounds) && bounds.width() < slider.width() / 4) || painted.isEmpty())
        << bounds.x() << " " << bounds.y() << " " << bounds.width() << "x" << bounds.height();
  }
}

TEST_F(LyricPageRepaintTest, ANewTrackRepaintsTheTitle) {
  if (!lumo::test::onPrivateDisplay()) return lumo::test::rerunOnPrivateDisplay();
  page = std::make_unique<LyricsPage>();
  page->resize(1124, 760);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  paints.watch(page->background());
  ASSERT_TRUE(waitUntil([&] { return seek()->width() > 200; }));
  QCoreApplication::processEvents();
  paints.clear();
  Audio b = Audio::empty();
  b.title = QStringLiteral("稻香");
  b.artist = QStringLiteral("周杰伦");
  lumo::playProvider().set(b);
  ASSERT_TRUE(waitUntil([&] { return seek()->titleText() == QStringLiteral("稻香"); }));
  const QRect title = QRect(seek()->mapTo(page.get(), QPoint(0, 0)), QSize(seek()->width(), 20));
  ASSERT_TRUE(waitUntil([&] { return paints.painted().intersects(title); }));
}

// The backdrop's frames repaint the whole page, the cover with them: the
// cover's tile, shadow and picture are copied as drawn, not drawn again.
TEST_F(LyricPageRepaintTest, ABackdropFrameCopiesTheCoverAsDrawn) {
  if (!lumo::test::onPrivateDisplay()) return lumo::test::rerunOnPrivateDisplay();
  page = std::make_unique<LyricsPage>();
  page->resize(1124, 760);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  kit::Image* cover = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    cover = page->cover()->findChild<kit::Image*>();
    return cover && cover->isLoaded() && cover->drawnCount() > 0;
  }));
  lumo::test::PaintSpy coverPaints(cover);
  const int drawn = cover->drawnCount();
  for (int frame = 0; frame < 3; ++frame) {
    coverPaints.clear();
    page->background()->update();
    ASSERT_TRUE(waitUntil([&] { return coverPaints.painted() == QRegion(cover->rect()); })) << "frame " << frame;
  }
  EXPECT_EQ(cover->drawnCount(), drawn);
}

}  // namespace
