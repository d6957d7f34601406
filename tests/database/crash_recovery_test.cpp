#include "database/db_fixture.h"

#include <QProcess>

using namespace lumo::test;

namespace {

constexpr int kBatch = 2000;

// Starts the writer, lets it commit `batches` batches, kills it with SIGKILL
// while the next batch is being written, and returns the last reported count.
qint64 killWriterAfter(const QString& folder, int firstBatch, int batches) {
  QProcess writer;
  writer.start(QStringLiteral(CRASH_WRITER), {folder, QString::number(firstBatch)});
  if (!writer.waitForStarted(10000)) {
    ADD_FAILURE() << "writer did not start";
    return -1;
  }
  qint64 committed = 0;
  int seen = 0;
  QByteArray buffer;
  while (seen < batches) {
    if (!writer.waitForReadyRead(30000)) {
      ADD_FAILURE() << "writer stopped reporting";
      break;
    }
    buffer += writer.readAllStandardOutput();
    qsizetype nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const QByteArray line = buffer.left(nl);
      buffer.remove(0, nl + 1);
      if (line.startsWith("committed ")) {
        committed = line.mid(10).toLongLong();
        ++seen;
      }
    }
  }
  writer.kill();
  writer.waitForFinished(10000);
  return committed;
}

class CrashRecovery : public DbTest {};

TEST_F(CrashRecovery, KilledWriterLeavesEveryCommittedBatchAndNoHalfBatch) {
  // Three kills at different moments, each on the file the last one left.
  qint64 atLeast = 0;
  for (int batches : {1, 3, 2}) {
    SCOPED_TRACE(batches);
    const qint64 reported = killWriterAfter(folder(), static_cast<int>(atLeast / kBatch), batches);
    ASSERT_GT(reported, 0);

    db = std::make_unique<AppDatabase>(folder(), keys.get());
    const auto check = runTask(db->customSelect(QStringLiteral("PRAGMA integrity_check")));
    ASSERT_EQ(check.size(), 1);
    EXPECT_EQ(check[0].begin().value().toString(), QStringLiteral("ok"));
    const auto rows = runTask(db->customSelect(QStringLiteral("SELECT COUNT(*) AS n, COUNT(DISTINCT hash) AS d FROM audios WHERE category = 0")));
    const qint64 n = rows[0].value(QStringLiteral("n")).toLongLong();
    EXPECT_GE(n, atLeast + reported);
    EXPECT_EQ(n % kBatch, 0) << "a batch was half written";
    EXPECT_EQ(rows[0].value(QStringLiteral("d")).toLongLong(), n);
    // The file still takes writes.
    runTask(db->insertItem(5, track(QStringLiteral("after"), 1)));
    runTask(db->close());
    db.reset();
    atLeast = n;
  }
}

}  // namespace
