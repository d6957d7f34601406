// The library pages under the music bar, over a real library database
// shaped like a real library (support/bench_tracks.h; covers with detail,
// support/bench_covers.h).
//
//   bench_library_pages [tracks=100000] [frames=300] [rounds=5] [program]
//
// 0. The program itself (bench/app/driver, on a private Xvfb) over a home
//    holding the same library: from the click on "全部" to the frame with
//    its first rows and to the page holding every row; its resident memory
//    then (what the user holds as the page opens) against 200 MiB, the idle
//    program's before the click beside it as the baseline. LUMO_BENCH_DRIVEN
//    names another build of the program to set against this one. With
//    "program" the bench ends after this part.
// 1. All-tracks page: from making the page (what a click on "全部" does) to
//    its first frame with rows (baseline: the bare read of the first
//    screenful and a plain list of its titles), and to its frame with every
//    track (baseline: the bare read of all and a plain list of every title),
//    the view's deliveries included.
// 2. Letter change: from a new letter in `letterProvider` to the page's
//    first frame of the filtered tracks.
// 3. Scrolling the all-tracks page while the tiles' covers load through the
//    image cache (1,000 distinct JPEG files, so the bounded cache loads and
//    evicts all the way down): from top to bottom by jumps of the scroll bar
//    (the mean frame, arriving covers included), and a notch of the wheel a
//    frame (the worst frame, against 16 ms). This process's resident memory at the
//    page's first frame and 10 s later is printed for information (the
//    bench holds rows and titles of its own; the user's figure is 0's).
// 4. Album page (ten tracks to an album: 10,000 albums) and artist page:
//    first frame after making the page, cold (the statement runs: after a
//    write to the library dropped the kept rows) and kept (the rows the
//    program keeps between visits), and scrolling as in 3.
//
// Same-run baseline for 1, 2 and 4: the bare SQLite C-API read of the same
// rows (bench/support/bare_sqlite.h; for 4 the pages' own statements, every
// column decoded) plus a plain QListView over a QStringListModel of their
// titles or names, set and painted once; a kept visit of 4 reads nothing,
// and its baseline is the plain list alone. For scrolling: that plain QListView
// scrolled the same way, one frame per step. The absolute targets (300 ms,
// 200 ms, 100 ms, 16 ms frames) are printed beside the ratios.

#include "foundation/log.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/screens/tracks/collection_grid.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/screens/home/library_pages.h"
#include "platform/key_store.h"
#include "database/aggregates.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "playback/play_service.h"
#include "support/bare_sqlite.h"
#include "support/bench_covers.h"
#include "support/bench_tracks.h"
#include "support/driven_program.h"
#include "support/xvfb.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QWheelEvent>
#include <QHash>
#include <QEventLoop>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the event loop until `done` (or a minute), waking on each event.
void runUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Puts `page` in `window` filling it, waits for `ready`, paints one frame:
// the milliseconds from the page's making (done by `make`) to that frame.
template <typename Page>
double firstFrame(QWidget& window, const std::function<Page*()>& make, const std::function<bool(Page*)>& ready,
                  Page** out) {
  QElapsedTimer t;
  t.start();
  Page* page = make();
  page->setParent(&window);
  page->setGeometry(window.rect());
  page->show();
  runUntil([&] { return ready(page); });
  window.repaint();
  const double ms = t.nsecsElapsed() / 1e6;
  *out = page;
  return ms;
}

// The baseline's paint: a plain list view of `titles`, set and painted once.
double plainListPaint(QListView& plain, const QStringList& titles, QListView::ViewMode mode) {
  QElapsedTimer t;
  t.start();
  auto* model = new QStringListModel(titles, &plain);
  QAbstractItemModel* old = plain.model();
  plain.setViewMode(mode);
  plain.setModel(model);
  plain.repaint();
  const double ms = t.nsecsElapsed() / 1e6;
  if (old) old->deleteLater();
  return ms;
}

struct ScrollFigures {
  double meanMs = 0, worstMs = 0;
};

// `frames` frames while `list` scrolls from top to bottom: each a set of
// the scroll bar, a paint, and the events that came meanwhile (covers).
ScrollFigures scrollFrames(QAbstractScrollArea& list, int frames) {
  QScrollBar* bar = list.verticalScrollBar();
  ScrollFigures f;
  QElapsedTimer all;
  all.start();
  for (int i = 0; i < frames; ++i) {
    QElapsedTimer one;
    one.start();
    bar->setValue(int(qint64(bar->maximum()) * i / std::max(1, frames - 1)));
    list.viewport()->repaint();
    QCoreApplication::processEvents();
    f.worstMs = std::max(f.worstMs, one.nsecsElapsed() / 1e6);
  }
  f.meanMs = all.nsecsElapsed() / 1e6 / frames;
  return f;
}

void boundLine(const char* what, double ours, double bound) {
  std::printf("%-36s %10.1f ms     target <= %.1f ms  %s\n", what, ours, bound, bench::verdict(ours <= bound));
}

// `frames` frames of a wheel scroll down `list`, a notch each: each a
// wheel event, a paint and the events that came meanwhile (covers).
ScrollFigures wheelFrames(QAbstractScrollArea& list, int frames) {
  list.verticalScrollBar()->setValue(0);
  QWidget* viewport = list.viewport();
  const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
  ScrollFigures f;
  QElapsedTimer all;
  all.start();
  for (int i = 0; i < frames; ++i) {
    QElapsedTimer one;
    one.start();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    viewport->repaint();
    QCoreApplication::processEvents();
    f.worstMs = std::max(f.worstMs, one.nsecsElapsed() / 1e6);
  }
  f.meanMs = all.nsecsElapsed() / 1e6 / frames;
  return f;
}

double residentMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
  return 0;
}

// First frame of a collection page, cold and kept (median of `rounds`
// each), then scrolling it while the covers load, by jumps and by the
// wheel. A cold visit runs the page's statement: each cold round follows a
// write to the library (a track stored again as it is), which drops
// the kept rows, as a scan or an edit does; its baseline is the bare read
// of the same statement plus a plain icon list of the names. A kept visit
// finds the rows the program keeps between visits; its baseline is the
// plain icon list of the names alone (no read either).
void collectionFigures(QWidget& window, QListView& plain, const char* what, const std::function<QWidget*()>& make,
                       const QByteArray& sql, bench::BareSqlite& bare, AppDatabase& db, const Audio& track, int rounds,
                       int frames) {
  QStringList names;
  bare.readTexts(sql.constData(), &names);
  const qsizetype wanted = names.size();
  std::vector<double> cold, coldBase, kept, keptBase;
  QWidget* last = nullptr;
  const auto visit = [&](std::vector<double>& into) {
    delete last;
    last = nullptr;
    QTest::qWait(5);
    CollectionPage* page = nullptr;
    into.push_back(firstFrame<CollectionPage>(
        window, [&] { return static_cast<CollectionPage*>(make()); },
        [wanted](CollectionPage* p) { return p->grid()->items().size() >= wanted; }, &page));
    last = page;
  };
  for (int r = 0; r < rounds; ++r) {
    QCoro::waitFor(db.updateItem(track));
    QTest::qWait(5);  // the writes are told: the kept rows are dropped
    visit(cold);
    visit(kept);
    coldBase.push_back(bare.readTexts(sql.constData(), &names) + plainListPaint(plain, names, QListView::IconMode));
    keptBase.push_back(plainListPaint(plain, names, QListView::IconMode));
  }
  const std::string name(what);
  bench::ratioLine((name + " page, cold visit").c_str(), bench::median(cold), bench::median(coldBase), "ms", 1.5);
  boundLine("  (the 300 ms target)", bench::median(cold), 300);
  bench::ratioLine((name + " page, kept visit").c_str(), bench::median(kept), bench::median(keptBase), "ms", 1.5);
  boundLine("  (the 100 ms target)", bench::median(kept), 100);
  std::printf("  (%lld %ss)\n", static_cast<long long>(wanted), what);
  ImageCache::instance().clear();
  CollectionGrid* grid = static_cast<CollectionPage*>(last)->grid();
  const ScrollFigures jumps = scrollFrames(*grid, frames);
  const ScrollFigures wheel = wheelFrames(*grid, frames);
  plainListPaint(plain, names, QListView::IconMode);
  const ScrollFigures baseJumps = scrollFrames(plain, frames);
  const ScrollFigures baseWheel = wheelFrames(plain, frames);
  bench::ratioLine((name + " scroll, mean frame").c_str(), jumps.meanMs, baseJumps.meanMs, "ms", 3.0);
  boundLine("  (60 fps: mean frame)", jumps.meanMs, 1000.0 / 60);
  std::printf("%-36s %10.1f ms  (slowest; plain list %.1f ms)\n", "  slowest frame", jumps.worstMs,
              baseJumps.worstMs);
  bench::ratioLine((name + " wheel scroll, worst frame").c_str(), wheel.worstMs, baseWheel.worstMs, "ms", 1.5);
  boundLine("  (no frame over 16 ms)", wheel.worstMs, 16);
  delete last;
  QTest::qWait(5);
}

// Tracks ten to an album, with the album's cover from `coverDir` (`covers`
// distinct files).
QList<Audio> tracksWithCovers(int first, int count, const QString& coverDir, int covers) {
  QList<Audio> out = bench::makeTracks(first, count);
  for (int i = 0; i < out.size(); ++i) {
    const int album = (first + i) / 10;
    out[i].album = bench::albumName(album);
    out[i].albumId = out[i].album;
    out[i].cover = coverDir + QStringLiteral("/%1.jpg").arg(album % covers);
  }
  return out;
}

// The program itself (its benchmarks' build, bench/app/driver) on a private
// X server, on a home whose library is this bench's (`count` tracks made
// by `make`): the click on "全部" as its music bar does it, `rounds` times,
// a fresh start each. Prints the time to the frame with the first rows and
// to the page holding every row, and its resident memory then, against
// the idle program's (its mark before the click) as the same-run baseline.
void programFigures(const QString& folder, int count, int rounds,
                    const std::function<QList<Audio>(int, int)>& make) {
  auto x = lumo::test::Xvfb::start(QStringLiteral("1280x800x24"));
  if (!x) {
    std::fprintf(stderr, "bench_library_pages: %s\n", qPrintable(lumo::test::Xvfb::missingReason()));
    bench::verdict(false);
    return;
  }
  const QString home = folder + QStringLiteral("/home");
  const QProcessEnvironment env = bench::homeEnvironment(x->environment(), home);
  {
    auto keys = platform::makeMemoryKeyStore();
    AppDatabase seeded(bench::databaseFolder(home), keys.get());
    for (int first = 0; first < count; first += 5000)
      QCoro::waitFor(seeded.insertItems(ListNumber::library, make(first, std::min(5000, count - first))));
    QCoro::waitFor(seeded.close());
  }
  // A build to set against this one (another branch's) may be named.
  const QString program = qEnvironmentVariable("LUMO_BENCH_DRIVEN", QStringLiteral(LUMO_DRIVEN));
  std::vector<double> firstRows, allRows, idle, atFirst, atAll, later;
  for (int r = 0; r < rounds; ++r) {
    bench::DrivenProgram p(program, env,
                           {QStringLiteral("wait:4000"), QStringLiteral("mark:idle"),
                            QStringLiteral("bar:all:%1").arg(count), QStringLiteral("wait:3000"),
                            QStringLiteral("mark:later")});
    // Idle: start-up's reads done and what they held given back (the
    // database gives back after 3 s without work).
    const auto settled = p.waitFor(QStringLiteral("idle"), 120'000);
    const auto rows = p.waitFor(QStringLiteral("all-rows"), 60'000);
    const auto complete = p.waitFor(QStringLiteral("all-complete"), 60'000);
    const auto after = p.waitFor(QStringLiteral("later"), 60'000);
    if (!settled || !rows || !complete || !after) {
      std::fprintf(stderr, "bench_library_pages: the program did not show the all-tracks page\n");
      bench::verdict(false);
      return;
    }
    firstRows.push_back(rows->wallMs - settled->wallMs);
    allRows.push_back(complete->wallMs - settled->wallMs);
    idle.push_back(settled->residentMiB());
    atFirst.push_back(rows->residentMiB());
    atAll.push_back(complete->residentMiB());
    later.push_back(after->residentMiB());
  }
  const double holds = bench::median(atAll);
  std::printf("%-36s %10.1f MiB   idle program %.1f MiB  ratio %.2f  target <= 200.0 MiB  %s\n",
              "program: resident, all-tracks open", holds, bench::median(idle), holds / bench::median(idle),
              bench::verdict(holds <= 200));
  std::printf("%-36s %10.1f MiB   (at the first rows' frame; 3 s after every row %.1f MiB)\n", "", 
              bench::median(atFirst), bench::median(later));
  boundLine("program: click to first rows", bench::median(firstRows), 300);
  std::printf("%-36s %10.1f ms     (click to the page holding all %d rows)\n", "program: click to every row",
              bench::median(allRows), count);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Log::setSink([](Log::Level, const QString&) {});
  const int count = argc > 1 ? std::atoi(argv[1]) : 100'000;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  constexpr int kCovers = 1000;

  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  Typography::init();
  Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);
  play_service::configurePlayer({QStringLiteral("null")});
  const QString coverDir = dir.filePath(QStringLiteral("covers"));
  QDir().mkpath(coverDir);
  for (int i = 0; i < kCovers; ++i) bench::saveCover(i, 300, coverDir + QStringLiteral("/%1.jpg").arg(i));

  auto keys = platform::makeMemoryKeyStore();
  AppDatabase db(dir.filePath(QStringLiteral("database")), keys.get());
  library::installedDatabase().fill(&db);
  // Ten tracks to an album, so the library has count / 10 albums.
  for (int first = 0; first < count; first += 5000)
    QCoro::waitFor(db.insertItems(0, tracksWithCovers(first, std::min(5000, count - first), coverDir, kCovers)));
  const int albumCount = (count + 9) / 10;
  std::printf("library: %d tracks in %d albums, %d rounds (median), %d scroll frames\n", count, albumCount, rounds,
              frames);

  // 0: the program itself opening the page over the same library.
  programFigures(dir.path(), count, rounds,
                 [&](int first, int n) { return tracksWithCovers(first, n, coverDir, kCovers); });
  if (argc > 4 && QByteArray(argv[4]) == "program") return bench::exitStatus();

  QWidget window;
  window.resize(1000, 700);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  QListView plain;
  plain.setUniformItemSizes(true);
  plain.resize(1000, 700);
  plain.setAttribute(Qt::WA_DontShowOnScreen);
  plain.show();
  QApplication::processEvents();

  auto bare = std::make_unique<bench::BareSqlite>(db.filePath());
  const std::string allSql = bench::kSelectTracks + std::string(" WHERE +category = ? ORDER BY id");
  const std::string letterSql = bench::kSelectTracks + std::string(" WHERE +category = ? AND letter = ? ORDER BY id");
  // The titles share their text with the rows read here; the rows themselves
  // go before the figures, so the memory figure counts the page's list only.
  QList<Audio> rows = QCoro::waitFor(db.getAudios(MusicType::all));
  // Each round filters by another letter, so no round finds the view of
  // the one before still alive.
  const QStringList letters{QStringLiteral("L"), QStringLiteral("N"), QStringLiteral("R"), QStringLiteral("S"),
                            QStringLiteral("B")};
  QStringList titles;
  QHash<QString, QStringList> letterTitles;
  for (const Audio& a : rows) {
    titles << a.title.value_or(QString());
    letterTitles[a.letter.value_or(QString())] << a.title.value_or(QString());
  }
  const Audio stored = rows.first();
  rows = {};

  // 1 and 2: the all-tracks page and a letter change.
  std::vector<double> page, pageBase, firstRows, firstRowsBase, letter, letterBase;
  const std::string headSql = allSql + " LIMIT " + std::to_string(library::kFirstScreenful);
  const QStringList headTitles = titles.mid(0, library::kFirstScreenful);
  size_t bareRows = 0;
  for (int r = 0; r < rounds; ++r) {
    library::letterProvider().set(std::nullopt);
    QApplication::processEvents();
    MusicPage* music = nullptr;
    {
      QElapsedTimer t;
      t.start();
      music = new MusicPage(MusicType::all);
      music->setParent(&window);
      music->setGeometry(window.rect());
      music->show();
      runUntil([&] { return !music->grid()->tracks().isEmpty(); });
      window.repaint();
      firstRows.push_back(t.nsecsElapsed() / 1e6);
      runUntil([&] { return music->grid()->tracks().size() == count; });
      window.repaint();
      page.push_back(t.nsecsElapsed() / 1e6);
    }
    const QString chosen = letters.at(r % letters.size());
    const QStringList& shown = letterTitles[chosen];
    QElapsedTimer t;
    t.start();
    library::letterProvider().set(chosen);
    runUntil([&] { return music->grid()->tracks().size() == shown.size(); });
    window.repaint();
    letter.push_back(t.nsecsElapsed() / 1e6);
    delete music;
    library::letterProvider().set(std::nullopt);
    QTest::qWait(5);  // the views drop, so the next round starts afresh

    pageBase.push_back(bare->read(allSql.c_str(), {qint64(0)}, &bareRows) +
                       plainListPaint(plain, titles, QListView::ListMode));
    firstRowsBase.push_back(bare->read(headSql.c_str(), {qint64(0)}, &bareRows) +
                            plainListPaint(plain, headTitles, QListView::ListMode));
    letterBase.push_back(bare->read(letterSql.c_str(), {qint64(0), chosen}, &bareRows) +
                         plainListPaint(plain, shown, QListView::ListMode));
  }
  bench::ratioLine("all-tracks page, first rows", bench::median(firstRows), bench::median(firstRowsBase), "ms", 1.5);
  boundLine("  (the 300 ms target)", bench::median(firstRows), 300);
  bench::ratioLine("all-tracks page, every row", bench::median(page), bench::median(pageBase), "ms", 1.5);
  bench::ratioLine("letter change, first frame", bench::median(letter), bench::median(letterBase), "ms", 1.5);
  boundLine("  (the 200 ms target)", bench::median(letter), 200);

  // 3: scrolling the big page while covers load.
  {
    bare.reset();  // its mapping of the file is the bench's, not the player's
    const double residentBefore = residentMiB();
    MusicPage* music = nullptr;
    firstFrame<MusicPage>(
        window, [] { return new MusicPage(MusicType::all); },
        [count](MusicPage* p) { return p->grid()->tracks().size() == count; }, &music);
    const double atFirstFrame = residentMiB();
    QTest::qWait(10'000);  // what the user pays with the page open, idle
    const double resident = residentMiB();
    // This process holds reads and titles of its own: the figure the user
    // holds is the program's (0); this one shows what the page adds here.
    std::printf("%-36s %10.1f MiB   (bench process: before the page %.1f MiB, 10 s later %.1f MiB)\n",
                "  bench process at the page's frame", atFirstFrame, residentBefore, resident);
    bare = std::make_unique<bench::BareSqlite>(db.filePath());
    ImageCache::instance().clear();
    const ScrollFigures ours = scrollFrames(*music->grid(), frames);
    const ScrollFigures wheel = wheelFrames(*music->grid(), frames);
    plainListPaint(plain, titles, QListView::ListMode);
    const ScrollFigures base = scrollFrames(plain, frames);
    const ScrollFigures baseWheel = wheelFrames(plain, frames);
    bench::ratioLine("track scroll, mean frame", ours.meanMs, base.meanMs, "ms", 3.0);
    boundLine("  (60 fps: mean frame)", ours.meanMs, 1000.0 / 60);
    std::printf("%-36s %10.1f ms  (slowest; plain list %.1f ms)\n", "  slowest frame", ours.worstMs, base.worstMs);
    bench::ratioLine("track wheel scroll, worst frame", wheel.worstMs, baseWheel.worstMs, "ms", 1.5);
    boundLine("  (no frame over 16 ms)", wheel.worstMs, 16);
    delete music;
    QTest::qWait(5);
  }

  // 4: the album and artist pages; the baseline runs the same statement.
  const QString albumSql = aggregates::albumListStatement();
  const QString artistSql = aggregates::artistListStatement();
  collectionFigures(window, plain, "album", [] { return makeAlbumPage(); }, albumSql.toUtf8(), *bare, db, stored,
                    rounds, frames);
  collectionFigures(window, plain, "artist", [] { return makeArtistPage(); }, artistSql.toUtf8(), *bare, db, stored,
                    rounds, frames);

  library::installedDatabase().reset();
  QCoro::waitFor(db.close());
  return bench::exitStatus();
}
