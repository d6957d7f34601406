// What the screens that move with the music cost while a track plays: the
// program itself (its benchmarks' build, bench/app/driver) on a private
// Xvfb, libmpv with ao=null, in its own 1124 x 760 window with the top bar
// (its lyric line), the play bar's seek block and the chosen page, as a user
// has it after pressing play: the process's CPU time (user + system, every
// thread) per wall second, read by the program at the start and the end of
// each stretch.
//
//   build/release/bench_lyric_screens [--seconds=20] [--warmup=3] [--rounds=1]
//
// One start of the program on a home seeded as a user's who was playing a
// track (a sine tone) with a word-timed QRC lyric (8 words a line, a
// translation each) in the lyric cache, a queue of 500 and a library of
// 1,000: the now-playing panel open; the lyric page; then paused: the home
// page, the panel, the lyric page. Then a track with a lyric of 20,000 long
// word-timed lines (11.7 MB, within the cache's limits): from the lyric page
// asked for to its first frame (and, for information, to the frame that
// shows the lyric's lines), the page while it plays, and the resident
// memory once the next track (a short lyric) has replaced it.
//
// Same-run baseline: the bare player (lumo-bench-bare-player: a Qt event
// loop and one libmpv handle, the same options, playing the same file),
// measured before and after the program; the mean is printed. Targets (%
// of one core, the engine's own share included): panel <= 3 %, lyric page
// <= 5 %, any screen paused <= 0.5 %; the long lyric's page <= 100 ms to its
// first frame and <= 5 % playing, and its memory given back (resident after
// the next track within 20 MiB of before it). LUMO_BENCH_PAINTS=1 prints
// the paint events per second by widget class beside each figure.

#include "support/driven_program.h"
#include "support/verdict.h"
#include "support/xvfb.h"

#include "database/database_service.h"
#include "database/enums.h"
#include "database/track_identity.h"
#include "platform/key_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

int option(int argc, char** argv, const char* name, int fallback) {
  const QByteArray prefix = QByteArray("--") + name + '=';
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]).startsWith(prefix)) return QByteArray(argv[i]).mid(prefix.size()).toInt();
  return fallback;
}

// A word-timed lyric of `lines` long lines (16 words of 8 characters each):
// about 590 bytes a line as the cache stores it.
std::pair<QString, QString> longLyric(int lines) {
  QString text, trans;
  text.reserve(lines * 600);
  for (int i = 0; i < lines; ++i) {
    const qint64 start = qint64(i) * 3000;
    text += QStringLiteral("[%1,2900]").arg(start);
    for (int w = 0; w < 16; ++w)
      text += QStringLiteral("长句里的第%1个词语").arg(w % 10) + QStringLiteral("(%1,170)").arg(start + w * 170);
    text += QLatin1Char('\n');
  }
  return {text, trans};
}

struct Stretch {
  double cpu = -1;
  QString paints;
};

Stretch between(bench::DrivenProgram& p, const QString& name, int timeoutMs) {
  const auto from = p.waitFor(name + QStringLiteral("-from"), timeoutMs);
  const auto to = p.waitFor(name + QStringLiteral("-to"), timeoutMs);
  if (!from || !to) return {};
  return {bench::cpuShare(*from, *to), to->paints};
}

double bare(const QString& file, const QProcessEnvironment& env, int warmup, int seconds) {
  bench::DrivenProgram p(QStringLiteral(LUMO_BARE_PLAYER), env, {},
                         {file, QString::number(warmup * 1000), QString::number(seconds)});
  const auto from = p.waitFor(QStringLiteral("from"), (warmup + 30) * 1000);
  const auto to = p.waitFor(QStringLiteral("to"), (seconds + 30) * 1000);
  return from && to ? bench::cpuShare(*from, *to) : -1;
}

void report(const char* what, const Stretch& s, double baseline, double target) {
  std::printf("%-44s %6.2f %% of a core  baseline %5.2f %%  ratio %5.2f  target <= %.1f %%  %s\n", what, s.cpu,
              baseline, baseline > 0 ? s.cpu / baseline : 0.0, target, bench::verdict(s.cpu >= 0 && s.cpu <= target));
  if (!s.paints.isEmpty()) std::printf("  painted: %s\n", qPrintable(s.paints));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = option(argc, argv, "seconds", 20);
  const int warmup = option(argc, argv, "warmup", 3);
  const int rounds = option(argc, argv, "rounds", 1);
  auto x = lumo::test::Xvfb::start(QStringLiteral("1280x800x24"));
  if (!x) {
    std::fprintf(stderr, "bench_lyric_screens: %s\n", qPrintable(lumo::test::Xvfb::missingReason()));
    return 2;
  }
  QTemporaryDir dir;
  const QString home = dir.filePath(QStringLiteral("home"));
  const QProcessEnvironment env = bench::homeEnvironment(x->environment(), home);

  // Long enough for every stretch of one start.
  const int toneSeconds = 6 * (warmup + seconds) + 60;
  const QString file = dir.filePath(QStringLiteral("tone.mp3"));
  const QString longFile = dir.filePath(QStringLiteral("long.mp3"));
  if (!bench::makeTone(file, toneSeconds) || !QFile::copy(file, longFile)) {
    std::fprintf(stderr, "bench_lyric_screens: ffmpeg could not make the test file\n");
    return 2;
  }
  Audio playing = Audio::empty();
  playing.title = QStringLiteral("正在播放");
  playing.artist = QStringLiteral("歌手");
  playing.file = file;
  playing.duration = toneSeconds;
  playing.hash = stringHash(file);
  Audio longOne = playing;
  longOne.title = QStringLiteral("长歌词");
  longOne.file = longFile;
  longOne.hash = stringHash(longFile);
  if (!bench::seedPlayingHome(home, playing, 1000, 500)) return 2;
  const auto [qrc, trans] = bench::wordTimedLyric(toneSeconds);
  const auto [longQrc, longTrans] = longLyric(20000);
  if (!bench::storeQrcLyric(home, *playing.hash, qrc, trans) ||
      !bench::storeQrcLyric(home, *longOne.hash, longQrc, longTrans))
    return 2;
  {
    // The long one plays next in the queue, and the first one after it.
    auto keys = platform::makeMemoryKeyStore();
    AppDatabase db(bench::databaseFolder(home), keys.get());
    QCoro::waitFor(db.insertItems(ListNumber::library, {longOne}));
    QList<Audio> queue{playing, longOne, playing};
    QCoro::waitFor(db.updatePlayListItems(queue));
    QCoro::waitFor(db.close());
  }
  std::printf("lyric cache file of the long lyric: %.1f MB\n",
              QFileInfo(home + QStringLiteral("/Documents/lyrics/%1.qrc").arg(*longOne.hash)).size() / 1e6);

  const QString w = QString::number(warmup * 1000), s = QString::number(seconds * 1000);
  auto stretch = [&](const QString& name) {
    return QStringList{QStringLiteral("wait:") + w, QStringLiteral("mark:") + name + QStringLiteral("-from"),
                       QStringLiteral("wait:") + s, QStringLiteral("mark:") + name + QStringLiteral("-to")};
  };
  QStringList steps{QStringLiteral("play"), QStringLiteral("panel:on")};
  steps += stretch(QStringLiteral("panel"));
  steps += {QStringLiteral("panel:off"), QStringLiteral("root:lyric")};
  steps += stretch(QStringLiteral("lyric"));
  steps += {QStringLiteral("pause")};
  steps += stretch(QStringLiteral("paused-lyric"));
  steps += {QStringLiteral("home"), QStringLiteral("panel:on")};
  steps += stretch(QStringLiteral("paused-panel"));
  steps += {QStringLiteral("panel:off")};
  steps += stretch(QStringLiteral("paused-home"));
  // The long lyric: the next track (its lyric loads), then its page.
  steps += {QStringLiteral("mark:before-long"), QStringLiteral("next"), QStringLiteral("wait:2000"), QStringLiteral("play"),
            QStringLiteral("mark:page-asked"), QStringLiteral("root:lyric"), QStringLiteral("painted:LyricView"),
            QStringLiteral("lyric-lines")};
  steps += stretch(QStringLiteral("long"));
  steps += {QStringLiteral("home"), QStringLiteral("next"), QStringLiteral("wait:3000"), QStringLiteral("mark:after-long")};

  std::vector<double> baselines;
  Stretch panel, lyric, pausedLyric, pausedPanel, pausedHome, longPage;
  double longOpenMs = -1, longLinesMs = -1, beforeLong = -1, afterLong = -1;
  baselines.push_back(bare(file, env, warmup, seconds));
  for (int r = 0; r < rounds; ++r) {
    bench::DrivenProgram p(QStringLiteral(LUMO_DRIVEN), env, steps);
    const int limit = (warmup + seconds + 60) * 1000;
    if (!p.waitFor(QStringLiteral("settled"), 60000)) {
      std::fprintf(stderr, "bench_lyric_screens: the program did not start\n");
      return 2;
    }
    panel = between(p, QStringLiteral("panel"), limit);
    lyric = between(p, QStringLiteral("lyric"), limit);
    pausedLyric = between(p, QStringLiteral("paused-lyric"), limit);
    pausedPanel = between(p, QStringLiteral("paused-panel"), limit);
    pausedHome = between(p, QStringLiteral("paused-home"), limit);
    const auto before = p.waitFor(QStringLiteral("before-long"), limit);
    const auto asked = p.waitFor(QStringLiteral("page-asked"), limit);
    const auto shown = p.waitFor(QStringLiteral("LyricView-painted"), limit);
    const auto lines = p.waitFor(QStringLiteral("lyric-lines"), limit);
    longPage = between(p, QStringLiteral("long"), limit);
    const auto after = p.waitFor(QStringLiteral("after-long"), limit);
    if (asked && shown) longOpenMs = shown->wallMs - asked->wallMs;
    if (asked && lines) longLinesMs = lines->wallMs - asked->wallMs;
    if (before) beforeLong = before->residentMiB();
    if (after) afterLong = after->residentMiB();
    baselines.push_back(bare(file, env, warmup, seconds));
  }
  double baseline = 0;
  for (double b : baselines) baseline += b / double(baselines.size());
  std::printf("bare player (libmpv, ao=null, the same file): %.2f %% of a core (mean of %zu runs of %d s)\n", baseline,
              baselines.size(), seconds);
  report("now-playing panel open, playing", panel, baseline, 3.0);
  report("lyric page, word-timed QRC, playing", lyric, baseline, 5.0);
  report("lyric page, paused", pausedLyric, baseline, 0.5);
  report("now-playing panel open, paused", pausedPanel, baseline, 0.5);
  report("home page, paused", pausedHome, baseline, 0.5);
  std::printf("%-44s %6.1f ms  target <= 100 ms  %s\n", "lyric page of 20,000 long lines, to its frame", longOpenMs,
              bench::verdict(longOpenMs >= 0 && longOpenMs <= 100));
  std::printf("%-44s %6.1f ms  (information: the list takes the lyric after the page's opening animation)\n",
              "  to the frame with its lines", longLinesMs);
  report("lyric page of 20,000 long lines, playing", longPage, baseline, 5.0);
  std::printf("%-44s %6.1f MiB  before it %.1f MiB  target <= +20 MiB  %s\n",
              "resident after the next track replaced it", afterLong, beforeLong,
              bench::verdict(afterLong > 0 && beforeLong > 0 && afterLong - beforeLong <= 20));
  return bench::exitStatus();
}
