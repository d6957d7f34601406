#pragma once

// The local library's import: audio files of the user's folders become
// library tracks (`Audio`, source type 0).
//
// Contract:
// - Call from the UI thread. Every operation returns a QCoro task and never
//   blocks that thread: listing, tag reading, cover and lyric-cache writing
//   run on workers (a bounded set of threads per scan); the rows go to the
//   database in one transaction per scan, in the order of the folder listing
//   (depth first, names in order).
// - The user's folders are only read. Cover files go to the "imagePath"
//   folder, lyrics to the lyric cache ("lyricPath").
// - Bad input never stops a scan: a file that cannot be opened or is not a
//   valid audio file, a picture that is not an image, a lyric file that is
//   neither UTF-8 nor GB18030 text, a folder that is unreadable, vanishes
//   or loops back through a link: each is logged and skipped.
// - A rescan does not read again the tags of files the library already holds
//   with the same size (their rows would not be inserted anyway); only their
//   side-car lyrics are brought up to date.

#include "database/records.h"
#include "library/scan/scan_files.h"
#include "library/scan/tag_reader.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace audio_service {

// The track of the tags of `file` (see the field rules in the .cpp).
// `cover` is the cover file of the first picture, or empty.
Audio fromAudioMetadata(const tag_reader::AudioMetadata& tags, const QString& file, qint64 size, const QString& cover);

// One audio file as a track; nothing is stored in the database, but its
// cover file and lyric cache are written. `cover`: an image used when the
// file has neither side-car nor embedded picture. None (logged) when the
// file cannot be read.
QCoro::Task<std::optional<Audio>> createAudio(QString path, std::optional<QString> cover = std::nullopt);

// Scans the folder tree at `path` into the library (list 0). The scan
// counter steps once per audio file found and once more after the listing.
QCoro::Task<> scanAudios(QString path);

// Imports files that appeared together (a copy or move of many files into a
// watched folder) through the scan's pipeline: read on the scan's workers,
// stored in the given order in batches. The rows, covers and lyric cache are
// those of `createAudio` followed by `insertItem(0, …)` for each file; a file
// that cannot be read is logged and left out.
QCoro::Task<> importFiles(QStringList paths);

// Writes the cover files of these pictures (each name once; existing files
// are left alone).
QCoro::Task<> checkImage(QList<tag_reader::Picture> pictures);

// Keeps a scan or a single-file import of `path` known while it runs, so
// that removing its folder can stop it (UI thread only).
class ImportJob {
 public:
  explicit ImportJob(QString path);
  ~ImportJob();
  ImportJob(const ImportJob&) = delete;
  ImportJob& operator=(const ImportJob&) = delete;

  // Set once its folder was removed: nothing more of it may be stored.
  // Any thread.
  bool stopped() const { return *stopped_; }
  std::shared_ptr<const std::atomic<bool>> flag() const { return stopped_; }
  const QString& path() const { return path_; }

 private:
  friend void stopImportsBelow(const QString& folder);
  QString path_;
  std::shared_ptr<std::atomic<bool>> stopped_;
};

// Stops every running scan and import of a path at or below `folder`: the
// tracks they have not sent to the database yet are never sent. Call it
// before deleting the folder's tracks; later scans and imports run as usual.
void stopImportsBelow(const QString& folder);

// Scans and imports still running.
int runningImports();

// Hands the allocator's free memory back to the system on a scan worker, not
// waited for. After an import, and once a watcher of a big tree has stopped:
// glibc keeps what was freed for reuse, tens of megabytes after either.
void returnFreeMemorySoon();

// Imports each folder tree as user track lists: one list per folder that
// holds audio files, named after the folder, depth first.
QCoro::Task<> scanTracklistItems(QStringList folders);

}  // namespace audio_service
