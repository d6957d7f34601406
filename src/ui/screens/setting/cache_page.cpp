/*
 * Shows the cache and download settings from one shared `Cache` object and sends every edit back
 * through its setters. A setter changes a field, flips the state so that `build` makes the rows
 * again, and writes to storage if the value is a stored one. Opening the page also starts
 * `measure`, which reports through the same setters, or straight to storage once the state object
 * has gone. Clearing runs from the confirm dialog into `clearAndRestart`, whose steps depend on
 * their order and end the process.
 */
#include "ui/screens/setting/cache_page.h"

#include "foundation/log.h"
#include "foundation/storage.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/shared/widgets/size_ex.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/menu.h"
#include "ui/kit/material/switch.h"
#include "ui/kit/material/text.h"
#include "ui/screens/setting/confirm_dialog.h"
#include "ui/screens/setting/setting_components.h"
#include "ui/platform/folder_chooser.h"
#include "platform/process_control.h"
#include "platform/url_opener.h"
#include "library/cache_folder.h"
#include "database/database_service.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

// The bool given to the base has no meaning of its own; it is there to be flipped. An empty stored
// path becomes "/" in this object only and is not written back.
Cache::Cache()
    : StateNotifier(false),
      autoCache(sAutoCache().get()),
      cacheSize(sCacheSize().get()),
      downloadPath(sDownloadPath().get().isEmpty() ? QStringLiteral("/") : sDownloadPath().get()) {}

void Cache::toggleAutoCache() {
  autoCache = !autoCache;
  // The field has to be set before this call, as a rebuild set off by the flip reads the fields.
  flip();
  sAutoCache().set(autoCache);
}

void Cache::setCacheSize(qint64 bytes) {
  cacheSize = bytes;
  flip();
  sCacheSize().set(bytes);
}

// Held in memory only, so the count is 0 until `measure` reports.
void Cache::setCachedSongs(int count) {
  cachedSongs = count;
  flip();
}

void Cache::setDownloadPath(const QString& folder) {
  downloadPath = folder;
  flip();
  sDownloadPath().set(folder);
}

// `index` is a position in `downloadQualities()`. It is not stored, so a new `Cache` starts at 0
// again.
void Cache::setDownloadQuality(int index) {
  downloadQuality = index;
  flip();
}

lumo::Provider<Cache>& cacheProvider() {
  // The state goes once nothing uses it any more, which is why `measure` asks `exists()` after its
  // wait.
  static lumo::Provider<Cache> p([] { return std::make_unique<Cache>(); }, lumo::Disposal::autoDispose);
  return p;
}

QString CachePage::clearTitle() { return QCoreApplication::translate("Settings", "是否确认清除缓存？"); }
QString CachePage::clearMessage() {
  return QCoreApplication::translate("Settings", "音乐库（歌单、收藏和账号）也会一并删除，随后程序将重新启动。");
}

namespace cache_page {

// Translated on each call, so the texts follow the current language. The order must stay the same
// in all uses, because the choice is kept as an index: 1 is "流畅".
QStringList downloadQualities() {
  return {QCoreApplication::translate("Settings", "高品质"), QCoreApplication::translate("Settings", "流畅"),
          QCoreApplication::translate("Settings", "清晰")};
}

QCoro::Task<> measure() {
  const auto size = co_await cache_folder::getDirectorySize(sVideoPath().get());
  // The page may have gone meanwhile: the size is stored all the same.
  if (!cacheProvider().exists()) {
    // Written directly, as there is no state object left to update. The entry count is dropped
    // here because it has no stored form.
    sCacheSize().set(size.bytes);
    co_return;
  }
  cacheProvider().notifier().setCacheSize(size.bytes);
  // The song count shown is the number of entries found in the folder.
  cacheProvider().notifier().setCachedSongs(size.entries);
}

QCoro::Task<> clearAndRestart() {
  auto clearing = cache_folder::clearVideoFolderOnWorker(sVideoPath().get());
  co_await std::move(clearing);
  // The setter also writes the 0 to storage, so the program starts again with an empty cache size
  // and not the old one.
  cacheProvider().notifier().setCacheSize(0);
  cacheProvider().notifier().setCachedSongs(0);
  co_await closeAndCleanDatabase();
  // Comes after the size was set to 0 and before the process ends, so that the new value is not
  // lost with the exit.
  Shared::sync();
  play_service::disposePlayer();
  auto& process = platform::processControl();
  // A failed start is logged and nothing more: this process still ends with 0.
  if (!process.start(process.executablePath(), process.arguments()))
    Log::e(QStringLiteral("could not start %1 again").arg(process.executablePath()));
  process.exit(0);
}

}  // namespace cache_page

namespace {

kit::Text* subtitle(const QString& text, const QString& name) {
  auto* t = new kit::Text(text, TextStyles::settingSubTitle());
  t->setObjectName(name);
  return t;
}

void openClearDialog(QWidget* context) {
  auto* dialog = new ConfirmDialog(context, CachePage::clearTitle(), CachePage::clearMessage(), [] {
    // The dialog stays until the process ends; a second tap meanwhile does nothing.
    static bool clearing = false;
    if (clearing) return;
    clearing = true;
    // The returned task is not kept; the coroutine carries on from the event loop after this
    // callback has returned.
    cache_page::clearAndRestart();
  });
  dialog->setObjectName(QStringLiteral("clearDialog"));
}

QWidget* build(lumo::Ref& ref) {
  ref.watch(cacheProvider());
  // Watched because the corners below come from `luRadius()`: a new radius makes the rows again.
  ref.watch(radiusWidtProvider());
  // Read only while the rows are being built. The callbacks fetch the notifier through the
  // provider again instead of holding this reference.
  Cache& c = cacheProvider().notifier();
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The new value passed by the switch is ignored. The switch was built from `autoCache`, so
  // toggling that field arrives at the same value.
  auto* autoSwitch = new kit::Switch(c.autoCache, [](bool) { cacheProvider().notifier().toggleAutoCache(); });
  autoSwitch->setObjectName(QStringLiteral("autoCacheSwitch"));
  column->addWidget(setting::menuLeading(QT_TRANSLATE_NOOP("Settings", "自动缓存"), {nullptr, autoSwitch}));
  column->addWidget(
      setting::menuLeading(QT_TRANSLATE_NOOP("Settings", "缓存大小"),
                           {nullptr, subtitle(cache_folder::gigabytes(c.cacheSize), QStringLiteral("cacheSize"))}));
  column->addWidget(setting::menuLeading(
      QT_TRANSLATE_NOOP("Settings", "已缓存歌曲"),
      {nullptr,
       subtitle(QCoreApplication::translate("Settings", "%1首").arg(c.cachedSongs), QStringLiteral("cachedSongs"))}));
  // The dialog opens over the window of the button that asked for it.
  auto self = std::make_shared<QPointer<QWidget>>();
  // The callback needs the button that is still being created here, so it captures the shared
  // holder, which is filled right after. The `QPointer` inside turns null when a rebuild deletes
  // the button, and the callback then does nothing.
  auto* clear = setting::simpleButton(
      QCoreApplication::translate("Settings", "清理"),
      [self] {
        if (*self) openClearDialog(*self);
      },
      QStringLiteral("clearButton"));
  *self = clear;
  column->addWidget(setting::menuLeading(QT_TRANSLATE_NOOP("Settings", "清理缓存"), {SizeEx::hSpace(4), clear}));

  // The path is copied into the callback, so a tap opens the folder whose name the link shows.
  auto* link = kit::Button::link(
      c.downloadPath, [path = c.downloadPath] { platform::openFolder(path); }, luRadius() / 4);
  link->setObjectName(QStringLiteral("downloadPathLink"));
  auto* change = setting::simpleButton(
      QCoreApplication::translate("Settings", "更改"),
      [] {
        // No folder chosen means an empty optional, and the old path stays.
        if (const auto folder = platform::chooseFolder(nullptr)) cacheProvider().notifier().setDownloadPath(*folder);
      },
      QStringLiteral("changeDownloadPath"));
  column->addWidget(
      setting::menuLeading(QT_TRANSLATE_NOOP("Settings", "下载路径"), {SizeEx::hSpace(4), link, nullptr, change}));

  const double r = luRadius() / 2;
  auto* quality = kit::Button::dropdown(
      cache_page::downloadQualities(), c.downloadQuality,
      [](const QString& text) {
        // The drop-down reports the chosen text, which is turned back into its position: "流畅"
        // gives 1 in Chinese.
        cacheProvider().notifier().setDownloadQuality(static_cast<int>(cache_page::downloadQualities().indexOf(text)));
      },
      r, r);
  quality->setObjectName(QStringLiteral("downloadQuality"));
  quality->setFixedWidth(120);
  column->addWidget(setting::menuLeading(QT_TRANSLATE_NOOP("Settings", "下载音质"), {nullptr, quality}));
  column->addWidget(
      setting::menuLeading(QT_TRANSLATE_NOOP("Settings", "已下载歌曲"),
                           {nullptr, subtitle(QCoreApplication::translate("Settings", "%1首").arg(c.downloadedSongs),
                                              QStringLiteral("downloadedSongs"))}));
  return rows;
}

}  // namespace

CachePage::CachePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CachePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(setting::scrollingPage(new Consumer(&build), 16, 24));
  // Not waited for: the page opens with the stored size and 0 songs, and the rows are made again
  // when the measured values arrive.
  cache_page::measure();
}
