// The recursive watcher against the real file system: per-file events
// anywhere in the tree, new sub-folders, settling of files still being
// written, removals of files and folders, link loops.

#include "platform/directory_watcher.h"

#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using platform::DirectoryWatcher;

namespace {

using lumo::test::waitUntil;

// Lets the event loop run for a while (to show that nothing arrives).
void spin(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
}

bool write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(mode) && f.write(bytes) == bytes.size();
}

struct Events {
  QStringList added, modified, removed;
  void attach(DirectoryWatcher& w) {
    QObject::connect(&w, &DirectoryWatcher::added, [this](const QString& p) { added << p; });
    QObject::connect(&w, &DirectoryWatcher::modified, [this](const QString& p) { modified << p; });
    QObject::connect(&w, &DirectoryWatcher::removed, [this](const QString& p) { removed << p; });
  }
};

class DirectoryWatching : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() + "/root";
    QDir().mkpath(root_ + "/old/deep");
    write(root_ + "/present.mp3", "x");
    write(root_ + "/old/deep/present.flac", "x");
  }
  QTemporaryDir dir_;
  QString root_;
};

TEST_F(DirectoryWatching, FilesPresentAtStartAreNotReported) {
  DirectoryWatcher watcher(root_, 100);
  ASSERT_TRUE(waitUntil([&] { return watcher.isReady(); }));
  Events events;
  events.attach(watcher);
  ASSERT_TRUE(watcher.isWatching());
  EXPECT_EQ(watcher.watchedFolders().size(), 3);
  spin(400);
  EXPECT_TRUE(events.added.isEmpty());
}

TEST_F(DirectoryWatching, NewFilesAnywhereInTheTreeAreReportedOnce) {
  DirectoryWatcher watcher(root_, 100);
  ASSERT_TRUE(waitUntil([&] { return watcher.isReady(); }));
  Events events;
  events.attach(watcher);
  ASSERT_TRUE(write(root_ + "/top.mp3", "a"));
  ASSERT_TRUE(write(root_ + "/old/deep/inner.mp3", "b"));
  // A folder made after watching started, with a file, then a file later.
  ASSERT_TRUE(write(root_ + "/new/sub/first.ogg", "c"));
  ASSERT_TRUE(waitUntil([&] { return events.added.size() >= 3; }));
  ASSERT_TRUE(write(root_ + "/new/sub/later.ogg", "d"));
  ASSERT_TRUE(waitUntil([&] { return events.added.size() >= 4; }));
  spin(300);
  QStringList got = events.added;
  got.sort();
  EXPECT_EQ(got, (QStringList{root_ + "/new/sub/first.ogg", root_ + "/new/sub/later.ogg",
                              root_ + "/old/deep/inner.mp3", root_ + "/top.mp3"}));
  EXPECT_TRUE(watcher.watchedFolders().contains(root_ + "/new/sub"));
}

TEST_F(DirectoryWatching, FileStillBeingWrittenIsReportedOnlyOnceItStops) {
  DirectoryWatcher watcher(root_, 1000);
  ASSERT_TRUE(waitUntil([&] { return watcher.isReady(); }));
  Events events;
  events.attach(watcher);
  bool writing = true;
  bool reportedWhileWriting = false;
  QObject::connect(&watcher, &DirectoryWatcher::added, [&] { reportedWhileWriting = writing; });
  const QString path = root_ + "/copying.flac";
  ASSERT_TRUE(write(path, QByteArray(1024, 'a')));
  // Keep the file growing for a while, in small steps well inside the settle time.
  for (int i = 0; i < 15; ++i) {
    spin(40);
    ASSERT_TRUE(write(path, QByteArray(1024, 'b'), QIODevice::Append));
  }
  writing = false;
  ASSERT_TRUE(waitUntil([&] { return !events.added.isEmpty(); }));
  EXPECT_FALSE(reportedWhileWriting);
  EXPECT_EQ(events.added, QStringList{path});
  EXPECT_TRUE(events.modified.isEmpty());  // growth before settling is part of the copy
}

TEST_F(DirectoryWatching, RemovedFilesAndFoldersAreReported) {
  DirectoryWatcher watcher(root_, 100);
  ASSERT_TRUE(waitUntil([&] { return watcher.isReady(); }));
  Events events;
  events.attach(watcher);
  ASSERT_TRUE(QFile::remove(root_ + "/present.mp3"));
  ASSERT_TRUE(waitUntil([&] { return events.removed.size() >= 1; }));
  ASSERT_TRUE(QDir(root_ + "/old").removeRecursively());
  ASSERT_TRUE(waitUntil([&] { return events.removed.contains(root_ + "/old"); }));
  EXPECT_TRUE(events.removed.contains(root_ + "/present.mp3"));
  EXPECT_FALSE(watcher.watchedFolders().contains(root_ + "/old/deep"));
}

TEST_F(DirectoryWatching, FileThatComesAndGoesBeforeSettlingIsNeverReported) {
  DirectoryWatcher watcher(root_, 800);
  ASSERT_TRUE(waitUntil([&] { return watcher.isReady(); }));
  Events events;
  events.attach(watcher);
  ASSERT_TRUE(write(root_ + "/temp.mp3", "x"));
  spin(200);
  ASSERT_TRUE(QFile::remove(root_ + "/temp.mp3"));
  spin(1500);
  EXPECT_TRUE(events.added.isEmpty());
  EXPECT_TRUE(events.removed.isEmpty());
}

TEST_F(DirectoryWatching, LinkLoopIsWatchedOnce) {
  ASSERT_TRUE(QFile::link(root_, root_ + "/old/loop"));
  DirectoryWatcher watcher(root_, 100);
  ASSERT_TRUE(waitUntil([&] { return watcher.isReady(); }));
  ASSERT_TRUE(watcher.isWatching());
  EXPECT_EQ(watcher.watchedFolders().size(), 3);
}

TEST_F(DirectoryWatching, MissingFolderIsNotWatched) {
  DirectoryWatcher watcher(dir_.path() + "/nowhere", 100);
  EXPECT_FALSE(watcher.isWatching());
  EXPECT_TRUE(watcher.watchedFolders().isEmpty());
}

TEST_F(DirectoryWatching, VanishedRootIsReportedAsLostNotAsRemovals) {
  DirectoryWatcher watcher(root_, 100);
  ASSERT_TRUE(waitUntil([&] { return watcher.isReady(); }));
  Events events;
  events.attach(watcher);
  bool lost = false;
  QObject::connect(&watcher, &DirectoryWatcher::rootLost, [&] { lost = true; });
  ASSERT_TRUE(QDir(root_).removeRecursively());
  ASSERT_TRUE(waitUntil([&] { return lost; }));
  EXPECT_FALSE(events.removed.contains(root_));
  EXPECT_FALSE(watcher.isWatching());
}

// A file that arrives while the first listing runs, in a folder that
// listing has already passed and that has no watch yet, is reported all the
// same once the watches are in.
TEST_F(DirectoryWatching, FileWrittenWhileTheFirstListingRunsIsReported) {
  const QString arriving = root_ + "/arrived-during-listing.mp3";
  std::atomic<bool> written{false};
  DirectoryWatcher::setFirstListingHook([&](const QString& folder) {
    // The root has been listed; its sub-folders are being listed now.
    if (folder == root_ + "/old" && !written.exchange(true)) write(arriving, "late");
  });
  DirectoryWatcher watcher(root_, 100);
  Events events;
  events.attach(watcher);
  ASSERT_TRUE(waitUntil([&] { return watcher.isReady(); }));
  DirectoryWatcher::setFirstListingHook({});
  ASSERT_TRUE(written);
  EXPECT_TRUE(waitUntil([&] { return events.added.contains(arriving); }));
  spin(300);
  EXPECT_EQ(events.added, QStringList{arriving});
}

// Watching a huge tree (the whole disk, chosen by mistake) and giving it up
// at once: its listing on the worker ends too, so nothing holds up the exit
// (the application waits for the global pool's threads when it ends).
TEST_F(DirectoryWatching, GivingUpAHugeTreeEndsItsListing) {
  std::atomic<int> listed{0};
  DirectoryWatcher::setFirstListingHook([&](const QString&) { ++listed; });
  {
    DirectoryWatcher watcher("/", 100);
    ASSERT_TRUE(waitUntil([&] { return listed > 200; }));
  }
  EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(20000)) << listed << " folders listed";
  DirectoryWatcher::setFirstListingHook({});
}

}  // namespace
