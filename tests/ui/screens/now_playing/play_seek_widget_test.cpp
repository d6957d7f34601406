/*
 * Checks the seek block from two sides: its free functions with plain numbers, and the widget with
 * mouse events and provider changes. The providers carry the track, duration, position and lyric,
 * and the drop test fills them before it builds the widget. A drop there picks a target time,
 * seeks to it and then keeps the slider where it was released until two seconds have passed on the
 * manual clock.
 */
#include "ui/screens/now_playing/play_seek_widget.h"

#include "ui/screens/tracks/components_fixture.h"
#include "support/manual_clock.h"
#include "support/wait_until.h"

#include <QTest>

namespace {

using namespace play_seek_widget;
using lumo::test::waitUntil;

// Lines ten seconds apart leave room for drops within, exactly at and beyond the five-second
// limit.
const QString kLyric = QStringLiteral("[00:10.00]one\n[00:20.00]two\n[00:30.00]three\n[00:40.00]four\n");

class PlaySeekTest : public lumo::test::ComponentsFixture {};

struct DropCase {
  const char* name;
  bool withLyric;
  qint64 positionMs;  // where the player stands
  qint64 draggedMs;   // the last position given while dragging
  double v;           // the value released at
  qint64 expected;
};

TEST_F(PlaySeekTest, DragEndSeeksByTheLyricRules) {
  const qint64 duration = 60000;
  // Without a lyric 0.123456789 of 60000 ms is 7407.4, rounded to 7407. With one, 24000 is 4000
  // past the line at 20000 and snaps to it, while 27000 is 7000 past it and stays. From 50000 back
  // to 18000 the following line, 20000, is taken; behind 43000 no line follows, so 40000 is kept.
  const DropCase cases[] = {
      {"no lyric: exactly the dropped time", false, 0, 7407, 7407.0 / 60000, 7407},
      {"no lyric: rounded to the millisecond", false, 0, 0, 0.123456789, 7407},
      {"4 s after a line start snaps to it", true, 0, 24000, 0.4, 20000},
      {"5 s after a line start does not", true, 0, 25000, 25000.0 / 60000, 25000},
      {"a line farther than 5 s is no line", true, 0, 27000, 0.45, 27000},
      {"backwards takes the following line", true, 50000, 18000, 0.3, 20000},
      {"backwards past the last line keeps it", true, 59000, 43000, 43000.0 / 60000, 40000},
  };
  for (const auto& c : cases) {
    auto tool = c.withLyric ? lyricOf(kLyric) : lumo::LyricTool::empty();
    // The tool has to stand at the dragged position first, since dragEndTarget is not given that
    // position itself.
    tool->set(c.draggedMs);
    EXPECT_EQ(dragEndTarget(c.v, duration, c.positionMs, *tool), c.expected) << c.name;
  }
}

// Divisions are whole seconds and need a lyric: 60500 ms gives 60, 999 ms gives 0. With the flag
// false the value is position over duration, 30000 / 60000 = 0.5; with it true the given 0.9 wins.
// A position past the end gives 0, not 1.
TEST_F(PlaySeekTest, SliderValueAndDivisions) {
  auto lyric = lyricOf(kLyric);
  auto none = lumo::LyricTool::empty();
  EXPECT_EQ(divisions(*none, 60000), 0);
  EXPECT_EQ(divisions(*lyric, 60500), 60);
  EXPECT_EQ(divisions(*lyric, 999), 0);
  EXPECT_EQ(sliderValue(false, 0.9, 30000, 60000), 0.5);
  EXPECT_EQ(sliderValue(true, 0.9, 30000, 60000), 0.9);
  EXPECT_EQ(sliderValue(false, 0.9, 70000, 60000), 0.0);  // position beyond the duration
  EXPECT_EQ(sliderValue(false, 0.9, 0, 0), 0.0);
  EXPECT_EQ(getPlayerPositionValue(100, 0), 0.0);
}

TEST_F(PlaySeekTest, ZeroDurationShowsZeroesAndDropsAtZero) {
  PlaySeekWidget w;
  w.resize(216, 120);
  EXPECT_EQ(w.slider()->value(), 0.0);
  EXPECT_EQ(w.elapsedText(), "00:00");
  EXPECT_EQ(w.remainingText(), "-00:00");
  EXPECT_EQ(dragEndTarget(0.7, 0, 0, *lumo::LyricTool::empty()), 0);
}

TEST_F(PlaySeekTest, ADropSeeksPlayerAndVideoAndHoldsTheValueForTwoSeconds) {
  // Made before the widget, so that the two-second hold is counted on this clock.
  lumo::test::ManualClock clock(lumo::test::ManualClock::withDebouncer);
  Audio a = Audio::empty();
  a.title = QStringLiteral("晴天");
  a.artist = QStringLiteral("周杰伦");
  lumo::playProvider().set(a);
  lumo::playerDurationProvider().set(60000);
  lumo::playerPositionProvider().set(15000);
  lumo::lyricProvider().set(lyricOf(kLyric));
  PlaySeekWidget w;
  w.resize(216, 120);
  w.show();
  EXPECT_EQ(w.slider()->divisions(), 60);
  EXPECT_EQ(w.elapsedText(), "00:15");
  EXPECT_EQ(w.remainingText(), "-00:45");
  EXPECT_EQ(w.titleText(), QStringLiteral("晴天"));
  EXPECT_FALSE(w.artistRect().isEmpty());

  SeekSlider* s = w.slider();
  // The usable track starts 6 px in from either side, so 0 maps to 6 and 1 to the width less 6.
  const auto xOf = [s](double v) { return int(std::lround(6 + v * (s->width() - 12))); };
  const int y = s->height() - 14;
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(xOf(0.1), y));
  QTest::mouseMove(s, QPoint(xOf(23.0 / 60), y));
  EXPECT_TRUE(w.isDragging());
  snapshot(&w, QStringLiteral("seek_block_dragging"));
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(xOf(23.0 / 60), y));
  // 23 s lies 3 s after the line at 20 s: both seek to its start.
  EXPECT_EQ(video->calls.filter("seek").value(0), "seek 20000");
  // The mouse position is rounded to a pixel, yet the value is exact because the slider snaps to
  // one of its 60 divisions. It stays at the released 23 s, not at the 20 s that was sought.
  EXPECT_NEAR(sliderProvider().read(), 23.0 / 60, 1e-9);

  // The player has not caught up yet: the slider keeps the dropped value.
  lumo::playerPositionProvider().set(15500);
  QCoreApplication::processEvents();
  // At 1999 ms the drop still holds; one millisecond more ends it and the slider goes to the
  // player's 15500 / 60000.
  clock.advance(1999);
  EXPECT_TRUE(w.isDragging());
  EXPECT_NEAR(s->value(), 23.0 / 60, 1e-9);
  clock.advance(1);
  EXPECT_FALSE(w.isDragging());
  EXPECT_NEAR(s->value(), 15500.0 / 60000, 1e-9);
}

TEST_F(PlaySeekTest, TheTitleGivesWayWhileTheVideoShows) {
  PlaySeekWidget w;
  w.resize(216, 120);
  EXPECT_EQ(w.titleScale(), 1.0);
  library::videoStatusProvider().set(library::VideoStatus::show);
  ASSERT_TRUE(waitUntil([&] { return w.titleScale() == 0.0; }));
  library::videoStatusProvider().set(library::VideoStatus::hide);
  ASSERT_TRUE(waitUntil([&] { return w.titleScale() == 1.0; }));
}

}  // namespace
