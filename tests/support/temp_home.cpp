/*
 * Builds one temporary home per process and points the environment at it, so later lookups of
 * standard folders land inside. A function-local static owns the folder, which ties its removal to
 * normal process exit.
 */
#include "support/temp_home.h"

#include "support/fresh_profile.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <memory>

namespace lumo::test {
namespace {
std::unique_ptr<QTemporaryDir>& dir() {
  static std::unique_ptr<QTemporaryDir> d;
  return d;
}
}  // namespace

void TempHome::installProcessWide() {
  // A second call keeps the first folder, so paths already handed out stay valid.
  if (dir()) return;
  dir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumo-test-XXXXXX"));
  const QString root = dir()->path();
  for (const char* sub : {"Documents", ".config", ".local/share", ".cache", "runtime"}) {
    QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
  }
  // The XDG specification wants the runtime folder open to its owner alone (mode 0700).
  QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", root.toUtf8());
  qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/.config")).toUtf8());
  qputenv("XDG_DATA_HOME", (root + QStringLiteral("/.local/share")).toUtf8());
  qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/.cache")).toUtf8());
  qputenv("XDG_DOCUMENTS_DIR", (root + QStringLiteral("/Documents")).toUtf8());
  qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());
  // Qt's test mode would use its own folders instead of the XDG variables set above.
  QStandardPaths::setTestModeEnabled(false);
  pinInterfaceLanguage(root + QStringLiteral("/.config/lumo-music/settings.ini"));
}

// Until installProcessWide() has run, this is the home the environment names.
QString TempHome::home() { return dir() ? dir()->path() : QDir::homePath(); }
QString TempHome::documents() { return home() + QStringLiteral("/Documents"); }

QString sourcePath(const QString& relative) {
  // An empty variable counts as unset.
  const QByteArray root = qgetenv("LUMO_SOURCE_DIR");
  const QString base = root.isEmpty() ? QStringLiteral(LUMO_SOURCE_DIR_FALLBACK) : QString::fromUtf8(root);
  return base + QLatin1Char('/') + relative;
}

}  // namespace lumo::test
