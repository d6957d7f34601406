// The banner's list chooser in a real window on a private X server, driven
// by the pointer: choosing a list from inside the panel rebuilds the panel's
// buttons under the pointer, and what the pointer does next must still find
// live widgets.

#include "ui/screens/tracks/library_pages_fixture.h"
#include "foundation/timer.h"
#include "ui/kit/material/button.h"
#include "ui/screens/home/banner_widget.h"
#include "ui/screens/home/tracklist_button.h"
#include "support/wait_until.h"
#include "support/private_display.h"

#include <QTest>

namespace {

using namespace lumo::test;
using tracklist_button::tracklistIndexProvider;
using tracklist_button::tracklistOverlayEntryProvider;

class TracklistChooserTest : public LibraryPagesTest {
 protected:
  void SetUp() override {
    LibraryPagesTest::SetUp();
    tracklistIndexProvider().set(0);
    tracklist_button::removeOverlay();
  }
  void TearDown() override {
    tracklist_button::removeOverlay();
    Debouncer::cancel();
    LibraryPagesTest::TearDown();
  }

  // The banner over three lists, in a window the X server shows.
  TracklistButton* showChooser() {
    qint64 hash = 1;
    for (int i = 1; i <= 3; ++i) {
      QList<Audio> tracks;
      for (int k = 0; k < i; ++k, ++hash) tracks.append(track(QStringLiteral("L%1-T%2").arg(i).arg(k + 1), hash));
      runTask(db->insertCategory(QStringLiteral("L%1").arg(i), tracks));
    }
    window->hide();
    window->setAttribute(Qt::WA_DontShowOnScreen, false);
    auto* banner = place(new BannerWidget);
    banner->setGeometry(0, 0, 1000, BannerWidget::kHeight);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TracklistWidget* card = banner->tracklist();
    EXPECT_TRUE(waitUntil([&] { return card->playlists().size() == 3 && card->tracksDelivered(); }));
    return card->chooser();
  }

  static TracklistOverlayEntry* panel() {
    return qobject_cast<TracklistOverlayEntry*>(tracklistOverlayEntryProvider().read().data());
  }

  // The pointer to `at` in the window, Enter and Leave coming from the X server.
  void pointTo(QPoint at) {
    QTest::mouseMove(window.get(), at);
    ASSERT_TRUE(waitUntil([&] { return window->mapFromGlobal(QCursor::pos()) == at; }));
    QWidget* under = window->childAt(at);
    ASSERT_TRUE(waitUntil([&] { return !under || under->underMouse(); }));
  }
  // A left click where the pointer is, through the window as the X server's would come.
  void clickAt(QPoint at) {
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
  }
  QPoint centreOf(QWidget* w) const { return w->mapTo(window.get(), w->rect().center()); }
};

TEST_F(TracklistChooserTest, ChoosingAListInThePanelThenLeavingItClosesItWithoutACrash) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  TracklistButton* chooser = showChooser();
  pointTo(centreOf(chooser));
  clickAt(centreOf(chooser));
  ASSERT_NE(panel(), nullptr);
  ASSERT_TRUE(waitUntil([] { return panel()->isCompleted() && panel()->buttons().size() == 3; }));

  kit::Button* second = panel()->buttons().at(1);
  pointTo(centreOf(second));
  clickAt(centreOf(second));
  EXPECT_EQ(tracklistIndexProvider().read(), 1);

  // Off the panel, below it: it closes.
  pointTo(QPoint(500, 600));
  ASSERT_TRUE(waitUntil([] { return tracklistOverlayEntryProvider().read() == nullptr; }));
  EXPECT_FALSE(chooser->isShown());
}

TEST_F(TracklistChooserTest, ChoosingAListInThePanelThenTappingTheChooserOpensItAgainWithoutACrash) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  TracklistButton* chooser = showChooser();
  pointTo(centreOf(chooser));
  clickAt(centreOf(chooser));
  ASSERT_NE(panel(), nullptr);
  ASSERT_TRUE(waitUntil([] { return panel()->isCompleted() && panel()->buttons().size() == 3; }));

  kit::Button* third = panel()->buttons().at(2);
  pointTo(centreOf(third));
  clickAt(centreOf(third));
  EXPECT_EQ(tracklistIndexProvider().read(), 2);

  // On the way to the chooser the pointer leaves the panel, which closes it;
  // the tap opens it again with the chosen list filled.
  pointTo(centreOf(chooser));
  clickAt(centreOf(chooser));
  EXPECT_TRUE(chooser->isShown());
  ASSERT_TRUE(waitUntil([] { return panel() && panel()->isCompleted() && panel()->buttons().size() == 3; }));
  EXPECT_EQ(panel()->buttons().at(2)->kind(), ButtonType::filled);
}

}  // namespace
