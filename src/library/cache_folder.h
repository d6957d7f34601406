#pragma once

// The video cache folder: measuring it and clearing it.
//
// `getDirectorySize` runs on a worker thread and hands its answer back to
// the caller's thread: the bytes of every regular file below the folder and
// the number of entries directly in it. Symbolic links are never followed
// and add nothing (a link may point anywhere, loops included); a folder
// that cannot be read adds nothing; a missing folder is (0, 0).
//
// `clearVideoFolder` deletes the folder with everything below it, only
// when it is a real folder (not a link) and not one whose loss would take
// the user's own files: empty, the file-system root, the home folder, the
// documents folder or any folder above those. Links inside it are removed,
// never what they point to.

#include <QCoroTask>
#include <QString>

namespace cache_folder {

struct DirectorySize {
  qint64 bytes = 0;
  int entries = 0;
  bool operator==(const DirectorySize&) const = default;
};

// Synchronous; what the task below runs on a worker.
DirectorySize measure(const QString& folder);
QCoro::Task<DirectorySize> getDirectorySize(QString folder);

// Why `folder` may not be cleared, or empty when it may.
QString refusalOf(const QString& folder);
// True when the folder is gone (or was never there); false and logged when
// it is refused or could not be deleted completely.
bool clearVideoFolder(const QString& folder);
// The same, the deleting done on a worker thread (a cache folder may hold
// thousands of files, and each removal waits on the disk); the answer and
// the log come back on the caller's thread.
QCoro::Task<bool> clearVideoFolderOnWorker(QString folder);

// "1.50GB": bytes / 1024³ with two decimals.
QString gigabytes(qint64 bytes);

}  // namespace cache_folder
