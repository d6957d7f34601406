/*
 * Restores, stores and forgets a drive's account, and walks its folders to store the audio files
 * found. Both scans begin with startRun, which stops the previous scan, and pass the new Run down
 * the recursion. That shared Run carries the stop flag and the visited folders, and it is checked
 * again after awaits because a logout or another scan may have happened meanwhile. One scan puts
 * all files into the drive's own list, the other makes a track list per folder.
 */
#include "sources/cloud/cloud_drive.h"

#include "database/database_service.h"
#include "foundation/address.h"
#include "foundation/audio_names.h"
#include "foundation/log.h"
#include "sources/plugin_path.h"
#include "sources/plugin_switches.h"
#include "sources/source_service.h"

#include <QCoreApplication>
#include <QDateTime>

#include <utility>

QCoro::Task<> CloudDrive::init() {
  const QString name = values_.userSetting().get();
  if (name.isEmpty()) co_return;
  const std::optional<User> row = co_await Database::instance().getUser(values_.type, name);
  if (!row) co_return;
  // The client is made before the provider announces the account, so whoever reacts to the
  // provider finds a client.
  restore(*row);
  users().set(row);
}

QCoro::Task<> CloudDrive::logout() {
  stopScan();
  values_.userSetting().set(QString());
  values_.usedSetting().set(false);
  plugin_switches::refresh();
  pluginPathProvider().notifier().init();
  // The deletion is started here but awaited last, so the account and client are already gone from
  // memory while the database works.
  auto emptying = Database::instance().deleteCategory(ownList());
  users().set(std::nullopt);
  dropClient();
  co_await std::move(emptying);
}

QCoro::Task<User> CloudDrive::storeAccount(User entered, std::function<void()> useClient) {
  AppDatabase& db = Database::instance();
  const std::optional<User> stored = co_await db.getUser(values_.type, entered.username);
  User row = entered;
  row.type = toIndex(values_.type);
  // Logging in again keeps the music path chosen earlier for this account.
  row.musicPath = stored ? stored->musicPath : QStringLiteral("/");
  row.lastLogin = QDateTime::currentDateTime();
  if (stored) {
    row.id = stored->id;
    co_await db.updateUser(row);
  } else {
    row.id = -1;
    co_await db.insertUser(row);
  }
  // The provider holds the row as stored: its id (which the table assigns
  // to a new row) and its time in whole seconds, as a restore reads it.
  if (auto written = co_await db.getUser(values_.type, row.username)) row = *written;
  useClient();
  values_.userSetting().set(row.username);
  users().set(row);
  co_return row;
}

lumo::Seam<int>& CloudDrive::pageCap() {
  static lumo::Seam<int> cap(1000);
  return cap;
}

// The listing is tied to the run current at this moment, so a later scan does not affect its stop
// check. Without a run, only the page cap and repeated keys end it early.
CloudDrive::Pages::Pages(const CloudDrive& drive, QString folder)
    : drive_(drive.values_.name), folder_(std::move(folder)), run_(drive.running_) {}

bool CloudDrive::Pages::mayAsk() {
  if (run_ && run_->stopped) {
    Log::d(QStringLiteral("%1 listing of %2 ends: the scan was stopped").arg(drive_, folder_));
    return false;
  }
  // asked_ counts the pages already granted: with a cap of 1000 the 1000th call passes and the
  // 1001st throws. The stop check comes first, so a stopped scan ends quietly even at the cap.
  if (asked_ >= pageCap().get())
    throw SourceError(QStringLiteral("%1 listing of %2 stops: more than %3 pages (the server does not end it)")
                          .arg(drive_, folder_)
                          .arg(pageCap().get()));
  ++asked_;
  return true;
}

void CloudDrive::Pages::received(const QString& key) {
  // Empty pages carry no key; recording them would make a second one look like a repeat.
  if (key.isEmpty()) return;
  if (keys_.contains(key))
    throw SourceError(QStringLiteral("%1 listing of %2 stops: page %3 repeats an earlier page (\"%4\"); the server "
                                     "ignores the paging")
                          .arg(drive_, folder_)
                          .arg(asked_)
                          .arg(key));
  keys_.insert(key);
}

std::shared_ptr<CloudDrive::Run> CloudDrive::startRun() {
  stopScan();
  running_ = std::make_shared<Run>();
  return running_;
}

void CloudDrive::stopScan() {
  // Suspended scan steps hold their own pointer to the Run, so the flag must be set before the
  // pointer is dropped; a reset alone would leave them running.
  if (running_) running_->stopped = true;
  running_.reset();
}

// The chosen folder has depth 0, so depth 64 is still read and 65 is not. A refusal skips that
// folder only; the scan goes on with its siblings. The path is marked before its listing is
// requested, so a folder that contains itself is refused on the second meeting.
bool CloudDrive::mayRead(Run& run, const QString& path, int depth) const {
  if (depth > kMaxDepth) {
    Log::e(QStringLiteral("%1 scan stops at %2: deeper than %3 folders").arg(values_.name, path).arg(kMaxDepth));
    return false;
  }
  if (run.visited.contains(path)) {
    Log::e(QStringLiteral("%1 scan meets %2 a second time and skips it").arg(values_.name, path));
    return false;
  }
  run.visited.insert(path);
  return true;
}

QString CloudDrive::rootListName() const {
  return QCoreApplication::translate("Sources", values_.rootListName);
}

QString CloudDrive::listNameOf(const QString& path) const {
  const QString last = withoutTrailingSlash(path).section(QLatin1Char('/'), -1);
  if (last.isEmpty()) return rootListName();
  return audio_service::removeFileExtension(last);
}

QCoro::Task<> CloudDrive::scanItems(QString path) {
  auto run = startRun();
  auto walk = scanInto(run, path, 0);
  co_await std::move(walk);
}

QCoro::Task<std::optional<QString>> CloudDrive::chosenListName(QString path) { co_return listNameOf(path); }

QCoro::Task<> CloudDrive::scanTracklistItems(QString path) {
  // The run starts before the name is looked up, so a logout during the lookup already stops this
  // scan.
  auto run = startRun();
  auto naming = chosenListName(path);
  const std::optional<QString> name = co_await std::move(naming);
  auto walk = scanLists(run, path, 0, name);
  co_await std::move(walk);
}

// The audio files met one after another are stored together (one
// transaction), in their order, before the next folder is read.
QCoro::Task<> CloudDrive::scanInto(std::shared_ptr<Run> run, QString path, int depth) {
  if (run->stopped || !mayRead(*run, path, depth)) co_return;
  auto reading = scanListing(path);
  const QList<Entry> entries = co_await std::move(reading);
  AppDatabase& db = Database::instance();
  ScanItem& counter = scanItemProvider().notifier();
  QList<Audio> pending;
  for (const Entry& e : entries) {
    if (run->stopped) co_return;
    if (e.folder) {
      if (!pending.isEmpty()) {
        // The exchange leaves an empty list to go on filling. For a.mp3, a folder, then b.mp3, the
        // first is stored, then the folder's files, then the last.
        auto storing = db.insertItems(ownList(), std::exchange(pending, {}));
        co_await std::move(storing);
        // A logout during the write empties the drive's own list; going on would fill it again.
        if (run->stopped) co_return;
      }
      auto sub = scanInto(run, e.path, depth + 1);
      co_await std::move(sub);
      continue;
    }
    if (!audio_service::isAudioFile(e.name)) continue;
    counter.increment();
    pending.append(e.track());
  }
  if (!pending.isEmpty() && !run->stopped) {
    auto storing = db.insertItems(ownList(), std::move(pending));
    co_await std::move(storing);
  }
}

// A folder's own tracks are gathered over the whole listing and stored after its subfolders, so
// the deepest lists are created first. A stop before that point discards the gathered tracks.
QCoro::Task<> CloudDrive::scanLists(std::shared_ptr<Run> run, QString path, int depth,
                                     std::optional<QString> listName) {
  if (run->stopped || !mayRead(*run, path, depth)) co_return;
  auto reading = scanListing(path);
  const QList<Entry> entries = co_await std::move(reading);
  QList<Audio> tracks;
  for (const Entry& e : entries) {
    if (run->stopped) co_return;
    if (e.folder) {
      auto sub = scanLists(run, e.path, depth + 1, subfolderListName(e));
      co_await std::move(sub);
    } else if (audio_service::isAudioFile(e.name)) {
      tracks.append(e.track());
    }
  }
  if (tracks.isEmpty() || run->stopped) co_return;
  // Checked only once there are tracks to store, so an unnamed folder holding nothing but
  // subfolders passes.
  if (!listName)
    throw SourceError(QStringLiteral("%1 cannot name the track list of %2").arg(values_.name, path));
  auto storing = Database::instance().insertCategory(*listName, std::move(tracks));
  co_await std::move(storing);
}
