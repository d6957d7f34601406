// The Netease popular page with 100 cards, served from the database (no
// request goes out; the covers ask a loopback port where nothing listens,
// so they fail through the image cache as an unreachable host would).
//
//   bench_popular_page [rounds=15]     # exit status 1 when a target is missed
//
// 1. Layout: placing the 100 tiles of the staggered grid at a new width
//    (the grid's relayout: the cells of the spans, then every tile's
//    geometry). Same-run baseline: the same 100 rectangles set on 100 plain
//    widgets. Target: <= 2 ms; median of rounds, widths alternating.
// 2. First frame: from making the page, with the feed's cards already
//    delivered once (as on every visit after the first), to its first
//    painted frame with the tiles. Same-run baseline: 100 plain labels in a
//    grid layout, made and painted once. Target: <= 100 ms; median.
// 3. The longest UI-thread stall during the second after that frame, while
//    the 100 covers go through the image cache, against an idle loop of the
//    same length. Printed, with 50 ms beside it.

#include "database/database_service.h"
#include "foundation/storage.h"
#include "platform/documents_folder.h"
#include "platform/key_store.h"
#include "sources/online/netease_service.h"
#include "support/bare_sqlite.h"
#include "support/fixed_documents.h"
#include "support/ui_stall.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/theme.h"
#include "ui/screens/netease/grid_layout.h"
#include "ui/screens/netease/nete_feed_pages.h"
#include "ui/screens/netease/nete_tiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QWindow>

#include <QCoroTask>

#include <cstdio>
#include <functional>
#include <vector>

using namespace netease_service;

namespace {

constexpr double kLayoutTargetMs = 2;
constexpr double kFrameTargetMs = 100;
constexpr double kStallTargetMs = 50;

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

void runUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

QList<NeteAlbum> cards() {
  QList<NeteAlbum> out;
  for (int i = 0; i < 100; ++i)
    out.append(NeteAlbum{200000 + i, int(Feed::popular), i, QStringLiteral("歌手甲/歌手乙"),
                         QStringLiteral("专辑 %1").arg(i), QStringLiteral("https://127.0.0.1:9/cover/%1.jpg").arg(i),
                         QStringLiteral("歌曲")});
  return out;
}

bool report(const char* what, double ours, double baseline, double target) {
  const double ratio = baseline > 0 ? ours / baseline : 0;
  const bool met = ours <= target;
  std::printf("%-40s %8.3f ms  baseline %8.3f ms  ratio %6.2f  target <= %.0f ms  %s\n", what, ours, baseline, ratio,
              target, bench::verdict(met));
  return met;
}

// The same rectangles on plain widgets: what any layout must at least do.
double plainGeometry(QList<QWidget*>& plain, const QList<QRect>& rects) {
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < plain.size(); ++i) plain[i]->setGeometry(rects[i]);
  return ms(t);
}

double plainFrame(QWidget& window) {
  QElapsedTimer t;
  t.start();
  auto* page = new QWidget(&window);
  auto* grid = new QGridLayout(page);
  for (int i = 0; i < 100; ++i) grid->addWidget(new QLabel(QStringLiteral("专辑 %1").arg(i)), i / 8, i % 8);
  page->setGeometry(window.rect());
  page->show();
  window.repaint();
  const double elapsed = ms(t);
  delete page;
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
  QTemporaryDir home;
  Shared::init(home.filePath(QStringLiteral("settings.ini")));
  platform::setKeyStore(platform::makeMemoryKeyStore());
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(home.filePath(QStringLiteral("Documents"))));
  sNeteaseHost().set(QStringLiteral("https://127.0.0.1:9"));
  sAnimateSpeed().set(0);
  Typography::init();
  Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);

  QCoro::waitFor(Database::instance().insertNeteAlbums(cards()));
  const AlbumFeed feed = QCoro::waitFor(popularProvider().watch());
  if (feed.cards.size() != 100) std::printf("the feed gave %lld cards\n", static_cast<long long>(feed.cards.size()));

  QWidget window;
  window.resize(1200, 800);
  window.show();
  // Until the window is exposed nothing is painted: a repaint before that
  // paints nothing, and the window's first paint would fall into whatever
  // is measured when the exposure arrives.
  runUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });

  // 1. Layout.
  QList<NeteCardTile*> tiles;
  for (const NeteAlbum& c : feed.cards) tiles.append(new NeteAlbumWidget(c, QStringLiteral("popular")));
  // Both shown, as in the page: moving a shown widget costs more.
  NeteGrid grid(tiles, feed.tiles, 8, &window);
  grid.show();
  QList<QWidget*> plain;
  QWidget plainHost(&window);
  plainHost.show();
  for (int i = 0; i < tiles.size(); ++i) plain.append(new QWidget(&plainHost));
  std::vector<double> layout, layoutBase;
  for (int r = 0; r < rounds * 4; ++r) {
    const int width = r % 2 ? 1000 : 1180;
    const QList<QRect> rects = grid_layout::staggeredRects(
        grid_layout::placeStaggered(feed.tiles.mid(0, tiles.size()), 8), width, 8, 8);
    layoutBase.push_back(plainGeometry(plain, rects));
    QElapsedTimer t;
    t.start();
    grid.relayout(width);
    layout.push_back(ms(t));
  }
  grid.hide();
  plainHost.hide();

  // 2. First frame.
  std::vector<double> frame, frameBase;
  for (int r = 0; r < rounds; ++r) {
    frameBase.push_back(plainFrame(window));
    QElapsedTimer t;
    t.start();
    auto* page = new PopularPage(&window);
    page->setGeometry(window.rect());
    page->show();
    runUntil([&] { return page->view() == NeteFeedPage::View::grid; });
    window.repaint();
    frame.push_back(ms(t));
    if (r + 1 < rounds) delete page;
  }

  // 3. The covers arriving (failing) while the last page stands.
  QElapsedTimer busyFor;
  busyFor.start();
  const qint64 busy = bench::longestStall([&] { return busyFor.elapsed() < 1000; });
  QElapsedTimer idleFor;
  idleFor.start();
  const qint64 idle = bench::longestStall([&] { return idleFor.elapsed() < 1000; });

  std::printf("popular_page_bench: 100 cards, median of %d rounds\n", rounds);
  report("lay out 100 tiles at a new width", bench::median(layout), bench::median(layoutBase), kLayoutTargetMs);
  report("page made to first frame with tiles", bench::median(frame), bench::median(frameBase), kFrameTargetMs);
  std::printf("%-40s %8lld ms  idle loop %5lld ms  (%.0f ms beside)  %s\n", "longest stall while covers load",
              static_cast<long long>(busy), static_cast<long long>(idle), kStallTargetMs,
              bench::verdict(busy <= kStallTargetMs));
  QCoro::waitFor(Database::instance().close());
  return bench::exitStatus();
}
