/*
 * Clicks the button that opens the queue in an overlay and checks how long the animation is, where
 * the panel lies and when it goes. A click opens or closes the panel, and a shared provider points
 * at the current one, which is a child of the window. That provider outlives a test, so each test
 * has to take its overlay away at the end.
 */
#include "ui/screens/now_playing/playlist_button.h"

#include "play_list_fixture.h"
#include "support/wait_until.h"

#include <QTest>

namespace {

using lumo::test::waitUntil;
using playlist_button::playlistOverlayEntryProvider;

class PlaylistButtonTest : public lumo::test::PlayListFixture {
 protected:
  void SetUp() override {
    PlayListFixture::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(1124, 760);
    button = new PlaylistButton(window.get());
    button->setGeometry(300, 600, 32, 32);
    window->show();
  }
  void TearDown() override {
    // Removed while the window that holds the panel still exists.
    playlist_button::removeOverlay();
    window.reset();
    PlayListFixture::TearDown();
  }
  int panels() const { return int(window->findChildren<PlaylistOverlayEntry*>().size()); }
  std::unique_ptr<QWidget> window;
  PlaylistButton* button = nullptr;
};

TEST_F(PlaylistButtonTest, TheLengthIsAThirdOfTheAnimationPlusOneHundred) {
  // Fractions are cut: a third of 500 is 166.7, which with 100 gives 266.
  const int expected[] = {100, 133, 200, 266};
  for (int speed = 0; speed < 4; ++speed) {
    sAnimateSpeed().set(speed);
    EXPECT_EQ(button->durationMs(), expected[speed]) << speed;
  }
}

TEST_F(PlaylistButtonTest, OpensBesideTheButtonAndShowsTheQueueOnlyOnceGrown) {
  lumo::playListProvider().notifier().set(tracks("ABC"), false);
  button->click();
  auto* panel = qobject_cast<PlaylistOverlayEntry*>(playlistOverlayEntryProvider().read().data());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->queue(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return panel->queue() != nullptr; }));
  // The button ends at 300 + 32, so 342 leaves a gap of 10 px. The width is the fixture's 248 plus
  // 36, and 48 px stay free above and below.
  EXPECT_EQ(panel->geometry(), QRect(300 + 42, 48, 248 + 36, 760 - 96));
  lumo::test::PlayListFixture::snapshot(window.get(), "queue_overlay");
}

TEST_F(PlaylistButtonTest, ClosingRemovesItTwoHundredMillisecondsLaterAndThereIsNeverASecond) {
  lumo::test::ManualClock clock;
  button->click();
  button->click();  // closing at once
  button->click();  // and open again before it went: the same panel
  EXPECT_EQ(panels(), 1);
  // Far beyond the 200 ms of a removal: the one begun by the second click must have been cancelled
  // by the third.
  clock.advance(500);
  EXPECT_NE(playlistOverlayEntryProvider().read(), nullptr);
  button->click();  // close
  clock.advance(199);
  EXPECT_NE(playlistOverlayEntryProvider().read(), nullptr);
  clock.advance(1);
  EXPECT_EQ(playlistOverlayEntryProvider().read(), nullptr);
  // The provider is empty already, but a widget given to deleteLater stays a child until this
  // event is delivered.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(panels(), 0);
}

}  // namespace
