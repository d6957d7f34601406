#pragma once

// Recursive directory watching.
//
// QFileSystemWatcher watches single folders and only says "this folder
// changed". `DirectoryWatcher` watches a whole tree: it keeps one watch per
// folder (sub-folders made later included), re-lists a folder when it
// changes and compares the listing with the one it held, and so turns the
// folder-level notices into per-file events:
//
//   added(path)     a new file below the root, reported once it has stopped
//                   changing (same size and modification time over one settle
//                   interval), so a file that is still being copied is not
//                   imported half-written. Files in a folder that is moved or
//                   copied in are reported the same way.
//   modified(path)  a known file whose size or modification time changed, as
//                   far as a re-list of its folder notices (Linux tells a
//                   folder's watch nothing about changes to a file's bytes).
//   removed(path)   a file that vanished, or a sub-folder that vanished (one
//                   event for the folder; everything below it is gone too).
//
// Files present when watching starts are not reported. The root itself
// vanishing (an unmounted disk) is logged and reported as `rootLost()`, not
// as a removal, so a disk that is away for a while does not empty the
// library. Symbolic links to folders are followed once; a link that leads
// back into a folder already watched (a loop) is skipped.
//
// Threading: lives on the thread that made it (the UI thread). The first
// listing of the tree runs on a worker (`ready` when the watches are in);
// later listings of single folders are synchronous there, and events arrive
// as queued signals. A file that arrives while the first listing runs, in
// a folder already listed and not yet watched, is not lost: once the
// watches are in, a worker compares each folder's modification time with
// the one its listing saw (and takes a folder changed within the last
// seconds as changed: file systems stamp times coarsely), and the folders
// that changed are listed again, their new files reported as usual.
//
// Destroying the watcher, or the application's aboutToQuit, ends a listing
// still running on a worker at its next folder: a huge tree (the whole disk
// chosen by mistake) never holds up the exit.
//
// The first listing can come from elsewhere (`FirstListing::given`): a walk
// made anyway (a music folder's scan) hands its tree to `adoptFirstListing`,
// and the watches go in then, with the same check of the folders changed
// since their listing. Until then the watcher is not ready and reports
// nothing.

#include "platform/listed_tree.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class QFileSystemWatcher;

namespace platform {

class DirectoryWatcher : public QObject {
  Q_OBJECT
 public:
  enum class FirstListing { own, given };
  // `settleMs`: how long a new file must stay unchanged before `added`.
  // `given`: the first listing is not made here; see adoptFirstListing.
  explicit DirectoryWatcher(const QString& root, int settleMs = 1000, QObject* parent = nullptr,
                            FirstListing first = FirstListing::own);
  ~DirectoryWatcher() override;

  QString root() const { return root_; }
  // False when the root could not be watched (missing, unreadable).
  bool isWatching() const { return watching_; }
  // The first listing of the tree runs on a worker; events start once it is
  // installed (`ready`).
  bool isReady() const { return ready_; }
  // Folders currently watched (the root and every sub-folder).
  QStringList watchedFolders() const;

  // The first listing, made elsewhere (FirstListing::given): the tree of
  // `root()` with its root keyed as `root()`, its stamps read before each
  // folder was listed. Ignored when not watching, cancelled, or once ready.
  void adoptFirstListing(ListedTree tree);

  // Tests only: called on the worker after each folder of a first listing
  // has been listed (to change the tree while the listing runs). Empty: none.
  static void setFirstListingHook(std::function<void(const QString& folder)> hook);

 Q_SIGNALS:
  void added(const QString& path);
  void modified(const QString& path);
  void removed(const QString& path);
  void rootLost();
  void ready();

 private:
  using FileState = ListedTree::FileState;
  using Folder = ListedTree::Folder;
  using Files = ListedTree::Files;
  using Tree = ListedTree;
  struct Pending {
    FileState last;
    QElapsedTimer stableFor;
  };

  using Cancelled = std::shared_ptr<const std::atomic<bool>>;
  static void listTree(const QString& folder, Tree& tree, const QSet<QString>& alreadyWatched,
                       const Cancelled& cancelled = {}, bool firstListing = false);
  static QStringList changedSince(const Tree& tree, const Cancelled& cancelled);
  void checkFirstListing(Tree tree);
  void install(const Tree& tree, bool reportFiles);
  void watchTree(const QString& folder, bool reportFiles);
  void unwatchTree(const QString& folder);
  void folderChanged(const QString& folder);
  void relist(const QString& folder);
  void checkPending();

  QString root_;
  int settleMs_;
  bool watching_ = false;
  bool ready_ = false;
  QFileSystemWatcher* watcher_ = nullptr;
  QHash<QString, Folder> folders_;      // by folder path
  QHash<QString, QString> canonical_;   // folder path -> canonical path (loop guard)
  QSet<QString> canonicalSeen_;
  QSet<QString> dirty_;                 // folders waiting for a re-list
  QTimer relistTimer_;
  QHash<QString, Pending> pending_;     // new files not yet settled, by path
  QTimer settleTimer_;
  // Ends the listings on workers: set when the watcher goes or the program quits.
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace platform
