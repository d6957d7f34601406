#include "foundation/cache_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace cache_file {

bool commit(QSaveFile& file) {
  // Not committed, the temporary file goes with the QSaveFile; its error
  // string keeps the reason.
  return file.flush() && file.commit();
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  static std::atomic<quint64> counter{0};
  // Unique per process and call, so parallel writers never share a temporary.
  const QString temp = path + QStringLiteral(".part-%1-%2").arg(::getpid()).arg(counter.fetch_add(1));
  QFile file(temp);
  // QFile::write only fills Qt's buffer: a full disk shows at the flush,
  // which close() would do without telling. The rename comes only after
  // every byte was handed to the system.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
    if (error) *error = file.errorString();
    file.close();
    QFile::remove(temp);
    return false;
  }
  file.close();
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(temp);
    return false;
  }
  return true;
}

namespace {

// Whether process `pid` still runs (and may be writing that file). A process
// of another user counts as running: we cannot tell, so its file stays.
bool processRuns(qint64 pid) {
  if (pid <= 0) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool digits(QStringView text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The writer's process id in a temporary file's name ("….part-<pid>-<n>"),
// -1 for any other name. Read by hand, not by a regular expression or a
// name filter (which Qt turns into one): this runs at every start, and
// nothing else there needs the regular expression engine.
qint64 writerOf(QStringView name) {
  static constexpr QStringView kMark = u".part-";
  const qsizetype mark = name.lastIndexOf(kMark);
  if (mark < 0) return -1;
  const QStringView tail = name.mid(mark + kMark.size());
  const qsizetype dash = tail.indexOf(u'-');
  if (dash < 0 || !digits(tail.first(dash)) || !digits(tail.mid(dash + 1))) return -1;
  return tail.first(dash).toLongLong();
}

}  // namespace

int removeLeftovers(const QString& folder) {
  int removed = 0;
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  for (const QString& name : names) {
    const qint64 writer = writerOf(name);
    if (writer < 0 || processRuns(writer)) continue;
    if (QFile::remove(QDir(folder).filePath(name))) ++removed;
  }
  return removed;
}

}  // namespace cache_file
