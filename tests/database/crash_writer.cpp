// Writes batches of tracks into a library database until it is killed.
// After each committed batch it prints "committed <rows>"; the next batch is
// already on its way, so a kill lands in the middle of a transaction.
// With a settings file it also, at every batch, replaces the stored play
// queue and rewrites the settings, each stamped with the batch number, so a
// kill lands in those writes too.
//
//   crash_writer <database folder> <first batch number> [settings file]

#include "platform/key_store.h"
#include "database/database_service.h"
#include "foundation/storage.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>

namespace {

constexpr int kBatch = 2000;
// Must agree with crash_recovery_test.cpp.
constexpr int kQueueLength = 300;
constexpr int kSettingKeys = 40;

QList<Audio> batch(int n) {
  QList<Audio> out;
  out.reserve(kBatch);
  for (int i = 0; i < kBatch; ++i) {
    Audio a;
    a.title = QStringLiteral("track %1 of batch %2 with a longer title to fill pages").arg(i).arg(n);
    a.hash = qint64(n) * kBatch + i + 1;
    a.file = QStringLiteral("/Music/batch%1/%2.mp3").arg(n).arg(i);
    out.append(a);
  }
  return out;
}

// The queue of batch n: its tracks all name the batch, so a mix of two
// queues shows.
QList<Audio> queue(int n) {
  QList<Audio> out;
  for (int i = 0; i < kQueueLength; ++i) {
    Audio a;
    a.title = QStringLiteral("queue %1").arg(n);
    a.hash = 1000000000 + qint64(n) * kQueueLength + i;
    a.file = QStringLiteral("/Music/queue%1/%2.mp3").arg(n).arg(i);
    out.append(a);
  }
  return out;
}

// Every key names the batch, with text enough that the file takes a while
// to write.
void writeSettings(int n) {
  const QString filler(200, QLatin1Char('x'));
  for (int k = 0; k < kSettingKeys; ++k)
    Shared::setString(QStringLiteral("crash/key%1").arg(k), QStringLiteral("%1 %2").arg(n).arg(filler));
  Shared::setInt(QStringLiteral("crash/batch"), n);
  Shared::sync();
}

QCoro::Task<> writeForever(AppDatabase& db, int first, bool settings) {
  int n = first;
  auto pending = db.insertItems(0, batch(n));
  for (;;) {
    auto next = db.insertItems(0, batch(n + 1));
    if (settings) {
      auto stored = db.updatePlayListItems(queue(n));
      writeSettings(n);
      co_await stored;
    }
    co_await pending;
    std::printf("committed %d\n", (n + 1 - first) * kBatch);
    std::fflush(stdout);
    pending = std::move(next);
    ++n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  auto keys = platform::makeMemoryKeyStore();
  AppDatabase db(QString::fromLocal8Bit(argv[1]), keys.get());
  const bool settings = argc > 3;
  if (settings) Shared::init(QString::fromLocal8Bit(argv[3]));
  auto task = writeForever(db, QByteArray(argv[2]).toInt(), settings);
  return app.exec();
}
