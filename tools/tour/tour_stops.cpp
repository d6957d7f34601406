// The tour's extra stops: states of screens that a route alone does not
// show. Every route of both routers is visited without a line here; add one
// line per further view.

#include "tools/tour/tour.h"

#include "pages/desk_app.h"
#include "pages/desktop/desktop.h"
#include "pages/home/music_bar.h"
#include "services/library/library_state.h"
#include "services/volume.h"

namespace tour {

namespace {
DeskApp* shell(QWidget& window) { return window.findChild<DeskApp*>(); }
void setting(SettingType type) { settingProvider().set(type); }
void musicBar(MusicType type) { musicBarProvider().set(type); }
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
  };
  return list;
}

}  // namespace tour
