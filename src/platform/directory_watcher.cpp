#include "platform/directory_watcher.h"

#include "foundation/folder_path.h"
#include "foundation/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <sys/stat.h>
#include <time.h>

namespace platform {
namespace {

// A file's size and modification time in milliseconds, as a listing reads
// them (symbolic links followed), or none when it is gone. One stat call: a
// copy of ten thousand files is checked a few times while it settles, on this
// thread, and a QFileInfo with its local-time date costs several times more.
std::optional<std::pair<qint64, qint64>> statFile(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return std::pair{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000};
}

// Folder events come in bursts (a copy of many files): re-list a changed
// folder once the burst has paused this long.
constexpr int kRelistDelayMs = 50;

QString childPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A folder's modification time in nanoseconds, or none when it is gone.
std::optional<qint64> folderStamp(const QString& folder) {
  struct stat st {};
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return std::nullopt;
  return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// File systems stamp folder times with a coarse clock: a file added in the
// same tick as the stamp read before a listing leaves the stamp unchanged.
// A folder stamped this close to the listing counts as changed.
constexpr qint64 kCoarseStampNs = 2'000'000'000;

std::function<void(const QString&)>& firstListingHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

}  // namespace

void DirectoryWatcher::setFirstListingHook(std::function<void(const QString& folder)> hook) {
  firstListingHook() = std::move(hook);
}

DirectoryWatcher::DirectoryWatcher(const QString& root, int settleMs, QObject* parent, FirstListing first)
    : QObject(parent), root_(root), settleMs_(settleMs), watcher_(new QFileSystemWatcher(this)) {
  relistTimer_.setSingleShot(true);
  relistTimer_.setInterval(kRelistDelayMs);
  connect(&relistTimer_, &QTimer::timeout, this, [this] {
    const QSet<QString> dirty = std::exchange(dirty_, {});
    for (const QString& folder : dirty) {
      if (folders_.contains(folder)) relist(folder);
    }
  });
  settleTimer_.setInterval(std::max(10, settleMs_ / 4));
  connect(&settleTimer_, &QTimer::timeout, this, &DirectoryWatcher::checkPending);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &DirectoryWatcher::folderChanged);

  const QFileInfo info(root_);
  if (!info.isDir()) {
    Log::e(QStringLiteral("Cannot watch a missing folder: ") + root_);
    return;
  }
  if (!info.isReadable() || !info.isExecutable()) {
    Log::e(QStringLiteral("Cannot watch an unreadable folder: ") + root_);
    return;
  }
  watching_ = true;
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [cancelled = cancelled_] { *cancelled = true; });
  if (first == FirstListing::given) return;
  // A large tree takes a while to list: do it on a worker and install the
  // watches when it is done; then the folders that changed meanwhile are
  // listed again (checkFirstListing).
  // Not a child: a handler of `ready` may delete this watcher, and with it
  // its children, while `pending` is still telling that it finished.
  auto* pending = new QFutureWatcher<Tree>;
  connect(pending, &QFutureWatcherBase::finished, pending, &QObject::deleteLater);
  connect(pending, &QFutureWatcherBase::finished, this, [this, pending] { adoptFirstListing(pending->result()); });
  pending->setFuture(QtConcurrent::run([root = root_, cancelled = Cancelled(cancelled_)] {
    Tree tree;
    tree.listedAt = ListedTree::now();
    listTree(root, tree, {}, cancelled, true);
    return tree;
  }));
}

void DirectoryWatcher::adoptFirstListing(ListedTree tree) {
  if (!watching_ || ready_ || *cancelled_) return;
  install(tree, false);
  if (!folders_.contains(root_)) {
    watching_ = false;
    Log::e(QStringLiteral("Cannot watch folder: ") + root_);
  }
  ready_ = true;
  // A handler of `ready` may delete this watcher.
  const QPointer<DirectoryWatcher> alive(this);
  Q_EMIT ready();
  if (alive && watching_) checkFirstListing(std::move(tree));
}

DirectoryWatcher::~DirectoryWatcher() { *cancelled_ = true; }

QStringList DirectoryWatcher::changedSince(const Tree& tree, const Cancelled& cancelled) {
  QStringList changed;
  for (auto it = tree.stamps.cbegin(); it != tree.stamps.cend(); ++it) {
    if (cancelled && *cancelled) return {};
    const auto now = folderStamp(it.key());
    // A folder gone meanwhile is its parent's change.
    if (now && (*now != it.value() || it.value() > tree.listedAt - kCoarseStampNs)) changed << it.key();
  }
  return changed;
}

void DirectoryWatcher::checkFirstListing(Tree tree) {
  auto* check = new QFutureWatcher<QStringList>(this);
  connect(check, &QFutureWatcherBase::finished, this, [this, check] {
    check->deleteLater();
    if (*cancelled_) return;
    for (const QString& folder : check->result()) {
      if (folders_.contains(folder)) dirty_.insert(folder);
    }
    if (!dirty_.isEmpty()) relistTimer_.start();
  });
  check->setFuture(QtConcurrent::run(
      [tree = std::move(tree), cancelled = Cancelled(cancelled_)] { return changedSince(tree, cancelled); }));
}

QStringList DirectoryWatcher::watchedFolders() const { return folders_.keys(); }

void DirectoryWatcher::listTree(const QString& folder, Tree& tree, const QSet<QString>& alreadyWatched,
                                const Cancelled& cancelled, bool firstListing) {
  if (cancelled && *cancelled) return;
  const QString canon = QFileInfo(folder).canonicalFilePath();
  if (canon.isEmpty()) return;  // gone meanwhile
  if (alreadyWatched.contains(canon) || tree.canonicalSeen.contains(canon)) {
    Log::d(QStringLiteral("Folder already watched through another path (link loop?): ") + folder);
    return;
  }
  QDir dir(folder);
  if (!dir.isReadable()) {
    Log::e(QStringLiteral("Cannot watch an unreadable folder: ") + folder);
    return;
  }
  tree.canonicalSeen.insert(canon);
  tree.order << folder;
  tree.canonical.insert(folder, canon);
  if (const auto stamp = folderStamp(folder)) tree.stamps.insert(folder, *stamp);
  Folder entry;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  if (firstListing && firstListingHook()) firstListingHook()(folder);
  QStringList subFolders;
  std::vector<Files::Entry> files;
  files.reserve(size_t(entries.size()));
  for (const QFileInfo& e : entries) {
    if (e.isDir()) {
      subFolders << e.fileName();
    } else if (e.isFile()) {
      files.push_back({e.fileName(), FileState{e.size(), e.lastModified().toMSecsSinceEpoch()}});
    }
  }
  entry.files = Files(std::move(files));
  for (const QString& name : subFolders) {
    const QString path = childPath(folder, name);
    listTree(path, tree, alreadyWatched, cancelled, firstListing);
    // A loop link or an unreadable folder got no entry: leave it out so its
    // later removal is not reported as a folder of ours.
    if (tree.folders.contains(path)) entry.folders.insert(name);
  }
  tree.folders.insert(folder, entry);
}

void DirectoryWatcher::install(const Tree& tree, bool reportFiles) {
  QStringList paths;
  for (const QString& folder : tree.order) {
    if (canonicalSeen_.contains(tree.canonical.value(folder))) continue;
    paths << folder;
  }
  const QStringList failed = paths.isEmpty() ? QStringList() : watcher_->addPaths(paths);
  for (const QString& folder : failed) Log::e(QStringLiteral("Cannot watch folder: ") + folder);
  for (const QString& folder : std::as_const(paths)) {
    if (failed.contains(folder)) continue;
    const QString canon = tree.canonical.value(folder);
    canonicalSeen_.insert(canon);
    canonical_.insert(folder, canon);
    Folder entry = tree.folders.value(folder);
    for (auto it = entry.folders.begin(); it != entry.folders.end();) {
      it = failed.contains(childPath(folder, *it)) ? entry.folders.erase(it) : std::next(it);
    }
    if (reportFiles) {
      for (const auto& [name, state] : entry.files) pending_.insert(childPath(folder, name), Pending{state, {}});
    }
    folders_.insert(folder, entry);
  }
  if (!pending_.isEmpty() && !settleTimer_.isActive()) settleTimer_.start();
}

void DirectoryWatcher::watchTree(const QString& folder, bool reportFiles) {
  Tree tree;
  listTree(folder, tree, canonicalSeen_);
  install(tree, reportFiles);
}

void DirectoryWatcher::unwatchTree(const QString& folder) {
  const auto it = folders_.find(folder);
  if (it == folders_.end()) return;
  const QSet<QString> subs = it->folders;
  for (const QString& name : subs) unwatchTree(childPath(folder, name));
  watcher_->removePath(folder);
  canonicalSeen_.remove(canonical_.take(folder));
  folders_.remove(folder);
  dirty_.remove(folder);
  for (auto p = pending_.begin(); p != pending_.end();) {
    p = isInsideFolder(p.key(), folder) ? pending_.erase(p) : std::next(p);
  }
}

void DirectoryWatcher::folderChanged(const QString& folder) {
  dirty_.insert(folder);
  relistTimer_.start();
}

void DirectoryWatcher::relist(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.isDir()) {
    if (folder == root_) {
      Log::e(QStringLiteral("Watched folder is gone: ") + root_);
      unwatchTree(root_);
      watching_ = false;
      Q_EMIT rootLost();
    }
    // A sub-folder: its parent's re-list reports the removal.
    return;
  }
  QDir dir(folder);
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);

  std::vector<Files::Entry> listed;
  listed.reserve(size_t(entries.size()));
  QSet<QString> subFolders;
  for (const QFileInfo& e : entries) {
    if (e.isDir()) subFolders.insert(e.fileName());
    else if (e.isFile()) listed.push_back({e.fileName(), FileState{e.size(), e.lastModified().toMSecsSinceEpoch()}});
  }
  const Files files(std::move(listed));

  // Copy what we knew: the loops below change folders_.
  const Folder before = folders_.value(folder);

  for (const auto& [name, state] : before.files) {
    if (files.contains(name)) continue;
    const QString path = childPath(folder, name);
    // A file removed before it settled was never reported as added.
    if (pending_.remove(path) == 0) Q_EMIT removed(path);
  }
  for (const QString& name : before.folders) {
    if (subFolders.contains(name)) continue;
    const QString path = childPath(folder, name);
    unwatchTree(path);
    Q_EMIT removed(path);
  }

  folders_[folder].files = files;
  for (const auto& [name, state] : files) {
    const QString path = childPath(folder, name);
    const FileState* old = before.files.find(name);
    if (!old) {
      pending_.insert(path, Pending{state, {}});
    } else if (!(*old == state)) {
      if (auto p = pending_.find(path); p != pending_.end()) {
        p->last = state;
        p->stableFor.invalidate();
      } else {
        Q_EMIT modified(path);
      }
    }
  }
  for (const QString& name : subFolders) {
    if (before.folders.contains(name)) continue;
    const QString path = childPath(folder, name);
    watchTree(path, true);
    if (folders_.contains(path)) folders_[folder].folders.insert(name);
  }
  if (!pending_.isEmpty() && !settleTimer_.isActive()) settleTimer_.start();
}

void DirectoryWatcher::checkPending() {
  QList<std::pair<QString, FileState>> settled;
  for (auto it = pending_.begin(); it != pending_.end();) {
    const auto stat = statFile(it.key());
    if (!stat) {
      // Came and went before it settled: never reported, so forget it here
      // and the folder's re-list will not report a removal either.
      const QFileInfo info(it.key());
      if (auto f = folders_.find(info.path()); f != folders_.end()) f->files.remove(info.fileName());
      it = pending_.erase(it);
      continue;
    }
    const FileState now{stat->first, stat->second};
    if (!(now == it->last)) {
      it->last = now;
      it->stableFor.invalidate();
    } else if (!it->stableFor.isValid()) {
      it->stableFor.start();
    } else if (it->stableFor.elapsed() >= settleMs_) {
      settled.append({it.key(), now});
      it = pending_.erase(it);
      continue;
    }
    ++it;
  }
  if (pending_.isEmpty()) settleTimer_.stop();
  std::sort(settled.begin(), settled.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [path, state] : std::as_const(settled)) {
    // Keep the listing in step with what we report: the state just found
    // unchanged for the whole settle time.
    const QFileInfo info(path);
    if (auto f = folders_.find(info.path()); f != folders_.end()) f->files.insertOrAssign(info.fileName(), state);
    Q_EMIT added(path);
  }
}

}  // namespace platform
