#include "database/db_fixture.h"
#include "database/enums.h"
#include "foundation/storage.h"

#include <QProcess>
#include <QSet>

using namespace lumo::test;

namespace {

constexpr int kBatch = 2000;
// As in crash_writer.cpp.
constexpr int kQueueLength = 300;
constexpr int kSettingKeys = 40;

// Starts the writer, lets it commit `batches` batches, kills it with SIGKILL
// while the next batch is being written, and returns the last reported count.
// With `settings`, the writer also rewrites the queue and that settings file.
qint64 killWriterAfter(const QString& folder, int firstBatch, int batches, const QString& settings = {}) {
  QProcess writer;
  QStringList args{folder, QString::number(firstBatch)};
  if (!settings.isEmpty()) args << settings;
  writer.start(QStringLiteral(CRASH_WRITER), args);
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

TEST_F(CrashRecovery, KilledWriterLeavesTheQueueAndTheSettingsOfOneWholeBatch) {
  db.reset();  // the writer's file; each round opens it again after the kill
  const QString settings = dir.path() + QStringLiteral("/config/settings.ini");
  int lastBatch = -1;
  qint64 atLeast = 0;
  for (int batches : {2, 1, 3}) {
    SCOPED_TRACE(batches);
    const qint64 reported = killWriterAfter(folder(), static_cast<int>(atLeast / kBatch), batches, settings);
    ASSERT_GT(reported, 0);

    // The queue: one batch's queue, whole, never a mix and never emptied.
    db = std::make_unique<AppDatabase>(folder(), keys.get());
    const auto check = runTask(db->customSelect(QStringLiteral("PRAGMA integrity_check")));
    ASSERT_EQ(check.size(), 1);
    EXPECT_EQ(check[0].begin().value().toString(), QStringLiteral("ok"));
    const auto queue = runTask(db->customSelect(
        QStringLiteral("SELECT title FROM audios WHERE category = ?"), {qint64(ListNumber::playQueue)}));
    EXPECT_EQ(queue.size(), kQueueLength);
    QSet<QString> queueTitles;
    for (const auto& row : queue) queueTitles.insert(row.value(QStringLiteral("title")).toString());
    EXPECT_EQ(queueTitles.size(), 1) << "the queue mixes batches";
    const int queueBatch = queueTitles.isEmpty() ? -1 : queueTitles.values().first().mid(6).toInt();
    EXPECT_GT(queueBatch, lastBatch);
    const auto rows = runTask(db->customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM audios WHERE category = 0")));
    atLeast = rows[0].value(QStringLiteral("n")).toLongLong();
    runTask(db->close());
    db.reset();

    // The settings: the file reads, and every key is of the same batch.
    Shared::init(settings);
    const int batch = Shared::getInt(QStringLiteral("crash/batch"), -1);
    // The writer writes a batch's settings before its queue commits.
    EXPECT_TRUE(batch == queueBatch || batch == queueBatch + 1) << batch << " " << queueBatch;
    EXPECT_GT(batch, lastBatch);
    for (int k = 0; k < kSettingKeys; ++k) {
      const QString value = Shared::getString(QStringLiteral("crash/key%1").arg(k), {});
      EXPECT_EQ(value.section(QLatin1Char(' '), 0, 0).toInt(), batch) << "key " << k << " is of another batch";
      EXPECT_EQ(value.size(), QString::number(batch).size() + 201) << "key " << k << " is cut short";
    }
    // They still take writes.
    Shared::setInt(QStringLiteral("after"), batch);
    Shared::sync();
    Shared::init(settings);
    EXPECT_EQ(Shared::getInt(QStringLiteral("after"), -1), batch);
    lastBatch = batch;
  }
}

}  // namespace
