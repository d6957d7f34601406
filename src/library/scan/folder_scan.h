#pragma once

// The worker side of importing local audio files: tags, side-car covers,
// cover files and the lyric cache, for one file or for many in parallel.
//
// Contract:
// - Everything here blocks and is meant for worker threads; `readFiles`
//   spreads its files over a bounded set of threads of its own (and one
//   more that writes the lyric cache) and returns when all are done. No Qt
//   event loop is needed; nothing touches settings, providers or the
//   database (the caller passes in what it needs).
// - Results keep the order of the input. A file that fails (cannot be opened,
//   not a valid file of its format) is logged and left out; a picture that is
//   not an image and a side-car lyric that is neither UTF-8 nor GB18030 text
//   are logged and skipped, the rest of the file still imports.
// - The user's folders are only read. Cover files go to `imageFolder` (one
//   file per distinct picture name, never rewritten once there), lyrics to
//   the lyric cache in `lyricFolder`.

#include "library/scan/scan_files.h"
#include "library/scan/tag_reader.h"

#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace folder_scan {

using HashFn = std::function<qint64(const QString&)>;

struct Options {
  QString imageFolder;
  QString lyricFolder;
  // The string hash that names tracks and cover files.
  HashFn hashOf;
  // Files the library already holds with this size: their tags are not read
  // again (their rows would not be inserted anyway); only their side-car
  // lyrics are brought up to date.
  std::function<bool(const QString& path, qint64 size)> isKnown;
  // When it turns true, the files not yet read are left out.
  std::function<bool()> stopped;
  // Told of each file that is left out because it cannot be read or is not
  // audio (called on the workers, several at a time).
  std::function<void(const scan_files::ListedFile& file)> onSkipped;
  // Tag-reading threads; 0 picks the machine's count, at most 8.
  int threads = 0;
  // Write the lyric cache (the folder scan and single imports do).
  bool writeLyrics = true;
};

struct ScannedFile {
  QString path;
  qint64 size = 0;
  bool known = false;  // left unread: see Options::isKnown
  tag_reader::AudioMetadata metadata;  // pictures are dropped once written
  QString cover;       // cover file of the first picture, or empty
};

// The text a picture's cover file is named from.
QString pictureText(const tag_reader::Picture& picture);
// imageFolder + "/" + hash of the picture text + ".jpg".
QString coverPath(const QString& imageFolder, const tag_reader::Picture& picture, const HashFn& hashOf);

// Writes cover files once per name, shared by the workers of one scan.
class CoverWriter {
 public:
  // Writes `bytes` to `path` unless a non-empty file is there or another
  // worker took the name first. False when the write failed (logged): a
  // file already there stays as it was.
  bool write(const QString& path, const QByteArray& bytes);

 private:
  QMutex mutex_;
  QSet<QString> claimed_;
};

// True for a file the library holds unchanged (Options::isKnown) that has no
// side-car lyric to bring up to date: `readFile` would only mark it known.
bool leavesNothingToDo(const scan_files::ListedFile& file, const Options& options);

// One file: tags, the side-car cover rule (Song.jpg, then Song.png, replace
// the embedded pictures), `fallbackCover` when there is still no picture, the
// title fix-up, cover files and the lyric cache. None when the file fails.
std::optional<ScannedFile> readFile(const scan_files::ListedFile& file, const Options& options, CoverWriter& covers,
                                    const QString& fallbackCover = {});

// Many files in parallel; see the contract above. `fallbackCover` as for
// `readFile`, for every file.
std::vector<ScannedFile> readFiles(const std::vector<scan_files::ListedFile>& files, const Options& options,
                                   const QString& fallbackCover = {});

// As `readFiles`, but the results go to `onChunk` in file order, in runs of
// at least `chunkSize` files, as soon as a run is complete (the last may be
// shorter); a file is complete once its lyric is in the cache. `onChunk` is
// called on one of the workers, one call at a time.
void readFilesInChunks(const std::vector<scan_files::ListedFile>& files, const Options& options, int chunkSize,
                       const std::function<void(std::vector<ScannedFile>&&)>& onChunk,
                       const QString& fallbackCover = {});

// Runs fn(0 .. count-1) on at most `threads` threads (the caller's included).
void parallelFor(int count, int threads, const std::function<void(int)>& fn);

}  // namespace folder_scan
