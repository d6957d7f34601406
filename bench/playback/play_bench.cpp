// Playback benchmark: the time from updatePlayList to the first position
// tick of a local file; the CPU the program uses while a track plays with
// its home page shown; and the time from updatePlayList to the first tick
// of a Bilibili track resolved against a loopback stand-in of the video
// site (device identifiers held), with the requests it needs.
//
//   build/release/bench_play [--ao=null] [--rounds=10] [--seconds=20]
//
// The first ticks are set against the same run's bare player: a libmpv
// handle of its own (same audio output, no video) that loads the same file,
// observed for its position. Target: within 1.5 x of the bare player's
// (median). The Bilibili track's first tick is set against a bare libmpv
// handle opening the same stream address (target <= 300 ms, the ratio
// printed for information).
//
// CPU while playing: the program itself (its benchmarks' build,
// bench/app/driver) on a private Xvfb, libmpv with ao=null, in its own
// window as a user has it after pressing play on the home page: the top
// bar with the lyric line of a word-timed QRC lyric, the recent list with
// the playing track's indicator, the play bar's seek block. Its CPU time
// (user + system, every thread) per wall second over --seconds, against the
// bare player process (lumo-bench-bare-player: an event loop and one libmpv
// handle with the same options playing the same file), measured before and
// after it (the mean). Target: <= 2.5 % of a core. LUMO_BENCH_PAINTS=1
// prints the paint events per second by widget class beside it. Needs
// ffmpeg and Xvfb; everything it writes lives in a temporary folder.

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
#include "support/driven_program.h"
#include "support/xvfb.h"
#include "support/verdict.h"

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

using bench::spin;

QString option(const QStringList& args, const QString& name, const QString& fallback) {
  for (const QString& a : args)
    if (a.startsWith(QStringLiteral("--") + name + QLatin1Char('='))) return a.section(QLatin1Char('='), 1);
  return fallback;
}

struct HomeFigures {
  double cpu = -1, bare = -1;
  QString paints;
};

// The program started on a home seeded as a user's who was playing `file`
// (with a word-timed lyric, a queue of 500, a library of 1,000), made to
// play on its home page; its CPU share over `seconds` after `warmupMs`, and
// the bare player's, measured before and after it.
HomeFigures playingHome(const QString& folder, const QString& file, int warmupMs, int seconds) {
  HomeFigures out;
  auto x = lumo::test::Xvfb::start(QStringLiteral("1280x800x24"));
  if (!x) {
    std::fprintf(stderr, "bench_play: %s\n", qPrintable(lumo::test::Xvfb::missingReason()));
    return out;
  }
  const QString home = folder + QStringLiteral("/home");
  const QProcessEnvironment env = bench::homeEnvironment(x->environment(), home);
  Audio playing = Audio::empty();
  playing.title = QStringLiteral("正在播放");
  playing.artist = QStringLiteral("歌手");
  playing.file = file;
  playing.hash = stringHash(file);
  const auto [qrc, trans] = bench::wordTimedLyric(3 * seconds + 60);
  if (!bench::seedPlayingHome(home, playing, 1000, 500) || !bench::storeQrcLyric(home, *playing.hash, qrc, trans))
    return out;
  auto bare = [&] {
    bench::DrivenProgram p(QStringLiteral(LUMO_BARE_PLAYER), env, {},
                           {file, QString::number(warmupMs), QString::number(seconds)});
    const auto from = p.waitFor(QStringLiteral("from"), warmupMs + 30000);
    const auto to = p.waitFor(QStringLiteral("to"), seconds * 1000 + 30000);
    return from && to ? bench::cpuShare(*from, *to) : -1.0;
  };
  const double before = bare();
  {
    bench::DrivenProgram p(QStringLiteral(LUMO_DRIVEN), env,
                           {QStringLiteral("play"), QStringLiteral("wait:%1").arg(warmupMs), QStringLiteral("mark:from"),
                            QStringLiteral("wait:%1").arg(seconds * 1000), QStringLiteral("mark:to")});
    const auto from = p.waitFor(QStringLiteral("from"), 90000);
    const auto to = p.waitFor(QStringLiteral("to"), seconds * 1000 + 30000);
    if (from && to) {
      out.cpu = bench::cpuShare(*from, *to);
      out.paints = to->paints;
    } else {
      std::fprintf(stderr, "bench_play: the program did not play on its home page\n");
    }
  }
  const double after = bare();
  out.bare = (before + after) / 2;
  return out;
}

}  // namespace

// The bare player: libmpv alone, the file loaded on a fresh handle per
// round. Returns the median milliseconds from loadfile to a position past
// zero.
double barePlayer(const QString& file, const QString& ao, int rounds) {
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
  const int seconds = option(args, QStringLiteral("seconds"), QStringLiteral("20")).toInt();
  constexpr int kWarmupMs = 3000;

  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(dir.path()));
  platform::setKeyStore(platform::makeMemoryKeyStore());
  sColorMode().set(0);

  const QString file = dir.filePath(QStringLiteral("bench.mp3"));
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("sine=frequency=440:duration=%1").arg(3 * seconds + 60), file});
  if (!ff.waitForFinished(60000) || ff.exitCode() != 0) {
    std::fprintf(stderr, "bench_play: ffmpeg could not make the test file\n");
    return 2;
  }

  const double bareTick = barePlayer(file, ao, rounds);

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

  // 2. The program playing with its home page shown, against the bare player.
  const HomeFigures home = playingHome(dir.path(), file, kWarmupMs, seconds);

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
  const bool cpuOk = home.cpu >= 0 && home.cpu <= 2.5;
  std::printf("first position tick after updatePlayList: median %.1f ms (worst %.1f, %d rounds)  baseline bare libmpv "
              "%.1f ms  ratio %.2f  target <= 1.50  %s\n",
              median, worst, rounds, bareTick, tickRatio, bench::verdict(tickOk));
  std::printf("CPU while playing, home page shown (the program, ao=null): %.2f %% of a core over %d s  baseline bare "
              "player %.2f %%  ratio %.2f  target <= 2.5 %%  %s\n",
              home.cpu, seconds, home.bare, home.bare > 0 ? home.cpu / home.bare : 0, bench::verdict(cpuOk));
  if (!home.paints.isEmpty()) std::printf("  painted: %s\n", qPrintable(home.paints));
  const bool videoOk = videoMedian <= 300;
  std::printf("first position tick of a Bilibili track after updatePlayList: median %.1f ms (worst %.1f, %d rounds, "
              "%.1f API requests each)  baseline bare libmpv on the stream %.1f ms  ratio %.2f  target <= 300 ms  %s\n",
              videoMedian, videoTick.back(), rounds, apiRequests, bareVideo, bareVideo > 0 ? videoMedian / bareVideo : 0,
              bench::verdict(videoOk));
  return bench::exitStatus();
}
