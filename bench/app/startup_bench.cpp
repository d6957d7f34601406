// Start-up: how long the player takes from exec to a window on the screen,
// and how much memory it holds 3 s in, next to a minimal Qt Widgets window
// started on the same X server in the same run (rounds alternate, so both
// meet the same load). The player starts with an empty home, and again with
// a library of many tracks in its database.
//
//   bench_startup [rounds] [tracks]
//
// Targets: the player's median time at most 1.3 times the minimal window's,
// and at most 80 MiB resident 3 s after start with an empty library.
//
// "Visible" is the moment the X server maps the window. The player maps its
// window filled with the theme's surface colour and builds the interface
// into it, so the bench also prints when each program's first frame was
// done (from the programs' own start-up marks on stderr, counted from the
// same moment), for information. LUMO_BENCH_TRACE=1 prints every mark of
// every run.

#include "platform/key_store.h"
#include "database/database_service.h"
#include "support/bench_tracks.h"
#include "support/x11_window.h"
#include "support/xvfb.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
  double visibleMs = -1;
  double firstFrameMs = -1;
  double residentMiB = -1;
};

// The time of the "first frame done" mark in a program's stderr.
double firstFrameIn(const QByteArray& trace) {
  for (const QByteArray& line : trace.split('\n')) {
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() >= 4 && words[0] == "startup" && line.endsWith("first frame done")) return words[1].toDouble();
  }
  return -1;
}

double residentMiB(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

// Starts `program`, times it to its first mapped window, reads its resident
// size 3 s after the start and ends it.
Sample run(const QString& program, const QProcessEnvironment& env, lumo::test::X11MapWatch& watch) {
  Sample s;
  watch.drain();
  QProcess p;
  QProcessEnvironment runEnv = env;
  p.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  // The programs count their marks from this moment, as `clock` does.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  clock.start();
  runEnv.insert(QStringLiteral("LUMO_STARTUP_TRACE"), QString::number(qint64(now.tv_sec) * 1000000000 + now.tv_nsec));
  p.setProcessEnvironment(runEnv);
  p.start(program, {});
  if (!p.waitForStarted(10000)) return s;
  if (watch.waitForMap(30000)) s.visibleMs = clock.nsecsElapsed() / 1e6;
  const qint64 left = 3000 - clock.elapsed();
  if (left > 0) QThread::msleep(static_cast<unsigned long>(left));
  s.residentMiB = residentMiB(p.processId());
  p.terminate();
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(5000);
  }
  const QByteArray trace = p.readAllStandardError();
  s.firstFrameMs = firstFrameIn(trace);
  if (qEnvironmentVariableIsSet("LUMO_BENCH_TRACE"))
    std::fprintf(stderr, "%s%s: mapped at %.2f ms\n", trace.constData(), qPrintable(program), s.visibleMs);
  return s;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QProcessEnvironment homeEnvironment(const QProcessEnvironment& base, const QString& home) {
  QProcessEnvironment env = base;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("HOME"), home);
  const QString runtime = home + QStringLiteral("/.runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  return env;
}

// The library database the player opens in `home`, with `count` tracks.
bool seedLibrary(const QString& home, int count) {
  auto keys = platform::makeMemoryKeyStore();
  AppDatabase db(home + QStringLiteral("/Documents/database"), keys.get());
  QList<Audio> tracks = bench::makeTracks(0, count);
  QCoro::waitFor(db.insertItems(0, tracks));
  QCoro::waitFor(db.close());
  return true;
}

void line(const char* what, double value, const char* unit) { std::printf("%-44s %9.1f %s\n", what, value, unit); }

void target(const char* what, double value, double limit, const char* unit) {
  std::printf("%-44s %9.2f %-4s target <= %.2f  %s\n", what, value, unit, limit, value <= limit ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 15;
  const int tracks = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;
  auto x = lumo::test::Xvfb::start();
  if (!x) {
    std::fprintf(stderr, "no X server: %s\n", qPrintable(lumo::test::Xvfb::missingReason()));
    return 1;
  }
  lumo::test::X11MapWatch watch(x->display());
  if (!watch.isOpen()) return 1;

  QTemporaryDir emptyHome, libraryHome, baselineHome;
  if (!seedLibrary(libraryHome.path(), tracks)) return 1;
  const QProcessEnvironment base = x->environment();
  const QProcessEnvironment emptyEnv = homeEnvironment(base, emptyHome.path());
  const QProcessEnvironment libraryEnv = homeEnvironment(base, libraryHome.path());
  const QProcessEnvironment baselineEnv = homeEnvironment(base, baselineHome.path());

  // A first start of each warms the file cache; it is not counted.
  run(QStringLiteral(LUMO_MINIMAL_WINDOW), baselineEnv, watch);
  run(QStringLiteral(LUMO_APP), emptyEnv, watch);
  run(QStringLiteral(LUMO_APP), libraryEnv, watch);

  std::vector<double> minimalMs, emptyMs, libraryMs, minimalMiB, emptyMiB, libraryMiB, minimalFrame, emptyFrame,
      libraryFrame;
  for (int i = 0; i < rounds; ++i) {
    const Sample m = run(QStringLiteral(LUMO_MINIMAL_WINDOW), baselineEnv, watch);
    const Sample e = run(QStringLiteral(LUMO_APP), emptyEnv, watch);
    const Sample l = run(QStringLiteral(LUMO_APP), libraryEnv, watch);
    std::printf(
        "round %d: minimal %.0f ms (frame %.0f) %.1f MiB, player %.0f ms (frame %.0f) %.1f MiB, with %d tracks %.0f ms "
        "(frame %.0f) %.1f MiB\n",
        i + 1, m.visibleMs, m.firstFrameMs, m.residentMiB, e.visibleMs, e.firstFrameMs, e.residentMiB, tracks,
        l.visibleMs, l.firstFrameMs, l.residentMiB);
    if (m.visibleMs < 0 || e.visibleMs < 0 || l.visibleMs < 0) {
      std::fprintf(stderr, "a window did not appear\n");
      return 1;
    }
    minimalMs.push_back(m.visibleMs);
    emptyMs.push_back(e.visibleMs);
    libraryMs.push_back(l.visibleMs);
    minimalMiB.push_back(m.residentMiB);
    emptyMiB.push_back(e.residentMiB);
    libraryMiB.push_back(l.residentMiB);
    minimalFrame.push_back(m.firstFrameMs);
    emptyFrame.push_back(e.firstFrameMs);
    libraryFrame.push_back(l.firstFrameMs);
  }
  std::printf("median of %d rounds\n", rounds);
  line("minimal Qt Widgets window: visible after", median(minimalMs), "ms");
  line("player, empty library: visible after", median(emptyMs), "ms");
  line("player, library: visible after", median(libraryMs), "ms");
  line("minimal Qt Widgets window: first frame done", median(minimalFrame), "ms");
  line("player, empty library: first frame done", median(emptyFrame), "ms");
  line("player, library: first frame done", median(libraryFrame), "ms");
  line("minimal Qt Widgets window: resident at 3 s", median(minimalMiB), "MiB");
  line("player, library: resident at 3 s", median(libraryMiB), "MiB");
  const double emptyRatio = median(emptyMs) / median(minimalMs);
  const double libraryRatio = median(libraryMs) / median(minimalMs);
  target("time ratio, empty library", emptyRatio, 1.3, "x");
  target("time ratio, library", libraryRatio, 1.3, "x");
  target("resident at 3 s, empty library", median(emptyMiB), 80, "MiB");
  return emptyRatio <= 1.3 && libraryRatio <= 1.3 && median(emptyMiB) <= 80 ? 0 : 1;
}
