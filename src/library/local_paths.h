#pragma once

// The user's music folders: the stored list (`LocalPaths`), their watchers
// (`Watchers`), the folder chosen on the local-folder screen and that
// folder's listing.
//
// Contract:
// - UI thread only. Adding a folder watches and scans it: the scan's walk
//   of the tree is the watcher's first listing, so the folder is walked
//   once; adding a folder that a listed one covers scans it again (both not
//   awaited). Removing one deletes its
//   tracks from every list (not awaited) and stops playback when the
//   playing file lies in it.
// - Every watcher's folder is scanned as the watcher is made, at start-up
//   as when it is added: the library then agrees with the folder (files
//   added or removed while the program was closed, an import cut short). A
//   file that arrives while that scan runs is imported once: by the scan
//   when it came before the walk reached its folder, else by the watcher.
// - "Inside a folder" means by path components: "/a/Music2" is not inside
//   "/a/Music".
// - The list is stored in the setting "localPaths": each entry's JSON text
//   {"path":…,"name":…,"show":…}, joined by "*oongosfdy*". A stored entry that
//   is not such an object is logged and left out; a stored folder that is
//   missing stays listed (its disk may come back) but gets no watcher.
// - Every change (add, delete, rename, hide and show) is saved at once.
// - New files that settle together (a copy or move of many files) are
//   imported together, through the folder scan's pipeline; a single new file
//   is imported as soon as it has settled.
// - The playback link is a seam (`playingFileHooks`) so this library needs
//   no player: start-up fills it.

#include "foundation/folder_path.h"  // isInsideFolder
#include "foundation/seam.h"
#include "foundation/state.h"
#include "platform/directory_watcher.h"
#include "sources/plugin_item.h"  // Dir, Music

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct AudioPath {
  QString path;  // absolute, as the folder picker gave it
  QString name;  // the folder tab's label
  bool show = true;

  AudioPath copyWith(std::optional<QString> name = std::nullopt, std::optional<bool> show = std::nullopt) const;
  // {"path":"…","name":"…","show":true}: keys in this order, no blanks.
  QString toString() const;
  // None when `json` is not an object with a text "path", a text "name" and
  // a boolean "show".
  static std::optional<AudioPath> fromJson(const QString& json);

  bool operator==(const AudioPath&) const = default;
};

// The separator of the stored entries.
inline constexpr auto kLocalPathsSeparator = "*oongosfdy*";

// The stored folder list; malformed entries are logged and left out.
QList<AudioPath> storedLocalPaths();

class LocalPaths : public lumo::StateNotifier<QList<AudioPath>> {
 public:
  LocalPaths();  // build(): the stored list

  void add(const QString& path);
  // `delete(index)`; the C++ keyword takes the name.
  void deleteAt(int index);
  void rename(int index, const QString& name);
  void toggle(int index);
  // Saves the list and keeps the chosen folder valid.
  void sync(const AudioPath& entry, bool add = false);
  QStringList audioPaths() const;

 private:
  void save();
};

// One watched folder.
class WatchItem : public QObject {
  Q_OBJECT
 public:
  // `settleMs`: how long a new file must stay unchanged before it is imported.
  explicit WatchItem(QString path, int settleMs = 1000);
  ~WatchItem() override;

  const QString& path() const { return path_; }
  platform::DirectoryWatcher* watcher() const { return watcher_.get(); }
  bool isWatching() const { return watcher_ && watcher_->isWatching(); }
  void stop();

 Q_SIGNALS:
  // A watcher event was handled (the import or removal has been sent to the
  // database). Tests wait on it.
  void handled(const QString& event, const QString& path);
  // The folder's scan (whose walk was the watcher's first listing) is done.
  void reconciled();

 private:
  void onAdded(const QString& path);
  void onRemoved(const QString& path);
  void importArrived();

  QString path_;
  QStringList arrived_;  // new audio files waiting for their import
  std::unique_ptr<platform::DirectoryWatcher> watcher_;
};

// Makes the watchers of the stored folders (each scans its folder, the
// scan's walk being its first listing) and logs them. Start-up calls it after the first
// frame: the listings and scans must not compete with it.
void startWatchingFolders();

// Scans every watched folder again (not awaited): the library file was
// made anew. Before the watchers are made (start-up), nothing: each scans
// its folder as it is made.
void rescanWatchedFolders();

class Watchers : public lumo::StateNotifier<QList<std::shared_ptr<WatchItem>>> {
 public:
  Watchers();  // build(): one item per stored folder that exists

  void add(const QString& path);
  // `delete(path)`: stops and drops the item of this path, if any.
  void deletePath(const QString& path);
};

// How long a new file must stay unchanged before the watchers import it
// (tests shorten it). Read when a watcher is made.
void setWatchSettleMs(int ms);

// What removing a folder needs of playback. Empty: nothing is stopped.
struct PlayingFileHooks {
  // The playing track's file path, when it has one.
  std::function<std::optional<QString>()> currentFile;
  // Stops playback and makes the empty track current.
  std::function<void()> stop;
};
lumo::Seam<PlayingFileHooks>& playingFileHooks();

struct LocalBrowseItems {
  QString folder;
  QList<Dir> dirs;
  QList<Music> musics;
  bool operator==(const LocalBrowseItems&) const = default;
};

// Lists the chosen folder (one level) on a worker and follows the chosen
// folder: none while the listing is on its way.
class LocalBrowse : public lumo::StateNotifier<std::optional<LocalBrowseItems>> {
 public:
  LocalBrowse();
  ~LocalBrowse() override;

 private:
  void list(const QString& folder);
  std::unique_ptr<QObject> context_;
  int generation_ = 0;
};

// One level of a folder: its sub-folders as `Dir` and its audio files as
// `Music`, each in name order. Synchronous.
LocalBrowseItems listLocalFolder(const QString& folder);

lumo::Provider<LocalPaths>& localPathsProvider();             // discarded when unwatched
lumo::Provider<Watchers>& watchersProvider();                 // lives for the run
lumo::StateProvider<QString>& pathChooseProvider();           // lives for the run
lumo::StateProvider<QString>& pathTabProvider();              // lives for the run
lumo::Provider<LocalBrowse>& localBrowseItemsProvider();      // discarded when unwatched
