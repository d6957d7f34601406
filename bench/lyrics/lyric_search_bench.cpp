// How long an online lyric search takes when every reply of the services
// comes 200 ms late: the sources run side by side, so the whole search
// should take about as long as its slowest source alone, not the sum of
// the three. Loopback stand-ins of QQ music, Kugou and Netease (two songs
// each) answer the real clients. Figures: each source alone (the others
// switched off), then all three; target: all three <= 1.25 x the slowest
// source alone, measured in the same run. Run: scripts/bench lyric_search

#include "foundation/storage.h"
#include "lyrics/online_lyric_search.h"

#include "support/online_search_fixtures.h"
#include "support/verdict.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using lumo::test::OnlineFixtures;

namespace {

constexpr int kDelayMs = 200;
constexpr int kRounds = 3;

void serve(OnlineFixtures& f) {
  f.everyReplyDelayMs = kDelayMs;
  f.qqSongs({OnlineFixtures::qqSong(1, "m1"), OnlineFixtures::qqSong(2, "m2")});
  f.qqLyrics = {{1, QStringLiteral("[0,1000]一(0,1000)")}, {2, QStringLiteral("[0,1000]二(0,1000)")}};
  f.kugouSongs({QJsonObject{{"hash", "H1"}}, QJsonObject{{"hash", "H2"}}});
  f.kugouLyrics = {{"H1", QStringLiteral("[0,1000]<0,1000,0>one")}, {"H2", QStringLiteral("[0,1000]<0,1000,0>two")}};
  f.neteaseSongs({QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}}});
  f.neteaseLyrics = {OnlineFixtures::neteaseLyric(QStringLiteral("[00:00.00]one\n")),
                     OnlineFixtures::neteaseLyric(QStringLiteral("[00:00.00]two\n"))};
}

// Milliseconds of one search with only the named sources switched on, and
// how many lyrics it found.
std::pair<double, qsizetype> searchOnce(bool qq, bool kugou, bool netease) {
  const QString off = QStringLiteral("off");
  sQQPermission().set(qq ? QString() : off);
  sKugouPermission().set(kugou ? QString() : off);
  sNetePermission().set(netease ? QString() : off);
  OnlineFixtures f;
  serve(f);
  lyric_service::OnlineLyricSearch search(f.calls());
  QEventLoop loop;
  qsizetype found = -1;
  QElapsedTimer timer;
  timer.start();
  QObject context;
  search.watchLyrics(QStringLiteral("q")).listen(
      &context, [&](const QList<lumo::Lyric>& lyrics) { found = lyrics.size(); }, [&](const QString&) {},
      [&] { loop.quit(); });
  loop.exec();
  return {double(timer.nsecsElapsed()) / 1e6, found};
}

double median(bool qq, bool kugou, bool netease, qsizetype expected, bool* allFound) {
  std::vector<double> times;
  for (int r = 0; r < kRounds; ++r) {
    const auto [ms, found] = searchOnce(qq, kugou, netease);
    if (found != expected) *allFound = false;
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  bool allFound = true;
  // Alone and together in turns, so all see the same machine.
  const double qq = median(true, false, false, 2, &allFound);
  const double kugou = median(false, true, false, 2, &allFound);
  const double netease = median(false, false, true, 2, &allFound);
  const double all = median(true, true, true, 6, &allFound);
  const double slowest = std::max({qq, kugou, netease});
  std::printf("lyric_search_bench: every reply %d ms late, 2 songs a source, median of %d rounds\n", kDelayMs, kRounds);
  std::printf("  QQ alone %7.0f ms   Kugou alone %7.0f ms   Netease alone %7.0f ms   sum %7.0f ms (information)\n", qq,
              kugou, netease, qq + kugou + netease);
  std::printf("  all three %6.0f ms   baseline slowest source alone %6.0f ms   ratio %5.2f  target <= 1.25  %s\n", all,
              slowest, all / slowest, bench::verdict(all <= 1.25 * slowest));
  if (!allFound) std::puts("  a search did not find every lyric");
  return bench::exitStatus(!allFound);
}
