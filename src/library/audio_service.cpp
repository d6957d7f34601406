#include "library/audio_service.h"

#include "foundation/closing.h"
#include "foundation/folder_path.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "foundation/toast.h"
#include "database/database_service.h"
#include "library/library_state.h"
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
#include <optional>
#include <set>
#include <utility>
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
    // The pool waits for its jobs when the application goes: a scan of a
    // huge tree must not hold the exit up.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, p, [] { stopAllImports(); });
    // At the end their coroutines resume once the jobs have stopped.
    lumo::addCloser("scans and imports", [p] {
      stopAllImports();
      p->waitForDone();
      return runningImports() > 0;
    });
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

using FileSizes = QHash<QString, qint64>;

// file -> size of the library's local tracks and of the files it leaves out,
// for the rescan shortcut and to find the files that are gone.
struct KnownFiles {
  std::shared_ptr<const FileSizes> library = std::make_shared<FileSizes>();
  std::shared_ptr<const FileSizes> leftOut = std::make_shared<FileSizes>();
  bool complete = false;  // both lists were read
};

QCoro::Task<KnownFiles> knownLocalFiles() {
  KnownFiles known;
  try {
    AppDatabase& db = library::database();
    auto library = std::make_shared<FileSizes>(co_await db.localFileSizes());
    auto leftOut = std::make_shared<FileSizes>(co_await db.leftOutFileSizes());
    known.library = std::move(library);
    known.leftOut = std::move(leftOut);
    known.complete = true;
  } catch (const DatabaseError& e) {
    // Without the lists every file is read afresh and nothing counts as
    // gone: slower, and a deleted track may come back, but nothing is lost.
    Log::e(QStringLiteral("Cannot read the library's files before the scan: ") + e.message());
  }
  co_return known;
}

bool storageFailure(const DatabaseError& e) {
  return e.cause() == DatabaseError::Cause::diskFull || e.cause() == DatabaseError::Cause::storage;
}

// Scans and imports that a full disk (or another write failure) stopped,
// to run again once the database takes writes (`resumeStoppedImports`).
struct StoppedImports {
  QStringList folders;
  QList<QStringList> files;
};
StoppedImports& stoppedImports() {
  static StoppedImports stopped;
  return stopped;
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

ImportJob::ImportJob(QString path)
    : path_(std::move(path)), stopped_(std::make_shared<std::atomic<bool>>(lumo::closing())) {
  runningJobs().insert(this);
  ++jobsStarted;
}

ImportJob::~ImportJob() { runningJobs().erase(this); }

void stopImportsBelow(const QString& folder) {
  for (ImportJob* job : runningJobs()) {
    if (isInsideFolder(job->path_, folder)) *job->stopped_ = true;
  }
  // Nor does a write failure's retry bring them back.
  auto& stopped = stoppedImports();
  stopped.folders.removeIf([&](const QString& f) { return isInsideFolder(f, folder); });
  for (QStringList& files : stopped.files) files.removeIf([&](const QString& f) { return isInsideFolder(f, folder); });
  stopped.files.removeIf([](const QStringList& files) { return files.isEmpty(); });
}

void stopAllImports() {
  for (ImportJob* job : runningJobs()) *job->stopped_ = true;
}

void resumeStoppedImports() {
  StoppedImports stopped = std::exchange(stoppedImports(), {});
  for (const QString& folder : std::as_const(stopped.folders)) scanAudios(folder);  // not awaited
  for (const QStringList& files : std::as_const(stopped.files)) importFiles(files);  // not awaited
}

int runningImports() { return static_cast<int>(runningJobs().size()); }

void returnFreeMemorySoon() {
  // A trim holds each arena's lock while it gives pages back: a job started
  // meanwhile would wait on it, and trims after itself anyway.
  auto trim = QtConcurrent::run(&jobPool(), [started = jobsStarted.load()] {
    if (jobsStarted.load() != started) return;
    // The scan's Chinese titles built the title-letter transliterator (some
    // 6 MiB); a later one builds it again on its own worker.
    releaseTitleLetters();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
  });  // not awaited
  Q_UNUSED(trim);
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
  QString what;  // names the job in the log
  int added = 0;
  // True once the folders of its files were removed: nothing more is stored.
  std::function<bool()> stopped = [] { return false; };
  // Set when a store failed because the file takes no writes (a full disk):
  // the files not yet read are left for later. Read by the workers.
  std::atomic<bool> writeFailed{false};
  // Files that are not audio or cannot be read (filled by the workers).
  QMutex skippedMutex;
  QList<Audio> skipped;  // guarded by skippedMutex

  bool over() const { return writeFailed || stopped(); }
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

// Awaits one chunk's insert; a failure to write stops the rest of the run.
QCoro::Task<> storeInsert(std::shared_ptr<ScanRun> run, QList<Audio> audios, QString what) {
  const int count = static_cast<int>(audios.size());
  try {
    co_await library::database().insertItems(ListNumber::library, std::move(audios));
    run->added += count;
  } catch (const DatabaseError& e) {
    Log::e(QStringLiteral("Cannot store the tracks of ") + what + QStringLiteral(": ") + e.message());
    if (storageFailure(e)) run->writeFailed = true;
    throw;
  }
}

void storeChunk(const std::shared_ptr<ScanRun>& run, const std::vector<folder_scan::ScannedFile>& chunk) {
  // The folder's tracks were deleted after the chunks sent before: the
  // database runs jobs in order, so none of them outlives the delete. After
  // a failed write the rest waits for the disk.
  if (run->over()) return;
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
  run->inserts.emplace_back(storeInsert(run, std::move(audios), run->what), count);
}

// Tells the user how many files were left out, and remembers them so that
// the next scan leaves them alone while they keep their size.
QCoro::Task<> reportSkipped(std::shared_ptr<ScanRun> run) {
  QList<Audio> skipped;
  {
    QMutexLocker lock(&run->skippedMutex);
    skipped = std::exchange(run->skipped, {});
  }
  if (skipped.isEmpty() || run->stopped()) co_return;
  Toast::showFailure(QCoreApplication::translate("Library", "已跳过 %1 个无法读取的文件").arg(skipped.size()), 3000);
  try {
    co_await library::database().leaveOut(std::move(skipped));
  } catch (const DatabaseError& e) {
    Log::e(QStringLiteral("Cannot remember the files left out of ") + run->what + QStringLiteral(": ") + e.message());
  }
}

// Whether at least a chunk of `files` is new to the library (to be read
// and stored, not only brought up to date).
bool bringsManyNewFiles(const std::vector<scan_files::ListedFile>& files, const folder_scan::Options& options) {
  if (files.size() < size_t{kInsertChunk}) return false;
  int fresh = 0;
  for (const auto& f : files)
    if ((!options.isKnown || !options.isKnown(f.path, f.size)) && ++fresh >= kInsertChunk) return true;
  return false;
}

// Reads the files `list` gives (on a scan job thread, spread over the
// scan's workers) and stores their tracks in file order, a chunk at a time.
// A failed store is logged as a failure; one because the database takes no
// writes stops the run (`writeFailed`).
QCoro::Task<bool> importListed(std::function<std::vector<scan_files::ListedFile>()> list,
                               folder_scan::Options options, std::shared_ptr<ScanRun> run) {
  const QString what = run->what;
  options.stopped = [run] { return run->over(); };
  options.onSkipped = [run](const scan_files::ListedFile& file) {
    tag_reader::AudioMetadata none;
    none.title = removeFileExtension(scan_files::baseName(file.path));
    Audio audio = fromAudioMetadata(none, file.path, file.size, {});
    QMutexLocker lock(&run->skippedMutex);
    run->skipped.append(std::move(audio));
  };
  auto future = QtConcurrent::run(&jobPool(), [list = std::move(list), options, run] {
    const auto files = list();
    // The first insert would have the database worker build the title-letter
    // transliterator; asked for now (before any chunk is posted), the worker
    // builds it while the first chunk is still being read.
    if (bringsManyNewFiles(files, options))
      QMetaObject::invokeMethod(
          qApp, [run] { if (!run->over()) library::database().prepareTitleLettersForInserts(); }, Qt::QueuedConnection);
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
    } catch (const DatabaseError&) {
      failed += count;  // logged by storeInsert
    }
  }
  co_await reportSkipped(run);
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
  co_return run->writeFailed.load();
}

// A folder's listing, made on a scan job thread.
struct Listing {
  std::vector<scan_files::ListedFile> files;
  QStringList unreadable;  // folders below the root that could not be read
  bool rootMissing = false;
  std::optional<platform::ListedTree> tree;  // the walk as a watcher's first listing, when asked for
};

// The known files below `root` that the listing no longer has: gone from
// the disk. Below a folder that could not be read nothing counts as gone.
QStringList goneBelow(const QString& root, const Listing& listing, const KnownFiles& known) {
  QSet<QString> listed;
  listed.reserve(static_cast<qsizetype>(listing.files.size()));
  for (const auto& f : listing.files) listed.insert(f.path);
  QStringList gone;
  for (const FileSizes* sizes : {known.library.get(), known.leftOut.get()}) {
    for (auto it = sizes->cbegin(); it != sizes->cend(); ++it) {
      const QString& file = it.key();
      if (!isInsideFolder(file, root) || listed.contains(file)) continue;
      const bool unknown = std::any_of(listing.unreadable.cbegin(), listing.unreadable.cend(),
                                       [&](const QString& folder) { return isInsideFolder(file, folder); });
      if (!unknown) gone << file;
    }
  }
  // A folder that lists no audio at all while the library holds some of it
  // is more likely a disk that is not mounted there than one emptied.
  if (listing.files.empty() && !gone.isEmpty()) {
    Log::e(QStringLiteral("Music folder holds no audio now, its %1 tracks are kept: %2").arg(gone.size()).arg(root));
    return {};
  }
  return gone;
}

// A scan of a folder new to the library that lists a chunk of files or
// more will store them all, and the first insert would build the
// title-letter transliterator (a few hundred ms on the database worker, the
// import's last step). Asked for as soon as both facts are known, the worker
// builds it while the listing goes on. UI thread only.
struct EarlyTitleLetters {
  QString folder;
  std::shared_ptr<const std::atomic<bool>> stopped;
  bool manyListed = false;
  std::optional<KnownFiles> known;
  bool asked = false;
  bool built = false;
  bool giveBackWhenBuilt = false;

  void askWhenDue(const std::shared_ptr<EarlyTitleLetters>& self) {
    if (asked || !manyListed || !known || !known->complete || stopped->load()) return;
    for (const FileSizes* sizes : {known->library.get(), known->leftOut.get()})
      for (auto it = sizes->cbegin(); it != sizes->cend(); ++it)
        if (isInsideFolder(it.key(), folder)) return;  // a rescan: the import decides
    asked = true;
    library::database().prepareTitleLettersForInserts([self] {
      self->built = true;
      if (self->giveBackWhenBuilt) returnFreeMemorySoon();
    });
  }

  // A scan that ends before storing anything gives the transliterator back
  // itself, once built: a give-back sent before the build would miss it.
  void giveBack() {
    if (!asked) return;
    if (built)
      returnFreeMemorySoon();
    else
      giveBackWhenBuilt = true;
  }
};

QCoro::Task<> deleteGoneFiles(QStringList files, QString folder) {
  if (files.isEmpty()) co_return;
  Log::d(QStringLiteral("%1 files of %2 are gone, their tracks too").arg(files.size()).arg(folder));
  try {
    co_await library::database().deleteFiles(std::move(files));
  } catch (const DatabaseError& e) {
    Log::e(QStringLiteral("Cannot remove the tracks of the files gone from ") + folder + QStringLiteral(": ") + e.message());
  }
}

}  // namespace

QCoro::Task<> scanAudios(QString path, std::function<void(platform::ListedTree&&)> onListed) {
  const ImportJob job(path);
  // The tree is listed while the database reads the library's files: neither
  // needs the other, and on a rescan the two are most of the time.
  auto early = std::make_shared<EarlyTitleLetters>();
  early->folder = path;
  early->stopped = job.flag();
  auto listing = QtConcurrent::run(&jobPool(), [path, flag = job.flag(), withTree = bool(onListed), early] {
    Listing out;
    if (!QFileInfo(path).isDir()) {
      out.rootMissing = true;
    } else {
      if (withTree) out.tree.emplace();
      int listed = 0;
      auto onFolderListed = [&listed, early](int files) {
        postCounterSteps(files);
        const bool crossed = listed < kInsertChunk && listed + files >= kInsertChunk;
        listed += files;
        if (crossed)
          QMetaObject::invokeMethod(
              qApp, [early] {
                early->manyListed = true;
                early->askWhenDue(early);
              },
              Qt::QueuedConnection);
      };
      const scan_files::ListingOptions options{onFolderListed, [flag] { return flag->load(); }, &out.unreadable,
                                               out.tree ? &*out.tree : nullptr};
      out.files = scan_files::listAudioFiles(path, options);
    }
    postCounterSteps(1);
    Log::d(QStringLiteral("Number of tracks: ") + QString::number(out.files.size()));
    return out;
  });
  const KnownFiles known = co_await knownLocalFiles();
  early->known = known;
  early->askWhenDue(early);
  auto listed = std::make_shared<Listing>(co_await listing);
  if (job.stopped()) {  // its folder was removed, or the program is quitting
    early->giveBack();
    co_return;
  }
  if (listed->rootMissing) {
    // A disk that is away: its tracks stay until it is back.
    Log::e(QStringLiteral("Music folder is missing, not scanned: ") + path);
    co_return;
  }
  folder_scan::Options options = scanOptions();
  // A file the library holds, or leaves out, with this size is not read:
  // the user's deletions stay deleted, unreadable files are not tried again.
  options.isKnown = [library = known.library, leftOut = known.leftOut](const QString& file, qint64 size) {
    for (const FileSizes* sizes : {library.get(), leftOut.get()}) {
      const auto it = sizes->constFind(file);
      if (it != sizes->cend() && it.value() == size) return true;
    }
    return false;
  };
  auto run = std::make_shared<ScanRun>();
  run->what = path;
  run->stopped = [flag = job.flag()] { return flag->load(); };
  run->libraryFiles = known.library;
  // An unchanged rescan finds almost every file settled: those are left out
  // here rather than handed to the readers one by one. The files that are
  // gone are found on the same worker.
  auto gone = std::make_shared<QStringList>();
  auto list = [listed, known, path, options, gone] {
    if (known.complete) *gone = goneBelow(path, *listed, known);
    std::vector<scan_files::ListedFile> files = std::move(listed->files);
    std::erase_if(files, [&](const scan_files::ListedFile& f) { return folder_scan::leavesNothingToDo(f, options); });
    return files;
  };
  auto import = importListed(std::move(list), options, run);
  // The tree goes to its watcher while the workers read: installing the
  // watches takes the UI thread a while on a large folder. When the
  // watcher's `ready` removes the folder, the job's flag stops the reads and
  // nothing is stored.
  if (onListed && listed->tree) onListed(*std::exchange(listed->tree, std::nullopt));
  const bool writeFailed = co_await std::move(import);
  if (writeFailed && !stoppedImports().folders.contains(path)) stoppedImports().folders.append(path);
  if (!job.stopped()) co_await deleteGoneFiles(*gone, path);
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
  run->what = paths.size() == 1 ? paths.first() : QString::number(paths.size()) + QStringLiteral(" new files");
  run->stopped = [flags] { return std::all_of(flags.begin(), flags.end(), [](const auto& f) { return f->load(); }); };
  const bool writeFailed = co_await importListed(list, scanOptions(), run);
  if (writeFailed) stoppedImports().files.append(paths);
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
        co_await library::database().insertCategory(name, audios);
      } catch (const DatabaseError& e) {
        Log::e(QStringLiteral("Cannot store the track list ") + name + QStringLiteral(": ") + e.message());
      }
    }
    for (auto it = read.subFolders.crbegin(); it != read.subFolders.crend(); ++it) stack << *it;
  }
}

}  // namespace audio_service
