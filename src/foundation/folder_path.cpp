/*
 * Compares paths as text after trimming trailing slashes; the file system is not consulted.
 */
#include "foundation/folder_path.h"

QString pathWithoutTrailingSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

bool isInsideFolder(const QString& path, const QString& folder) {
  const QString f = pathWithoutTrailingSlash(folder);
  const QString p = pathWithoutTrailingSlash(path);
  if (f.isEmpty() || p.isEmpty()) return false;
  if (p == f) return true;
  if (f == QLatin1String("/")) return p.startsWith(QLatin1Char('/'));
  // p starts with f and differs from it, so it is longer and the index is valid.
  return p.startsWith(f) && p.at(f.size()) == QLatin1Char('/');
}
