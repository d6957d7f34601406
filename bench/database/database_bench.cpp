// Library database benchmark: inserts 100,000 tracks shaped like a real
// library (support/bench_tracks.h) in batches, then times the all-tracks
// list and a keyword search, each until its result is on the UI thread.
// Each figure is set against a baseline measured in the same run (bare
// SQLite C API, see support/bare_sqlite.h): inserts at >= 0.7 x a bare
// prepared-insert loop in one transaction storing the same rows (the two
// take turns over three rounds into fresh files; medians); the two
// reads within 1.5 x a bare read of the same rows into the same records on
// one thread, and, stricter, into plain structs of UTF-8 strings (what the
// sqlite3 shell does). (Earlier absolute targets, for information: >=
// 200,000 rows/s, <= 150 ms, <= 50 ms.)
//
// Last, the wait of a user's read (the same search) sent while the artist
// list is read ahead of need (as after start-up, or once a scan's writes
// have stopped), from sending it to its rows on the UI thread, within 1.5 x
// the bare read of the same rows into records: the read ahead must give
// way. Each round makes the kept list stale with a write, starts the read
// ahead, and sends the search once it has had a head start (the artist
// statement takes about a second at 100,000 tracks; the rounds where it had
// already ended are counted apart).
//
//   database_bench [tracks] [batch] [folder to keep the file in]

#include "platform/key_store.h"
#include "database/aggregates.h"
#include "database/connection.h"
#include "database/database_service.h"
#include "support/bare_sqlite.h"
#include "support/bench_cpu.h"
#include "support/bench_tracks.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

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

// Runs the event loop until `done` (or a minute).
void runUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100'000;
  const int batchSize = argc > 2 ? QByteArray(argv[2]).toInt() : 5'000;
  QTemporaryDir dir;
  auto keys = platform::makeMemoryKeyStore();
  const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.path() + QStringLiteral("/database");
  const QList<Audio> tracks = bench::makeTracks(0, count);

  // Inserts: ours and the bare loop take turns over three rounds, each into
  // a fresh file of the same schema, and the medians are compared. A single
  // pass each (the bare loop first) scattered the ratio from 0.49 to 0.88:
  // most of an insert's wall time is the commit writing and syncing tens of
  // megabytes, which the other programs on a shared machine slow by turns,
  // so the side that ran alone at a bad moment lost. The CPU time of each
  // side is printed beside it to show that term.
  const int insertRounds = 3;
  std::vector<double> ours, bareRounds, oursCpu, bareCpu;
  for (int r = 0; r < insertRounds; ++r) {
    const QString bareFolder = dir.path() + QStringLiteral("/baseline%1").arg(r);
    {
      AppDatabase schema(bareFolder, keys.get());
      QCoro::waitFor(schema.getCategorys());
      QCoro::waitFor(schema.close());
    }
    {
      bench::BareSqlite base(bareFolder + QStringLiteral("/db.sqlite"));
      const double cpu0 = bench::processCpuSeconds();
      bareRounds.push_back(base.insert(tracks, 0));
      bareCpu.push_back(bench::processCpuSeconds() - cpu0);
    }
    QDir(bareFolder).removeRecursively();
    const QString ourFolder = dir.path() + QStringLiteral("/round%1").arg(r);
    AppDatabase round(ourFolder, keys.get());
    QCoro::waitFor(round.getCategorys());  // open the file and make the tables outside the timing
    const double cpu0 = bench::processCpuSeconds();
    QElapsedTimer t;
    t.start();
    for (int from = 0; from < count; from += batchSize)
      QCoro::waitFor(round.insertItems(0, tracks.mid(from, batchSize)));
    ours.push_back(t.nsecsElapsed() / 1e9);
    oursCpu.push_back(bench::processCpuSeconds() - cpu0);
    QCoro::waitFor(round.close());
    QDir(ourFolder).removeRecursively();
  }
  const double insertSeconds = bench::median(ours);
  const double bareInsertSeconds = bench::median(bareRounds);

  // The reads use a library filled the same way.
  AppDatabase db(folder, keys.get());
  QCoro::waitFor(db.getCategorys());
  for (int from = 0; from < count; from += batchSize)
    QCoro::waitFor(db.insertItems(0, tracks.mid(from, batchSize)));

  // Reads: ours and the bare read of the same rows from the same file, taken
  // in turns, median of the rounds.
  const int rounds = 5;
  bench::BareSqlite bare(db.filePath());
  const std::string allSql = bench::kSelectTracks + std::string(" WHERE +category = ? ORDER BY id");
  const std::string searchSql =
      bench::kSelectTracks + std::string(" WHERE title LIKE '%' || ? || '%' AND +category = ? ORDER BY id");
  std::vector<double> all, allBare, allRecords, search, searchBare, searchRecords;
  qsizetype allSize = 0, searchSize = 0;
  size_t allBareSize = 0, searchBareSize = 0;
  for (int r = 0; r < rounds; ++r) {
    allBare.push_back(bare.read(allSql.c_str(), {qint64(0)}, &allBareSize));
    allRecords.push_back(bare.readRecords(allSql.c_str(), {qint64(0)}, &allBareSize));
    all.push_back(firstDelivery(db.watchAudios(MusicType::all), &allSize));
    searchBare.push_back(bare.read(searchSql.c_str(), {QStringLiteral("river"), qint64(0)}, &searchBareSize));
    searchRecords.push_back(
        bare.readRecords(searchSql.c_str(), {QStringLiteral("river"), qint64(0)}, &searchBareSize));
    search.push_back(firstDelivery(db.watchAudios(MusicType::search, {.keyword = QStringLiteral("river")}), &searchSize));
  }

  std::printf("database_bench: %d tracks in batches of %d; reads: median of %d rounds\n", count, batchSize, rounds);
  bench::rateLine("insert", count / insertSeconds, count / bareInsertSeconds, "rows/s", 0.7);
  for (int r = 0; r < insertRounds; ++r)
    std::printf("  insert round %d: ours %.2f s (CPU %.2f s), bare %.2f s (CPU %.2f s)\n", r + 1, ours[size_t(r)],
                oursCpu[size_t(r)], bareRounds[size_t(r)], bareCpu[size_t(r)]);
  bench::ratioLine("all tracks, vs bare read to records", bench::median(all), bench::median(allRecords), "ms", 1.5);
  bench::ratioLine("all tracks, vs bare read to structs", bench::median(all), bench::median(allBare), "ms", 1.5);
  bench::ratioLine("search, vs bare read to records", bench::median(search), bench::median(searchRecords), "ms",
                   1.5);
  bench::ratioLine("search, vs bare read to structs", bench::median(search), bench::median(searchBare), "ms", 1.5);
  std::printf("(all tracks: %lld rows, baseline %zu; search: %lld rows, baseline %zu)\n",
              static_cast<long long>(allSize), allBareSize, static_cast<long long>(searchSize), searchBareSize);

  // A user's read while a long list is read ahead of need. The artist
  // statement with a lookup per track (about a second here; the artist list
  // itself now looks up each artist once, some 50 ms) stands for it.
  const QString artistSql = aggregates::artistStatement();
  const QString kept = QStringLiteral("bench: every artist");
  db.keptRead<QList<Artist>>(
      kept,
      [artistSql](db::Session& s) {
        QList<Artist> out;
        for (const SqlRow& row : s.select(artistSql))
          if (auto a = aggregates::artistFromJson(row)) out.append(*a);
        return out;
      },
      {QStringLiteral("audios")});
  const int headStartMs = 150;
  std::vector<double> waits, waitBase, aheadRuns;
  int overlapped = 0;
  for (int r = 0; r < rounds; ++r) {
    QCoro::waitFor(db.customStatement(QStringLiteral("UPDATE audios SET favorite = favorite WHERE id = 1"), {},
                                      {QStringLiteral("audios")}));
    bool warmed = false;
    QElapsedTimer ahead;
    ahead.start();
    db.warmKept(kept, [&] { warmed = true; }, 3600 * 1000);
    QTest::qWait(headStartMs);
    const bool underWay = !warmed;
    QElapsedTimer t;
    t.start();
    auto task = db.getAudios(MusicType::search, {.keyword = QStringLiteral("river")});
    searchSize = QCoro::waitFor(std::move(task)).size();
    const double wait = t.nsecsElapsed() / 1e6;
    runUntil([&] { return warmed; });
    aheadRuns.push_back(ahead.nsecsElapsed() / 1e6);
    // The round's write left the bare connection's cache stale: its first
    // read after it pays for that, which ours (the writer's) does not.
    bare.readRecords(searchSql.c_str(), {QStringLiteral("river"), qint64(0)}, &searchBareSize);
    waitBase.push_back(bare.readRecords(searchSql.c_str(), {QStringLiteral("river"), qint64(0)}, &searchBareSize));
    if (!underWay) continue;
    ++overlapped;
    waits.push_back(wait);
  }
  if (waits.empty())
    std::printf("%-36s no round sent it before the read ahead ended: no figure  %s\n",
                "search sent during a read ahead", bench::verdict(false));
  else
    bench::ratioLine("search sent during a read ahead, wait", bench::median(waits), bench::median(waitBase), "ms",
                     1.5);
  std::printf("(sent %d ms into the read ahead in %d of %d rounds; the same search alone above: %.1f ms; the read "
              "ahead ended after %.1f ms, median)\n",
              headStartMs, overlapped, rounds, bench::median(search), bench::median(aheadRuns));
  QCoro::waitFor(db.close());
  return bench::exitStatus();
}
