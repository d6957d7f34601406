#include "foundation/cache_file.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace cache_file {

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  static std::atomic<quint64> counter{0};
  // Unique per process and call, so parallel writers never share a temporary.
  const QString temp = path + QStringLiteral(".part-%1-%2").arg(::getpid()).arg(counter.fetch_add(1));
  QFile file(temp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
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

}  // namespace cache_file
