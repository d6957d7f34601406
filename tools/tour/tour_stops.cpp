// The tour's extra stops: states of screens that a route alone does not
// show. Every route of both routers is visited without a line here; add one
// line per further view.

#include "tools/tour/tour.h"

#include "lyrics/krc.h"
#include "lyrics/lyric_tool.h"
#include "ui/shared/routers/router.h"
#include "foundation/storage.h"
#include "ui/kit/material/button.h"
#include "ui/screens/shell/desk_app.h"
#include "ui/screens/shell/desktop.h"
#include "ui/screens/home/music_bar.h"
#include "ui/screens/home/tracklist_button.h"
#include "ui/shared/state/search_state.h"
#include "ui/shared/state/setting_state.h"
#include "ui/screens/search/search_widget.h"
#include "database/database_service.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "foundation/unattended.h"
#include "playback/volume.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLineEdit>
#include <QSet>
#include <QTimer>

#include <cstdio>

namespace tour {

namespace {
DeskApp* shell(QWidget& window) { return window.findChild<DeskApp*>(); }
void setting(SettingType type) { settingProvider().set(type); }
SearchWidget* searchBox(QWidget& window) { return window.findChild<SearchWidget*>(); }
// The box's animations outlast the tour's settling at the slower speeds: end them.
void finishSearch(QWidget& window) {
  SearchWidget* box = searchBox(window);
  for (QVariantAnimation* a : {&box->boxAnimation(), &box->panelAnimation()})
    if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->duration());
}
void collapseSearch(QWidget&) { search_widget::searchProvider().set(false); }
void fillSearchHistory() {
  for (const char* keyword : {"稻香", "Love Night", "七里香", "100%_'\"", "晴天", "周杰伦"})
    lumo::unattended(library::database().insertSearchHistoryItem(QString::fromUtf8(keyword)),
                     QStringLiteral("tour: a search keyword"));
}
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
// The library's artist with the most albums, and one of its albums.
std::pair<QString, QString> richestArtist() {
  QHash<QString, QSet<QString>> albums;
  for (const Audio& a : QCoro::waitFor(Database::instance().getAudios(MusicType::all)))
    if (a.artistId && a.album && !a.album->isEmpty()) albums[*a.artistId].insert(*a.albumId);
  QString best;
  for (auto it = albums.cbegin(); it != albums.cend(); ++it)
    if (best.isEmpty() || it.value().size() > albums.value(best).size()) best = it.key();
  return {best, albums.value(best).isEmpty() ? QString() : *albums.value(best).cbegin()};
}
void albumDetail(QWidget&) {
  const QString album = richestArtist().second;
  try {
    QCoro::waitFor(library::pushAlbumDetail(QStringLiteral("homeablum_detail"), 0, {std::nullopt, album, std::nullopt}));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tour: no album page: %s\n", e.what());
  }
}
void artistDetail(QWidget&) {
  library::albumProvider().set(std::nullopt);
  const QString artist = richestArtist().first;
  try {
    QCoro::waitFor(library::pushArtistDetail(QStringLiteral("homeartist_detail"), 0, {std::nullopt, artist, std::nullopt}));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tour: no artist page: %s\n", e.what());
  }
}
void unknownAlbum(QWidget&) {
  Album unknown;
  unknown.name = QStringLiteral("未知专辑");
  library::albumProvider().set(unknown);
  router().go(QStringLiteral("homeablum_detail"));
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

// A word-timed lyric as the lyric screens get it when a track with one
// starts: its words are read as the lines are shown.
void wordTimedLyric(QWidget&) {
  QString text = QStringLiteral("[ti:晴天]\n[ar:测试歌手]\n");
  const QStringList lines = {QStringLiteral("故事的小黄花"), QStringLiteral("从出生那年就飘着"), QStringLiteral("童年的荡秋千"),
                             QStringLiteral("随记忆一直晃到现在"), QStringLiteral("Re So So Si Do Si La"),
                             QStringLiteral("吹着前奏望着天空"), QStringLiteral("我想起花瓣试着掉落")};
  qint64 start = 1000;
  for (const QString& line : lines) {
    const QStringList words = line.contains(QLatin1Char(' ')) ? line.split(QLatin1Char(' ')) : line.split(QString(), Qt::SkipEmptyParts);
    text += QStringLiteral("[%1,%2]").arg(start).arg(words.size() * 400);
    for (int i = 0; i < words.size(); ++i)
      text += QStringLiteral("<%1,400,0>%2%3").arg(i * 400).arg(words[i], line.contains(QLatin1Char(' ')) && i + 1 < words.size() ? QStringLiteral(" ") : QString());
    text += QLatin1Char('\n');
    start += 4000;
  }
  lumo::lyricProvider().set(std::make_shared<lumo::LyricTool>(lumo::Krc::fromKrcText(text)));
  pause(1200);  // past the first update and the lines' scroll and fade
}
void noLyric(QWidget&) { lumo::lyricProvider().set(lumo::LyricTool::empty()); }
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
      {QStringLiteral("home-banner-no-lists"), QStringLiteral("home")},
      {QStringLiteral("home-banner-lists"), QStringLiteral("home"), makeTrackLists},
      {QStringLiteral("home-banner-chooser"), QStringLiteral("home"), tapChooser,
       [](QWidget& w) {
         tapChooser(w);
         removeTrackLists(w);
       },
       500},
      {QStringLiteral("volume-slider"), QStringLiteral("home"),
       [](QWidget&) { lumo::volumeProvider().notifier().showVolume(true); },
       [](QWidget&) { lumo::volumeProvider().notifier().showVolume(false); }},
      {QStringLiteral("album-detail"), QStringLiteral("home"), albumDetail},
      {QStringLiteral("album-detail-unknown"), QStringLiteral("home"), unknownAlbum},
      {QStringLiteral("artist-detail"), QStringLiteral("home"), artistDetail},
      {QStringLiteral("search-box-collapsed"), QStringLiteral("home"), collapseSearch},
      {QStringLiteral("search-box-expanded"), QStringLiteral("home"),
       [](QWidget& w) {
         search_widget::searchProvider().set(true);
         searchBox(w)->field()->setText(QStringLiteral("晴天"));
         finishSearch(w);
       },
       collapseSearch},
      {QStringLiteral("search-history-filled"), QStringLiteral("home"),
       [](QWidget& w) {
         fillSearchHistory();
         searchBox(w)->showAction();
         finishSearch(w);
       },
       collapseSearch, 400},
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
      {QStringLiteral("lyric-word-timed"), QStringLiteral("root:lyric"), wordTimedLyric, noLyric},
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
