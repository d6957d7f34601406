/*
 * Checks the panel at the right edge of the window, which is a narrow strip when closed and shows
 * queue, cover and buttons when open. The tests switch it through library::openListProvider, let
 * the animation end and then read geometry and visibility. The heart is followed through the
 * database and the emptied queue through a playing track, so those results are waited for. The
 * centring of the button row is checked on the bare function, without a widget.
 */
#include "ui/screens/now_playing/playlist_page.h"

#include "ui/screens/now_playing/playop_widget.h"
#include "ui/screens/now_playing/play_seek_widget.h"
#include "ui/kit/material/text.h"
#include "ui/kit/material/button.h"
#include "ui/screens/now_playing/playlist_view.h"
#include "play_list_fixture.h"
#include "support/manual_animation_clock.h"
#include "support/wait_until.h"

#include <QHBoxLayout>
#include <QTest>

namespace {

using lumo::test::waitUntil;

class PlayListPageTest : public lumo::test::PlayListFixture {
 protected:
  void SetUp() override {
    PlayListFixture::SetUp();
    // As the window places it: the right end of a row.
    host = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(host.get());
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare width, so the panel's own width can be measured.
    row->addStretch(1);
    panel = new PlayListPage;
    // Adding it to the row makes the panel a child of the host, so resetting the host deletes it
    // as well.
    row->addWidget(panel);
    host->resize(900, 700);
    host->show();
  }
  void TearDown() override {
    host.reset();
    PlayListFixture::TearDown();
  }
  // True at once when no animation runs, so the change that starts one has to come first.
  bool settled() { return waitUntil([&] { return !panel->isRunning(); }); }
  std::unique_ptr<QWidget> host;
  PlayListPage* panel = nullptr;
};

TEST_F(PlayListPageTest, ClosedItIsAThirtySixPixelStripOfFiveButtonsStandingUp) {
  lumo::playListProvider().notifier().set(tracks("AB"), false);
  EXPECT_EQ(panel->width(), 36);
  EXPECT_FALSE(panel->queue()->isVisible());
  EXPECT_FALSE(panel->overlay()->isVisible());
  // One column: same x, 44 px apart, the last at the bottom.
  for (int k = 0; k < 5; ++k) {
    const QRect g = panel->buttonAt(k)->geometry();
    EXPECT_EQ(g.size(), QSize(36, 36));
    EXPECT_EQ(g.left(), 0);
    // QRect::bottom() lies one above the real edge, hence the + 1. The fifth button ends at the
    // panel's height, the first 176 px higher.
    EXPECT_EQ(g.bottom() + 1, panel->height() - 44 * (4 - k));
  }
  snapshot(host.get(), "panel_strip");
}

TEST_F(PlayListPageTest, OpenItIsThePanelWidthWithTheButtonsInARowUnderTheCover) {
  lumo::playListProvider().notifier().set(tracks("ABCDE"), false);
  lumo::playProvider().set(lumo::playListProvider().read()[0]);
  library::openListProvider().set(true);
  ASSERT_TRUE(settled());
  EXPECT_EQ(panel->width(), 248);
  EXPECT_TRUE(panel->queue()->isVisible());
  EXPECT_TRUE(panel->overlay()->isVisible());
  // A square as wide as the panel, resting on its bottom edge: in a panel 700 px high it starts at
  // 452.
  EXPECT_EQ(panel->overlay()->geometry(), QRect(0, panel->height() - 248, 248, 248));
  // Left to right: queue, previous, play, next, favourite, on one line.
  int lastX = -1;
  for (int k = 0; k < 5; ++k) {
    const QRect g = panel->buttonAt(k)->geometry();
    EXPECT_EQ(g.center().y(), panel->buttonAt(0)->geometry().center().y());
    EXPECT_GT(g.left(), lastX);
    lastX = g.left();
  }
  snapshot(host.get(), "panel_open");
}

TEST_F(PlayListPageTest, ASecondPressMidWayTurnsTheAnimationRoundAndTheQueueNeverShowsEarly) {
  sAnimateSpeed().set(0);  // still 200 ms
  // Stopped part-way on an animation clock of its own: on a busy machine a
  // real 200 ms can pass between two looks.
  lumo::test::ManualAnimationClock clock;
  library::openListProvider().set(true);
  clock.advanceBy(0);
  clock.advanceBy(60);
  // After 60 of the 200 ms the panel is visibly on its way but not open, so the next switch meets
  // a running animation.
  ASSERT_GT(panel->raw(), 0.2);
  EXPECT_FALSE(panel->queue()->isVisible());
  const double turnedAt = panel->raw();
  library::openListProvider().set(false);
  // At most 20 steps of 20 ms, twice the full length, so a panel that never comes to rest fails
  // the test instead of hanging it.
  for (int k = 0; k < 20 && panel->isRunning(); ++k) clock.advanceBy(20);
  ASSERT_TRUE(settled());
  EXPECT_EQ(panel->raw(), 0.0);
  // Proves that the turn came before the panel was fully open.
  EXPECT_LT(turnedAt, 1.0);
  EXPECT_FALSE(panel->queue()->isVisible());
  EXPECT_EQ(panel->width(), 36);
}

TEST_F(PlayListPageTest, TheHeartFollowsTheStoredFlagAndIsInertWithoutATrack) {
  auto favoriteShown = [&] { return panel->favoriteButton()->property("favorite").toBool(); };
  // The empty track: nothing is stored.
  panel->favoriteButton()->click();
  EXPECT_FALSE(favoriteShown());
  // A click without a track must not leave a row behind under hash -1.
  const auto stored = lumo::test::runTask(Database::instance().selectAudios(QStringLiteral("\"hash\" = -1")));
  EXPECT_TRUE(stored.isEmpty());

  lumo::playProvider().set(track("A"));
  panel->favoriteButton()->click();
  // The heart shows the stored flag, which may arrive after the click has returned, so both
  // directions are waited for.
  ASSERT_TRUE(waitUntil([&] { return favoriteShown(); }));
  panel->favoriteButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !favoriteShown(); }));
}

// The last track leaves the queue while it plays: the player stops, the
// panel says "No Playing" on one line and the time is back at the start.
TEST_F(PlayListPageTest, AnEmptiedQueueSaysNoPlayingOnOneLineAndTheTimeGoesBackToZero) {
  library::openListProvider().set(true);
  ASSERT_TRUE(settled());
  Audio a = track("A");
  // Four seconds instead of the helper's one: the elapsed time leaves 00:00 only after a full
  // second, and the track must still be playing then.
  ASSERT_TRUE(lumo::test::makeSine(*a.file, 4.0));
  play_service::updatePlayList({a}, 0);
  PlaySeekWidget* seek = panel->overlay()->seek();
  ASSERT_TRUE(waitUntil([&] { return seek->elapsedText() != QStringLiteral("00:00"); }, 20000));

  play_service::removeFromPlaylist(0);
  // The player is idle as soon as the removal returns; the texts follow later and need the waits
  // below.
  EXPECT_EQ(play_service::player().processingState(), lumo::ProcessingState::idle);
  ASSERT_TRUE(waitUntil([&] { return seek->elapsedText() == QStringLiteral("00:00"); }))
      << "the time of the stopped track stays: " << seek->elapsedText().toStdString();
  EXPECT_EQ(seek->remainingText(), QStringLiteral("-00:00"));

  ASSERT_TRUE(waitUntil([&] { return panel->queue()->emptyView()->isVisible(); }));
  auto* text = panel->queue()->emptyView()->findChild<kit::Text*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("No Playing"));
  EXPECT_LE(text->width(), panel->width());
  // Asks for the line breaks at the width the text really has, so a wrapped "No" and "Playing"
  // would show up as two entries.
  EXPECT_EQ(text->linesFor(text->width()), QStringList{QStringLiteral("No Playing")});
  snapshot(host.get(), "panel_emptied");
}

TEST(PlayListPageMath, TheRowIsCentredForAnyPanelWidth) {
  for (double w : {248.0, 300.0, 360.0}) {
    // At this angle the buttons lie in a row. If it is centred, the first and last are equally far
    // from the middle, so their mean x is 124 for a panel of 248.
    const double r = -M_PI / 2;
    const QPointF first = playlist_page::buttonCentre(0, r, w, 700, w);
    const QPointF last = playlist_page::buttonCentre(4, r, w, 700, w);
    EXPECT_NEAR((first.x() + last.x()) / 2, w / 2, 1e-6) << w;
    EXPECT_NEAR(first.y(), last.y(), 1e-6) << w;
  }
}

}  // namespace
