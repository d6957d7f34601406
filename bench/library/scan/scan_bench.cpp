// Scan benchmark, in one process, each figure beside a baseline of the same
// run (this machine's speed varies with what else runs on it, so only the
// ratios carry targets):
//
// 1. Full scan of a folder into a fresh database (the scan job), against a
//    bare reader: the same files listed, their tags and audio properties
//    read with TagLib on 8 threads, the rows inserted with one prepared
//    statement in one transaction. Three rounds each, taking turns; the
//    medians are compared. Target: within 1.5 x.
// 2. The same folder added as a music folder, as the settings page adds it
//    (LocalPaths::add: watched and scanned, one walk for both), into an empty
//    library: from the add until every row is stored, against the scan
//    job of (1). Three rounds, medians compared. Target: within 1.2 x.
// 3. Unchanged rescan, against a bare read of the library's files and sizes
//    and a bare listing of the tree with each file's size. Target: within 3 x.
// 4. The same files moved into a watched folder (one rename of the tree):
//    the time from the first file the watcher reports (after its settle
//    wait) until every row is stored, against the scan job of (1). Target:
//    within 1.5 x. The whole time from the move is printed too.
// 5. Resident memory after those imports, against a fresh start of this
//    program on the same library (a child process that opens the database
//    and watches the folder). Target: within 20 MiB; and at most 100 MiB.
// 6. The same folder added in the program itself: the benchmarks' build of
//    the player (`lumo-bench-driven`, its wiring unchanged) on a private
//    Xvfb in an empty profile opens its settings at the music-source page
//    and presses the add button, the folder chooser answering the folder;
//    from the press until every row is stored, against the bare reader of
//    (1) (within 1.5 x) and the add of (2) (within 1.2 x). Its rounds take
//    turns with those of (2), medians compared. Its resident memory 10 s
//    after the rows are stored: at most 100 MiB. LUMO_BENCH_DRIVEN names
//    another build of that program (to set two builds side by side).
//
//   bench_scan <music folder>
//
// Make a library first with bench/library/scan/make_library. The folder is moved
// and moved back; it must lie on a file system where that is a rename.

#include "foundation/log.h"
#include "foundation/storage.h"
#include "platform/documents_folder.h"
#include "library/audio_service.h"
#include "database/database_service.h"
#include "library/local_paths.h"
#include "support/bare_sqlite.h"
#include "support/driven_program.h"
#include "support/fixed_documents.h"
#include "support/xvfb.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr int kSettleMs = 300;
constexpr int kScanRounds = 3;

// Seconds since this process started, from the kernel's start time.
double secondsSinceProcessStart() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  QFile uptime(QStringLiteral("/proc/uptime"));
  if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return -1;
  const QByteArray s = stat.readAll();
  // Fields after the command name (which may hold blanks) start after ")".
  const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
  const double startTicks = fields.value(19).toDouble();  // field 22 overall
  const double up = uptime.readAll().split(' ').value(0).toDouble();
  return up - startTicks / double(sysconf(_SC_CLK_TCK));
}

long peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

double rssMib() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void useHome(const QString& home) {
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(home));
  Shared::init(home + QStringLiteral("/settings.ini"));
  sImagePath().set(home + QStringLiteral("/covers"));
  sLyricPath().set(home + QStringLiteral("/lyrics"));
}

QCoro::Task<qint64> rowCount() {
  const auto rows = co_await Database::instance().customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM audios"), {});
  co_return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("n")).toLongLong();
}

QStringList audioFilesBelow(const QString& root) {
  QStringList files;
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (audio_service::hasAudioExtension(path)) files << path;
  }
  files.sort();
  return files;
}

// The bare reader: TagLib on 8 threads, rows by one prepared statement.
double bareScanSeconds(const QString& music, const QString& folder) {
  {
    AppDatabase schema(folder);  // the same schema, in a file of its own
    QCoro::waitFor(schema.getCategorys());
    QCoro::waitFor(schema.close());
  }
  QElapsedTimer t;
  t.start();
  const QStringList files = audioFilesBelow(music);
  QList<Audio> rows(files.size());
  std::atomic<int> next{0};
  auto work = [&] {
    for (int i = next++; i < files.size(); i = next++) {
      const QByteArray path = QFile::encodeName(files[i]);
      TagLib::FileRef ref(path.constData(), true, TagLib::AudioProperties::Fast);
      Audio& a = rows[i];
      a.file = files[i];
      a.hash = i;
      if (ref.isNull()) continue;
      if (const TagLib::Tag* tag = ref.tag()) {
        a.title = QString::fromStdString(tag->title().to8Bit(true));
        a.artist = QString::fromStdString(tag->artist().to8Bit(true));
        a.album = QString::fromStdString(tag->album().to8Bit(true));
        a.genre = QString::fromStdString(tag->genre().to8Bit(true));
        a.trackNumber = tag->track();
      }
      if (const auto* p = ref.audioProperties()) {
        a.duration = p->lengthInSeconds();
        a.bitrate = p->bitrate();
        a.samplerate = p->sampleRate();
      }
    }
  };
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k) threads.emplace_back(work);
  for (auto& th : threads) th.join();
  bench::BareSqlite bare(folder + QStringLiteral("/db.sqlite"));
  bare.insert(rows, 0);
  return t.nsecsElapsed() / 1e9;
}

// The bare rescan: the library's files and sizes read, the tree listed
// with each file's size.
double bareRescanSeconds(const QString& music, const QString& database) {
  QElapsedTimer t;
  t.start();
  {
    bench::BareSqlite bare(database);
    size_t rows = 0;
    bare.readPairs("SELECT file, size FROM audios WHERE category = 0 AND source_type = 0", &rows);
  }
  qint64 total = 0;
  QDirIterator it(music, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    total += it.fileInfo().size();
  }
  const double s = t.nsecsElapsed() / 1e9;
  if (total < 0) std::puts("");
  return s;
}

struct MoveTimes {
  double total = 0;   // from the move until every row is stored
  double import = 0;  // from the first reported file until every row is stored
  qint64 rows = 0;
};

// Moves `music` into the watched folder `watched` and waits for the rows.
QCoro::Task<MoveTimes> moveIntoWatchedFolder(QString music, QString watched, qint64 expected) {
  MoveTimes out;
  WatchItem item(watched, kSettleMs);
  {
    QEventLoop loop;
    QObject::connect(item.watcher(), &platform::DirectoryWatcher::ready, &loop, &QEventLoop::quit);
    if (!item.watcher()->isReady()) loop.exec();
  }
  const QString target = watched + QStringLiteral("/library");
  qint64 handled = 0;
  QElapsedTimer sinceMove, sinceFirst;
  QEventLoop loop;
  QObject::connect(item.watcher(), &platform::DirectoryWatcher::added, &loop, [&] {
    if (!sinceFirst.isValid()) sinceFirst.start();
  });
  QObject::connect(&item, &WatchItem::handled, &loop, [&](const QString& event, const QString& path) {
    if (event != QStringLiteral("add") || !audio_service::hasAudioExtension(path)) return;
    if (++handled == expected) loop.quit();
  });
  QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
  sinceMove.start();
  if (!QDir().rename(music, target)) {
    std::fprintf(stderr, "cannot move %s into %s\n", qPrintable(music), qPrintable(watched));
    co_return out;
  }
  loop.exec();
  // Every import has been sent; the rows are in once the database answers.
  out.rows = co_await rowCount();
  out.total = sinceMove.nsecsElapsed() / 1e9;
  out.import = sinceFirst.isValid() ? sinceFirst.nsecsElapsed() / 1e9 : 0;
  item.stop();
  co_return out;
}

struct AddTimes {
  double listed = -1;  // the scan's walk done: the watcher's first listing in
  double stored = -1;  // every row stored
};

// Adds `music` as a music folder, as the settings page does, and waits
// until its watcher's scan is done; the seconds from the add.
QCoro::Task<AddTimes> addAsMusicFolder(QString music) {
  AddTimes out;
  QElapsedTimer timer;
  timer.start();
  localPathsProvider().notifier().add(music);
  std::shared_ptr<WatchItem> item;
  for (const auto& w : watchersProvider().read())
    if (w->path() == music) item = w;
  if (!item) co_return out;
  if (item->watcher()->isReady()) out.listed = timer.nsecsElapsed() / 1e9;
  QObject::connect(item->watcher(), &platform::DirectoryWatcher::ready, item.get(),
                   [&out, &timer] { out.listed = timer.nsecsElapsed() / 1e9; });
  QEventLoop loop;
  QObject::connect(item.get(), &WatchItem::reconciled, &loop, &QEventLoop::quit);
  QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
  loop.exec();
  co_await rowCount();  // every row is in once the database answers
  out.stored = timer.nsecsElapsed() / 1e9;
  // The folder leaves the list again, its rows stay (the move below
  // empties the library itself), and no watcher is left on it.
  watchersProvider().notifier().deletePath(music);
  sLocalPaths().set({});
  localPathsProvider().invalidate();
  co_return out;
}

// The library as the first scan found it: no rows, no covers, no lyric files.
QCoro::Task<> emptyLibrary(QString music) {
  co_await Database::instance().deleteByPath(music);
  QDir(sImagePath().get()).removeRecursively();
  QDir(sLyricPath().get()).removeRecursively();
}

struct ProgramAdd {
  double stored = -1;        // seconds from the press until every row is stored
  double residentMiB = -1;   // 10 s after that
  qint64 rows = -1;
};

// The add through the program's settings page (6), in a fresh profile.
ProgramAdd addInProgram(const QString& music, const QProcessEnvironment& display) {
  ProgramAdd out;
  QTemporaryDir home;
  const QString program = qEnvironmentVariableIsSet("LUMO_BENCH_DRIVEN") ? qEnvironmentVariable("LUMO_BENCH_DRIVEN")
                                                                         : QStringLiteral(LUMO_DRIVEN);
  bench::DrivenProgram p(program, bench::homeEnvironment(display, home.path()),
                         {QStringLiteral("setting-add:") + music, QStringLiteral("forget:10000")});
  const auto pressed = p.waitFor(QStringLiteral("add-pressed"), 90'000);
  const auto added = p.waitFor(QStringLiteral("added"), 600'000);
  const auto later = p.waitFor(QStringLiteral("forgotten"), 30'000);
  if (!pressed || !added) {
    std::fprintf(stderr, "the program did not add the folder through its settings page\n");
    return out;
  }
  out.stored = (added->wallMs - pressed->wallMs) / 1000.0;
  if (later) out.residentMiB = later->residentMiB();
  out.rows = p.value(QStringLiteral("rows")).value_or(QString()).toLongLong();
  return out;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void ratioLine(const char* what, double ours, double baseline, double maxRatio) {
  bench::ratioLine(what, ours * 1000, baseline * 1000, "ms", maxRatio);
}

QCoro::Task<int> run(QString music) {
  QTemporaryDir home;
  useHome(home.path());
  const QString watched = QFileInfo(music).absolutePath() + QStringLiteral("/watched-") +
                          QString::number(QCoreApplication::applicationPid());
  QDir().mkpath(watched);

  // The full scan and its baseline take turns, so neither is the one that
  // meets the files cold in the page cache; each keeps its median.
  std::vector<double> fulls, bareScans;
  double sinceStart = 0;
  QElapsedTimer timer;
  for (int round = 0; round < kScanRounds; ++round) {
    bareScans.push_back(bareScanSeconds(music, home.path() + QStringLiteral("/bare-%1").arg(round)));
    if (round > 0) co_await emptyLibrary(music);
    timer.start();
    co_await audio_service::scanAudios(music);
    fulls.push_back(timer.nsecsElapsed() / 1e9);
    if (round == 0) sinceStart = secondsSinceProcessStart();
  }
  const double full = median(fulls);
  const double bareScan = median(bareScans);
  const qint64 count = co_await rowCount();

  // The add is timed as often as the scan job and compared median to
  // median: one run against a median of three came out above the other
  // runs of the same build whenever that run met a busy moment.
  // The program's own add (6) takes turns with it.
  auto x = lumo::test::Xvfb::start(QStringLiteral("1280x800x24"));
  if (!x) std::fprintf(stderr, "no X server: %s\n", qPrintable(lumo::test::Xvfb::missingReason()));
  std::vector<double> addsStored, addsListed, programStored, programResident;
  qint64 addedRows = count, programRows = count;
  for (int round = 0; round < kScanRounds; ++round) {
    co_await emptyLibrary(music);
    const AddTimes one = co_await addAsMusicFolder(music);
    addsStored.push_back(one.stored);
    addsListed.push_back(one.listed);
    const qint64 rows = co_await rowCount();
    if (rows != count) addedRows = rows;
    if (!x) continue;
    const ProgramAdd inProgram = addInProgram(music, x->environment());
    programStored.push_back(inProgram.stored);
    programResident.push_back(inProgram.residentMiB);
    if (inProgram.rows != count) programRows = inProgram.rows;
  }
  x.reset();
  const AddTimes added{.listed = median(addsListed), .stored = median(addsStored)};

  timer.restart();
  co_await audio_service::scanAudios(music);
  const double rescan = timer.nsecsElapsed() / 1e9;
  const double bareRescan = bareRescanSeconds(music, Database::instance().filePath());

  // The move imports the same files under new paths into an empty library,
  // with the cover and lyric folders emptied, as the first scan found them.
  co_await emptyLibrary(music);
  const MoveTimes move = co_await moveIntoWatchedFolder(music, watched, count);
  co_await Database::instance().close();

  // Memory: this process after its imports, and a fresh start on the same library.
  const double after = rssMib();
  QProcess fresh;
  fresh.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fresh"), home.path(), watched});
  fresh.waitForFinished(120'000);
  const double freshMib = fresh.readAllStandardOutput().trimmed().toDouble();
  if (!QDir().rename(watched + QStringLiteral("/library"), music))
    std::fprintf(stderr, "cannot move the library back to %s\n", qPrintable(music));
  QDir(watched).removeRecursively();

  std::printf("bench_scan: %lld tracks stored; the move watched with a %d ms settle wait\n",
              static_cast<long long>(count), kSettleMs);
  ratioLine("full scan (scan job) vs bare reader", full, bareScan, 1.5);
  std::printf("%-36s %10.3f s  (information)\n", "  full scan from process start", sinceStart);
  ratioLine("music folder added vs scan", added.stored, full, 1.2);
  std::printf("%-36s %10.3f s  (information: the scan's walk, its watcher's first listing)\n", "  listed after",
              added.listed);
  std::printf("%-36s %10lld rows\n", "  rows after the add", static_cast<long long>(addedRows));
  ratioLine("unchanged rescan vs bare listing", rescan, bareRescan, 3.0);
  ratioLine("move into watched folder vs scan", move.import, full, 1.5);
  std::printf("%-36s %10.3f s  (information: includes the settle wait; %lld rows)\n", "  move, all of it",
              move.total, static_cast<long long>(move.rows));
  std::printf("%-36s %10.1f MiB baseline %6.1f MiB (fresh start)  within 20 MiB: %s\n",
              "resident after the imports", after, freshMib, bench::verdict(after - freshMib <= 20));
  std::printf("%-36s %10.1f MiB target <= 100 MiB  %s\n", "resident after the imports", after,
              bench::verdict(after <= 100));
  std::printf("%-36s %10ld MB  (information)\n", "peak resident", peakRssMb());
  if (!programStored.empty()) {
    const double program = median(programStored);
    ratioLine("added in the program vs bare reader", program, bareScan, 1.5);
    ratioLine("added in the program vs added", program, added.stored, 1.2);
    std::printf("%-36s %10lld rows\n", "  rows after the program's add", static_cast<long long>(programRows));
    std::printf("%-36s %10.1f MiB target <= 100 MiB  %s\n", "program resident 10 s after its add",
                median(programResident), bench::verdict(median(programResident) > 0 && median(programResident) <= 100));
  }
  co_return bench::exitStatus(count <= 0 || move.rows != count || addedRows != count || programStored.empty() ||
                              programRows != count);
}

// The fresh start: the database opened and the watched folder watched, as
// the program starts on this library; prints the resident memory in MiB.
QCoro::Task<int> fresh(QString home, QString watched) {
  useHome(home);
  co_await rowCount();
  WatchItem item(watched, kSettleMs);
  QEventLoop loop;
  QObject::connect(item.watcher(), &platform::DirectoryWatcher::ready, &loop, &QEventLoop::quit);
  if (!item.watcher()->isReady()) loop.exec();
  co_await Database::instance().close();
  std::printf("%.1f\n", rssMib());
  co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Log::setSink([](Log::Level level, const QString& text) {
    if (level == Log::Level::error) std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  if (argc == 4 && QByteArray(argv[1]) == "--fresh")
    return QCoro::waitFor(fresh(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])));
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <music folder>\n", argv[0]);
    return 2;
  }
  return QCoro::waitFor(run(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()));
}
