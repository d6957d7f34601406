// Library views benchmark: with 100,000 library tracks, times until the list
// is on the UI thread: the all-tracks view's first delivery (its first
// screenful) and its whole list, an A-Z letter filter's first delivery (its
// whole list), and the next delivery after one favourite toggle. Each is
// set against a baseline of the same run: a bare SQLite C-API read of the
// same rows into plain structs (the first screenful's: the same statement
// with its LIMIT; for the toggle: the bare flag update and the whole read).
// Target: each within 1.5 x its baseline. (Earlier absolute targets, for
// information: <= 150 ms, <= 150 ms, <= 100 ms.)
//
//   library_views_bench [tracks] [rounds]

#include "foundation/log.h"
#include "platform/key_store.h"
#include "database/database_service.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "support/bare_sqlite.h"
#include "support/bench_tracks.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Waits in an event loop, as the UI thread does, until `done` is true (or a
// minute has passed). QTest::qWaitFor polls every 10 ms and would add up to
// that much to each timing.
template <typename Done>
void waitUntil(QEventLoop& loop, Done done) {
  if (done()) return;
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Deliveries {
  double firstMs = 0;  // from listening until the first list arrives on this thread
  double wholeMs = 0;  // until a list of `whole` rows arrives (the first, unless it came as a screenful)
};

Deliveries deliveries(const lumo::Stream<QList<Audio>>& stream, qsizetype whole, qsizetype* firstSize) {
  QObject context;
  QEventLoop loop;
  bool first = false;
  bool done = false;
  Deliveries out;
  QElapsedTimer t;
  t.start();
  auto sub = stream.listen(&context, [&](const QList<Audio>& list) {
    const double ms = t.nsecsElapsed() / 1e6;
    if (!first) {
      first = true;
      out.firstMs = ms;
      *firstSize = list.size();
    }
    if (!done && list.size() >= whole) {
      done = true;
      out.wholeMs = ms;
      loop.quit();
    }
  });
  waitUntil(loop, [&] { return done; });
  sub.cancel();
  QTest::qWait(5);  // let the view be dropped, so the next round starts afresh
  return out;
}

// Milliseconds from a favourite toggle until the open all-tracks view delivers again.
double afterToggle(const QList<Audio>& rows, int round, qsizetype* size) {
  QObject context;
  QEventLoop loop;
  int deliveries = 0;
  bool flagged = false;
  double ms = 0;
  QElapsedTimer t;
  const Audio target = rows[(round * 7919) % rows.size()];
  const bool wanted = !target.favorite;
  auto sub = library::watchAudiosProvider(MusicType::all)
                 .listen(&context, [&](const QList<Audio>& list) {
                   ++deliveries;
                   *size = list.size();
                   if (deliveries > 1 && !flagged)
                     for (const Audio& a : list)
                       if (a.hash == target.hash) {
                         flagged = a.favorite == wanted;
                         if (flagged) ms = t.nsecsElapsed() / 1e6;
                         break;
                       }
                   loop.quit();
                 });
  waitUntil(loop, [&] { return deliveries >= 1; });
  t.start();
  library::toggleFavorite({target}, wanted);
  // Each delivery ends one wait; the first with the new flag ends the timing.
  while (!flagged && t.elapsed() < 60000) waitUntil(loop, [&] { return flagged; });
  sub.cancel();
  QTest::qWait(5);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Log::setSink([](Log::Level, const QString&) {});  // keep the timings free of console output
  const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100'000;
  const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
  QTemporaryDir dir;
  auto keys = platform::makeMemoryKeyStore();
  AppDatabase db(dir.path() + QStringLiteral("/database"), keys.get());
  library::installedDatabase().fill(&db);

  for (int first = 0; first < count; first += 5000)
    QCoro::waitFor(db.insertItems(0, bench::makeTracks(first, std::min(5000, count - first))));
  const QList<Audio> rows = QCoro::waitFor(db.getAudios(MusicType::all));
  std::printf("library: %lld tracks, %d rounds, median\n", static_cast<long long>(rows.size()), rounds);

  // For reference: the database's own watched query, without the view around it.
  std::vector<double> plain;
  qsizetype plainSize = 0;
  for (int r = 0; r < rounds; ++r)
    plain.push_back(deliveries(db.watchAudios(MusicType::all), rows.size(), &plainSize).firstMs);

  bench::BareSqlite bare(db.filePath());
  const std::string allSql = bench::kSelectTracks + std::string(" WHERE +category = ? ORDER BY id");
  const std::string letterSql = bench::kSelectTracks + std::string(" WHERE +category = ? AND letter = ? ORDER BY id");
  const std::string headSql = allSql + " LIMIT " + std::to_string(library::kFirstScreenful);
  const QString chosen = QStringLiteral("L");
  qsizetype letterRows = 0;
  for (const Audio& a : rows) letterRows += a.letter.value_or(QString()) == chosen ? 1 : 0;
  std::vector<double> all, whole, letter, toggle, allBare, wholeBare, letterBare, toggleBare;
  qsizetype allSize = 0, letterSize = 0, toggleSize = 0;
  size_t bareSize = 0;
  for (int r = 0; r < rounds; ++r) {
    allBare.push_back(bare.read(headSql.c_str(), {qint64(0)}, &bareSize));
    wholeBare.push_back(bare.read(allSql.c_str(), {qint64(0)}, &bareSize));
    letterBare.push_back(bare.read(letterSql.c_str(), {qint64(0), chosen}, &bareSize));
    {
      // The toggle's baseline: the flag written on the track's rows, then the list read again.
      QElapsedTimer t;
      t.start();
      const QByteArray update = "UPDATE audios SET favorite = 1 - favorite WHERE hash = " +
                                QByteArray::number(*rows[(r * 7919 + 1) % rows.size()].hash);
      bare.exec(update.constData());
      bare.read(allSql.c_str(), {qint64(0)}, &bareSize);
      toggleBare.push_back(t.nsecsElapsed() / 1e6);
      bare.exec(update.constData());  // and back, so the library stays as it was
    }
    const Deliveries allTracks = deliveries(library::watchAudiosProvider(MusicType::all), rows.size(), &allSize);
    all.push_back(allTracks.firstMs);
    whole.push_back(allTracks.wholeMs);
    letter.push_back(
        deliveries(library::watchAudiosProvider(MusicType::all, {.letter = chosen}), letterRows, &letterSize).firstMs);
    toggle.push_back(afterToggle(rows, r, &toggleSize));
    // Let the toggle's write and the database's own re-delivery finish before the next round.
    QCoro::waitFor(db.getCategorys());
  }
  std::printf("%-36s %10.1f ms  (reference)\n", "database watchAudios(all) alone", bench::median(plain));
  bench::ratioLine("all tracks, first delivery", bench::median(all), bench::median(allBare), "ms", 1.5);
  bench::ratioLine("all tracks, whole list", bench::median(whole), bench::median(wholeBare), "ms", 1.5);
  bench::ratioLine("letter L, first delivery", bench::median(letter), bench::median(letterBare), "ms", 1.5);
  bench::ratioLine("after one favourite toggle", bench::median(toggle), bench::median(toggleBare), "ms", 1.5);
  std::printf("(all: %lld tracks, letter L: %lld, after the toggle: %lld)\n", static_cast<long long>(allSize),
              static_cast<long long>(letterSize), static_cast<long long>(toggleSize));

  library::installedDatabase().reset();
  QCoro::waitFor(db.close());
  return bench::exitStatus();
}
