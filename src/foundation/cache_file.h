#pragma once

// Replacing a file of the program's own caches (covers, lyrics) atomically:
// the bytes go to a temporary file beside it, which is then renamed over the
// target, so a reader never sees half a file. Unlike QSaveFile it does not
// flush to the disk first: these files can always be made again, and a
// thousand flushes would dominate a library scan. Thread-safe.

#include <QByteArray>
#include <QString>

namespace cache_file {

// False (with `error` set when given) when the file could not be written.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace cache_file
