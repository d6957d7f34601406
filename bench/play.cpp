// Playback benchmark: the time from updatePlayList to the first position
// tick of a local file, and the CPU the process uses while a track plays and
// the window is idle.
//
//   build/release/bench_play [--ao=null] [--rounds=10] [--seconds=10]
//
// Targets: first tick <= 100 ms (median), CPU <= 2 % of one core. Needs
// ffmpeg to make its test file; everything it writes lives in a temporary
// folder (settings, database, audio).

#include "common/utils/storage.h"
#include "platform/documents_folder.h"
#include "support/fixed_documents.h"
#include "platform/key_store.h"
#include "services/play_service.h"
#include "services/track_identity.h"

#include "support/bench_cpu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using bench::processCpuSeconds;
using bench::spin;

QString option(const QStringList& args, const QString& name, const QString& fallback) {
  for (const QString& a : args)
    if (a.startsWith(QStringLiteral("--") + name + QLatin1Char('='))) return a.section(QLatin1Char('='), 1);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QStringList args = app.arguments();
  const QString ao = option(args, QStringLiteral("ao"), QStringLiteral("null"));
  const int rounds = option(args, QStringLiteral("rounds"), QStringLiteral("10")).toInt();
  const int seconds = option(args, QStringLiteral("seconds"), QStringLiteral("10")).toInt();

  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(dir.path()));
  platform::setKeyStore(platform::makeMemoryKeyStore());
  sColorMode().set(0);

  const QString file = dir.filePath(QStringLiteral("bench.mp3"));
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("sine=frequency=440:duration=%1").arg(seconds + 5), file});
  if (!ff.waitForFinished(60000) || ff.exitCode() != 0) {
    std::fprintf(stderr, "bench_play: ffmpeg could not make the test file\n");
    return 2;
  }

  play_service::configurePlayer({ao});
  play_service::listenPositon();
  auto& player = play_service::player();

  Audio track = Audio::empty();
  track.id = 1;
  track.title = QStringLiteral("bench");
  track.file = file;
  track.hash = stringHash(file);

  // 1. updatePlayList -> first position tick (a position past zero).
  std::vector<double> firstTick;
  QObject context;
  QElapsedTimer clock;
  bool waiting = false;
  QEventLoop tick;
  player.positionStream().listen(&context, [&](qint64 p) {
    if (waiting && p > 0) {
      firstTick.push_back(clock.nsecsElapsed() / 1e6);
      waiting = false;
      tick.quit();
    }
  });
  for (int i = 0; i < rounds; ++i) {
    player.stop();
    spin(50);
    waiting = true;
    clock.start();
    play_service::updatePlayList({track}, 0);
    QTimer::singleShot(5000, &tick, &QEventLoop::quit);
    if (waiting) tick.exec();
    if (waiting) {
      std::fprintf(stderr, "bench_play: no position tick within 5 s\n");
      return 2;
    }
  }
  std::sort(firstTick.begin(), firstTick.end());
  const double median = firstTick[firstTick.size() / 2];
  const double worst = firstTick.back();

  // 2. CPU while the track plays and nothing else happens.
  play_service::updatePlayList({track}, 0);
  spin(1000);  // past the start-up of the engine
  const double cpu0 = processCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  spin(seconds * 1000);
  const double cpuPercent = (processCpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9) * 100.0;
  play_service::disposePlayer();

  const bool tickOk = median <= 100.0;
  const bool cpuOk = cpuPercent <= 2.0;
  std::printf("first position tick after updatePlayList: median %.1f ms, worst %.1f ms over %d rounds (target <= 100 ms) %s\n",
              median, worst, rounds, tickOk ? "PASS" : "FAIL");
  std::printf("CPU while playing, idle window (ao=%s): %.2f %% of one core over %d s (target <= 2 %%) %s\n",
              qPrintable(ao), cpuPercent, seconds, cpuOk ? "PASS" : "FAIL");
  return tickOk && cpuOk ? 0 : 1;
}
