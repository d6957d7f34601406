#pragma once

// A folder tree as one listing saw it: what a `DirectoryWatcher` takes as
// present when its watches go in. Plain data, made on any thread. The
// watcher lists its tree itself, or is handed the tree of a walk made for
// another purpose (a music folder's scan walks it anyway: adding a folder
// then walks it once, not twice).

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <time.h>

namespace platform {

struct ListedTree {
  struct FileState {
    qint64 size = -1;
    qint64 mtimeMs = 0;
    bool operator==(const FileState&) const = default;
  };
  struct Folder {
    QHash<QString, FileState> files;  // by name
    QSet<QString> folders;            // names of the sub-folders that have an entry of their own
  };

  QHash<QString, Folder> folders;     // by folder path; a folder left out (unreadable, a loop) has none
  QHash<QString, QString> canonical;  // folder path -> canonical path (the loop guard)
  QSet<QString> canonicalSeen;
  QStringList order;                  // folders in listing order
  QHash<QString, qint64> stamps;      // folder -> modification time (ns), read before its listing
  qint64 listedAt = 0;                // wall time (ns) the listing began

  // Wall time in nanoseconds, as `listedAt` and the stamps count it.
  static qint64 now() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
  }
};

}  // namespace platform
