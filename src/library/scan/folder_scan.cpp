#include "library/scan/folder_scan.h"

#include "foundation/log.h"
#include "foundation/cache_file.h"
#include "library/scan/lyric_cache.h"
#include "lyrics/lyric_service.h"  // readLyricFile
#include "lyrics/lyric.h"       // decodeLyricBytes

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <tuple>

namespace folder_scan {
namespace {

using scan_files::ListedFile;
using tag_reader::Picture;

std::optional<Picture> sideCarPicture(const ListedFile& file, const QString& stem) {
  const std::tuple<ListedFile::SideCar, QString, QString> candidates[] = {
      {ListedFile::jpg, QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
      {ListedFile::png, QStringLiteral(".png"), QStringLiteral("image/png")}};
  for (const auto& [which, ext, mime] : candidates) {
    const QString path = stem + ext;
    if (!file.mayHave(which) || (!file.sideCarsKnown && !QFile::exists(path))) continue;
    auto bytes = scan_files::readFile(path);
    if (!bytes) {
      Log::e(QStringLiteral("Cannot read cover image, skipped: ") + path);
      continue;
    }
    if (tag_reader::imageMimeType(*bytes).isEmpty()) {
      Log::e(QStringLiteral("Cover file is not an image, skipped: ") + path);
      continue;
    }
    return Picture{std::move(*bytes), mime, 4};
  }
  return std::nullopt;
}

// The lyric that ends up in the cache: the scan hands over the embedded text
// and then each side-car file, and every hand-over replaces the track's cache
// file, so the last one present wins. Writing only that one leaves the same
// cache with fewer writes.
std::optional<std::pair<QString, QString>> finalLyric(const ListedFile& file, const QString& stem,
                                                      const QString& embedded) {
  std::optional<std::pair<QString, QString>> winner;
  if (!embedded.isEmpty()) winner = {embedded, QStringLiteral(".lrc")};
  const std::pair<ListedFile::SideCar, QString> sideCars[] = {
      {ListedFile::lrc, QStringLiteral(".lrc")}, {ListedFile::krc, QStringLiteral(".krc")}, {ListedFile::qrc, QStringLiteral(".qrc")}};
  for (const auto& [which, ext] : sideCars) {
    const QString path = stem + ext;
    if (!file.mayHave(which) || (!file.sideCarsKnown && !QFile::exists(path))) continue;
    QString error;
    const auto bytes = lyric_service::readLyricFile(path, &error);
    if (!bytes) {
      Log::e(QStringLiteral("Cannot read lyric file, skipped: ") + path + QStringLiteral(" (") + error +
             QLatin1Char(')'));
      continue;
    }
    auto text = lumo::decodeLyricBytes(*bytes);
    if (!text) {
      Log::e(QStringLiteral("Lyric file is not UTF-8, UTF-16 or GB18030 text, skipped: ") + path);
      continue;
    }
    winner = {std::move(*text), ext};
  }
  return winner;
}

// A lyric for the cache: the track's file name in it, the text, the extension.
struct LyricWrite {
  QString name;
  QString text;
  QString extension;
};

// What the lyric cache gets for a file: read on the caller's thread (the
// side-car files lie beside the track), written by whoever stores it.
std::optional<LyricWrite> lyricFor(const ListedFile& file, const QString& embedded, const Options& options) {
  // Most tracks have no lyric at all: nothing to hand over, no path to build.
  if (!options.writeLyrics || (embedded.isEmpty() && !file.mayHaveLyric())) return std::nullopt;
  const QString stem = audio_service::removeFileExtension(file.path);
  auto lyric = finalLyric(file, stem, embedded);
  if (!lyric) return std::nullopt;
  return LyricWrite{QString::number(options.hashOf(file.path)), std::move(lyric->first), std::move(lyric->second)};
}

void store(const LyricWrite& lyric, const Options& options) {
  lyric_cache::storeLyric(options.lyricFolder, lyric.name, lyric.text, lyric.extension);
}

struct Read {
  std::optional<ScannedFile> file;
  std::optional<LyricWrite> lyric;  // still to be stored
};

// Every lyric of a parallel read is stored by this one thread. The cache is
// one folder, and each store creates and renames a file in it: eight readers
// doing that themselves queued on the folder's lock, and a fifth of a scan
// went into waiting for it. Jobs are stored in the order they come.
class LyricStore {
 public:
  LyricStore(const Options& options, std::function<void(int)> stored)
      : options_(options), stored_(std::move(stored)), thread_([this] { run(); }) {}
  ~LyricStore() { finish(); }

  void add(int index, LyricWrite lyric) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back({index, std::move(lyric)});
    }
    wake_.notify_one();
  }

  // Returns once every job added is stored.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    for (;;) {
      std::pair<int, LyricWrite> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      store(job.second, options_);
      stored_(job.first);
    }
  }

  const Options& options_;
  std::function<void(int)> stored_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<int, LyricWrite>> jobs_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace

QString pictureText(const Picture& picture) {
  return QStringLiteral("Picture{bytes: ") + QString::number(picture.bytes.size()) + QStringLiteral(" bytes, mimetype: ") +
         picture.mimeType + QStringLiteral(", pictureType: PictureType.") + tag_reader::pictureTypeName(picture.pictureType) +
         QLatin1Char('}');
}

QString coverPath(const QString& imageFolder, const Picture& picture, const HashFn& hashOf) {
  return imageFolder + QLatin1Char('/') + QString::number(hashOf(pictureText(picture))) + QStringLiteral(".jpg");
}

bool CoverWriter::write(const QString& path, const QByteArray& bytes) {
  {
    QMutexLocker lock(&mutex_);
    if (claimed_.contains(path)) return true;
    claimed_.insert(path);
  }
  // An empty file is no cover: a write cut short by an older version.
  if (QFileInfo(path).size() > 0) return true;
  QString error;
  if (!cache_file::writeAtomically(path, bytes, &error)) {
    Log::e(QStringLiteral("Cannot write cover file: ") + path + QStringLiteral(": ") + error);
    QMutexLocker lock(&mutex_);
    claimed_.remove(path);  // let a later track try again
    return false;
  }
  return true;
}

bool leavesNothingToDo(const scan_files::ListedFile& file, const Options& options) {
  return (!options.writeLyrics || !file.mayHaveLyric()) && options.isKnown && options.isKnown(file.path, file.size);
}

namespace {

// One file as `readFile` reads it, with its lyric not yet stored.
Read readLeavingLyric(const scan_files::ListedFile& file, const Options& options, CoverWriter& covers,
                      const QString& fallbackCover) {
  ScannedFile out;
  out.path = file.path;
  out.size = file.size;
  if (options.isKnown && options.isKnown(file.path, file.size)) {
    out.known = true;
    // The embedded lyric of an unchanged file is what was cached before;
    // only a side-car lyric can have changed.
    auto lyric = lyricFor(file, {}, options);
    return {std::move(out), std::move(lyric)};
  }

  auto read = tag_reader::readMetadata(file.path);
  switch (read.status) {
    case tag_reader::ReadStatus::unreadable:
      // Gone between the listing and the read (moved or deleted while the
      // scan ran): nothing to tell and nothing to remember as unreadable.
      if (!QFileInfo::exists(file.path)) {
        Log::d(QStringLiteral("Audio file gone before it was read: ") + file.path);
        return {};
      }
      Log::e(QStringLiteral("Cannot open audio file, skipped: ") + file.path);
      if (options.onSkipped) options.onSkipped(file);
      return {};
    case tag_reader::ReadStatus::invalid:
      Log::e(QStringLiteral("Not a valid audio file (broken or truncated), skipped: ") + file.path);
      if (options.onSkipped) options.onSkipped(file);
      return {};
    case tag_reader::ReadStatus::noTagReader:
      Log::d(QStringLiteral("No tag reader for this format, taking the file name: ") + file.path);
      break;
    case tag_reader::ReadStatus::tagsUnreadable:
      Log::e(QStringLiteral("Cannot read the tags of an audio file, taking the file name: ") + file.path);
      break;
    case tag_reader::ReadStatus::ok:
      break;
  }
  out.metadata = std::move(read.metadata);
  auto& m = out.metadata;

  const QString stem = audio_service::removeFileExtension(file.path);
  if (auto side = sideCarPicture(file, stem)) {
    m.pictures = {std::move(*side)};
  }
  if (m.pictures.isEmpty() && !fallbackCover.isEmpty()) {
    if (auto bytes = scan_files::readFile(fallbackCover); bytes && !tag_reader::imageMimeType(*bytes).isEmpty()) {
      m.pictures = {Picture{std::move(*bytes), QStringLiteral("image/jpeg"), 4}};
    } else {
      Log::e(QStringLiteral("Folder cover is not a readable image, skipped: ") + fallbackCover);
    }
  }
  if (m.title.isEmpty()) {
    m.title = audio_service::removeFileExtension(scan_files::baseName(file.path));
  }

  for (const Picture& picture : std::as_const(m.pictures)) {
    if (tag_reader::imageMimeType(picture.bytes).isEmpty()) {
      Log::e(QStringLiteral("Embedded picture is not an image, skipped: ") + file.path);
      continue;
    }
    const QString path = coverPath(options.imageFolder, picture, options.hashOf);
    if (covers.write(path, picture.bytes) && out.cover.isEmpty()) out.cover = path;
  }
  m.pictures.clear();  // the bytes are on disk now; keep the scan's memory flat

  auto lyric = lyricFor(file, m.lyrics, options);
  return {std::move(out), std::move(lyric)};
}

}  // namespace

std::optional<ScannedFile> readFile(const scan_files::ListedFile& file, const Options& options, CoverWriter& covers,
                                    const QString& fallbackCover) {
  Read read = readLeavingLyric(file, options, covers, fallbackCover);
  if (read.lyric) store(*read.lyric, options);
  return std::move(read.file);
}

void parallelFor(int count, int threads, const std::function<void(int)>& fn) {
  if (count <= 0) return;
  if (threads <= 0) threads = std::min(8, std::max(1, QThread::idealThreadCount()));
  threads = std::min(threads, count);
  std::atomic<int> next{0};
  auto work = [&] {
    for (int i = next.fetch_add(1, std::memory_order_relaxed); i < count; i = next.fetch_add(1, std::memory_order_relaxed)) {
      fn(i);
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
}

std::vector<ScannedFile> readFiles(const std::vector<scan_files::ListedFile>& files, const Options& options,
                                   const QString& fallbackCover) {
  std::vector<ScannedFile> out;
  out.reserve(files.size());
  readFilesInChunks(files, options, static_cast<int>(files.size()) + 1, [&out](std::vector<ScannedFile>&& chunk) {
    for (auto& s : chunk) out.push_back(std::move(s));
  }, fallbackCover);
  return out;
}

void readFilesInChunks(const std::vector<scan_files::ListedFile>& files, const Options& options, int chunkSize,
                       const std::function<void(std::vector<ScannedFile>&&)>& onChunk, const QString& fallbackCover) {
  if (!options.imageFolder.isEmpty()) QDir().mkpath(options.imageFolder);
  if (options.writeLyrics && !options.lyricFolder.isEmpty()) QDir().mkpath(options.lyricFolder);
  CoverWriter covers;
  const int count = static_cast<int>(files.size());
  std::vector<std::optional<ScannedFile>> slots(files.size());
  std::vector<char> done(files.size(), 0);
  QMutex mutex;
  int prefix = 0;   // slots [0, prefix) are all done
  int handed = 0;   // slots [0, handed) went out in chunks

  // Hands out, in file order, every finished run of at least `chunkSize`
  // files (and the rest at the end), so the caller can store early results
  // while later files are still being read.
  auto handOut = [&](bool all) {
    if (prefix - handed < chunkSize && !(all && prefix > handed)) return;
    std::vector<ScannedFile> chunk;
    chunk.reserve(prefix - handed);
    for (; handed < prefix; ++handed) {
      if (slots[handed]) chunk.push_back(std::move(*slots[handed]));
      slots[handed].reset();
    }
    onChunk(std::move(chunk));
  };

  // A file is done, and may go out, once its lyric is in the cache too.
  auto finished = [&](int i) {
    QMutexLocker lock(&mutex);
    done[i] = 1;
    while (prefix < count && done[prefix]) ++prefix;
    handOut(prefix == count);
  };
  LyricStore lyrics(options, finished);
  parallelFor(count, options.threads, [&](int i) {
    Read read;
    if (!options.stopped || !options.stopped()) read = readLeavingLyric(files[i], options, covers, fallbackCover);
    {
      QMutexLocker lock(&mutex);
      slots[i] = std::move(read.file);
    }
    if (read.lyric) {
      lyrics.add(i, std::move(*read.lyric));
    } else {
      finished(i);
    }
  });
  lyrics.finish();
  QMutexLocker lock(&mutex);
  handOut(true);
}

}  // namespace folder_scan
