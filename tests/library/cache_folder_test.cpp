// Measuring and clearing the video cache folder.

#include "library/cache_folder.h"

#include "platform/documents_folder.h"

#include "support/fixed_documents.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using cache_folder::DirectorySize;
using lumo::test::runTask;

// Lays out small folder trees in a fresh temporary directory and checks how cache_folder measures,
// formats, refuses and clears them. SetUp puts the documents folder at the Documents child of that
// directory, so the refusing and clearing tests act on a made-up documents folder. Tests create
// files through write and links through QFile::link, then compare the result with totals worked
// out by hand.
class CacheFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(dir.filePath("Documents")));
  }
  QString path(const QString& name) const { return dir.filePath(name); }
  void write(const QString& name, qsizetype bytes) {
    // QFile::open creates a file but not its folders, so the parents are made first.
    QDir().mkpath(QFileInfo(path(name)).path());
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
  }
  QTemporaryDir dir;
};

TEST_F(CacheFolder, CountsDirectEntriesAndTheBytesOfEveryFileBelow) {
  write("videos/1.mp4", 100);
  write("videos/2.mp4", 200);
  write("videos/.hidden", 3);
  write("videos/sub/a.mp4", 1000);
  write("videos/sub/b.mp4", 2000);
  // Bytes are summed through the whole tree, hidden file included: 100 + 200 + 3 + 1000 + 2000 =
  // 3303. Entries are the direct children alone: 1.mp4, 2.mp4, .hidden and sub make 4.
  EXPECT_EQ(runTask(cache_folder::getDirectorySize(path("videos"))), (DirectorySize{3303, 4}));
}

TEST_F(CacheFolder, MissingEmptyOrFileGivesNothing) {
  write("file.mp4", 10);
  for (const QString& p : {path("missing"), QString(), path("file.mp4")})
    EXPECT_EQ(cache_folder::measure(p), DirectorySize{}) << p.toStdString();
}

TEST_F(CacheFolder, LinksAreCountedAsEntriesButNeverFollowed) {
  write("outside/big.bin", 50000);
  write("videos/v.mp4", 10);
  QDir().mkpath(path("videos/loop"));
  ASSERT_TRUE(QFile::link(path("videos"), path("videos/loop/back")));  // a loop
  ASSERT_TRUE(QFile::link(path("outside"), path("videos/out")));
  ASSERT_TRUE(QFile::link(path("outside/big.bin"), path("videos/big.lnk")));
  const DirectorySize size = cache_folder::measure(path("videos"));
  // Following out or big.lnk would add 50000 bytes, and following loop/back would lead round to
  // videos again. The four entries are v.mp4, loop, out and big.lnk; back lies one level down.
  EXPECT_EQ(size.bytes, 10);
  EXPECT_EQ(size.entries, 4);
}

TEST_F(CacheFolder, OddNamesAreMeasured) {
  const QString deep = QStringLiteral("videos/空 格/") + QString(80, QChar(u'长')) + QStringLiteral("/x y.mp4");
  write(deep, 7);
  write(QStringLiteral("videos/视频 1.mp4"), 5);
  EXPECT_EQ(cache_folder::measure(path("videos")), (DirectorySize{12, 2}));
}

TEST_F(CacheFolder, GigabytesHaveTwoDecimals) {
  // A gigabyte is 1024 * 1024 * 1024 = 1073741824 bytes, so 1610612736 gives 1.50. The last case
  // is just under a hundredth of one and must round up; cutting off digits would give 0.00.
  const std::pair<qint64, const char*> cases[] = {
      {0, "0.00GB"}, {8, "0.00GB"}, {1610612736, "1.50GB"}, {5368709120, "5.00GB"}, {10737418, "0.01GB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(cache_folder::gigabytes(bytes), QString::fromUtf8(text)) << bytes;
}

TEST_F(CacheFolder, RefusesFoldersThatHoldTheUsersOwnFiles) {
  QDir().mkpath(path("Documents/videos"));
  ASSERT_TRUE(QFile::link(path("Documents"), path("docs-link")));
  // The documents folder appears under several spellings: plain, through "..", and behind a link.
  // Comparing the text of paths would miss the last two. Its parent, dir.path(), is refused as
  // well.
  const QStringList refused{QString(), QStringLiteral("  "), QStringLiteral("/"), QDir::homePath(),
                            QDir::homePath() + QStringLiteral("/"), path("Documents"), path("Documents/videos/.."),
                            dir.path(), path("docs-link")};
  for (const QString& p : refused) {
    EXPECT_FALSE(cache_folder::refusalOf(p).isEmpty()) << p.toStdString();
    EXPECT_FALSE(cache_folder::clearVideoFolder(p)) << p.toStdString();
  }
  EXPECT_TRUE(QFileInfo(path("Documents/videos")).isDir());
  EXPECT_TRUE(cache_folder::refusalOf(path("Documents/videos")).isEmpty());
}

TEST_F(CacheFolder, ClearingRemovesLinksButNotWhatTheyPointTo) {
  write("Documents/videos/a.mp4", 10);
  write("Documents/videos/sub/b.mp4", 10);
  write("keep/precious.txt", 10);
  ASSERT_TRUE(QFile::link(path("keep"), path("Documents/videos/sub/keep-dir")));
  ASSERT_TRUE(QFile::link(path("keep/precious.txt"), path("Documents/videos/precious.lnk")));
  EXPECT_TRUE(cache_folder::clearVideoFolder(path("Documents/videos")));
  // The folder itself goes, not just its contents.
  EXPECT_FALSE(QFileInfo::exists(path("Documents/videos")));
  EXPECT_TRUE(QFileInfo::exists(path("keep/precious.txt")));
  EXPECT_TRUE(cache_folder::clearVideoFolder(path("Documents/videos"))) << "a missing folder is already clear";
}

}  // namespace
