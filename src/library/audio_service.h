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
// - Bad input never stops a scan: a file that cannot be opened or is not
//   audio by its header (see scan/audio_header.h), a picture that is not an
//   image, a lyric file that is neither UTF-8 nor GB18030 text, a folder
//   that is unreadable, vanishes or loops back through a link: each is
//   logged and skipped. A file that is audio by its header but whose tags
//   cannot be read becomes a track named after its file. After a scan or an
//   import that skipped files, one toast counts them ("已跳过 N 个无法读取的
//   文件"), and they go to the left-out list (ListNumber::leftOut) so that
//   later scans leave them alone while they keep their size.
// - A rescan does not read again the tags of files the library already holds
//   with the same size (their rows would not be inserted anyway), nor those
//   it leaves out with that size (deleted by the user, or unreadable); only
//   their side-car lyrics are brought up to date.
// - A store that fails because the database takes no writes (a full disk)
//   stops the scan or import; it runs again at `resumeStoppedImports`.

#include "database/records.h"
#include "library/scan/scan_files.h"
#include "library/scan/tag_reader.h"
#include "platform/listed_tree.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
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

// Makes the library agree with the folder tree at `path` (list 0): new
// files are imported, the rows of files that are gone are deleted from every
// list (as a watcher's removal does), files the library holds or leaves out
// with the same size are left alone, so an unchanged rescan costs about a
// listing. A missing root changes nothing (its disk may be away); below a
// sub-folder that cannot be read nothing counts as gone, nor does anything
// when the tree lists no audio at all (an unmounted disk's empty mount
// point). The scan counter steps once per audio file found and once more
// after the listing.
// `onListed`, when given, gets on the UI thread the tree that the scan's walk
// saw, as a folder watcher's first listing (see platform/listed_tree.h), as
// soon as the walk is done and before any tag is read; not when the scan was
// stopped or the root is missing. A watched folder's scan so lists its tree
// once for itself and its watcher.
QCoro::Task<> scanAudios(QString path, std::function<void(platform::ListedTree&&)> onListed = {});

// Imports files that appeared together (a copy or move of many files into a
// watched folder) through the scan's pipeline: read on the scan's workers,
// stored in the given order in batches. The rows, covers and lyric cache are
// those of `createAudio` followed by `insertItem(ListNumber::library, …)`
// for each file; a file that cannot be read is logged and left out.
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
  friend void stopAllImports();
  QString path_;
  std::shared_ptr<std::atomic<bool>> stopped_;
};

// Stops every running scan and import of a path at or below `folder`: the
// tracks they have not sent to the database yet are never sent. Call it
// before deleting the folder's tracks; later scans and imports run as usual.
void stopImportsBelow(const QString& folder);

// Scans and imports still running.
int runningImports();

// Stops every scan and import (the listing of a tree included) at its next
// file or folder: the program is quitting. Done at QCoreApplication's
// aboutToQuit.
void stopAllImports();

// Runs again the scans and imports that stopped because the database took
// no writes (not awaited). The wiring calls it when writes go through again.
void resumeStoppedImports();

// Hands the allocator's free memory back to the system on a scan worker, not
// waited for, with the title-letter transliterator unless it is kept for
// the media servers. After an import, and once a watcher of a big tree has
// stopped: glibc keeps what was freed for reuse, tens of megabytes after
// either.
void returnFreeMemorySoon();

// Imports each folder tree as user track lists: one list per folder that
// holds audio files, named after the folder, depth first.
QCoro::Task<> scanTracklistItems(QStringList folders);

}  // namespace audio_service
