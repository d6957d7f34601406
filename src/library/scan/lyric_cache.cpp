#include "library/scan/lyric_cache.h"

#include "lyrics/lyric_service.h"

#include <QDir>
#include <QFile>

namespace lyric_cache {

bool storeLyric(const QString& folder, const QString& name, const QString& text, const QString& extension) {
  return lyric_service::replaceCacheFile(folder, name, text.toUtf8(), extension, lyric_service::Flush::no);
}

bool holdsExactly(const QString& folder, const QString& name, const QString& text, const QString& extension) {
  const QString stem = lyric_service::cacheName(name);
  if (folder.isEmpty() || stem.isEmpty()) return false;
  const QString base = QDir(folder).filePath(stem);
  for (const QString& other : {QStringLiteral(".lrc"), QStringLiteral(".qrc"), QStringLiteral(".krc")}) {
    if (other != extension && QFile::exists(base + other)) return false;
  }
  QFile f(base + extension);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray wanted = text.toUtf8();
  if (f.size() != wanted.size()) return false;
  return f.readAll() == wanted;
}

}  // namespace lyric_cache
