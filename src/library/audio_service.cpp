#include "library/audio_service.h"

#include "foundation/folder_path.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "database/database_service.h"
#include "library/scan/folder_scan.h"
#include "sources/plugin_path.h"
#include "database/track_identity.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <unordered_set>

namespace audio_service {
namespace {

const QString kUnknownAlbum = QStringLiteral("[Unknown Album]");
const QString kUnknownArtist = QStringLiteral("[Unknown Artist]");

// Scan jobs run here, one thread each; a job spreads its tag reads over
// threads of its own (folder_scan::parallelFor), so the pool stays small.
QThreadPool& jobPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool(qApp);
    p->setMaxThreadCount(2);
    return p;
  }();
  return *pool;
}

folder_scan::Options scanOptions() {
  folder_scan::Options o;
  o.imageFolder = sImagePath().get();
  o.lyricFolder = sLyricPath().get();
  o.hashOf = [](const QString& text) { return stringHash(text); };
  return o;
}

// Steps the scan counter from a worker: the steps are posted to the UI
// thread. Steps that come while a post is on its way ride along with it, so
// a tree of a thousand folders does not wake the UI thread a thousand times.
std::atomic<int> pendingCounterSteps{0};

void postCounterSteps(int steps) {
  if (steps <= 0) return;
  if (pendingCounterSteps.fetch_add(steps) != 0) return;
  QMetaObject::invokeMethod(
      qApp,
      [] {
        const int n = pendingCounterSteps.exchange(0);
        auto& counter = scanItemProvider().notifier();
        for (int i = 0; i < n; ++i) counter.increment();
      },
      Qt::QueuedConnection);
}

// file -> size of the library's local tracks, for the rescan shortcut.
QCoro::Task<std::shared_ptr<const QHash<QString, qint64>>> knownLocalFiles() {
  auto known = std::make_shared<QHash<QString, qint64>>();
  try {
    *known = co_await Database::instance().localFileSizes();
  } catch (const DatabaseError& e) {
    // Without the list every file is read afresh: slower, same result.
    Log::e(QStringLiteral("Cannot read the library's files before the scan: ") + e.message());
  }
  co_return known;
}

}  // namespace

namespace {
// A set: a burst of new files runs one job per file, and ten thousand of
// them ending one after the other must not each search a list.
std::unordered_set<ImportJob*>& runningJobs() {
  static std::unordered_set<ImportJob*> jobs;
  return jobs;
}

// Counts the jobs ever started; read by workers.
std::atomic<quint64> jobsStarted{0};
}  // namespace

ImportJob::ImportJob(QString path) : path_(std::move(path)), stopped_(std::make_shared<std::atomic<bool>>(false)) {
  runningJobs().insert(this);
  ++jobsStarted;
}

ImportJob::~ImportJob() { runningJobs().erase(this); }

void stopImportsBelow(const QString& folder) {
  for (ImportJob* job : runningJobs()) {
    if (isInsideFolder(job->path_, folder)) *job->stopped_ = true;
  }
}

int runningImports() { return static_cast<int>(runningJobs().size()); }

void returnFreeMemorySoon() {
#ifdef __GLIBC__
  // A trim holds each arena's lock while it gives pages back: a job started
  // meanwhile would wait on it, and trims after itself anyway.
  auto trim = QtConcurrent::run(&jobPool(), [started = jobsStarted.load()] {
    if (jobsStarted.load() == started) malloc_trim(0);
  });  // not awaited
  Q_UNUSED(trim);
#endif
}

Audio fromAudioMetadata(const tag_reader::AudioMetadata& tags, const QString& file, qint64 size, const QString& cover) {
  Audio a;
  a.id = -1;
  a.favorite = false;
  if (tags.year) a.year = QDateTime(QDate(*tags.year, 1, 1), QTime(0, 0));
  if (!tags.language.isEmpty()) a.language = tags.language;
  a.album = tags.album.isEmpty() ? kUnknownAlbum : tags.album;
  a.artist = tags.artist.isEmpty() ? kUnknownArtist : tags.artist;
  a.albumId = a.album;
  a.artistId = a.artist;
  a.title = tags.title;
  if (tags.trackNumber) a.trackNumber = *tags.trackNumber;
  a.lyrics = tags.lyrics;
  if (tags.bitrate) a.bitrate = *tags.bitrate;
  if (tags.samplerate) a.samplerate = *tags.samplerate;
  a.size = size;
  a.file = file;
  if (!cover.isEmpty()) a.cover = cover;
  a.genre = tags.genres.join(QLatin1Char('/'));
  if (tags.duration) a.duration = *tags.duration;
  a.sourceType = 0;
  a.hash = stringHash(file);
  return a;
}

// Note for every coroutine here: lambdas and futures are named before they
// are awaited, because g++ 12 destroys a lambda that is a temporary of a
// co_await expression twice.
QCoro::Task<std::optional<Audio>> createAudio(QString path, std::optional<QString> cover) {
  const folder_scan::Options options = scanOptions();
  const QString fallback = cover.value_or(QString());
  auto future = QtConcurrent::run(&jobPool(), [path, options, fallback]() -> std::optional<folder_scan::ScannedFile> {
    QDir().mkpath(options.imageFolder);
    QDir().mkpath(options.lyricFolder);
    folder_scan::CoverWriter covers;
    return folder_scan::readFile({path, QFileInfo(path).size()}, options, covers, fallback);
  });
  const auto scanned = co_await future;
  if (!scanned) co_return std::nullopt;
  co_return fromAudioMetadata(scanned->metadata, scanned->path, scanned->size, scanned->cover);
}

namespace {

// Tracks are stored in runs of this many, in file order, while later files
// are still being read: the database writes overlap the tag reads.
constexpr int kInsertChunk = 1000;

// One folder scan's state. The workers queue finished chunks (in file
// order); the UI thread takes them out and stores them.
struct ScanRun {
  QMutex mutex;
  std::deque<std::vector<folder_scan::ScannedFile>> ready;  // guarded by mutex

  // UI thread only:
  // Started in file order (the database runs them in that order), each with
  // its number of tracks.
  std::vector<std::pair<QCoro::Task<>, int>> inserts;
  QHash<qint64, QString> identities;  // hash -> file, to report two files that share one
  // The library's files, whose identities join `identities` before the first
  // new track is checked: a rescan that finds nothing new never hashes them.
  std::shared_ptr<const QHash<QString, qint64>> libraryFiles;
  int added = 0;
  // True once the folders of its files were removed: nothing more is stored.
  std::function<bool()> stopped = [] { return false; };
};

void storeChunk(const std::shared_ptr<ScanRun>& run, const std::vector<folder_scan::ScannedFile>& chunk);

// Stores every queued chunk, oldest first. Called when a worker says a chunk
// is ready and once more after the job, so no chunk waits for an event.
void storeReadyChunks(const std::shared_ptr<ScanRun>& run) {
  for (;;) {
    std::vector<folder_scan::ScannedFile> chunk;
    {
      QMutexLocker lock(&run->mutex);
      if (run->ready.empty()) return;
      chunk = std::move(run->ready.front());
      run->ready.pop_front();
    }
    storeChunk(run, chunk);
  }
}

void storeChunk(const std::shared_ptr<ScanRun>& run, const std::vector<folder_scan::ScannedFile>& chunk) {
  // The folder's tracks were deleted after the chunks sent before: the
  // database runs jobs in order, so none of them outlives the delete.
  if (run->stopped()) return;
  QList<Audio> audios;
  audios.reserve(static_cast<qsizetype>(chunk.size()));
  for (const auto& s : chunk) {
    if (s.known) continue;  // already in the library: the insert would skip it
    if (run->libraryFiles) {
      for (auto it = run->libraryFiles->cbegin(); it != run->libraryFiles->cend(); ++it)
        run->identities.insert(stringHash(it.key()), it.key());
      run->libraryFiles.reset();
    }
    Audio audio = fromAudioMetadata(s.metadata, s.path, s.size, s.cover);
    const auto other = run->identities.constFind(*audio.hash);
    if (other != run->identities.cend() && other.value() != s.path) {
      // The 30-bit identity of two paths can coincide; the library keeps one
      // row per identity, so say which file is left out.
      Log::e(QStringLiteral("File not added: it has the same track identity as ") + other.value() +
             QStringLiteral(": ") + s.path);
      continue;
    }
    run->identities.insert(*audio.hash, s.path);
    audios.append(std::move(audio));
  }
  if (audios.isEmpty()) return;
  const int count = static_cast<int>(audios.size());
  run->inserts.emplace_back(Database::instance().insertItems(0, std::move(audios)), count);
}

// Reads the files `list` gives (on a scan job thread, spread over the
// scan's workers) and stores their tracks in file order, a chunk at a time.
// `what` names the job in the log. A failed store is logged as a failure.
QCoro::Task<> importListed(std::function<std::vector<scan_files::ListedFile>()> list,
                           folder_scan::Options options, std::shared_ptr<ScanRun> run, QString what) {
  options.stopped = [run] { return run->stopped(); };
  auto future = QtConcurrent::run(&jobPool(), [list = std::move(list), options, run] {
    const auto files = list();
    folder_scan::readFilesInChunks(files, options, kInsertChunk, [run](std::vector<folder_scan::ScannedFile>&& chunk) {
      {
        QMutexLocker lock(&run->mutex);
        run->ready.push_back(std::move(chunk));
      }
      QMetaObject::invokeMethod(qApp, [run] { storeReadyChunks(run); }, Qt::QueuedConnection);
    });
  });
  co_await future;
  storeReadyChunks(run);

  int failed = 0;
  for (auto& [insert, count] : run->inserts) {
    try {
      co_await std::move(insert);
      run->added += count;
    } catch (const DatabaseError& e) {
      failed += count;
      Log::e(QStringLiteral("Cannot store the tracks of ") + what + QStringLiteral(": ") + e.message());
    }
  }
  if (failed > 0) {
    Log::e(QStringLiteral("Scan of ") + what + QStringLiteral(" failed: ") + QString::number(failed) +
           QStringLiteral(" tracks not stored, ") + QString::number(run->added) + QStringLiteral(" new tracks"));
  } else {
    Log::d(QStringLiteral("Scan of ") + what + QStringLiteral(": ") + QString::number(run->added) +
           QStringLiteral(" new tracks"));
  }
  // The readers' threads leave freed buffers (tags, pictures, lyric texts)
  // in the allocator's per-thread arenas.
  returnFreeMemorySoon();
}

}  // namespace

QCoro::Task<> scanAudios(QString path) {
  const ImportJob job(path);
  // The tree is listed while the database reads the library's files: neither
  // needs the other, and on a rescan the two are most of the time.
  auto listing = QtConcurrent::run(&jobPool(), [path] {
    auto files = scan_files::listAudioFiles(path, postCounterSteps);
    postCounterSteps(1);
    Log::d(QStringLiteral("Number of tracks: ") + QString::number(files.size()));
    return files;
  });
  const auto known = co_await knownLocalFiles();
  auto files = co_await listing;

  folder_scan::Options options = scanOptions();
  options.isKnown = [known](const QString& file, qint64 size) {
    const auto it = known->constFind(file);
    return it != known->cend() && it.value() == size;
  };
  auto run = std::make_shared<ScanRun>();
  run->stopped = [flag = job.flag()] { return flag->load(); };
  run->libraryFiles = known;
  // An unchanged rescan finds almost every file settled: those are left out
  // here rather than handed to the readers one by one.
  auto list = [files = std::move(files), options]() mutable {
    std::erase_if(files, [&](const scan_files::ListedFile& f) { return folder_scan::leavesNothingToDo(f, options); });
    return std::move(files);
  };
  co_await importListed(std::move(list), options, run, path);
}

QCoro::Task<> importFiles(QStringList paths) {
  if (paths.isEmpty()) co_return;
  // Every file is read, as a single import reads it, and the library's
  // one-row-per-hash rule decides what is added.
  auto list = [paths] {
    std::vector<scan_files::ListedFile> files;
    files.reserve(static_cast<size_t>(paths.size()));
    for (const QString& p : paths) files.push_back({p, QFileInfo(p).size()});
    return files;
  };
  const QString what = paths.size() == 1 ? paths.first() : QString::number(paths.size()) + QStringLiteral(" new files");
  // Each file stays known as an import, so removing its folder stops it. A
  // burst comes from one watched folder; it stops once every file's folder
  // went (a file still below another music folder belongs in the library).
  std::vector<std::unique_ptr<ImportJob>> jobs;
  std::vector<std::shared_ptr<const std::atomic<bool>>> flags;
  for (const QString& p : std::as_const(paths)) {
    jobs.push_back(std::make_unique<ImportJob>(p));
    flags.push_back(jobs.back()->flag());
  }
  auto run = std::make_shared<ScanRun>();
  run->stopped = [flags] { return std::all_of(flags.begin(), flags.end(), [](const auto& f) { return f->load(); }); };
  co_await importListed(list, scanOptions(), run, what);
}

QCoro::Task<> checkImage(QList<tag_reader::Picture> pictures) {
  if (pictures.isEmpty()) co_return;
  const folder_scan::Options options = scanOptions();
  auto future = QtConcurrent::run(&jobPool(), [pictures, options] {
    QDir().mkpath(options.imageFolder);
    folder_scan::CoverWriter covers;
    for (const auto& picture : pictures) {
      if (tag_reader::imageMimeType(picture.bytes).isEmpty()) {
        Log::e(QStringLiteral("Picture is not an image, skipped"));
        continue;
      }
      covers.write(folder_scan::coverPath(options.imageFolder, picture, options.hashOf), picture.bytes);
    }
  });
  co_await future;
}

namespace {

// One folder of a track-list import: its audio files (name order), its
// cover image and its sub-folders.
struct TracklistFolder {
  std::vector<folder_scan::ScannedFile> tracks;
  QStringList subFolders;
};

TracklistFolder readTracklistFolder(const QString& folder, const folder_scan::Options& options) {
  TracklistFolder out;
  QDir dir(folder);
  if (!dir.exists() || !dir.isReadable()) {
    Log::e(QStringLiteral("Cannot read folder, skipped: ") + folder);
    return out;
  }
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  QString cover;
  int coverPriority = -2;
  std::vector<scan_files::ListedFile> files;
  for (const QFileInfo& e : entries) {
    if (e.isDir()) {
      out.subFolders << e.filePath();
      continue;
    }
    const QString suffix = e.suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("png")) {
      const int priority = getPriority(e.completeBaseName());
      // The first image named like a cover is taken; a later one only when it
      // ranks strictly higher.
      if (priority >= 0 && (cover.isEmpty() || priority > coverPriority)) {
        cover = e.filePath();
        coverPriority = priority;
      }
    }
    if (hasAudioExtension(e.filePath())) files.push_back({e.filePath(), e.size()});
  }
  out.tracks = folder_scan::readFiles(files, options, cover);
  return out;
}

}  // namespace

QCoro::Task<> scanTracklistItems(QStringList folders) {
  const folder_scan::Options options = scanOptions();
  // Depth first, each folder before its sub-folders; a folder reached twice
  // through links is imported once.
  std::set<QString> seen;
  QStringList stack;
  for (auto it = folders.crbegin(); it != folders.crend(); ++it) stack << *it;
  while (!stack.isEmpty()) {
    const QString folder = stack.takeLast();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty() && !seen.insert(canonical).second) {
      Log::e(QStringLiteral("Folder reached twice (link loop), skipped: ") + folder);
      continue;
    }
    auto future = QtConcurrent::run(&jobPool(), [folder, options] {
      QDir().mkpath(options.imageFolder);
      QDir().mkpath(options.lyricFolder);
      return readTracklistFolder(folder, options);
    });
    TracklistFolder read = co_await future;
    if (!read.tracks.empty()) {
      QList<Audio> audios;
      for (const auto& s : read.tracks) audios.append(fromAudioMetadata(s.metadata, s.path, s.size, s.cover));
      const QString name = removeFileExtension(scan_files::baseName(folder));
      try {
        co_await Database::instance().insertCategory(name, audios);
      } catch (const DatabaseError& e) {
        Log::e(QStringLiteral("Cannot store the track list ") + name + QStringLiteral(": ") + e.message());
      }
    }
    for (auto it = read.subFolders.crbegin(); it != read.subFolders.crend(); ++it) stack << *it;
  }
}

}  // namespace audio_service
