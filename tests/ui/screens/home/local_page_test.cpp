// The folder page over real folders: its empty states, the walk down and up
// with its forward path, and the queue a double click makes.

#include "ui/screens/tracks/library_pages_fixture.h"
#include "ui/shared/widgets/dir_widget.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/screens/home/local_page.h"
#include "ui/screens/home/music_bar.h"
#include "library/local_paths.h"
#include "sources/plugin_path.h"
#include "database/track_identity.h"
#include "support/private_display.h"
#include "support/wait_until.h"

#include <QFile>
#include <QScreen>
#include <QTest>

namespace {

using namespace lumo::test;

// The page follows providers, not arguments, so choose() sets the folder's name, the browse path
// and the chosen path, and a page already placed takes up the change.
class LocalPageTest : public LibraryPagesTest {
 protected:
  void choose(const QString& name, const QString& path) {
    pathTabProvider().set(name);
    // The chosen path is taken from what init() returns, so both paths start from the same value.
    pathChooseProvider().set(pluginPathProvider().notifier().init(path));
  }
  static void touch(const QString& path) {
    QFile f(path);
    // ASSERT_TRUE leaves only touch(), not the calling test; a file that could not be made is
    // still recorded as a failure. One byte of content is enough, as these tests look at names and
    // paths and not at sound.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
};

TEST_F(LocalPageTest, NoFolderAndAnEmptyFolderSayWhatIsMissing) {
  QTemporaryDir empty;
  pathTabProvider().set(QString());
  auto* page = place(new LocalPage);
  // Read without waiting: the text has to be there as soon as the page is placed.
  EXPECT_TRUE(textsUnder(page).contains(QStringLiteral("暂无文件夹")));
  choose(QStringLiteral("Empty"), empty.path());
  // The same page now moves to its other empty state. The list's contains() compares whole
  // strings, so the longer "暂无文件夹" from before cannot satisfy this wait.
  ASSERT_TRUE(wait([&] { return textsUnder(page).contains(QStringLiteral("暂无文件")); }));
}

TEST_F(LocalPageTest, TheWalkGoesDownUpAndForwardButNeverAboveTheChosenFolder) {
  QTemporaryDir root;
  // mkpath makes the parents too, so A exists with B and C as its two sub-folders.
  QDir(root.path()).mkpath(QStringLiteral("A/B"));
  QDir(root.path()).mkpath(QStringLiteral("A/C"));
  choose(QStringLiteral("Root"), root.path());
  auto* page = place(new LocalPage);
  struct Step {
    std::function<void()> act;
    QString location;
  };
  const QString r = root.path();
  // Each step starts where the one before it ended, so the order matters. After A, B and two ups,
  // the way forward is A and then B. The first down() returns to A; opening C there replaces B as
  // what lies ahead, so after one more up() the last down() lands in A/C.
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
    // The location is read straight after the step, so the walk must change it before the call
    // returns.
    EXPECT_EQ(pathChooseProvider().read(), s.location);
  }
}

// The mouse's back and forward buttons walk the folders here; the window
// takes them (a page back or forward) only where the walk cannot go.
TEST_F(LocalPageTest, BackAndForwardButtonsAreThePagesOwnOnlyWhileTheWalkCanGoThatWay) {
  QTemporaryDir root;
  QDir(root.path()).mkpath(QStringLiteral("A/B"));
  choose(QStringLiteral("Root"), root.path());
  auto* page = place(new LocalPage);
  // claims() is asked with a point on the screen, hence the global mapping.
  const QPointF at = page->mapToGlobal(page->rect().center());
  struct Step {
    std::function<void()> act;
    bool back, forward;
  };
  // Back is claimed whenever the walk is below the chosen folder, forward only after an up() that
  // has not been undone. In A, reached from B, both hold; at the root after the second up() only
  // forward does; back in A/B only back does.
  const Step steps[] = {
      {[] {}, false, false},  // at the chosen folder, nothing walked
      {[&] { page->open(QStringLiteral("A")); }, true, false},
      {[&] { page->open(QStringLiteral("B")); }, true, false},
      {[&] { page->up(); }, true, true},
      {[&] { page->up(); }, false, true},
      {[&] { page->down(); }, true, true},
      {[&] { page->down(); }, true, false},
  };
  // The steps are lambdas with nothing to print, so the counter tells which one failed.
  int i = 0;
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(GestureDetector::claims(page, gestures::back, at), s.back) << "step " << i;
    // The secondary button gets the same answer as back at every step.
    EXPECT_EQ(GestureDetector::claims(page, gestures::secondary, at), s.back) << "step " << i;
    EXPECT_EQ(GestureDetector::claims(page, gestures::forward, at), s.forward) << "step " << i;
    ++i;
  }
}

TEST_F(LocalPageTest, AfterAStartTheFirstSubFolderOpensInsideTheChosenFolderWithoutATapOnItsChip) {
  QTemporaryDir root;
  QDir(root.path()).mkpath(QStringLiteral("华语"));
  touch(root.filePath(QStringLiteral("华语/a.mp3")));
  // As a new process has it: the stored folder chosen, the browse path at "/".
  pluginPathProvider().notifier().init();
  pathTabProvider().set(QStringLiteral("Root"));
  // The two providers are set one by one because choose() would also move the browse path to the
  // folder, and the state under test is the one where the two differ.
  pathChooseProvider().set(root.path());
  auto* page = place(new LocalPage);
  DirWidget* cell = nullptr;
  ASSERT_TRUE(wait([&] {
    // The cell is stored from inside the condition, so it is set only once exactly one folder cell
    // exists, and the wait ends only when it can be seen.
    const auto cells = page->findChildren<DirWidget*>();
    return cells.size() == 1 && (cell = cells.first())->isVisible();
  }));
  // A press without a release: the folder has to open on the press itself. A name joined to the
  // browse path would give "/华语", so the next check shows that the chosen folder was the base.
  QTest::mousePress(cell, Qt::LeftButton);
  EXPECT_EQ(pathChooseProvider().read(), root.path() + QStringLiteral("/华语"));
  ASSERT_TRUE(wait([&] { return page->files().size() == 1; }));
  EXPECT_FALSE(textsUnder(page).join(' ').contains(QStringLiteral("找不到文件夹")));
}

TEST_F(LocalPageTest, DoubleClickingTheThirdFileQueuesTheFolderAndPlaysIt) {
  QTemporaryDir root;
  QDir(root.path()).mkpath(QStringLiteral("d1"));
  QDir(root.path()).mkpath(QStringLiteral("d2"));
  // The two folders must not count among files(), so the page has four files and two folder cells.
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) touch(root.filePath(QString::fromUtf8(name)));
  choose(QStringLiteral("Root"), root.path());
  auto* page = place(new LocalPage);
  ASSERT_TRUE(wait([&] { return page->files().size() == 4; }));
  EXPECT_EQ(page->findChildren<DirWidget*>().size(), 2);
  QTest::qWait(20);
  snapshot(page, QStringLiteral("local_page"));
  // The index is zero-based and the files come in name order, so 2 is c.mp3. The entry is copied,
  // so it can be compared after playing has begun.
  const Audio third = page->files().at(2);
  EXPECT_EQ(third.title, QStringLiteral("c.mp3"));
  // A file's identity is the hash of its full path, so the same name in another folder is another
  // track.
  EXPECT_EQ(third.hash, stringHash(root.filePath(QStringLiteral("c.mp3"))));
  page->playFile(2);
  // The queue holds all four files of the folder, not just the one played, and neither folder.
  ASSERT_TRUE(wait([&] { return lumo::playListProvider().read().size() == 4; }));
  EXPECT_EQ(lumo::playProvider().read().hash, third.hash);
}

}  // namespace

namespace {

// The folder page in a window the X server shows: what the screen holds
// after the window grows by a pixel.
class LocalPageWindowTest : public LocalPageTest {};

TEST_F(LocalPageWindowTest, AOnePixelResizeLeavesThePageOnItsBackgroundNotBlack) {
  // Without a private display the body stops here and the test is run again on one.
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  QTemporaryDir root;
  for (const char* name : {"d1", "d2", "d3"}) QDir(root.path()).mkpath(QString::fromUtf8(name));
  choose(QStringLiteral("Root"), root.path());
  // The window is hidden before the attribute changes, so that the later show() puts it on the
  // screen under the new setting.
  window->hide();
  window->setAttribute(Qt::WA_DontShowOnScreen, false);
  // The page paints nothing of its own: the window's background shows through.
  window->setAutoFillBackground(true);
  QPalette pal = window->palette();
  pal.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF0));
  window->setPalette(pal);
  auto* page = place(new LocalPage);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ASSERT_TRUE(waitUntil([&] { return page->findChildren<DirWidget*>().size() == 3; }));
  const QPoint empty(window->width() - 40, window->height() - 40);  // below and beside the cells
  DirWidget* first = page->findChildren<DirWidget*>().first();
  // The point is worked out now, because the cell itself may be gone once the new listing is in.
  const QPoint cell = first->mapTo(window.get(), first->rect().center());
  auto shown = [&] {
    // The pixel is taken from the screen. Grabbing the widget would paint it afresh and hide
    // whatever the screen was really left with.
    return window->screen()->grabWindow(window->winId()).toImage().pixelColor(empty);
  };
  ASSERT_TRUE(waitUntil([&] { return shown() == QColor(0xF5, 0xF5, 0xF0); })) << "before: " << shown().name().toStdString();
  for (int step = 0; step < 4; ++step) {
    // The width grows by 1 each time and the height by 0, 1, 0, 1, so four steps cover growth in
    // width alone and in both directions. The window only grows, so `empty` stays inside it.
    window->resize(window->width() + 1, window->height() + (step % 2));
    // The page is fitted to the window by hand after each resize.
    page->setGeometry(window->rect());
    EXPECT_TRUE(waitUntil([&] { return shown() == QColor(0xF5, 0xF5, 0xF0); }))
        << "step " << step << ": " << shown().name().toStdString();
  }
  // A new listing (an empty folder): nothing of the old cells stays on the screen.
  page->open(QStringLiteral("d1"));
  ASSERT_TRUE(waitUntil([&] { return textsUnder(page).contains(QStringLiteral("暂无文件")); }));
  // Polled separately, since the page can have its new text before the screen has been repainted.
  EXPECT_TRUE(waitUntil([&] {
    return window->screen()->grabWindow(window->winId()).toImage().pixelColor(cell) == QColor(0xF5, 0xF5, 0xF0);
  }));
}

}  // namespace
