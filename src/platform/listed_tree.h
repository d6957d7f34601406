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

#include <algorithm>
#include <utility>
#include <vector>

#include <time.h>

namespace platform {

struct ListedTree {
  struct FileState {
    qint64 size = -1;
    qint64 mtimeMs = 0;
    bool operator==(const FileState&) const = default;
  };
  // A folder's files, sorted by name in one vector. A watched library holds
  // thousands of folders of a dozen files each for as long as it is watched,
  // and a hash per folder costs some 2 KiB of table before its names; this
  // costs the entries and nothing else.
  class Files {
   public:
    using Entry = std::pair<QString, FileState>;

    Files() = default;
    // A listing's entries, in any order. A name given twice (two byte names
    // decoded to one) keeps its last state.
    explicit Files(std::vector<Entry> listed) : entries_(std::move(listed)) {
      std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
      // Runs of one name keep their last entry: unique over the reversed range.
      const auto kept = std::unique(entries_.rbegin(), entries_.rend(),
                                    [](const Entry& a, const Entry& b) { return a.first == b.first; });
      entries_.erase(entries_.begin(), kept.base());
      entries_.shrink_to_fit();
    }

    const FileState* find(const QString& name) const {
      const std::size_t i = slot(name);
      return holds(i, name) ? &entries_[i].second : nullptr;
    }
    bool contains(const QString& name) const { return find(name) != nullptr; }
    void insertOrAssign(const QString& name, FileState state) {
      const std::size_t i = slot(name);
      if (holds(i, name)) entries_[i].second = state;
      else entries_.insert(entries_.begin() + std::ptrdiff_t(i), {name, state});
    }
    void remove(const QString& name) {
      const std::size_t i = slot(name);
      if (holds(i, name)) entries_.erase(entries_.begin() + std::ptrdiff_t(i));
    }
    // In name order.
    auto begin() const { return entries_.cbegin(); }
    auto end() const { return entries_.cend(); }

   private:
    // Where `name` is, or would go to keep the order.
    std::size_t slot(const QString& name) const {
      const auto it = std::lower_bound(entries_.cbegin(), entries_.cend(), name,
                                       [](const Entry& e, const QString& n) { return e.first < n; });
      return std::size_t(it - entries_.cbegin());
    }
    bool holds(std::size_t i, const QString& name) const { return i < entries_.size() && entries_[i].first == name; }

    std::vector<Entry> entries_;
  };
  struct Folder {
    Files files;
    QSet<QString> folders;  // names of the sub-folders that have an entry of their own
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
