// The tour's extra stops: states of screens that a route alone does not
// show. Every route of both routers is visited without a line here; add one
// line per further view.

#include "tools/tour/tour.h"

#include "pages/desk_app.h"
#include "pages/desktop/desktop.h"
#include "pages/home/music_bar.h"
#include "common/utils/storage.h"
#include "pages/search/search_state.h"
#include "services/database_service.h"
#include "services/library/library_actions.h"
#include "services/library/library_state.h"
#include "services/volume.h"

#include <QCoroTask>

namespace tour {

namespace {
DeskApp* shell(QWidget& window) { return window.findChild<DeskApp*>(); }
void setting(SettingType type) { settingProvider().set(type); }
void musicBar(MusicType type) { musicBarProvider().set(type); }
void closeDialogs(QWidget& window) {
  if (auto* dialog = window.findChild<QWidget*>(QStringLiteral("closeDialog"))) dialog->deleteLater();
}

// Six library favourites and two favourite tracks of the Alist list (with
// the Alist drive switched on), or none of them.
QCoro::Task<> seedFavorites(bool on) {
  auto& db = Database::instance();
  const QList<Audio> all = co_await db.getAudios(MusicType::all);
  library::toggleFavorite(all.mid(0, 6), on);
  if (on) {
    QList<Audio> cloud = all.mid(6, 2);
    for (Audio& a : cloud) {
      a.title = QStringLiteral("Cloud ") + a.title.value_or(QString());
      a.favorite = true;
    }
    co_await db.insertItems(10, cloud);
  } else {
    co_await db.deleteItems(co_await db.getAudios(MusicType::alist));
  }
  sAlistUsed().set(on);
}
void favorites(bool on) { QCoro::waitFor(seedFavorites(on)); }
void query(const QString& text) { search_widget::searchQueryProvider().set(text); }
}  // namespace

const QList<Stop>& stops() {
  static const QList<Stop> list = {
      {QStringLiteral("shell-close-dialog"), QStringLiteral("home"),
       [](QWidget& w) { shell(w)->askToClose(); }, closeDialogs},
      {QStringLiteral("shell-pinned"), QStringLiteral("home"),
       [](QWidget& w) { shell(w)->togglePin(); }, [](QWidget& w) { shell(w)->togglePin(); }, 2500},
      {QStringLiteral("home-recent"), QStringLiteral("home"), [](QWidget&) { musicBar(MusicType::recent); }},
      {QStringLiteral("home-albums"), QStringLiteral("home"), [](QWidget&) { musicBar(MusicType::album); }},
      {QStringLiteral("home-artists"), QStringLiteral("home"), [](QWidget&) { musicBar(MusicType::artist); }},
      {QStringLiteral("home-genres"), QStringLiteral("home"), [](QWidget&) { musicBar(MusicType::genre); }},
      {QStringLiteral("home-folders"), QStringLiteral("home"), [](QWidget&) { musicBar(MusicType::local); },
       [](QWidget&) { musicBar(MusicType::all); }},
      {QStringLiteral("play-list-open"), QStringLiteral("home"), [](QWidget&) { library::openListProvider().set(true); },
       [](QWidget&) { library::openListProvider().set(false); }},
      {QStringLiteral("volume-slider"), QStringLiteral("home"),
       [](QWidget&) { lumo::volumeProvider().notifier().showVolume(true); },
       [](QWidget&) { lumo::volumeProvider().notifier().showVolume(false); }},
      {QStringLiteral("favorite-empty"), QStringLiteral("favorite")},
      {QStringLiteral("favorite-both"), QStringLiteral("favorite"), [](QWidget&) { favorites(true); }},
      {QStringLiteral("search-every-section"), QStringLiteral("search"), [](QWidget&) { query(QStringLiteral("1")); }},
      {QStringLiteral("search-none"), QStringLiteral("search"), [](QWidget&) { query(QStringLiteral("no such song")); }},
      {QStringLiteral("search-permission"), QStringLiteral("search"),
       [](QWidget&) {
         sBilibiliPermission().set(QStringLiteral("哔哩哔哩搜索暂不可用"));
         query(QStringLiteral("no such song "));
       },
       [](QWidget&) {
         sBilibiliPermission().set(QString());
         query(QString());
         favorites(false);
       }},
      {QStringLiteral("setting-common"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::common); }},
      {QStringLiteral("setting-music-sources"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::meta); }},
      {QStringLiteral("setting-cache"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::cache); }},
      {QStringLiteral("setting-plugins"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::plugin); }},
      {QStringLiteral("setting-hotkeys"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::hotkey); }},
      {QStringLiteral("setting-about"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::about); },
       [](QWidget&) { setting(SettingType::common); }},
  };
  return list;
}

}  // namespace tour
