#include "library/local_paths.h"

#include "foundation/folder_path.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "library/audio_service.h"
#include "library/library_state.h"
#include "database/database_service.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QtConcurrent>
#include <QTimer>

#include <utility>

namespace {

int& settleMs() {
  static int ms = 1000;
  return ms;
}

QString lastComponent(const QString& path) {
  const QString p = pathWithoutTrailingSlash(path);
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// Database writes that nobody waits for: failures are logged here.
QCoro::Task<> deleteTracksBelow(QString path) {
  try {
    co_await library::database().deleteByPath(path);
  } catch (const DatabaseError& e) {
    Log::e(QStringLiteral("Cannot remove the tracks of ") + path + QStringLiteral(": ") + e.message());
  }
}

// A burst of new files goes through the scan's pipeline in one job: its
// bounded readers and batched inserts cost a fraction of one import per file.
QCoro::Task<> importFiles(QPointer<WatchItem> item, QStringList paths) {
  co_await audio_service::importFiles(paths);
  if (!item) co_return;
  for (const QString& path : std::as_const(paths)) Q_EMIT item->handled(QStringLiteral("add"), path);
}

QCoro::Task<> removeFile(QPointer<WatchItem> item, QString path) {
  co_await deleteTracksBelow(path);
  if (item) Q_EMIT item->handled(QStringLiteral("remove"), path);
}

// The scan's walk is the watcher's first listing: a file that came before
// the walk reached its folder is in the scan's listing (and the watcher's,
// as old), one that comes after it is the watcher's (its folder's stamp
// changed since, or its watch reports it).
QCoro::Task<> reconcileFolder(QPointer<WatchItem> item, QString path) {
  std::function<void(platform::ListedTree&&)> handOver = [item](platform::ListedTree&& tree) {
    if (item && item->watcher()) item->watcher()->adoptFirstListing(std::move(tree));
  };
  auto scan = audio_service::scanAudios(path, std::move(handOver));
  co_await std::move(scan);
  if (item) Q_EMIT item->reconciled();
}

}  // namespace

// ---------------------------------------------------------------------------
// AudioPath

AudioPath AudioPath::copyWith(std::optional<QString> newName, std::optional<bool> newShow) const {
  return AudioPath{path, newName.value_or(name), newShow.value_or(show)};
}

QString AudioPath::toString() const {
  // Written by hand: the key order is part of the stored form, and
  // QJsonObject would sort the keys.
  auto text = [](const QString& s) {
    const QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));  // drop the array brackets
  };
  return QStringLiteral("{\"path\":") + text(path) + QStringLiteral(",\"name\":") + text(name) +
         QStringLiteral(",\"show\":") + (show ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('}');
}

std::optional<AudioPath> AudioPath::fromJson(const QString& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue path = o.value(QStringLiteral("path"));
  const QJsonValue name = o.value(QStringLiteral("name"));
  const QJsonValue show = o.value(QStringLiteral("show"));
  if (!path.isString() || !name.isString() || !show.isBool()) return std::nullopt;
  return AudioPath{path.toString(), name.toString(), show.toBool()};
}

QList<AudioPath> storedLocalPaths() {
  const QString stored = sLocalPaths().get();
  QList<AudioPath> out;
  if (stored.isEmpty()) return out;
  for (const QString& piece : stored.split(QLatin1String(kLocalPathsSeparator))) {
    if (auto entry = AudioPath::fromJson(piece)) {
      out.append(*entry);
    } else {
      Log::e(QStringLiteral("Stored music folder entry is not valid, skipped: ") + piece.left(200));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// LocalPaths

LocalPaths::LocalPaths() : lumo::StateNotifier<QList<AudioPath>>(storedLocalPaths()) {}

QStringList LocalPaths::audioPaths() const {
  QStringList out;
  for (const auto& e : state()) out << e.toString();
  return out;
}

void LocalPaths::add(const QString& path) {
  Log::d(QStringLiteral("add local path: ") + path);
  if (path.contains(QLatin1String(kLocalPathsSeparator))) {
    // The stored form cannot hold it: the saved list would break apart.
    Log::e(QStringLiteral("A music folder whose path holds the text *oongosfdy* cannot be stored: ") + path);
    return;
  }
  for (const auto& e : state()) {
    if (isInsideFolder(path, e.path)) {
      // Already covered by a listed folder: choosing it again brings the
      // library up to date with it (an import that was cut short, say).
      audio_service::scanAudios(path);  // not awaited
      return;
    }
  }
  const AudioPath entry{path, lastComponent(path), true};
  QList<AudioPath> next;
  for (const auto& e : state()) {
    if (isInsideFolder(e.path, path)) {
      // The new folder covers this one: its watcher goes, its tracks stay.
      watchersProvider().notifier().deletePath(e.path);
      continue;
    }
    next.append(e);
  }
  next.append(entry);
  setState(next);
  // Its watcher scans it, the scan's walk being its first listing (WatchItem).
  watchersProvider().notifier().add(path);
  sync(entry, true);
}

void LocalPaths::deleteAt(int index) {
  if (index < 0 || index >= state().size()) return;
  const AudioPath entry = state().at(index);
  QList<AudioPath> next = state();
  next.removeAt(index);
  setState(next);
  watchersProvider().notifier().deletePath(entry.path);
  // Its scan and imports stop first, so nothing of the folder is stored
  // after its tracks are deleted.
  audio_service::stopImportsBelow(entry.path);
  deleteTracksBelow(entry.path);  // not awaited
  if (const PlayingFileHooks& hooks = *playingFileHooks(); hooks.currentFile && hooks.stop) {
    const auto playing = hooks.currentFile();
    if (playing && !playing->isEmpty() && isInsideFolder(*playing, entry.path)) hooks.stop();
  }
  sync(entry);
}

void LocalPaths::rename(int index, const QString& name) {
  if (index < 0 || index >= state().size()) return;
  const AudioPath old = state().at(index);
  QList<AudioPath> next = state();
  next[index] = old.copyWith(name);
  setState(next);
  sync(old);
}

void LocalPaths::toggle(int index) {
  if (index < 0 || index >= state().size()) return;
  const AudioPath old = state().at(index);
  QList<AudioPath> next = state();
  next[index] = old.copyWith(std::nullopt, !old.show);
  setState(next);
  if (old.show) {
    sync(old);  // hidden now: the chosen folder may have to move
  } else {
    save();  // shown again: saved too, so it survives a rebuild
  }
}

void LocalPaths::save() {
  const QString text = audioPaths().join(QLatin1String(kLocalPathsSeparator));
  sLocalPaths().set(text);
  Log::d(QStringLiteral("localPaths saved: ") + text);
}

void LocalPaths::sync(const AudioPath& entry, bool add) {
  save();
  auto& tab = pathTabProvider();
  auto& chosen = pathChooseProvider();
  if (!add && isInsideFolder(chosen.read(), entry.path)) {
    if (state().isEmpty()) {
      tab.set(QString());
    } else {
      tab.set(state().first().name);
      chosen.set(state().first().path);
    }
    return;
  }
  if (!tab.read().isEmpty()) return;
  tab.set(entry.name);
  chosen.set(entry.path);
}

// ---------------------------------------------------------------------------
// Watchers

void setWatchSettleMs(int ms) { settleMs() = ms; }
lumo::Seam<PlayingFileHooks>& playingFileHooks() {
  static lumo::Seam<PlayingFileHooks> hooks;
  return hooks;
}

WatchItem::WatchItem(QString path, int settle)
    : path_(std::move(path)),
      watcher_(std::make_unique<platform::DirectoryWatcher>(path_, settle, nullptr,
                                                            platform::DirectoryWatcher::FirstListing::given)) {
  connect(watcher_.get(), &platform::DirectoryWatcher::added, this, &WatchItem::onAdded);
  connect(watcher_.get(), &platform::DirectoryWatcher::removed, this, &WatchItem::onRemoved);
  // Adding a folder walks it once: the scan's walk is the watcher's first
  // listing, so the tag reads start without waiting for a listing of its own.
  if (watcher_->isWatching()) reconcileFolder(QPointer<WatchItem>(this), path_);  // not awaited
}

WatchItem::~WatchItem() = default;

void WatchItem::stop() {
  arrived_.clear();  // a folder no longer watched imports nothing more
  if (!watcher_) return;
  watcher_->disconnect(this);
  watcher_.reset();
  // Its picture of the tree (every folder and file) is gone.
  audio_service::returnFreeMemorySoon();
}

void WatchItem::onAdded(const QString& path) {
  Log::d(QStringLiteral("File added: ") + path);
  if (!audio_service::isAudioFile(path)) {
    Q_EMIT handled(QStringLiteral("add"), path);
    return;
  }
  // The watcher reports every file that settled in one pass, one after the
  // other: gather them and import them together once the pass is over.
  if (arrived_.isEmpty()) QTimer::singleShot(0, this, &WatchItem::importArrived);
  arrived_.append(path);
}

void WatchItem::importArrived() {
  importFiles(QPointer<WatchItem>(this), std::exchange(arrived_, {}));  // not awaited
}

void WatchItem::onRemoved(const QString& path) {
  Log::d(QStringLiteral("File removed: ") + path);
  removeFile(QPointer<WatchItem>(this), path);  // not awaited
}

void startWatchingFolders() {
  QStringList watched;
  for (const auto& item : watchersProvider().read()) watched << item->path();
  Log::d(QStringLiteral("在监听文件夹：[%1]").arg(watched.join(QStringLiteral(", "))));
}

namespace {
bool& watchersMade() {
  static bool made = false;
  return made;
}
}  // namespace

void rescanWatchedFolders() {
  if (!watchersMade()) return;
  for (const auto& item : watchersProvider().read()) {
    if (item->isWatching()) audio_service::scanAudios(item->path());  // not awaited
  }
}

Watchers::Watchers() {
  watchersMade() = true;
  QList<std::shared_ptr<WatchItem>> items;
  for (const auto& entry : storedLocalPaths()) {
    if (!QFileInfo(entry.path).isDir()) {
      Log::e(QStringLiteral("Music folder is missing, not watched: ") + entry.path);
      continue;
    }
    items.append(std::make_shared<WatchItem>(entry.path, settleMs()));
  }
  setState(items);
}

void Watchers::add(const QString& path) {
  for (const auto& item : state()) {
    if (item->path() == path) return;
  }
  auto next = state();
  next.append(std::make_shared<WatchItem>(path, settleMs()));
  setState(next);
}

void Watchers::deletePath(const QString& path) {
  if (state().isEmpty()) return;
  QList<std::shared_ptr<WatchItem>> next;
  bool stopped = false;
  for (const auto& item : state()) {
    if (item->path() == path) {
      if (!stopped) item->stop();
      stopped = true;
      continue;
    }
    next.append(item);
  }
  setState(next);
}

// ---------------------------------------------------------------------------
// Browsing the chosen folder

LocalBrowseItems listLocalFolder(const QString& folder) {
  LocalBrowseItems out;
  out.folder = folder;
  if (folder.isEmpty()) return out;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& e : entries) {
    if (e.isDir()) {
      out.dirs.append(Dir{e.fileName(), e.filePath()});
    } else if (audio_service::hasAudioExtension(e.filePath())) {
      out.musics.append(Music{e.fileName(), e.filePath()});
    }
  }
  return out;
}

LocalBrowse::LocalBrowse() : context_(std::make_unique<QObject>()) {
  pathChooseProvider().watch(context_.get(), [this](const QString& folder) { list(folder); });
  list(pathChooseProvider().read());
}

LocalBrowse::~LocalBrowse() = default;

void LocalBrowse::list(const QString& folder) {
  const int generation = ++generation_;
  setState(std::nullopt);
  auto* watcher = new QFutureWatcher<LocalBrowseItems>(context_.get());
  QObject::connect(watcher, &QFutureWatcherBase::finished, context_.get(), [this, watcher, generation] {
    // A newer choice may have overtaken this listing.
    if (generation == generation_) setState(watcher->result());
    watcher->deleteLater();
  });
  watcher->setFuture(QtConcurrent::run([folder] { return listLocalFolder(folder); }));
}

// ---------------------------------------------------------------------------
// Providers

lumo::Provider<LocalPaths>& localPathsProvider() {
  static lumo::Provider<LocalPaths> p([] { return std::make_unique<LocalPaths>(); }, lumo::Disposal::autoDispose);
  return p;
}

lumo::Provider<Watchers>& watchersProvider() {
  static lumo::Provider<Watchers> p([] { return std::make_unique<Watchers>(); });
  return p;
}

lumo::StateProvider<QString>& pathChooseProvider() {
  static lumo::StateProvider<QString> p([] {
    const auto stored = storedLocalPaths();
    return stored.isEmpty() ? QString() : stored.first().path;
  });
  return p;
}

lumo::StateProvider<QString>& pathTabProvider() {
  static lumo::StateProvider<QString> p([] {
    const auto stored = storedLocalPaths();
    return stored.isEmpty() ? QString() : stored.first().name;
  });
  return p;
}

lumo::Provider<LocalBrowse>& localBrowseItemsProvider() {
  static lumo::Provider<LocalBrowse> p([] { return std::make_unique<LocalBrowse>(); }, lumo::Disposal::autoDispose);
  return p;
}
