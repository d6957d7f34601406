// Start-up: how long the player takes from exec to its first frame with
// content, and how much memory it holds once it has settled, next to a bare
// Qt Widgets window with content (a few labels, a search field, a list of
// rows) started on the same private X server in the same run; rounds take
// turns, so all meet the same load. The player starts with an empty home,
// and again with a library of many tracks in its database.
//
//   bench_startup [rounds] [tracks] [music-folder]
//
// A third player has a music folder of real files (the folder given, else
// the scan benchmark's bench-library beside this program once complete): its
// first start imports the folder and its memory is read 10 s after the
// tracks are stored (at most 100 MiB, and at most 20 MiB above a fresh
// start); its later starts are counted as the others, with the library's
// targets. Without such a folder those figures are skipped.
//
// First frame with content, seen from outside: from the map of a program's
// window, the benchmark reads the window's pixels from the X server over
// and over (through shared memory; LUMO_BENCH_TRACE prints what a grab
// took) and counts the 32 x 32 cells that hold more than one colour. A window filled with one
// colour (the player maps its window filled with its theme's surface and
// builds the interface into it) has none. Once the window has settled (at
// least 3 s after exec and no change for 1 s), the first grab with at least
// 90 % of the settled count is the first frame with content: for the player
// that is its home page with its banner, its tabs and its list, not only
// the navigation around it (the list below the tabs fades in after it).
//
// Resident memory is read 10 s after that frame, idle: by then the player
// has loaded its audio engine (it does 4 s after its first frame when no
// input comes first), which the benchmark checks in the process's mappings.
//
// Targets: each median exec -> first content at most 1.3 times the bare
// window's; resident, idle, at most 10 MiB above the floor of the same run,
// with the empty home, with the library and on the music folder. The floor
// is the bare window that also loads the player's audio engine (one libmpv
// handle, null outputs): any program holding the engine pays it (some
// 81 MiB on Debian 12, libmpv and its ~200 libraries ~43 MiB of it), so a
// fixed figure under it could not be met. LUMO_BENCH_TRACE=1 prints every
// program's own start-up marks and the grab counts of every run.

#include "app/window_content.h"
#include "platform/key_store.h"
#include "database/database_service.h"
#include "support/bench_tracks.h"
#include "support/x11_window.h"
#include "support/xvfb.h"
#include "support/verdict.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

namespace {

constexpr double kEnough = 0.9;
constexpr int kSettledAfterMs = 3000;
constexpr int kStillForMs = 1000;
constexpr int kSettleCapMs = 8000;
constexpr int kMemoryAfterMs = 10000;

struct Sample {
  double mappedMs = -1;
  double contentMs = -1;
  double firstFrameMarkMs = -1;  // the program's own "first frame done" mark
  int settledCells = 0;
  double residentMiB = -1;
  bool engineLoaded = false;
};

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

bool mapsLibrary(qint64 pid, const QByteArray& name) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

struct Grab {
  double ms;
  int cells;
};

// Starts `program`, finds its first frame with content from outside and,
// unless `timeOnly`, its resident size `kMemoryAfterMs` after that frame;
// then ends it.
Sample run(const QString& program, const QProcessEnvironment& env, lumo::test::X11MapWatch& watch,
           bench::WindowContent& content, bool timeOnly = false, const QStringList& arguments = {},
           const std::function<void()>& settled = {}) {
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
  p.start(program, arguments);
  if (!p.waitForStarted(10000)) return s;
  const unsigned long window = watch.waitForMap(30000);
  if (window) {
    s.mappedMs = clock.nsecsElapsed() / 1e6;
    std::vector<Grab> grabs;
    int grabCount = 0;
    double grabMs = 0;
    for (;;) {
      // The time of a grab is when it was asked for: the pixels are at
      // least that new.
      const double at = clock.nsecsElapsed() / 1e6;
      const int cells = content.filledCells(window);
      ++grabCount;
      grabMs += clock.nsecsElapsed() / 1e6 - at;
      if (cells >= 0) {
        if (grabs.empty() || grabs.back().cells != cells) grabs.push_back({at, cells});
      }
      const double now = clock.nsecsElapsed() / 1e6;
      const double lastChange = grabs.empty() ? s.mappedMs : grabs.back().ms;
      if (now >= kSettleCapMs || (now >= kSettledAfterMs && now - lastChange >= kStillForMs)) break;
      QThread::usleep(500);
    }
    if (!grabs.empty()) {
      s.settledCells = grabs.back().cells;
      for (const Grab& g : grabs)
        if (g.cells > 0 && g.cells >= kEnough * s.settledCells) {
          s.contentMs = g.ms;
          break;
        }
    }
    if (qEnvironmentVariableIsSet("LUMO_BENCH_TRACE")) {
      std::fprintf(stderr, "%s: %d grabs of %.2f ms each; filled cells", qPrintable(QFileInfo(program).fileName()),
                   grabCount, grabCount ? grabMs / grabCount : 0.0);
      for (const Grab& g : grabs) std::fprintf(stderr, " %.0f:%d", g.ms, g.cells);
      std::fprintf(stderr, "\n");
    }
  }
  if (!timeOnly && s.contentMs >= 0) {
    // Memory is read 10 s after the first content, or 10 s after `settled`
    // returns (an import done) when it is given.
    if (settled) settled();
    const qint64 from = settled ? clock.elapsed() : qint64(s.contentMs);
    const qint64 left = from + kMemoryAfterMs - clock.elapsed();
    if (left > 0) QThread::msleep(static_cast<unsigned long>(left));
    s.residentMiB = residentMiB(p.processId());
    s.engineLoaded = mapsLibrary(p.processId(), "libmpv.so");
  }
  p.terminate();
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(5000);
  }
  const QByteArray trace = p.readAllStandardError();
  s.firstFrameMarkMs = firstFrameIn(trace);
  if (qEnvironmentVariableIsSet("LUMO_BENCH_TRACE"))
    std::fprintf(stderr, "%s%s: mapped at %.2f ms, content at %.2f ms\n", trace.constData(), qPrintable(program),
                 s.mappedMs, s.contentMs);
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

// A home whose only music folder is `folder` (watched, scanned at start).
void useMusicFolder(const QString& home, const QString& folder) {
  QDir().mkpath(home + QStringLiteral("/.config/lumo-music"));
  QFile settings(home + QStringLiteral("/.config/lumo-music/settings.ini"));
  if (!settings.open(QIODevice::WriteOnly)) return;
  const QByteArray entry = QJsonDocument(QJsonObject{{QStringLiteral("path"), folder},
                                                     {QStringLiteral("name"), QStringLiteral("bench")},
                                                     {QStringLiteral("show"), true}})
                               .toJson(QJsonDocument::Compact);
  QByteArray quoted = entry;
  quoted.replace("\\", "\\\\").replace("\"", "\\\"");
  settings.write("[General]\nlocalPaths=\"" + quoted + "\"\n");
}

// The tracks in the library database of `home` (-1 while there is none).
int storedTracks(const QString& home) {
  const QByteArray file = (home + QStringLiteral("/Documents/database/db.sqlite")).toLocal8Bit();
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM audios", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      count = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return count;
}

// Waits until the start-up scan of `home`'s music folder has stored its
// tracks: the count unchanged for 3 s (at most 3 minutes).
int waitForImport(const QString& home) {
  QElapsedTimer clock, still;
  clock.start();
  still.start();
  int last = -2;
  while (clock.elapsed() < 180000) {
    const int now = storedTracks(home);
    if (now != last) {
      last = now;
      still.restart();
    } else if (now > 0 && still.elapsed() >= 3000) {
      break;
    }
    QThread::msleep(200);
  }
  return last;
}

void line(const char* what, double value, const char* unit) { std::printf("%-52s %9.1f %s\n", what, value, unit); }

bool target(const char* what, double value, double limit, const char* unit) {
  const bool met = value >= 0 && value <= limit;
  std::printf("%-52s %9.2f %-4s target <= %.2f  %s\n", what, value, unit, limit, bench::verdict(met));
  return met;
}

struct Series {
  std::vector<double> mapped, content, mark, resident;
  void add(const Sample& s) {
    mapped.push_back(s.mappedMs);
    content.push_back(s.contentMs);
    mark.push_back(s.firstFrameMarkMs);
    resident.push_back(s.residentMiB);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 3;
  const int tracks = argc > 2 ? QByteArray(argv[2]).toInt() : 10000;
  auto x = lumo::test::Xvfb::start();
  if (!x) {
    std::fprintf(stderr, "no X server: %s\n", qPrintable(lumo::test::Xvfb::missingReason()));
    return 1;
  }
  lumo::test::X11MapWatch watch(x->display());
  bench::WindowContent content(x->display());
  if (!watch.isOpen() || !content.isOpen()) return 1;

  // The music folder of the third player: a folder given, else the scan
  // benchmark's generated library beside this program when it is complete.
  QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  const QString generated = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-library");
  if (folder.isEmpty() && QFileInfo::exists(generated + QStringLiteral("/.complete"))) folder = generated;
  if (!folder.isEmpty()) folder = QFileInfo(folder).absoluteFilePath();

  QTemporaryDir emptyHome, libraryHome, baselineHome, folderHome;
  if (!seedLibrary(libraryHome.path(), tracks)) return 1;
  const QProcessEnvironment base = x->environment();
  const QProcessEnvironment emptyEnv = homeEnvironment(base, emptyHome.path());
  const QProcessEnvironment libraryEnv = homeEnvironment(base, libraryHome.path());
  const QProcessEnvironment baselineEnv = homeEnvironment(base, baselineHome.path());

  // A first start of each warms the file cache; it is not counted.
  run(QStringLiteral(LUMO_MINIMAL_WINDOW), baselineEnv, watch, content, true);
  run(QStringLiteral(LUMO_APP), emptyEnv, watch, content, true);
  run(QStringLiteral(LUMO_APP), libraryEnv, watch, content, true);

  // The player's first start on a music folder imports it: its memory is
  // read 10 s after the import is stored. Its later starts are counted below.
  const QProcessEnvironment folderEnv = homeEnvironment(base, folderHome.path());
  Sample imported;
  int importedTracks = 0;
  if (!folder.isEmpty()) {
    useMusicFolder(folderHome.path(), folder);
    imported = run(QStringLiteral(LUMO_APP), folderEnv, watch, content, false, {},
                   [&] { importedTracks = waitForImport(folderHome.path()); });
    std::printf("music folder %s: %d tracks imported at the first start, then %.1f MiB%s\n", qPrintable(folder),
                importedTracks, imported.residentMiB, imported.engineLoaded ? "" : " (no engine)");
  } else {
    std::printf("no music folder (give one, or make bench-library with make_library): its figures are skipped\n");
  }

  Series minimal, withEngine, empty, library, watched;
  bool engineEverywhere = true;
  for (int i = 0; i < rounds; ++i) {
    const Sample m = run(QStringLiteral(LUMO_MINIMAL_WINDOW), baselineEnv, watch, content);
    const Sample e = run(QStringLiteral(LUMO_APP), emptyEnv, watch, content);
    const Sample l = run(QStringLiteral(LUMO_APP), libraryEnv, watch, content);
    const Sample w = run(QStringLiteral(LUMO_MINIMAL_WINDOW), baselineEnv, watch, content, false,
                         {QStringLiteral("--with-engine")});
    std::printf(
        "round %d: bare window content %.0f ms (mapped %.0f, %d cells) %.1f MiB; player content %.0f ms (mapped %.0f, "
        "%d cells) %.1f MiB%s; with %d tracks content %.0f ms (mapped %.0f, %d cells) %.1f MiB%s\n",
        i + 1, m.contentMs, m.mappedMs, m.settledCells, m.residentMiB, e.contentMs, e.mappedMs, e.settledCells,
        e.residentMiB, e.engineLoaded ? "" : " (no engine)", tracks, l.contentMs, l.mappedMs, l.settledCells,
        l.residentMiB, l.engineLoaded ? "" : " (no engine)");
    if (m.contentMs < 0 || e.contentMs < 0 || l.contentMs < 0) {
      std::fprintf(stderr, "a window did not show content\n");
      return 1;
    }
    std::printf("round %d: bare window with the engine %.1f MiB%s\n", i + 1, w.residentMiB,
                w.engineLoaded ? "" : " (no engine)");
    engineEverywhere = engineEverywhere && e.engineLoaded && l.engineLoaded && w.engineLoaded;
    if (!folder.isEmpty()) {
      const Sample f = run(QStringLiteral(LUMO_APP), folderEnv, watch, content);
      std::printf("round %d: player on the music folder content %.0f ms (mapped %.0f, %d cells) %.1f MiB%s\n", i + 1,
                  f.contentMs, f.mappedMs, f.settledCells, f.residentMiB, f.engineLoaded ? "" : " (no engine)");
      engineEverywhere = engineEverywhere && f.engineLoaded;
      watched.add(f);
    }
    withEngine.add(w);
    minimal.add(m);
    empty.add(e);
    library.add(l);
  }
  std::printf("median of %d rounds (grabs from outside, through shared memory)\n", rounds);
  line("bare window: first frame with content", median(minimal.content), "ms");
  line("player, empty library: first frame with content", median(empty.content), "ms");
  line("player, library: first frame with content", median(library.content), "ms");
  line("bare window: mapped (information)", median(minimal.mapped), "ms");
  line("player, empty library: mapped (information)", median(empty.mapped), "ms");
  line("player, library: mapped (information)", median(library.mapped), "ms");
  line("bare window: own first-frame mark (information)", median(minimal.mark), "ms");
  line("player, empty library: own first-frame mark (info)", median(empty.mark), "ms");
  line("player, library: own first-frame mark (information)", median(library.mark), "ms");
  line("bare window: resident 10 s after content", median(minimal.resident), "MiB");
  line("bare window with the engine: resident (the floor)", median(withEngine.resident), "MiB");
  std::printf("%-52s %9.2f x  (information)\n", "player, empty library: resident vs the floor",
              median(empty.resident) / median(withEngine.resident));
  std::printf("%-52s %9.2f x  (information)\n", "player, library: resident vs the floor",
              median(library.resident) / median(withEngine.resident));
  std::printf("audio engine loaded at every memory reading: %s\n", engineEverywhere ? "yes" : "NO");
  target("content ratio, empty library", median(empty.content) / median(minimal.content), 1.3, "x");
  target("content ratio, library", median(library.content) / median(minimal.content), 1.3, "x");
  // Idle memory: at most this much above the floor of the same run.
  const double idleLimit = median(withEngine.resident) + 10;
  target("resident 10 s after content, empty library", median(empty.resident), idleLimit, "MiB");
  target("resident 10 s after content, library", median(library.resident), idleLimit, "MiB");
  if (!folder.isEmpty()) {
    // The same library as a user has it: its tracks imported from a watched
    // folder of real files, which the player keeps watching.
    line("player, music folder: first frame with content", median(watched.content), "ms");
    target("content ratio, music folder", median(watched.content) / median(minimal.content), 1.3, "x");
    target("resident 10 s after content, music folder", median(watched.resident), idleLimit, "MiB");
    target("resident 10 s after importing it", imported.residentMiB, 100, "MiB");
    target("after importing it, above a fresh start on it", imported.residentMiB - median(watched.resident), 20,
                  "MiB");
  }
  return bench::exitStatus(!engineEverywhere);
}
