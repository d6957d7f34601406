#pragma once

// File-level rules of the local library (which files are audio files and how
// a file name becomes a title are in foundation/audio_names.h, shared with
// the cloud drives), how side-car lyric files are decoded, and the
// recursive listing of a music folder.
//
// Everything here is synchronous and thread-safe; the folder scan runs it on
// its workers.

#include "foundation/audio_names.h"
#include "platform/listed_tree.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace audio_service {

// Rank of a folder cover image by its lower-cased base name:
// "cover" 2, "albumcover" 1, "artistcover" 0, anything else -1.
int getPriority(const QString& name);

}  // namespace audio_service

namespace scan_files {

// The text after the last "/" of a path.
QString baseName(const QString& path);

// Reads a whole small file; none when it cannot be read.
std::optional<QByteArray> readFile(const QString& path);

// A listed audio file with its size (from the listing's stat) and the
// side-car files beside it (same name, extension .jpg .png .lrc .krc .qrc).
struct ListedFile {
  QString path;
  qint64 size = 0;
  bool sideCarsKnown = false;  // false: test the file system for them
  unsigned sideCars = 0;       // bits by SideCar

  enum SideCar : unsigned { jpg = 1, png = 2, lrc = 4, krc = 8, qrc = 16 };
  // Whether `removeFileExtension(path) + "." + extension` may exist.
  bool mayHave(SideCar which) const { return !sideCarsKnown || (sideCars & which); }
  bool mayHaveLyric() const { return mayHave(lrc) || mayHave(krc) || mayHave(qrc); }
};

// Lists the audio files below `root`, depth first, each folder's entries in
// name order (a sub-folder's files come right where the sub-folder is listed).
// Symbolic links are followed; a folder reached a second time (a link loop)
// is skipped, as is a folder that cannot be read or vanishes meanwhile; each
// is logged. `onFolderListed(n)` reports progress: the number of audio files
// found since its last call (called before a sub-folder is entered and at the
// end of each folder).
std::vector<ListedFile> listAudioFiles(const QString& root, const std::function<void(int)>& onFolderListed = {});

// The same listing, with what a reconciling scan needs besides.
struct ListingOptions {
  std::function<void(int)> onFolderListed;
  // Checked before each folder: once true, the listing ends with what it has
  // (the folder was removed, the program is quitting).
  std::function<bool()> stopped;
  // When given, gets the folders that could not be read: what lies below
  // them is unknown, not gone.
  QStringList* unreadable = nullptr;
  // When given, gets the tree as a folder watcher's first listing takes it
  // (every file with its size and time, hidden ones included), from the
  // same walk: a watched folder's scan then spares the watcher a walk of
  // its own. Its root folder is keyed by `root` as given.
  platform::ListedTree* tree = nullptr;
};
std::vector<ListedFile> listAudioFiles(const QString& root, const ListingOptions& options);

// Tests only: called on the listing's thread once each folder has been read
// (to change the tree while a listing runs). Empty: none.
void setFolderListedHook(std::function<void(const QString& folder)> hook);

}  // namespace scan_files
