// The lyric page's queue panel in a real window on a private X server,
// driven by the pointer: the pointer leaving the open panel closes it from
// inside the panel's own Leave, and Qt must still find live widgets.

#include "ui/screens/lyric/lyric_page.h"

#include "ui/screens/lyric/lyric_fixture.h"
#include "ui/screens/lyric/lyrics_button.h"
#include "ui/screens/now_playing/playlist_button.h"
#include "ui/shared/routers/router.h"
#include "ui/kit/material/button.h"
#include "playback/play_link.h"
#include "support/wait_until.h"
#include "support/private_display.h"

#include <QTest>

using namespace lyric_test;
using lumo::test::waitUntil;
using playlist_button::playlistOverlayEntryProvider;

namespace {

class QueuePanelTest : public LyricScreenTest {
 protected:
  void SetUp() override {
    LyricScreenTest::SetUp();
    lumo::playWidthProvider().set(300);
    rootRouter().reset();
  }
  void TearDown() override {
    page.reset();
    playlist_button::removeOverlay();
    lyrics_button::removeOverlay();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    lumo::playListProvider().notifier().set({}, false);
    LyricScreenTest::TearDown();
  }

  static QList<Audio> queue(const QString& names) {
    QList<Audio> list;
    for (const QChar c : names) {
      Audio a = Audio::empty();
      a.id = c.unicode();
      a.hash = 1000 + c.unicode();
      a.title = QString(c);
      a.artist = QStringLiteral("歌手 ") + c;
      list << a;
    }
    return list;
  }
  static PlaylistOverlayEntry* panel() {
    return qobject_cast<PlaylistOverlayEntry*>(playlistOverlayEntryProvider().read().data());
  }

  // The pointer to `at` in the page, Enter and Leave coming from the X server.
  void pointTo(QPoint at) {
    QTest::mouseMove(page.get(), at);
    ASSERT_TRUE(waitUntil([&] { return page->mapFromGlobal(QCursor::pos()) == at; }));
    QWidget* under = page->childAt(at);
    ASSERT_TRUE(waitUntil([&] { return !under || under->underMouse(); }));
  }
  // A left click where the pointer is, through the window as the X server's would come.
  void clickAt(QPoint at) {
    QTest::mousePress(page->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(page->windowHandle(), Qt::LeftButton, {}, at);
  }
  QPoint centreOf(QWidget* w) const { return w->mapTo(page.get(), w->rect().center()); }

  std::unique_ptr<LyricsPage> page;
};

TEST_F(QueuePanelTest, ThePointerOntoTheOpenQueueAndOffItClosesItWithoutACrash) {
  if (!lumo::test::onPrivateDisplay()) return lumo::test::rerunOnPrivateDisplay();
  lumo::playListProvider().notifier().set(queue(QStringLiteral("ABCDEF")), false);
  page = std::make_unique<LyricsPage>();
  page->resize(1124, 760);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  auto* chooser = page->opWidget()->findChild<PlaylistButton*>();
  ASSERT_NE(chooser, nullptr);

  pointTo(centreOf(chooser->button()));
  clickAt(centreOf(chooser->button()));
  ASSERT_TRUE(chooser->isOpen());
  ASSERT_TRUE(waitUntil([] { return panel() && panel()->queue() != nullptr; }));

  const QRect shown = panel()->geometry();
  pointTo(shown.center());
  ASSERT_TRUE(panel()->underMouse());
  // Off the panel, to its right: it closes.
  pointTo(QPoint(shown.right() + 100, shown.center().y()));
  ASSERT_TRUE(waitUntil([] { return playlistOverlayEntryProvider().read() == nullptr; }));
  EXPECT_FALSE(chooser->isOpen());
}

}  // namespace
