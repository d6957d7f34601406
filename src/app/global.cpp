/*
 * Runs start-up in two phases over one table of replaceable steps: init prepares the settings and
 * the data folders, and startRequests later begins the network calls. The key removal and the
 * folder settings use the settings store, so they come after sharedInit.
 */
#include "app/global.h"

#include "foundation/language.h"

#include "ui/kit/control_kit/typography.h"

#include "foundation/http.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "platform/documents_folder.h"
#include "foundation/unattended.h"
#include "sources/online/bilibili_service.h"
#include "sources/online/online_start.h"

#include <QDir>

namespace Global {

const char* const kUpdateReminderKeys[3] = {"userIgnoredVersion", "lastTimeAlerted", "lastVersionAlerted"};

namespace {

void ensureFolder(const QString& path) {
  if (QDir(path).exists()) return;
  if (!QDir().mkpath(path)) Log::e("start-up: cannot create folder", path);
}

}  // namespace

Steps& steps() {
  // The entries fill the fields of Steps by position and all have the same type, so a swapped pair
  // would still compile. The object is built at the first call and then shared, so a replaced step
  // stays replaced.
  static Steps s{
      [] { Http::init(); },
      [] { Shared::init(); },
      [] { lumo::unattended(bilibili_service::getCookie(), QStringLiteral("Bilibili device identifiers")); },
      [] { netease_service::checkPermission(); },
      [] { initTextTheme(); },
  };
  return s;
}

void initTextTheme() { Typography::init(); }

QString downloadFolderFor(const QString& documents) {
  QString base = documents;
  // The slash is part of the match: "/data/MyDocuments" stays whole and gives
  // "/data/MyDocuments/Downloads".
  static const QString tail = QStringLiteral("/Documents");
  if (base.endsWith(tail)) base.chop(tail.size());
  return base + QStringLiteral("/Downloads");
}

void init() {
  Steps& s = steps();
  s.httpInit();
  s.sharedInit();
  for (const char* key : kUpdateReminderKeys) Shared::remove(QString::fromLatin1(key));
  // Before any widget exists, so the first frame is already in the chosen language.
  language::startUp();
  s.textTheme();

  const QString documents = platform::documentsPath();
  // A stored choice is kept, and its folder is not created here if it has gone missing.
  if (sDownloadPath().get().isEmpty()) {
    const QString downloads = downloadFolderFor(documents);
    sDownloadPath().set(downloads);
    ensureFolder(downloads);
  }
  // The reference member lets the loop below write the real settings through a const array.
  const struct {
    ReadWriteValue<QString>& setting;
    const char* name;
  } folders[] = {{sImagePath(), "covers"}, {sVideoPath(), "videos"}, {sLyricPath(), "lyrics"}};
  for (const auto& f : folders) {
    const QString path = documents + QLatin1Char('/') + QLatin1String(f.name);
    f.setting.set(path);
    ensureFolder(path);
  }
  Shared::sync();
}

void startRequests() {
  // Both requests run on their own; start-up neither waits for nor sees them.
  Steps& s = steps();
  s.getCookie();
  s.checkPermission();
}

}  // namespace Global
