// A drive's folder browser in a real window on a private X server, under a
// gesture layer like the window shell's (a right click or the back button
// goes back a page): below the first level the right button and the back
// button go up one folder and are the browser's own, so the page stays; at
// the first level they leave the page as anywhere else. The bar above the
// grid names the folder a scan of the chosen folder reads, and "根目录"
// goes back to the first level.

#include "ui/screens/plugin/plugin_detail.h"

#include "ui/kit/material/button.h"
#include "ui/kit/material/text.h"
#include "ui/shared/gestures/gesture_detector.h"

#include "support/manual_clock.h"
#include "support/private_display.h"
#include "ui/screens/plugin/plugin_fixture.h"

#include <QCursor>

namespace {

using namespace lumo::test;

class PluginDetailPointerTest : public PluginFixture {
 protected:
  void SetUp() override {
    if (!onPrivateDisplay()) return;
    PluginFixture::SetUp();
    drive.folders.insert("", {{{"Music", "Music"}}, {}});
    drive.folders.insert("/Music", {{{"Pop", "Pop"}}, {{"m.flac", "1"}}});
    drive.folders.insert("/Music/Pop", {{}, {{"p.ogg", "2"}}});
    chooseProvider(PluginType::webdav).set(pluginPathProvider().notifier().goTo("/"));
  }
  void TearDown() override {
    if (!onPrivateDisplay()) return;
    PluginFixture::TearDown();
  }

  // The browser in a shown window under a layer that counts its backs.
  PluginDetail* open() {
    gestures::GestureCallbacks c;
    c.supportedDevices = {gestures::DeviceKind::mouse};
    c.onSecondaryTapUp = [this](const gestures::TapUpDetails&) { ++backs; };
    c.onSecondaryDoubleTap = [] {};  // as the shell: a right tap waits for a possible second one
    c.onBackTapUp = [this](const gestures::TapUpDetails&) { ++backs; };
    auto* detail = new PluginDetail(PluginType::webdav);
    show(new GestureDetector(detail, c), QSize(700, 500));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    return detail;
  }
  // A click of `button` in the grid's empty lower part, as the X server's would come.
  void click(PluginDetail* d, Qt::MouseButton button) {
    const QPoint at = d->grid()->viewport()->mapTo(top.get(), QPoint(20, d->grid()->viewport()->height() - 20));
    QTest::mouseMove(top.get(), at);
    QTest::mousePress(top->windowHandle(), button, {}, at);
    QTest::mouseRelease(top->windowHandle(), button, {}, at);
    QCoreApplication::processEvents();
    clock.advance(1000);
  }
  static bool lists(PluginDetail* d, const QString& first) {
    return waitUntil([&] {
      return d->shows() == PluginDetail::Shows::grid && d->model()->rowCount() > 0 &&
             d->model()->index(0).data().toString() == first;
    });
  }
  static QString barText(PluginDetail* d) {
    return d->findChild<kit::Text*>(QStringLiteral("scanFolderText"))->text();
  }

  ManualClock clock;
  int backs = 0;
};

TEST_F(PluginDetailPointerTest, BelowTheFirstLevelRightAndBackGoUpAndStayOnThePage) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  PluginDetail* d = open();
  ASSERT_TRUE(lists(d, "Music"));
  d->openFolder(0);
  ASSERT_TRUE(lists(d, "Pop"));
  d->openFolder(0);
  ASSERT_TRUE(lists(d, "p.ogg"));

  for (const Qt::MouseButton button : {Qt::RightButton, Qt::BackButton}) {
    SCOPED_TRACE(button == Qt::RightButton ? "right" : "back");
    const QString before = pluginPathProvider().read();
    click(d, button);
    EXPECT_EQ(backs, 0) << "the page was left as well";
    EXPECT_NE(pluginPathProvider().read(), before) << "no level up";
  }
  EXPECT_EQ(pluginPathProvider().read(), "");
  EXPECT_EQ(webdavChooseProvider().read(), "");

  // At the first level the buttons are the window's again.
  ASSERT_TRUE(lists(d, "Music"));
  click(d, Qt::RightButton);
  EXPECT_EQ(backs, 1);
  click(d, Qt::BackButton);
  EXPECT_EQ(backs, 2);
}

TEST_F(PluginDetailPointerTest, TheBarNamesTheFolderToScanAndGoesBackToTheFirstLevel) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  PluginDetail* d = open();
  ASSERT_TRUE(lists(d, "Music"));
  EXPECT_EQ(barText(d), QStringLiteral("扫描文件夹：/"));
  EXPECT_FALSE(d->rootButton()->isVisible()) << "already at the first level";
  // The bar is as high as its line; the grid takes the rest of the page.
  auto* bar = d->findChild<QWidget*>(QStringLiteral("folderBar"));
  EXPECT_LE(bar->height(), 60);
  EXPECT_EQ(d->grid()->mapTo(d, QPoint()).y(), bar->height());
  d->openFolder(0);
  ASSERT_TRUE(lists(d, "Pop"));
  d->openFolder(0);
  ASSERT_TRUE(lists(d, "p.ogg"));
  EXPECT_EQ(barText(d), QStringLiteral("扫描文件夹：/Music/Pop"));
  EXPECT_EQ(webdavChooseProvider().read(), "/Music/Pop") << "what the scan reads";

  ASSERT_TRUE(waitUntil([&] { return d->rootButton()->isVisible(); }));
  const QPoint at = d->rootButton()->mapTo(top.get(), d->rootButton()->rect().center());
  QTest::mouseMove(top.get(), at);
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(lists(d, "Music"));
  EXPECT_EQ(webdavChooseProvider().read(), "");
  EXPECT_EQ(barText(d), QStringLiteral("扫描文件夹：/"));
  EXPECT_FALSE(d->rootButton()->isVisible());
  EXPECT_EQ(backs, 0);
}

}  // namespace
