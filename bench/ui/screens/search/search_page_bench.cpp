// The search results and favourites pages over a big library.
//
//   bench_search_page [tracks=100000] [favourites=20000] [rounds=5]
//
// 1. Query to painted "音乐": from a new (debounced) query to the page's
//    first paint with the "音乐" section filled, against the same query read
//    by bare SQLite (the same-run baseline) and the 150 ms target.
// 2. Typing: the queries of typing a word one character at a time, each
//    answered before the next; the longest time the UI thread went without
//    running a 5 ms timer, against the 50 ms target.
// 3. Favourites page: from building the page to its first paint with both
//    sections filled (`favourites` favourite tracks), against bare SQLite
//    reading the same rows and the 300 ms target.
//
// BENCH_VERBOSE=1 prints every query's count and time.

#include "foundation/log.h"
#include "foundation/storage.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/screens/favorite/favorite_widget.h"
#include "ui/screens/search/search_page.h"
#include "ui/shared/state/search_state.h"
#include "platform/key_store.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "support/bare_sqlite.h"
#include "support/bench_tracks.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <functional>

namespace {

void waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

search_page::TrackSection* music(SearchPage& page) {
  return qobject_cast<search_page::TrackSection*>(page.section(QStringLiteral("音乐")));
}

// ms from setting `query` to the painted page with "音乐" holding `expected` tracks.
double queryToPaint(SearchPage& page, const QString& query, qsizetype expected) {
  QElapsedTimer t;
  t.start();
  search_widget::searchQueryProvider().set(query);
  waitUntil([&] { return music(page) && music(page)->count() == expected; });
  page.window()->repaint();
  if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
    std::printf("  %s: %lld of %lld, %.1f ms\n", qPrintable(query), (long long)(music(page) ? music(page)->count() : -1),
                (long long)expected, t.nsecsElapsed() / 1e6);
  return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  Log::setSink([](Log::Level, const QString&) {});
  const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100'000;
  const int favourites = argc > 2 ? QByteArray(argv[2]).toInt() : 20'000;
  const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 5;
  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  sAnimateSpeed().set(0);
  auto keys = platform::makeMemoryKeyStore();
  AppDatabase db(dir.path() + QStringLiteral("/database"), keys.get());
  library::installedDatabase().fill(&db);
  for (int first = 0; first < count; first += 5000) {
    QList<Audio> batch = bench::makeTracks(first, std::min(5000, count - first));
    for (int i = 0; i < batch.size(); ++i) batch[i].favorite = first + i < favourites;
    QCoro::waitFor(db.insertItems(0, batch));
  }
  QList<Audio> cloud = bench::makeTracks(count, 200);
  for (Audio& a : cloud) a.favorite = true;
  QCoro::waitFor(db.insertItems(10, cloud));
  std::printf("library: %d tracks, %d favourites, %d rounds, median\n", count, favourites, rounds);

  bench::BareSqlite bare(db.filePath());
  const std::string searchSql =
      bench::kSelectTracks + std::string(" WHERE title LIKE '%' || ? || '%' ESCAPE '\\' AND +category = 0 ORDER BY id");
  const std::string favouriteSql = bench::kSelectTracks + std::string(" WHERE favorite = 1 AND +category = ? ORDER BY id");

  QWidget window;
  window.resize(1280, 800);
  window.show();

  // 1. Query to painted section.
  {
    auto* page = new SearchPage(&window);
    page->setGeometry(window.rect());
    page->show();
    const QStringList queries{QStringLiteral("Love River"), QStringLiteral("晴天 稻香"), QStringLiteral("Blue 7"),
                              QStringLiteral("Summer Night 1")};
    std::vector<double> ours, base;
    for (int r = 0; r < rounds; ++r) {
      for (const QString& q : queries) {
        size_t rows = 0;
        base.push_back(bare.read(searchSql.c_str(), {q}, &rows));
        // Between rounds a query that finds nothing (the empty one would list
        // every artist and album, a much longer job for the database).
        search_widget::searchQueryProvider().set(QStringLiteral("no such title %1").arg(r));
        waitUntil([&] { return !music(*page); }, 5000);
        ours.push_back(queryToPaint(*page, q, qsizetype(rows)));
      }
    }
    bench::ratioLine("query to painted 音乐 (ms)", bench::median(ours), bench::median(base), "ms", 3.0);
    std::printf("%-36s %10.1f ms     target <= 150 (absolute, information)\n", "  absolute", bench::median(ours));

    // 2. Typing: one query per character, the page answering each.
    const QString word = QStringLiteral("Summer Night 12");
    qint64 longest = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      longest = std::max(longest, gap.elapsed());
      gap.restart();
    });
    QElapsedTimer total;
    total.start();
    double baseTyping = 0;
    tick.start();
    for (int i = 1; i <= word.size(); ++i) {
      size_t rows = 0;
      baseTyping = std::max(baseTyping, bare.read(searchSql.c_str(), {word.left(i)}, &rows));
      gap.restart();
      queryToPaint(*page, word.left(i), qsizetype(rows));
    }
    tick.stop();
    std::printf("%-36s %10lld ms     longest bare query %6.1f ms  target <= 50  %s\n", "UI thread blocked while typing",
                static_cast<long long>(longest), baseTyping, bench::verdict(longest <= 50));
    delete page;
  }

  // 3. Favourites page.
  {
    std::vector<double> ours, base;
    for (int r = 0; r < rounds; ++r) {
      size_t rows = 0;
      QElapsedTimer b;
      b.start();
      bare.read(favouriteSql.c_str(), {qint64(0)}, &rows);
      bare.read(favouriteSql.c_str(), {qint64(10)}, &rows);
      base.push_back(b.nsecsElapsed() / 1e6);
      QElapsedTimer t;
      t.start();
      auto* page = new FavoritePage(&window);
      page->setGeometry(window.rect());
      page->show();
      waitUntil([&] {
        return page->musicSection()->count() == std::min(favourites, count) && page->alistSection()->count() == 200;
      });
      window.repaint();
      ours.push_back(t.nsecsElapsed() / 1e6);
      delete page;
      QCoreApplication::processEvents();
    }
    bench::ratioLine("favourites page painted (ms)", bench::median(ours), bench::median(base), "ms", 4.0);
    std::printf("%-36s %10.1f ms     target <= 300 (absolute, information)\n", "  absolute", bench::median(ours));
  }
  library::installedDatabase().reset();
  QCoro::waitFor(db.close());
  return bench::exitStatus();
}
