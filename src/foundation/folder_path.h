#pragma once

// Whether a path lies in a folder, by whole path components: "/a/Music2" is
// not inside "/a/Music". Trailing slashes do not count; a folder is inside
// itself. The one rule for the folder list, the watchers and the removal of
// a folder's tracks.

#include <QString>

bool isInsideFolder(const QString& path, const QString& folder);

// `path` without trailing slashes, but the root "/" stays "/".
// "/a/Music//" → "/a/Music", "//" → "/".
QString pathWithoutTrailingSlash(QString path);
