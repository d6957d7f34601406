/*
 * Turns a list of audio files into scan records, working on several files at once. readFiles makes
 * the output folders, then parallelFor hands each file's index to readFile, which reads the tags,
 * settles title and pictures, writes covers and caches the lyric. The threads share one
 * CoverWriter, so a cover found in many tracks is claimed once. Files that cannot be opened or
 * parsed drop out, and the rest keep the order of the input list.
 */
#include "services/folder_scan.h"

#include "common/utils/log.h"
#include "services/lyric_cache.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <atomic>
#include <thread>

namespace folder_scan {
namespace {

using tag_reader::Picture;

// Tries .jpg before .png. A file that cannot be read or is not an image only passes the turn on,
// so a broken song.jpg still lets song.png be used.
std::optional<Picture> sideCarPicture(const QString& stem) {
  const std::pair<QString, QString> candidates[] = {{QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
                                                    {QStringLiteral(".png"), QStringLiteral("image/png")}};
  for (const auto& [ext, mime] : candidates) {
    const QString path = stem + ext;
    if (!QFile::exists(path)) continue;
    auto bytes = scan_files::readFile(path);
    if (!bytes) {
      Log::e(QStringLiteral("Cannot read cover image, skipped: ") + path);
      continue;
    }
    if (tag_reader::imageMimeType(*bytes).isEmpty()) {
      Log::e(QStringLiteral("Cover file is not an image, skipped: ") + path);
      continue;
    }
    // The MIME type follows the extension, not the bytes, and becomes part of the cover's hashed
    // name through pictureText.
    return Picture{std::move(*bytes), mime, 4};
  }
  return std::nullopt;
}

// The lyric that ends up in the cache: the scan hands over the embedded text
// and then each side-car file, and every hand-over replaces the track's cache
// file, so the last one present wins. Writing only that one leaves the same
// cache with fewer writes.
std::optional<std::pair<QString, QString>> finalLyric(const QString& stem, const QString& embedded) {
  std::optional<std::pair<QString, QString>> winner;
  if (!embedded.isEmpty()) winner = {embedded, QStringLiteral(".lrc")};
  // The order is the priority, lowest first: .qrc beats .krc, which beats .lrc, which beats the
  // embedded text. A file that fails to read or decode leaves the earlier winner in place.
  for (const QString& ext : {QStringLiteral(".lrc"), QStringLiteral(".krc"), QStringLiteral(".qrc")}) {
    const QString path = stem + ext;
    if (!QFile::exists(path)) continue;
    const auto bytes = scan_files::readFile(path);
    if (!bytes) {
      Log::e(QStringLiteral("Cannot read lyric file, skipped: ") + path);
      continue;
    }
    auto text = scan_files::decodeLyricText(*bytes);
    if (!text) {
      Log::e(QStringLiteral("Lyric file is neither UTF-8 nor GB18030 text, skipped: ") + path);
      continue;
    }
    winner = {std::move(*text), ext};
  }
  return winner;
}

// Side-car files are looked up by the path without its extension, but the cache name hashes the
// whole path. So song.mp3 and song.flac both read song.lrc, and each hashes its own path for the
// cache name.
void cacheLyric(const QString& path, const QString& embedded, const Options& options) {
  const QString stem = audio_service::removeFileExtension(path);
  const auto lyric = finalLyric(stem, embedded);
  // Finding no lyric leaves an older cache file untouched.
  if (!lyric) return;
  const QString name = QString::number(options.hashOf(path));
  if (lyric_cache::holdsExactly(options.lyricFolder, name, lyric->first, lyric->second)) return;
  lyric_cache::storeLyric(options.lyricFolder, name, lyric->first, lyric->second);
}

}  // namespace

// This exact text is what coverPath hashes, so any change to its wording gives covers new file
// names and the ones already on disk are no longer found.
QString pictureText(const Picture& picture) {
  return QStringLiteral("Picture{bytes: ") + QString::number(picture.bytes.size()) + QStringLiteral(" bytes, mimetype: ") +
         picture.mimeType + QStringLiteral(", pictureType: PictureType.") + tag_reader::pictureTypeName(picture.pictureType) +
         QLatin1Char('}');
}

QString coverPath(const QString& imageFolder, const Picture& picture, const HashFn& hashOf) {
  return imageFolder + QLatin1Char('/') + QString::number(hashOf(pictureText(picture))) + QStringLiteral(".jpg");
}

// Returns true when the path is already claimed or on disk, so the caller can use it as the cover.
// The lock guards only the set of claims; disk work runs outside it, so threads with different
// covers do not wait for each other.
bool CoverWriter::write(const QString& path, const QByteArray& bytes) {
  {
    QMutexLocker lock(&mutex_);
    if (claimed_.contains(path)) return true;
    claimed_.insert(path);
  }
  if (QFile::exists(path)) return true;
  QSaveFile file(path);
  // QSaveFile replaces the target only on commit, so a short write never leaves a partial cover
  // under the final name.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    Log::e(QStringLiteral("Cannot write cover file: ") + path + QStringLiteral(": ") + file.errorString());
    QMutexLocker lock(&mutex_);
    claimed_.remove(path);  // let a later track try again
    return false;
  }
  return true;
}

// Gives nullopt only for a file that cannot be opened or is not valid audio. Trouble with a
// picture or a lyric is logged and the track is kept.
std::optional<ScannedFile> readFile(const scan_files::ListedFile& file, const Options& options, CoverWriter& covers,
                                    const QString& fallbackCover) {
  ScannedFile out;
  out.path = file.path;
  out.size = file.size;
  // A known file returns early with just path, size and the flag set; its tags and cover are not
  // read again. An empty isKnown makes every file count as new.
  if (options.isKnown && options.isKnown(file.path, file.size)) {
    out.known = true;
    // The embedded lyric of an unchanged file is what was cached before;
    // only a side-car lyric can have changed.
    if (options.writeLyrics) cacheLyric(file.path, {}, options);
    return out;
  }

  auto read = tag_reader::readMetadata(file.path);
  switch (read.status) {
    case tag_reader::ReadStatus::unreadable:
      Log::e(QStringLiteral("Cannot open audio file, skipped: ") + file.path);
      return std::nullopt;
    case tag_reader::ReadStatus::invalid:
      Log::e(QStringLiteral("Not a valid audio file (broken or truncated), skipped: ") + file.path);
      return std::nullopt;
    case tag_reader::ReadStatus::noTagReader:
      Log::d(QStringLiteral("No tag reader for this format, taking the file name: ") + file.path);
      break;
    case tag_reader::ReadStatus::ok:
      break;
  }
  out.metadata = std::move(read.metadata);
  auto& m = out.metadata;

  const QString stem = audio_service::removeFileExtension(file.path);
  // A side-car image replaces all embedded pictures. The folder cover is used only if neither
  // exists.
  if (auto side = sideCarPicture(stem)) {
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
    // Keep the write first in this condition: every valid picture is written, while only the first
    // success becomes the track's cover.
    if (covers.write(path, picture.bytes) && out.cover.isEmpty()) out.cover = path;
  }
  m.pictures.clear();  // the bytes are on disk now; keep the scan's memory flat

  if (options.writeLyrics) cacheLyric(file.path, m.lyrics, options);
  return out;
}

// Runs fn once for each index from 0 to count - 1 and returns when all are done. With 3 items,
// threads 0 and 12 cores, the default is capped at 8 and then cut to 3: two pool threads plus the
// caller.
void parallelFor(int count, int threads, const std::function<void(int)>& fn) {
  if (count <= 0) return;
  if (threads <= 0) threads = std::min(8, std::max(1, QThread::idealThreadCount()));
  threads = std::min(threads, count);
  std::atomic<int> next{0};
  auto work = [&] {
    // fetch_add gives each index to one thread only, so slow files do not hold up a fixed share.
    // Relaxed order is enough, as the counter carries no other data and the joins make the results
    // visible to the caller.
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
  if (!options.imageFolder.isEmpty()) QDir().mkpath(options.imageFolder);
  if (options.writeLyrics && !options.lyricFolder.isEmpty()) QDir().mkpath(options.lyricFolder);
  CoverWriter covers(options.imageFolder);
  // One slot per input file: threads write to different elements and need no lock, and the order
  // does not depend on which finishes first.
  std::vector<std::optional<ScannedFile>> slots(files.size());
  parallelFor(static_cast<int>(files.size()), options.threads,
              [&](int i) { slots[i] = readFile(files[i], options, covers, fallbackCover); });
  std::vector<ScannedFile> out;
  out.reserve(files.size());
  for (auto& s : slots) {
    if (s) out.push_back(std::move(*s));
  }
  return out;
}

}  // namespace folder_scan
