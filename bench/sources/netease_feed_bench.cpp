// A Netease album feed served from the database: 100 cached cards of the
// light-side and of the popular feed, fresh, so no request goes out. The
// figure is the time from a feed's first watch to its cards and tiles in
// the UI thread's hands (a fresh feed each round, as at a new run), against
// the same run's bare read of the same cards from the same database (the
// feed adds the freshness check, the sample and the tile layout). Target:
// the page has its cards within 50 ms of the first watch; median of rounds.
//
//   build/release/bench_netease_feed    # exit status 1 when the target is missed

#include "database/database_service.h"
#include "foundation/storage.h"
#include "platform/documents_folder.h"
#include "platform/key_store.h"
#include "sources/online/netease_service.h"
#include "support/bare_sqlite.h"
#include "support/fixed_documents.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoroTask>

#include <cstdio>
#include <vector>

using namespace netease_service;

namespace {

constexpr double kTargetMs = 50;
constexpr int kRounds = 15;

QList<NeteAlbum> cards(Feed feed) {
  QList<NeteAlbum> out;
  for (int i = 0; i < 100; ++i)
    out.append(NeteAlbum{100000 + i, int(feed), i, QStringLiteral("歌手甲/歌手乙"), QStringLiteral("专辑 %1").arg(i),
                         QStringLiteral("https://p.example/%1.jpg").arg(i), QStringLiteral("唱片公司")});
  return out;
}

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// The feed's first watch, as a page makes it; the number of cards delivered.
double firstWatch(QCoro::Task<AlbumFeed> (*build)(), qsizetype* delivered) {
  OnceFeed<AlbumFeed> feed(build);
  QElapsedTimer t;
  t.start();
  const AlbumFeed result = QCoro::waitFor(feed.watch());
  const double elapsed = ms(t);
  *delivered = result.tiles.size() >= result.cards.size() ? result.cards.size() : -1;
  return elapsed;
}

double bareRead(Feed feed) {
  QElapsedTimer t;
  t.start();
  const auto read = QCoro::waitFor(Database::instance().getNeteAlbums(int(feed)));
  const double elapsed = ms(t);
  if (read.size() != 100) std::printf("bare read gave %lld cards\n", static_cast<long long>(read.size()));
  return elapsed;
}

bool report(const char* what, double ours, double baseline) {
  const double ratio = baseline > 0 ? ours / baseline : 0;
  const bool met = ours <= kTargetMs;
  std::printf("%-36s %8.2f ms  baseline %8.2f ms  ratio %6.2f  target <= %.0f ms  %s\n", what, ours, baseline, ratio,
              kTargetMs, bench::verdict(met));
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  Shared::init(home.filePath(QStringLiteral("settings.ini")));
  platform::setKeyStore(platform::makeMemoryKeyStore());
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(home.filePath(QStringLiteral("Documents"))));
  // No request may go out: nothing listens at this host.
  sNeteaseHost().set(QStringLiteral("https://127.0.0.1:9"));

  QCoro::waitFor(Database::instance().insertNeteAlbums(cards(Feed::lightSide)));
  QCoro::waitFor(Database::instance().insertNeteAlbums(cards(Feed::popular)));
  sLightSideTimeout().set(QDateTime::currentMSecsSinceEpoch());

  std::vector<double> side, sideBare, popular, popularBare;
  qsizetype sideCards = 0, popularCards = 0;
  for (int r = 0; r < kRounds; ++r) {
    sideBare.push_back(bareRead(Feed::lightSide));
    side.push_back(firstWatch(buildLightSide, &sideCards));
    popularBare.push_back(bareRead(Feed::popular));
    popular.push_back(firstWatch(buildPopular, &popularCards));
  }

  std::printf("netease_feed_bench: 100 cached cards per feed, median of %d first watches\n", kRounds);
  report("light-side feed to cards and tiles", bench::median(side), bench::median(sideBare));
  report("popular feed to cards and tiles", bench::median(popular), bench::median(popularBare));
  std::printf("(cards delivered with their tiles: light side %lld, popular %lld; -1 means tiles were short)\n",
              static_cast<long long>(sideCards), static_cast<long long>(popularCards));
  QCoro::waitFor(Database::instance().close());
  return bench::exitStatus(sideCards != 100 || popularCards != 100);
}
