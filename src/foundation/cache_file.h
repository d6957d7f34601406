#pragma once

// Replacing a file of the program's own caches (covers, lyrics) atomically:
// the bytes go to a temporary file beside it, which is then renamed over the
// target, so a reader never sees half a file. Unlike QSaveFile it does not
// flush to the disk first: these files can always be made again, and a
// thousand flushes would dominate a library scan. Thread-safe.

#include <QByteArray>
#include <QString>

class QSaveFile;

namespace cache_file {

// QSaveFile::commit after a flush, the house form of every other file
// written whole: Qt 6.4's commit renames the temporary file over the target
// even when its last buffered bytes could not be written (a full disk) and
// then reports success (QTBUG-75077). False, the target untouched, when any
// write failed.
bool commit(QSaveFile& file);

// False (with `error` set when given) when the file could not be written
// whole (a full disk included): the file at `path` is then left as it was
// and the temporary one removed. The temporary file is named
// "<path>.part-<process id>-<n>".
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Deletes the temporary files in `folder` (not below it) that a process
// killed during a write left behind: those of a process that no longer
// runs. Returns how many went. Blocks: for a worker.
int removeLeftovers(const QString& folder);

}  // namespace cache_file
