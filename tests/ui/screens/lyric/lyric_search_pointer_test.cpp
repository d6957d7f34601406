// The lyric page's lyric-search panel in a real window on a private X
// server, with clicks as the X server delivers them: a right click on the
// open panel, its query field included, closes the panel and opens no text
// menu, and leaves the page where it is.

#include "ui/screens/lyric/lyric_page.h"

#include "ui/screens/lyric/lyric_fixture.h"
#include "ui/screens/lyric/lyrics_button.h"
#include "ui/shared/routers/router.h"
#include "support/private_display.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace lyric_test;
using lumo::test::waitUntil;

namespace {

class LyricSearchPointerTest : public LyricScreenTest {
 protected:
  void SetUp() override {
    LyricScreenTest::SetUp();
    lumo::playWidthProvider().set(300);
    rootRouter().reset();
    rootRouter().go(QStringLiteral("lyric"));
  }
  void TearDown() override {
    page.reset();
    lyrics_button::removeOverlay();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rootRouter().reset();
    LyricScreenTest::TearDown();
  }
  static LyricSearchPanel* panel() {
    return qobject_cast<LyricSearchPanel*>(lyrics_button::lyricsOverlayEntryProvider().read().data());
  }
  void rightClickAt(QPoint at) {
    QTest::mouseMove(page.get(), at);
    QTest::mousePress(page->windowHandle(), Qt::RightButton, {}, at);
    QTest::mouseRelease(page->windowHandle(), Qt::RightButton, {}, at);
    QCoreApplication::processEvents();
  }
  std::unique_ptr<LyricsPage> page;
};

TEST_F(LyricSearchPointerTest, ARightClickOnTheOpenPanelClosesItAndOpensNoTextMenu) {
  if (!lumo::test::onPrivateDisplay()) return lumo::test::rerunOnPrivateDisplay();
  page = std::make_unique<LyricsPage>();
  page->resize(1124, 760);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  auto* button = page->findChild<LyricsButton*>();
  ASSERT_NE(button, nullptr);
  for (const char* where : {"field", "panel"}) {
    SCOPED_TRACE(where);
    button->choose();
    ASSERT_TRUE(waitUntil([&] { return panel() && panel()->t() >= 1.0 && panel()->field()->isVisible(); }));
    // The field, or the results' part of the panel's body.
    QWidget* target = QByteArray(where) == "field" ? static_cast<QWidget*>(panel()->field()) : panel()->body();
    const QPoint at = QByteArray(where) == "field"
                          ? target->mapTo(page.get(), target->rect().center())
                          : target->mapTo(page.get(), QPoint(target->width() / 2, target->height() - 24));
    rightClickAt(at);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
    EXPECT_FALSE(button->isOpen()) << "the panel stays open";
    EXPECT_EQ(rootRouter().currentLocation(), QStringLiteral("/lyric")) << "the page went back";
    if (auto* popup = QApplication::activePopupWidget()) popup->close();
    ASSERT_TRUE(waitUntil([&] { return panel() == nullptr; }));
  }
}

}  // namespace
