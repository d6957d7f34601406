// The folder page over real folders: its empty states, the walk down and up
// with its forward path, and the queue a double click makes.

#include "ui/screens/tracks/library_pages_fixture.h"
#include "ui/shared/widgets/dir_widget.h"
#include "ui/screens/home/local_page.h"
#include "ui/screens/home/music_bar.h"
#include "library/local_paths.h"
#include "sources/plugin_path.h"
#include "database/track_identity.h"

#include <QFile>

namespace {

using namespace lumo::test;

class LocalPageTest : public LibraryPagesTest {
 protected:
  void choose(const QString& name, const QString& path) {
    pathTabProvider().set(name);
    pathChooseProvider().set(pluginPathProvider().notifier().init(path));
  }
  static void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
};

TEST_F(LocalPageTest, NoFolderAndAnEmptyFolderSayWhatIsMissing) {
  QTemporaryDir empty;
  pathTabProvider().set(QString());
  auto* page = place(new LocalPage);
  EXPECT_TRUE(textsUnder(page).contains(QStringLiteral("暂无文件夹")));
  choose(QStringLiteral("Empty"), empty.path());
  ASSERT_TRUE(wait([&] { return textsUnder(page).contains(QStringLiteral("暂无文件")); }));
}

TEST_F(LocalPageTest, TheWalkGoesDownUpAndForwardButNeverAboveTheChosenFolder) {
  QTemporaryDir root;
  QDir(root.path()).mkpath(QStringLiteral("A/B"));
  QDir(root.path()).mkpath(QStringLiteral("A/C"));
  choose(QStringLiteral("Root"), root.path());
  auto* page = place(new LocalPage);
  struct Step {
    std::function<void()> act;
    QString location;
  };
  const QString r = root.path();
  const Step steps[] = {
      {[&] { page->up(); }, r},  // at the top: unchanged
      {[&] { page->open(QStringLiteral("A")); }, r + QStringLiteral("/A")},
      {[&] { page->open(QStringLiteral("B")); }, r + QStringLiteral("/A/B")},
      {[&] { page->up(); }, r + QStringLiteral("/A")},
      {[&] { page->up(); }, r},
      {[&] { page->down(); }, r + QStringLiteral("/A")},
      {[&] { page->open(QStringLiteral("C")); }, r + QStringLiteral("/A/C")},
      {[&] { page->up(); }, r + QStringLiteral("/A")},
      {[&] { page->down(); }, r + QStringLiteral("/A/C")},  // the new branch replaced B
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(pathChooseProvider().read(), s.location);
  }
}

TEST_F(LocalPageTest, AfterAStartTheFirstSubFolderOpensInsideTheChosenFolderWithoutATapOnItsChip) {
  QTemporaryDir root;
  QDir(root.path()).mkpath(QStringLiteral("华语"));
  touch(root.filePath(QStringLiteral("华语/a.mp3")));
  // As a new process has it: the stored folder chosen, the browse path at "/".
  pluginPathProvider().notifier().init();
  pathTabProvider().set(QStringLiteral("Root"));
  pathChooseProvider().set(root.path());
  auto* page = place(new LocalPage);
  DirWidget* cell = nullptr;
  ASSERT_TRUE(wait([&] {
    const auto cells = page->findChildren<DirWidget*>();
    return cells.size() == 1 && (cell = cells.first())->isVisible();
  }));
  QTest::mousePress(cell, Qt::LeftButton);
  EXPECT_EQ(pathChooseProvider().read(), root.path() + QStringLiteral("/华语"));
  ASSERT_TRUE(wait([&] { return page->files().size() == 1; }));
  EXPECT_FALSE(textsUnder(page).join(' ').contains(QStringLiteral("找不到文件夹")));
}

TEST_F(LocalPageTest, DoubleClickingTheThirdFileQueuesTheFolderAndPlaysIt) {
  QTemporaryDir root;
  QDir(root.path()).mkpath(QStringLiteral("d1"));
  QDir(root.path()).mkpath(QStringLiteral("d2"));
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) touch(root.filePath(QString::fromUtf8(name)));
  choose(QStringLiteral("Root"), root.path());
  auto* page = place(new LocalPage);
  ASSERT_TRUE(wait([&] { return page->files().size() == 4; }));
  EXPECT_EQ(page->findChildren<DirWidget*>().size(), 2);
  QTest::qWait(20);
  snapshot(page, QStringLiteral("local_page"));
  const Audio third = page->files().at(2);
  EXPECT_EQ(third.title, QStringLiteral("c.mp3"));
  EXPECT_EQ(third.hash, stringHash(root.filePath(QStringLiteral("c.mp3"))));
  page->playFile(2);
  ASSERT_TRUE(wait([&] { return lumo::playListProvider().read().size() == 4; }));
  EXPECT_EQ(lumo::playProvider().read().hash, third.hash);
}

}  // namespace
