// Playback benchmark: the time from updatePlayList to the first position
// tick of a local file, and the CPU the process uses while a track plays and
// the window is idle; and the time from updatePlayList to the first tick of
// a Bilibili track resolved against a loopback stand-in of the video site
// (device identifiers held), with the requests it needs.
//
//   build/release/bench_play [--ao=null] [--rounds=10] [--seconds=10]
//
// Each figure is set against the same run's bare player: a libmpv handle of
// its own (same audio output, no video) that loads the same file, observed
// for its position. Targets: first tick within 1.5 x of the bare player's
// (median); CPU while playing within 1.5 x of the bare player's plus 0.5 %
// of a core (the idle process around it). Earlier absolute targets, for
// information: <= 100 ms, <= 2 % of one core. The Bilibili track's first
// tick is set against a bare libmpv handle opening the same stream address
// (target <= 300 ms, the ratio printed for information). Needs ffmpeg to make its test
// file; everything it writes lives in a temporary folder (settings,
// database, audio).

#include "foundation/storage.h"
#include "database/enums.h"
#include "sources/online/bilibili_service.h"
#include "sources/playback_clients.h"
#include "support/bilibili_site.h"
#include "support/run_task.h"
#include "platform/documents_folder.h"
#include "support/fixed_documents.h"
#include "platform/key_store.h"
#include "playback/play_service.h"
#include "database/track_identity.h"

#include "support/bench_cpu.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <utility>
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

// The bare player: libmpv alone, the file loaded on a fresh handle per
// round. Returns the median milliseconds from loadfile to a position past
// zero, and (in `cpuPercent`) the process CPU while it plays for `seconds`.
double barePlayer(const QString& file, const QString& ao, int rounds, int seconds, double* cpuPercent) {
  mpv_handle* mpv = mpv_create();
  // No configuration files, scripts or hooks, as our player runs it.
  for (const auto& [name, value] : {std::pair{"config", "no"}, {"load-scripts", "no"}, {"ytdl", "no"},
                                    {"terminal", "no"}, {"idle", "yes"}, {"vid", "no"}, {"vo", "null"}})
    mpv_set_option_string(mpv, name, value);
  mpv_set_option_string(mpv, "ao", ao.toUtf8().constData());
  mpv_initialize(mpv);
  mpv_observe_property(mpv, 1, "time-pos", MPV_FORMAT_DOUBLE);
  const QByteArray path = file.toUtf8();
  auto waitForPosition = [&] {
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 5000) {
      mpv_event* e = mpv_wait_event(mpv, 0.05);
      if (e->event_id == MPV_EVENT_PROPERTY_CHANGE) {
        auto* prop = static_cast<mpv_event_property*>(e->data);
        if (prop->format == MPV_FORMAT_DOUBLE && *static_cast<double*>(prop->data) > 0) return true;
      }
    }
    return false;
  };
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const char* stop[] = {"stop", nullptr};
    mpv_command(mpv, stop);
    spin(50);
    while (mpv_wait_event(mpv, 0)->event_id != MPV_EVENT_NONE) {
    }
    QElapsedTimer clock;
    clock.start();
    const char* load[] = {"loadfile", path.constData(), nullptr};
    mpv_command(mpv, load);
    if (!waitForPosition()) break;
    times.push_back(clock.nsecsElapsed() / 1e6);
  }
  spin(1000);
  while (mpv_wait_event(mpv, 0)->event_id != MPV_EVENT_NONE) {
  }
  // CPU while it plays: the events are drained every 100 ms, as a player's event loop would.
  const double cpu0 = processCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  while (wall.elapsed() < seconds * 1000) {
    spin(100);
    while (mpv_wait_event(mpv, 0)->event_id != MPV_EVENT_NONE) {
    }
  }
  *cpuPercent = (processCpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9) * 100.0;
  mpv_terminate_destroy(mpv);
  std::sort(times.begin(), times.end());
  return times.empty() ? 0 : times[times.size() / 2];
}

// The bare player on an address served by this process's own loopback
// server: the Qt events are pumped while libmpv is waited for, or the server
// would never answer. The median milliseconds from loadfile to a position past zero.
double bareStream(const QString& url, const QString& ao, int rounds) {
  mpv_handle* mpv = mpv_create();
  for (const auto& [name, value] : {std::pair{"config", "no"}, {"load-scripts", "no"}, {"ytdl", "no"},
                                    {"terminal", "no"}, {"idle", "yes"}, {"vid", "no"}, {"vo", "null"}})
    mpv_set_option_string(mpv, name, value);
  mpv_set_option_string(mpv, "ao", ao.toUtf8().constData());
  mpv_initialize(mpv);
  mpv_observe_property(mpv, 1, "time-pos", MPV_FORMAT_DOUBLE);
  const QByteArray address = url.toUtf8();
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const char* stop[] = {"stop", nullptr};
    mpv_command(mpv, stop);
    spin(50);
    while (mpv_wait_event(mpv, 0)->event_id != MPV_EVENT_NONE) {
    }
    QElapsedTimer clock;
    clock.start();
    const char* load[] = {"loadfile", address.constData(), nullptr};
    mpv_command(mpv, load);
    bool ticked = false;
    while (!ticked && clock.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      mpv_event* e = mpv_wait_event(mpv, 0.002);
      if (e->event_id == MPV_EVENT_PROPERTY_CHANGE) {
        auto* prop = static_cast<mpv_event_property*>(e->data);
        ticked = prop->format == MPV_FORMAT_DOUBLE && *static_cast<double*>(prop->data) > 0;
      }
    }
    if (!ticked) break;
    times.push_back(clock.nsecsElapsed() / 1e6);
  }
  mpv_terminate_destroy(mpv);
  std::sort(times.begin(), times.end());
  return times.empty() ? 0 : times[times.size() / 2];
}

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

  double bareCpu = 0;
  const double bareTick = barePlayer(file, ao, rounds, seconds, &bareCpu);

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

  // 3. A Bilibili track: updatePlayList -> first position tick, through the
  // service's resolution against the loopback site (no video: no download).
  lumo::test::BilibiliSite site;
  {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    site.files.insert(QStringLiteral("/audio.mp3"), f.readAll());
  }
  site.playData = QStringLiteral(R"({"dash":{"audio":[{"bandwidth":1,"baseUrl":"%1"}]}})")
                      .arg(site.streamUrl(QStringLiteral("/audio.mp3")))
                      .toUtf8();
  sBilibiliApiHost().set(site.host());
  source::playbackClients().bilibili.fill(bilibili_service::media());
  lumo::test::runTask(bilibili_service::getCookie());
  site.server.clearRequests();
  Audio video = Audio::empty();
  video.id = 2;
  video.title = QStringLiteral("bench video");
  video.sourceType = int(SourceType::bilibili);
  video.url = QStringLiteral(R"({"params":{"bvid":"BV1bench"},"cid":1})");
  video.hash = stringHash(*video.url);
  std::vector<double> videoTick;
  firstTick.clear();
  for (int i = 0; i < rounds; ++i) {
    player.stop();
    spin(50);
    waiting = true;
    clock.start();
    play_service::updatePlayList({video}, 0);
    QTimer::singleShot(5000, &tick, &QEventLoop::quit);
    if (waiting) tick.exec();
    if (waiting) {
      std::fprintf(stderr, "bench_play: no position tick of the Bilibili track within 5 s\n");
      return 2;
    }
  }
  videoTick = firstTick;
  std::sort(videoTick.begin(), videoTick.end());
  const double videoMedian = videoTick[videoTick.size() / 2];
  const double apiRequests =
      double(site.server.requestsTo(QStringLiteral("/x/player/playurl")).size() +
             site.server.requestsTo(QStringLiteral("/x/frontend/finger/spi")).size()) / rounds;
  player.stop();
  const double bareVideo = bareStream(site.streamUrl(QStringLiteral("/audio.mp3")), ao, rounds);
  source::playbackClients().bilibili.reset();
  play_service::disposePlayer();

  const double tickRatio = bareTick > 0 ? median / bareTick : 0;
  const bool tickOk = bareTick > 0 && tickRatio <= 1.5;
  const bool cpuOk = cpuPercent <= bareCpu * 1.5 + 0.5;
  std::printf("first position tick after updatePlayList: median %.1f ms (worst %.1f, %d rounds)  baseline bare libmpv "
              "%.1f ms  ratio %.2f  target <= 1.50  %s\n",
              median, worst, rounds, bareTick, tickRatio, tickOk ? "met" : "MISSED");
  std::printf("CPU while playing, idle window (ao=%s): %.2f %% of one core over %d s  baseline bare libmpv %.2f %%  "
              "ratio %.2f  target <= 1.5 x + 0.5 %%  %s\n",
              qPrintable(ao), cpuPercent, seconds, bareCpu, bareCpu > 0 ? cpuPercent / bareCpu : 0,
              cpuOk ? "met" : "MISSED");
  const bool videoOk = videoMedian <= 300;
  std::printf("first position tick of a Bilibili track after updatePlayList: median %.1f ms (worst %.1f, %d rounds, "
              "%.1f API requests each)  baseline bare libmpv on the stream %.1f ms  ratio %.2f  target <= 300 ms  %s\n",
              videoMedian, videoTick.back(), rounds, apiRequests, bareVideo, bareVideo > 0 ? videoMedian / bareVideo : 0,
              videoOk ? "met" : "MISSED");
  return tickOk && cpuOk && videoOk ? 0 : 1;
}
