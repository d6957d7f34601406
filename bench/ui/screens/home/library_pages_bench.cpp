// The library pages under the music bar, over a real library database.
//
//   bench_library_pages [tracks=100000] [frames=300] [rounds=5]
//
// 1. All-tracks page: from making the page (what a click on "全部" does) to
//    its first frame with the tracks, the view's delivery included.
// 2. Letter change: from a new letter in `letterProvider` to the page's
//    first frame of the filtered tracks.
// 3. Scrolling the all-tracks page from top to bottom while the tiles'
//    covers load through the image cache (1,000 distinct JPEG files, so the
//    bounded cache loads and evicts all the way down): the mean frame,
//    event processing (arriving covers) included, and the slowest frame.
// 4. Album page (ten tracks to an album: 10,000 albums): first frame after making the page, and
//    scrolling it while the disc covers load.
//
// Same-run baseline for 1, 2 and 4: the bare SQLite C-API read of the same
// rows (bench/support/bare_sqlite.h) plus a plain QListView over a
// QStringListModel of the same titles, set and painted once. For 3 and the
// album scroll: that plain QListView scrolled the same way, one frame per
// step. The issue's absolute targets (300 ms, 200 ms, a 16.7 ms frame for
// 60 fps) are printed beside the ratios.

#include "foundation/log.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/screens/tracks/collection_grid.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/screens/home/library_pages.h"
#include "platform/key_store.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "playback/play_service.h"
#include "support/bare_sqlite.h"
#include "support/bench_tracks.h"

#include <QApplication>
#include <QElapsedTimer>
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
  std::printf("%-36s %10.1f ms     target <= %.1f ms  %s\n", what, ours, bound, ours <= bound ? "met" : "MISSED");
}

// Tracks ten to an album, with the album's cover from `coverDir` (`covers`
// distinct files).
QList<Audio> tracksWithCovers(int first, int count, const QString& coverDir, int covers) {
  QList<Audio> out = bench::makeTracks(first, count);
  for (int i = 0; i < out.size(); ++i) {
    const int album = (first + i) / 10;
    out[i].album = QStringLiteral("Album %1").arg(album);
    out[i].albumId = out[i].album;
    out[i].cover = coverDir + QStringLiteral("/%1.jpg").arg(album % covers);
  }
  return out;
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
  for (int i = 0; i < kCovers; ++i) {
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i * 7 % 360, 160, 200));
    img.save(coverDir + QStringLiteral("/%1.jpg").arg(i), "JPEG", 85);
  }

  auto keys = platform::makeMemoryKeyStore();
  AppDatabase db(dir.filePath(QStringLiteral("database")), keys.get());
  library::installedDatabase().fill(&db);
  // Ten tracks to an album, so the library has count / 10 albums.
  for (int first = 0; first < count; first += 5000)
    QCoro::waitFor(db.insertItems(0, tracksWithCovers(first, std::min(5000, count - first), coverDir, kCovers)));
  const int albumCount = (count + 9) / 10;
  std::printf("library: %d tracks in %d albums, %d rounds (median), %d scroll frames\n", count, albumCount, rounds,
              frames);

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

  bench::BareSqlite bare(db.filePath());
  const std::string allSql = bench::kSelectTracks + std::string(" WHERE +category = ? ORDER BY id");
  const std::string letterSql = bench::kSelectTracks + std::string(" WHERE +category = ? AND letter = ? ORDER BY id");
  const char* albumSql = "SELECT album, COUNT(*) FROM audios WHERE category = 0 GROUP BY album";
  const QList<Audio> rows = QCoro::waitFor(db.getAudios(MusicType::all));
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
  QStringList albumNames;
  for (int i = 0; i < albumCount; ++i) albumNames << QStringLiteral("Album %1").arg(i);

  // 1 and 2: the all-tracks page and a letter change.
  std::vector<double> page, pageBase, letter, letterBase;
  size_t bareRows = 0;
  for (int r = 0; r < rounds; ++r) {
    library::letterProvider().set(std::nullopt);
    QApplication::processEvents();
    MusicPage* music = nullptr;
    page.push_back(firstFrame<MusicPage>(
        window, [] { return new MusicPage(MusicType::all); },
        [count](MusicPage* p) { return p->grid()->tracks().size() == count; }, &music));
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

    pageBase.push_back(bare.read(allSql.c_str(), {qint64(0)}, &bareRows) +
                       plainListPaint(plain, titles, QListView::ListMode));
    letterBase.push_back(bare.read(letterSql.c_str(), {qint64(0), chosen}, &bareRows) +
                         plainListPaint(plain, shown, QListView::ListMode));
  }
  bench::ratioLine("all-tracks page, first frame", bench::median(page), bench::median(pageBase), "ms", 1.5);
  boundLine("  (the 300 ms target)", bench::median(page), 300);
  bench::ratioLine("letter change, first frame", bench::median(letter), bench::median(letterBase), "ms", 1.5);
  boundLine("  (the 200 ms target)", bench::median(letter), 200);

  // 3: scrolling the big page while covers load.
  {
    MusicPage* music = nullptr;
    firstFrame<MusicPage>(
        window, [] { return new MusicPage(MusicType::all); },
        [count](MusicPage* p) { return p->grid()->tracks().size() == count; }, &music);
    ImageCache::instance().clear();
    const ScrollFigures ours = scrollFrames(*music->grid(), frames);
    plainListPaint(plain, titles, QListView::ListMode);
    const ScrollFigures base = scrollFrames(plain, frames);
    bench::ratioLine("track scroll, mean frame", ours.meanMs, base.meanMs, "ms", 3.0);
    boundLine("  (60 fps: mean frame)", ours.meanMs, 1000.0 / 60);
    std::printf("%-36s %10.1f ms  (slowest; plain list %.1f ms)\n", "  slowest frame", ours.worstMs, base.worstMs);
    delete music;
    QTest::qWait(5);
  }

  // 4: the album page.
  {
    std::vector<double> albumPage, albumBase;
    const qsizetype wanted = albumNames.size();
    QWidget* last = nullptr;
    for (int r = 0; r < rounds; ++r) {
      delete last;
      last = nullptr;
      QTest::qWait(5);
      CollectionPage* albumsPage = nullptr;
      albumPage.push_back(firstFrame<CollectionPage>(
          window, [] { return static_cast<CollectionPage*>(makeAlbumPage()); },
          [wanted](CollectionPage* p) { return p->grid()->items().size() >= wanted; }, &albumsPage));
      last = albumsPage;
      albumBase.push_back(bare.readPairs(albumSql, &bareRows) + plainListPaint(plain, albumNames, QListView::IconMode));
    }
    bench::ratioLine("album page, first frame", bench::median(albumPage), bench::median(albumBase), "ms", 1.5);
    boundLine("  (the 300 ms target)", bench::median(albumPage), 300);
    ImageCache::instance().clear();
    const ScrollFigures ours = scrollFrames(*static_cast<CollectionPage*>(last)->grid(), frames);
    plainListPaint(plain, albumNames, QListView::IconMode);
    const ScrollFigures base = scrollFrames(plain, frames);
    bench::ratioLine("album scroll, mean frame", ours.meanMs, base.meanMs, "ms", 3.0);
    boundLine("  (60 fps: mean frame)", ours.meanMs, 1000.0 / 60);
    std::printf("%-36s %10.1f ms  (slowest; plain list %.1f ms)\n", "  slowest frame", ours.worstMs, base.worstMs);
    delete last;
  }

  library::installedDatabase().reset();
  QCoro::waitFor(db.close());
  return 0;
}
