/*
 * Keeps a track's lyric as one file whose extension tells the format. storeLyric writes the new
 * file and then removes those with the other extensions; holdsExactly checks for that same end
 * state, so a caller can skip a needless write.
 */
#include "services/lyric_cache.h"

#include "common/utils/log.h"

#include <QFile>
#include "services/cache_file.h"

namespace lyric_cache {
namespace {

// Both functions below rely on this list to find leftovers, so a new lyric format must be added
// here.
const QString kExtensions[] = {QStringLiteral(".lrc"), QStringLiteral(".qrc"), QStringLiteral(".krc")};

// Any folder part and final extension of the name are dropped: the name is
// a hash, never a path of ours to follow.
QString cleanName(const QString& name) {
  // For example, "x/y\123.lrc" becomes "y\123.lrc", then "123.lrc", then "123". A dot in first
  // place is kept, so ".lrc" stays whole.
  QString n = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  n = n.mid(n.lastIndexOf(QLatin1Char('\\')) + 1);
  const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) n.truncate(dot);
  return n;
}

}  // namespace

bool storeLyric(const QString& folder, const QString& name, const QString& text, const QString& extension) {
  const QString base = folder + QLatin1Char('/') + cleanName(name);
  if (cleanName(name).isEmpty() || folder.isEmpty()) {
    Log::e(QStringLiteral("Lyric cache: no folder or name for ") + name);
    return false;
  }
  QString error;
  if (!cache_file::writeAtomically(base + extension, text.toUtf8(), &error)) {
    Log::e(QStringLiteral("Lyric cache: cannot write ") + base + extension + QStringLiteral(": ") + error);
    return false;
  }
  // Removal comes after the write, so a failed write leaves the older lyric in place.
  for (const QString& other : kExtensions) {
    if (other == extension) continue;
    const QString path = base + other;
    if (QFile::exists(path) && !QFile::remove(path)) {
      Log::e(QStringLiteral("Lyric cache: cannot remove ") + path);
      return false;
    }
  }
  return true;
}

bool holdsExactly(const QString& folder, const QString& name, const QString& text, const QString& extension) {
  const QString base = folder + QLatin1Char('/') + cleanName(name);
  for (const QString& other : kExtensions) {
    if (other != extension && QFile::exists(base + other)) return false;
  }
  QFile f(base + extension);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray wanted = text.toUtf8();
  // Comparing sizes first avoids reading a file that cannot match.
  if (f.size() != wanted.size()) return false;
  return f.readAll() == wanted;
}

}  // namespace lyric_cache
