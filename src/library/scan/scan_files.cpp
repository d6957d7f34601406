#include "library/scan/scan_files.h"

#include "foundation/folder_path.h"
#include "foundation/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

namespace audio_service {

int getPriority(const QString& name) {
  const QString n = name.toLower();
  if (n == QLatin1String("cover")) return 2;
  if (n == QLatin1String("albumcover")) return 1;
  if (n == QLatin1String("artistcover")) return 0;
  return -1;
}

}  // namespace audio_service

namespace scan_files {

QString baseName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

namespace {
bool isUtf8(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(bytes);  // decodes only when made a QString
  return !utf8.hasError();
}
}  // namespace

std::optional<QByteArray> readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

namespace {

constexpr std::string_view kSideCarExtensions[] = {"jpg", "png", "lrc", "krc", "qrc"};

std::function<void(const QString&)>& folderListedHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

QString childPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool isSideCarExtension(std::string_view ext) {
  return std::find(std::begin(kSideCarExtensions), std::end(kSideCarExtensions), ext) != std::end(kSideCarExtensions);
}

// One folder as read from the file system, before anything below it is visited.
struct Listing {
  struct Entry {
    QByteArray name;
    bool isDir;
    qint64 size;
    bool viaLink = false;  // a folder reached through a link (or a type the listing did not tell)
  };
  std::vector<Entry> entries;  // sub-folders and audio files, in name order once sorted
  // Names of the side-car files here: the workers then need no file test
  // per audio file and extension.
  QSet<QByteArray> sideCars;
  // Every plain file with its size and time; filled only for a tree.
  std::vector<platform::ListedTree::Files::Entry> files;
};

// Sorts one directory entry into `listing`. `forTree`: every plain file's
// size and time is wanted, not only the audio files'.
void classify(int fd, const char* n, unsigned char type, bool forTree, Listing& listing) {
  if (type == DT_DIR) {
    listing.entries.push_back({QByteArray(n), true, 0});
    return;
  }
  const char* dot = std::strrchr(n, '.');
  const std::string_view ext = dot ? std::string_view(dot + 1) : std::string_view();
  const bool audio = dot && audio_service::hasAudioExtension(ext);
  const bool sideCar = dot && isSideCarExtension(ext);
  if (type != DT_LNK && type != DT_UNKNOWN && type != DT_REG) return;
  // Without a tree to fill, a plain file's name is all the scan needs
  // of it; the tree takes every file's size and time.
  if (!forTree && !audio && !sideCar && type == DT_REG) return;
  if (!forTree && sideCar && type == DT_REG) {
    listing.sideCars.insert(QByteArray(n));
    return;
  }
  struct stat target {};
  if (::fstatat(fd, n, &target, 0) != 0) return;  // gone meanwhile, or a dangling link
  if (S_ISDIR(target.st_mode)) {
    listing.entries.push_back({QByteArray(n), true, 0, true});
  } else if (S_ISREG(target.st_mode)) {
    if (forTree)
      listing.files.push_back(
          {QFile::decodeName(n),
           {qint64(target.st_size), qint64(target.st_mtim.tv_sec) * 1000 + target.st_mtim.tv_nsec / 1000000}});
    if (sideCar) listing.sideCars.insert(QByteArray(n));
    if (audio) listing.entries.push_back({QByteArray(n), false, static_cast<qint64>(target.st_size)});
  }
}

// Reads one folder's entries, sorted by name; none (logged, and added to
// `unreadable` when given) when it cannot be opened.
std::optional<Listing> listFolder(const QByteArray& folder, bool forTree, QStringList* unreadable) {
  DIR* dir = ::opendir(folder.constData());
  if (!dir) {
    Log::e(QStringLiteral("Cannot read folder, skipped: ") + QFile::decodeName(folder) + QStringLiteral(" (") +
           QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')'));
    if (unreadable) unreadable->append(QFile::decodeName(folder));
    return std::nullopt;
  }
  Listing listing;
  const int fd = ::dirfd(dir);
  while (dirent* e = ::readdir(dir)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    classify(fd, n, e->d_type, forTree, listing);
  }
  ::closedir(dir);
  // Byte order of UTF-8 names is code-point order.
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const Listing::Entry& a, const Listing::Entry& b) { return a.name < b.name; });
  return listing;
}

// The listed audio file at `bytes` with the side-cars found beside it; none
// (logged) when its name is not UTF-8.
std::optional<ListedFile> audioFile(const QByteArray& bytes, const Listing::Entry& e,
                                    const QSet<QByteArray>& sideCars) {
  if (!isUtf8(bytes)) {
    // Its name would not survive the trip through text: it could never be opened again.
    Log::e(QStringLiteral("File name is not valid UTF-8, skipped: ") + Log::escapeBytes(bytes));
    return std::nullopt;
  }
  ListedFile file{QFile::decodeName(bytes), e.size, true, 0};
  const qsizetype dot = e.name.lastIndexOf('.');
  // As removeFileExtension of the whole path.
  const QByteArray stem = dot >= 0 && dot < e.name.size() - 1 ? e.name.left(dot) : e.name;
  for (int i = 0; !sideCars.isEmpty() && i < int(std::size(kSideCarExtensions)); ++i) {
    const std::string_view ext = kSideCarExtensions[i];
    if (sideCars.contains(stem + '.' + QByteArray::fromRawData(ext.data(), qsizetype(ext.size()))))
      file.sideCars |= 1u << i;
  }
  return file;
}

struct Walker {
  const ListingOptions& options;
  std::vector<ListedFile> out;
  std::set<std::pair<dev_t, ino_t>> seen;

  // `key` and `canon` name the folder in options.tree (its path as the tree
  // keys it, its canonical path); unused without a tree. True when the
  // folder was listed.
  bool walk(const QByteArray& folder, const QString& key = {}, const QString& canon = {}) {
    if (options.stopped && options.stopped()) return false;
    const std::optional<struct stat> st = enter(folder);
    if (!st) return false;
    std::optional<Listing> listing = listFolder(folder, options.tree != nullptr, options.unreadable);
    if (!listing) return false;
    if (options.tree) record(key, canon, *st);
    if (folderListedHook()) folderListedHook()(QFile::decodeName(folder));
    visit(folder, key, canon, *listing);
    return true;
  }

  // The folder's own stat; none (logged) when it is gone or was reached
  // before (a link loop).
  std::optional<struct stat> enter(const QByteArray& folder) {
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0) {
      Log::e(QStringLiteral("Folder vanished during the scan: ") + QFile::decodeName(folder));
      return std::nullopt;
    }
    if (!seen.insert({st.st_dev, st.st_ino}).second) {
      Log::e(QStringLiteral("Folder reached twice (link loop), skipped: ") + QFile::decodeName(folder));
      return std::nullopt;
    }
    return st;
  }

  // Notes a listed folder in options.tree, before anything below it.
  void record(const QString& key, const QString& canon, const struct stat& st) {
    platform::ListedTree* const tree = options.tree;
    tree->canonicalSeen.insert(canon);
    tree->order << key;
    tree->canonical.insert(key, canon);
    // Read before the listing, as the watcher's own first listing reads it.
    tree->stamps.insert(key, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  }

  // Walks the sub-folders and takes the audio files of a listed folder, in
  // name order, reporting progress before each sub-folder and at the end.
  void visit(const QByteArray& folder, const QString& key, const QString& canon, Listing& listing) {
    platform::ListedTree* const tree = options.tree;
    platform::ListedTree::Folder listed;
    listed.files = platform::ListedTree::Files(std::move(listing.files));
    QByteArray prefix = folder;
    if (!prefix.endsWith('/')) prefix += '/';
    int added = 0;
    auto flush = [&] {
      if (added && options.onFolderListed) options.onFolderListed(added);
      added = 0;
    };
    for (const Listing::Entry& e : listing.entries) {
      if (!e.isDir) {
        if (std::optional<ListedFile> file = audioFile(prefix + e.name, e, listing.sideCars)) {
          out.push_back(std::move(*file));
          ++added;
        }
        continue;
      }
      flush();
      if (!tree) {
        walk(prefix + e.name);
        continue;
      }
      const QString name = QFile::decodeName(e.name);
      const QString sub = childPath(key, name);
      const QString subCanon = e.viaLink ? QFileInfo(sub).canonicalFilePath() : childPath(canon, name);
      // A loop or an unreadable folder gets no entry: its later removal is
      // then not reported as a folder of the watcher's.
      if (walk(prefix + e.name, sub, subCanon)) listed.folders.insert(name);
    }
    flush();
    if (tree) tree->folders.insert(key, std::move(listed));
  }
};

}  // namespace

std::vector<ListedFile> listAudioFiles(const QString& root, const std::function<void(int)>& onFolderListed) {
  return listAudioFiles(root, ListingOptions{onFolderListed, {}, nullptr});
}

std::vector<ListedFile> listAudioFiles(const QString& root, const ListingOptions& options) {
  Walker w{options, {}, {}};
  const QByteArray start = QFile::encodeName(pathWithoutTrailingSlash(root));
  if (options.tree) {
    options.tree->listedAt = platform::ListedTree::now();
    w.walk(start, root, QFileInfo(root).canonicalFilePath());
  } else {
    w.walk(start);
  }
  return std::move(w.out);
}

void setFolderListedHook(std::function<void(const QString& folder)> hook) { folderListedHook() = std::move(hook); }

}  // namespace scan_files
