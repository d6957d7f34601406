#include "foundation/folder_path.h"

namespace {

QStringView withoutTrailingSlash(QStringView p) {
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

}  // namespace

bool isInsideFolder(const QString& path, const QString& folder) {
  const QStringView f = withoutTrailingSlash(folder);
  const QStringView p = withoutTrailingSlash(path);
  if (f.isEmpty() || p.isEmpty()) return false;
  if (p == f) return true;
  if (f == QLatin1String("/")) return p.startsWith(QLatin1Char('/'));
  return p.startsWith(f) && p.at(f.size()) == QLatin1Char('/');
}
