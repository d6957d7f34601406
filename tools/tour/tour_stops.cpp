// The tour's extra stops: states of screens that a route alone does not
// show. Every route of both routers is visited without a line here; add one
// line per further view.

#include "tools/tour/tour.h"

#include "common/utils/storage.h"
#include "pages/desk_app.h"
#include "pages/desktop/desktop.h"
#include "pages/home/music_bar.h"
#include "services/library/library_state.h"
#include "services/volume.h"

#include "kit/material/button.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace tour {

namespace {
DeskApp* shell(QWidget& window) { return window.findChild<DeskApp*>(); }
void setting(SettingType type) { settingProvider().set(type); }
// Lets the event loop run for `ms` (an opening panel finishes its motion).
void pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}
// The chosen library page fades in on its own, which the tour's settling
// does not see: wait it out.
void musicBar(MusicType type) {
  musicBarProvider().set(type);
  pause(800);
}
// Shows the library page of `type` with the first chip of its second row
// tapped (a genre, a folder), so the page lists something.
void tapFirstChip(QWidget& window, MusicType type, const QString& row) {
  musicBar(type);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000) {
    for (QWidget* r : window.findChildren<QWidget*>(row))
      if (auto* chip = r->findChild<kit::Button*>(); chip && chip->isVisible()) {
        chip->click();
        pause(800);
        return;
      }
    pause(50);
  }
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
      {QStringLiteral("home-all"), QStringLiteral("home"), [](QWidget&) { musicBar(MusicType::all); }},
      {QStringLiteral("home-albums"), QStringLiteral("home"), [](QWidget&) { musicBar(MusicType::album); }},
      {QStringLiteral("home-artists"), QStringLiteral("home"), [](QWidget&) { musicBar(MusicType::artist); }},
      {QStringLiteral("home-genres"), QStringLiteral("home"),
       [](QWidget& w) { tapFirstChip(w, MusicType::genre, QStringLiteral("genreRow")); }},
      {QStringLiteral("home-folders"), QStringLiteral("home"),
       [](QWidget& w) { tapFirstChip(w, MusicType::local, QStringLiteral("folderRow")); },
       [](QWidget&) { musicBar(MusicType::all); }},
      {QStringLiteral("home-cloud"), QStringLiteral("home"),
       [](QWidget&) {
         sWebDAVUsed().set(true);
         musicBar(MusicType::online);
       },
       [](QWidget&) {
         musicBar(MusicType::all);
         sWebDAVUsed().set(false);
       }},
      {QStringLiteral("play-list-open"), QStringLiteral("home"),
       [](QWidget&) {
         library::openListProvider().set(true);
         pause(1000);  // past the panel's opening motion (at most 500 / 3 + 100 ms)
       },
       [](QWidget&) {
         library::openListProvider().set(false);
         pause(1000);
       }},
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
