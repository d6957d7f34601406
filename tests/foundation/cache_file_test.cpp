// The program's cache files: replaced whole, and the temporary files a
// killed writer left behind removed, but never those of a writer that runs.

#include "foundation/cache_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// True only if all bytes were written; the file is closed when f goes out of scope.
bool touch(const QString& path, const QByteArray& bytes = "half a lyric") {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The id of a process that has ended: a child that ran and was reaped.
qint64 endedProcess() {
  QProcess child;
  child.start(QStringLiteral("true"), {});
  // 0 stands for "could not start"; callers assert a positive id before they use it.
  if (!child.waitForStarted(10000)) return 0;
  const qint64 id = child.processId();  // QProcess forgets it once the child ends
  // Waiting also reaps the child. Until then its id would still count as an existing process, and
  // its files would look like those of a running writer.
  child.waitForFinished(10000);
  return id;
}

TEST(CacheFile, WriteReplacesTheFileWholeAndLeavesNoTemporary) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("1.lrc"));
  ASSERT_TRUE(cache_file::writeAtomically(path, "first"));
  ASSERT_TRUE(cache_file::writeAtomically(path, "second"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "second");
  // Listing the folder finds a leftover temporary under whatever visible name it was given.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("1.lrc")});
}

TEST(CacheFile, LeftoversOfAKilledWriterGoAndThoseOfARunningOneStay) {
  QTemporaryDir dir;
  const qint64 gone = endedProcess();
  ASSERT_GT(gone, 0);
  // If the two ids were equal, the dead and the running writer's files could not be told apart.
  ASSERT_NE(gone, qint64(::getpid()));
  const QString dead = dir.filePath(QStringLiteral("123.lrc.part-%1-0").arg(gone));
  const QString deadToo = dir.filePath(QStringLiteral("456.jpg.part-%1-17").arg(gone));
  // Carries the id of this test process, which is certainly running.
  const QString ours = dir.filePath(QStringLiteral("789.lrc.part-%1-3").arg(::getpid()));
  const QString kept = dir.filePath(QStringLiteral("123.lrc"));
  const QString notOurs = dir.filePath(QStringLiteral("notes.part-of-something"));
  for (const QString& p : {dead, deadToo, ours, kept, notOurs}) ASSERT_TRUE(touch(p));
  QDir().mkpath(dir.filePath(QStringLiteral("sub")));
  // Has a leftover's name and an ended id, but lies one folder down; the clean-up does not
  // descend.
  const QString below = dir.filePath(QStringLiteral("sub/1.lrc.part-%1-0").arg(gone));
  ASSERT_TRUE(touch(below));

  // The count covers dead and deadToo only.
  EXPECT_EQ(cache_file::removeLeftovers(dir.path()), 2);
  EXPECT_FALSE(QFile::exists(dead));
  EXPECT_FALSE(QFile::exists(deadToo));
  EXPECT_TRUE(QFile::exists(ours));
  EXPECT_TRUE(QFile::exists(kept));
  EXPECT_TRUE(QFile::exists(notOurs));
  EXPECT_TRUE(QFile::exists(below));
  // A folder that does not exist has nothing to remove and is no error.
  EXPECT_EQ(cache_file::removeLeftovers(dir.filePath(QStringLiteral("missing"))), 0);
}

// Only a name that ends in ".part-<digits>-<digits>" is a writer's
// temporary file; every other name stays, whoever wrote it.
TEST(CacheFile, OnlyTheTemporaryNameFormIsALeftover) {
  QTemporaryDir dir;
  const qint64 gone = endedProcess();
  ASSERT_GT(gone, 0);
  // All names carry an ended process id, so where a file stays, its name is the reason. The form
  // must stand at the very end: a.part-N-0.part-N-7 matches by its last part, while a.part-N-1-2
  // has one number too many.
  const QString id = QString::number(gone);
  const struct {
    QString name;
    bool removed;
  } cases[] = {
      {QStringLiteral(".part-%1-5").arg(id), true},
      {QStringLiteral("a.part-x.part-%1-5").arg(id), true},
      {QStringLiteral("a.part-%1-0.part-%1-7").arg(id), true},
      {QStringLiteral("a.part-%1-").arg(id), false},
      {QStringLiteral("a.part--%1").arg(id), false},
      {QStringLiteral("a.part-%1-0.bak").arg(id), false},
      {QStringLiteral("a.part-%1-1-2").arg(id), false},
      {QStringLiteral("a.PART-%1-0").arg(id), false},
      {QStringLiteral("a.part-%1x-0").arg(id), false},
      {QStringLiteral("a.part-%1").arg(id), false},
      {QStringLiteral("a-part-%1-0").arg(id), false},
  };
  int expected = 0;
  for (const auto& c : cases) {
    ASSERT_TRUE(touch(dir.filePath(c.name))) << c.name.toStdString();
    // A bool adds 0 or 1, so this ends at 3, the number of names marked true.
    expected += c.removed;
  }
  EXPECT_EQ(cache_file::removeLeftovers(dir.path()), expected);
  // The count alone could hide a wrong file removed in place of a right one, so each name is
  // checked too.
  for (const auto& c : cases) EXPECT_EQ(QFile::exists(dir.filePath(c.name)), !c.removed) << c.name.toStdString();
}

}  // namespace
