#include "library/cache_folder.h"

#include "foundation/log.h"
#include "platform/documents_folder.h"

#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QtConcurrent>

namespace cache_folder {

namespace {

constexpr auto kEverything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

QString cleanAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// `ancestor` is `path` or one of the folders above it.
bool contains(const QString& ancestor, const QString& path) {
  if (ancestor == path) return true;
  const QString prefix = ancestor.endsWith(QLatin1Char('/')) ? ancestor : ancestor + QLatin1Char('/');
  return path.startsWith(prefix);
}

}  // namespace

DirectorySize measure(const QString& folder) {
  const QFileInfo root(folder);
  if (folder.isEmpty() || !root.isDir()) return {};
  DirectorySize size;
  size.entries = static_cast<int>(QDir(folder).entryList(kEverything).size());
  // Without FollowSymlinks the walk does not descend into linked folders;
  // linked files are skipped below, so nothing outside the folder counts.
  QDirIterator it(folder, kEverything, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isSymLink() || !info.isFile()) continue;
    size.bytes += info.size();
  }
  return size;
}

QCoro::Task<DirectorySize> getDirectorySize(QString folder) {
  auto work = [folder] { return measure(folder); };
  QFuture<DirectorySize> future = QtConcurrent::run(work);
  co_return co_await future;
}

QString refusalOf(const QString& folder) {
  if (folder.trimmed().isEmpty()) return QStringLiteral("no folder is set");
  const QString path = cleanAbsolute(folder);
  if (QFileInfo(folder).isSymLink()) return QStringLiteral("it is a link");
  QStringList precious{QDir::rootPath(), cleanAbsolute(QDir::homePath())};
  const QString documents = platform::documentsPath();
  if (!documents.isEmpty()) precious.append(cleanAbsolute(documents));
  for (const QString& p : precious)
    if (contains(path, p)) return QStringLiteral("it holds %1").arg(p);
  return {};
}

namespace {

bool refused(const QString& folder) {
  const QString why = refusalOf(folder);
  if (!why.isEmpty()) Log::e(QStringLiteral("not clearing the video folder %1: %2").arg(folder, why));
  return !why.isEmpty();
}

// Touches nothing but the file system: safe on any thread.
bool deleteFolder(const QString& folder) {
  if (!QFileInfo::exists(folder)) return true;
  // removeRecursively deletes links themselves and never descends through them.
  return QDir(folder).removeRecursively();
}

bool told(const QString& folder, bool deleted) {
  if (!deleted) Log::e(QStringLiteral("the video folder %1 was not deleted completely").arg(folder));
  return deleted;
}

}  // namespace

bool clearVideoFolder(const QString& folder) {
  if (refused(folder)) return false;
  return told(folder, deleteFolder(folder));
}

QCoro::Task<bool> clearVideoFolderOnWorker(QString folder) {
  // The refusal reads the documents folder's seam: on this thread.
  if (refused(folder)) co_return false;
  auto work = [folder] { return deleteFolder(folder); };
  QFuture<bool> future = QtConcurrent::run(work);
  const bool deleted = co_await future;
  co_return told(folder, deleted);
}

QString gigabytes(qint64 bytes) {
  return QString::number(double(bytes) / 1024 / 1024 / 1024, 'f', 2) + QStringLiteral("GB");
}

}  // namespace cache_folder
