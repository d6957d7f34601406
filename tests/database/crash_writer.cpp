// Writes batches of tracks into a library database until it is killed.
// After each committed batch it prints "committed <rows>"; the next batch is
// already on its way, so a kill lands in the middle of a transaction.
//
//   crash_writer <database folder> <first batch number>

#include "platform/key_store.h"
#include "database/database_service.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>

namespace {

constexpr int kBatch = 2000;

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

QCoro::Task<> writeForever(AppDatabase& db, int first) {
  int n = first;
  auto pending = db.insertItems(0, batch(n));
  for (;;) {
    auto next = db.insertItems(0, batch(n + 1));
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
  auto task = writeForever(db, QByteArray(argv[2]).toInt());
  return app.exec();
}
