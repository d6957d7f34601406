// The tour's extra stops: states of screens that a route alone does not
// show. Every route of both routers is visited without a line here; add one
// line per further view.

#include "tools/tour/tour.h"

#include "pages/desk_app.h"
#include "pages/desktop/desktop.h"
#include "pages/home/music_bar.h"
#include "pages/home/tracklist_button.h"
#include "services/database_service.h"
#include "services/library/library_state.h"
#include "services/volume.h"

#include <QCoroTask>

namespace tour {

namespace {
DeskApp* shell(QWidget& window) { return window.findChild<DeskApp*>(); }
void setting(SettingType type) { settingProvider().set(type); }
void musicBar(MusicType type) { musicBarProvider().set(type); }
// Three track lists made from the library's first tracks, as the user would
// make them; removed again after the chooser's picture.
void makeTrackLists(QWidget&) {
  AppDatabase& db = Database::instance();
  const QList<Audio> tracks = QCoro::waitFor(db.getAudios(MusicType::all));
  const QStringList names{QStringLiteral("午后咖啡"), QStringLiteral("Road Trip"), QStringLiteral("深夜电台")};
  for (int i = 0; i < names.size(); ++i) QCoro::waitFor(db.insertCategory(names[i], tracks.mid(i * 14, 10 + 4 * i)));
}
void removeTrackLists(QWidget&) {
  AppDatabase& db = Database::instance();
  for (const Category& list : QCoro::waitFor(db.getCategorys())) QCoro::waitFor(db.deleteCategoryById(list.id));
}
void tapChooser(QWidget& window) {
  if (auto* chooser = window.findChild<TracklistButton*>()) chooser->tap();
}
void closeDialogs(QWidget& window) {
  if (auto* dialog = window.findChild<QWidget*>(QStringLiteral("closeDialog"))) dialog->deleteLater();
}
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
      {QStringLiteral("home-banner-no-lists"), QStringLiteral("home")},
      {QStringLiteral("home-banner-lists"), QStringLiteral("home"), makeTrackLists},
      {QStringLiteral("home-banner-chooser"), QStringLiteral("home"), tapChooser,
       [](QWidget& w) {
         tapChooser(w);
         removeTrackLists(w);
       },
       500},
      {QStringLiteral("play-list-open"), QStringLiteral("home"), [](QWidget&) { library::openListProvider().set(true); },
       [](QWidget&) { library::openListProvider().set(false); }},
      {QStringLiteral("volume-slider"), QStringLiteral("home"),
       [](QWidget&) { lumo::volumeProvider().notifier().showVolume(true); },
       [](QWidget&) { lumo::volumeProvider().notifier().showVolume(false); }},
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
