// Library database benchmark: inserts 100,000 tracks in batches, then times
// the all-tracks list and a keyword search, each until its result is on the
// UI thread. Targets: >= 200,000 rows/s, <= 150 ms, <= 50 ms.
//
//   database_bench [tracks] [batch] [folder to keep the file in]

#include "platform/key_store.h"
#include "services/database_service.h"
#include "support/bench_tracks.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// The shared library, with the audio details a scan would also store.
QList<Audio> makeTracks(int count) {
  QList<Audio> out = bench::makeTracks(0, count);
  for (int i = 0; i < count; ++i) {
    Audio& a = out[i];
    a.size = 30'000'000 + i;
    a.bitrate = 1411;
    a.samplerate = 44100;
    a.trackNumber = i % 12 + 1;
  }
  return out;
}

// Milliseconds from listening until the first delivery arrives on this
// thread. The list is kept, as a view keeps what it shows. The thread waits
// in an event loop, as the UI thread does (QTest::qWaitFor polls every 10 ms
// and would add up to that much to each timing).
double firstDelivery(const lumo::Stream<QList<Audio>>& stream, qsizetype* size) {
  QObject context;
  QEventLoop loop;
  bool done = false;
  QList<Audio> kept;
  QElapsedTimer t;
  double ms = 0;
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  t.start();
  auto sub = stream.listen(&context, [&](const QList<Audio>& list) {
    if (done) return;
    ms = t.nsecsElapsed() / 1e6;
    done = true;
    kept = list;
    *size = list.size();
    loop.quit();
  });
  if (!done) loop.exec();
  sub.cancel();
  return ms;
}

void line(const char* what, double value, const char* unit, double target, bool atLeast) {
  const bool met = atLeast ? value >= target : value <= target;
  std::printf("%-32s %12.1f %-6s target %s %.0f  %s\n", what, value, unit, atLeast ? ">=" : "<=", target,
              met ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100'000;
  const int batchSize = argc > 2 ? QByteArray(argv[2]).toInt() : 5'000;
  QTemporaryDir dir;
  auto keys = platform::makeMemoryKeyStore();
  const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.path() + QStringLiteral("/database");
  AppDatabase db(folder, keys.get());
  QCoro::waitFor(db.getCategorys());  // open the file and make the tables outside the timing

  const QList<Audio> tracks = makeTracks(count);
  QElapsedTimer t;
  t.start();
  for (int from = 0; from < count; from += batchSize)
    QCoro::waitFor(db.insertItems(0, tracks.mid(from, batchSize)));
  const double insertSeconds = t.nsecsElapsed() / 1e9;

  qsizetype allSize = 0;
  qsizetype searchSize = 0;
  const double allMs = firstDelivery(db.watchAudios(MusicType::all), &allSize);
  const double searchMs = firstDelivery(db.watchAudios(MusicType::search, {.keyword = QStringLiteral("river")}), &searchSize);

  std::printf("database_bench: %d tracks in batches of %d\n", count, batchSize);
  line("insert", count / insertSeconds, "rows/s", 200'000, true);
  line("all tracks to the UI thread", allMs, "ms", 150, false);
  line("keyword search to the UI thread", searchMs, "ms", 50, false);
  std::printf("(all tracks: %lld rows, search: %lld rows)\n", static_cast<long long>(allSize),
              static_cast<long long>(searchSize));
  QCoro::waitFor(db.close());
  return 0;
}
