/*
 * Tests a drive's folder browser offscreen: what it lists, where a press or a mouse button takes
 * it, and which view it shows when there is nothing to list. The fixture fills the fake drive's
 * folder table first, so a browse answers from memory. Opening a folder changes the shared path
 * and the kind's chosen folder at once, while the listing arrives later through the event loop.
 * The tests therefore read the providers directly but wait for the view or the rows.
 */
#include "ui/screens/plugin/plugin_detail.h"

#include "ui/screens/plugin/plugin_fixture.h"

#include <QMouseEvent>

namespace {

using lumo::test::PluginFixture;
using lumo::test::waitUntil;
using PluginDetailTest = PluginFixture;

// Sends a lone release straight to `w`, since moving between levels acts on the release. The held
// buttons are NoButton because Qt reports the state after the event.
void release(QWidget* w, Qt::MouseButton button) {
  QMouseEvent e(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), button, Qt::NoButton, {});
  QCoreApplication::sendEvent(w, &e);
}

class Browser : public PluginDetailTest {
 public:
  void SetUp() override {
    PluginDetailTest::SetUp();
    // A drive whose folder paths are names: "" is the root.
    drive.folders.insert("", {{{"a", "a"}, {"b", "b"}}, {{"one.mp3", "1"}}});
    // The keys are full locations, while entries hold names: "a" in the root opens as "/a", and
    // "x" inside it as "/a/x".
    drive.folders.insert("/a", {{{"x", "x"}}, {{"two.flac", "2"}, {"three.ogg", "3"}}});
    drive.folders.insert("/a/x", {{}, {{"deep.mp3", "4"}}});
    drive.folders.insert("/b", {});
    chooseProvider(PluginType::alist).set(pluginPathProvider().notifier().goTo("/"));
  }
  PluginDetail* open() { return show(new PluginDetail(PluginType::alist), QSize(600, 400)); }
  // False means the wait ran out before the view appeared.
  static bool shows(PluginDetail* d, PluginDetail::Shows s) {
    return waitUntil([&] { return d->shows() == s; });
  }
  static QStringList names(PluginDetail* d) {
    QStringList out;
    for (int r = 0; r < d->model()->rowCount(); ++r) out << d->model()->index(r).data().toString();
    return out;
  }
  // visualRect is in viewport coordinates, and the viewport is what receives a view's mouse
  // events, so the press goes there.
  static void pressRow(PluginDetail* d, int row) {
    const QRect cell = d->grid()->visualRect(d->model()->index(row));
    QTest::mousePress(d->grid()->viewport(), Qt::LeftButton, {}, cell.center());
  }
};

TEST_F(Browser, FoldersComeBeforeFilesAndAPressOpensAFolder) {
  auto* d = open();
  ASSERT_TRUE(shows(d, PluginDetail::Shows::grid));
  EXPECT_EQ(names(d), (QStringList{"a", "b", "one.mp3"}));
  EXPECT_EQ(d->model()->index(0).data(PluginEntryModel::LocationRole).toString(), "/a");
  const QSize cell = d->grid()->gridSize();
  EXPECT_LE(cell.width(), PluginGrid::kMaxTileWidth);
  // Sizes are whole pixels, so the ratio is met only closely: 133 by 148 gives 0.899.
  EXPECT_NEAR(double(cell.width()) / cell.height(), 0.9, 0.01);
  EXPECT_EQ(d->grid()->spacing(), 0);
  EXPECT_EQ(d->grid()->mapTo(d, QPoint()).x(), 16);

  pressRow(d, 0);  // the press alone, no release
  EXPECT_EQ(pluginPathProvider().read(), "/a");
  EXPECT_EQ(alistChooseProvider().read(), "/a");
  ASSERT_TRUE(waitUntil([&] { return names(d) == QStringList{"x", "two.flac", "three.ogg"}; }));
  pressRow(d, 2);  // a file does nothing
  EXPECT_EQ(pluginPathProvider().read(), "/a");
}

TEST_F(Browser, UpAndForwardWalkTheLevelsAndANewFolderDropsTheForwardOnes) {
  auto* d = open();
  ASSERT_TRUE(shows(d, PluginDetail::Shows::grid));
  // At the first level "back" and the right button keep the path.
  release(d->grid()->viewport(), Qt::BackButton);
  release(d->grid()->viewport(), Qt::RightButton);
  EXPECT_EQ(pluginPathProvider().read(), "");
  d->openFolder(0);
  ASSERT_TRUE(waitUntil([&] { return names(d).value(0) == "x"; }));
  d->openFolder(0);
  EXPECT_EQ(pluginPathProvider().read(), "/a/x");
  // Two levels up, one by each button: "/a/x" to "/a" to "".
  release(d->grid()->viewport(), Qt::RightButton);
  release(d->grid()->viewport(), Qt::BackButton);
  EXPECT_EQ(pluginPathProvider().read(), "");
  // The levels left behind are reopened in turn: "" to "/a" to "/a/x".
  release(d->grid()->viewport(), Qt::ForwardButton);
  release(d->grid()->viewport(), Qt::ForwardButton);
  EXPECT_EQ(pluginPathProvider().read(), "/a/x");
  EXPECT_EQ(alistChooseProvider().read(), "/a/x");
  ASSERT_TRUE(waitUntil([&] { return names(d) == QStringList{"deep.mp3"}; }));

  release(d, Qt::BackButton);
  release(d, Qt::BackButton);
  ASSERT_TRUE(waitUntil([&] { return names(d).value(1) == "b"; }));
  d->openFolder(1);  // "b": the levels "a", "x" are gone
  release(d, Qt::ForwardButton);
  EXPECT_EQ(pluginPathProvider().read(), "/b");
}

TEST_F(Browser, LoadingErrorAndEmptyViews) {
  auto* d = open();
  ASSERT_TRUE(shows(d, PluginDetail::Shows::grid));
  d->openFolder(1);  // "/b" is empty
  ASSERT_TRUE(shows(d, PluginDetail::Shows::empty));
  // This location is not in the table, so the drive throws an error naming the path it was asked
  // for.
  chooseProvider(PluginType::alist).set("/gone?token=abc&sign=xyz");
  ASSERT_TRUE(shows(d, PluginDetail::Shows::error));
  // What failed and why in the interface's language; the detail is the log's.
  EXPECT_EQ(d->errorText(), QStringLiteral("无法连接 Alist：意外错误"));
  EXPECT_FALSE(d->errorText().contains("abc"));
  EXPECT_FALSE(d->errorText().contains("xyz"));
}

TEST_F(Browser, AMediaServerKindListsNothing) {
  auto* d = show(new PluginDetail(PluginType::jellyfin));
  ASSERT_TRUE(shows(d, PluginDetail::Shows::empty));
  // The empty view comes without asking the drive at all.
  EXPECT_TRUE(drive.browsed.isEmpty());
}

TEST_F(Browser, AThousandEntriesAreOneModelNotAThousandWidgets) {
  BrowseItems big;
  for (int i = 0; i < 1000; ++i) big.second << Music{QStringLiteral("track %1.mp3").arg(i), QString::number(i)};
  drive.folders.insert("/big", big);
  auto* d = open();
  ASSERT_TRUE(shows(d, PluginDetail::Shows::grid));
  // Counted while the short root listing shows, so an equal count later means that the thousand
  // rows added no widgets.
  const int widgetsBefore = int(d->findChildren<QWidget*>().size());
  chooseProvider(PluginType::alist).set("/big");
  ASSERT_TRUE(waitUntil([&] { return d->model()->rowCount() == 1000; }));
  EXPECT_EQ(int(d->findChildren<QWidget*>().size()), widgetsBefore);
}

}  // namespace
