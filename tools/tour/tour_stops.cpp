// The tour's extra stops: states of screens that a route alone does not
// show. Every route of both routers is visited without a line here; add one
// line per further view.

#include "tools/tour/tour.h"

#include "tools/tour/pointer.h"
#include "ui/kit/material/menu.h"
#include "ui/screens/home/banner_widget.h"
#include "ui/screens/lyric/lyrics_button.h"
#include "ui/screens/now_playing/playlist_button.h"
#include "ui/screens/now_playing/playlist_view.h"
#include "ui/screens/tracks/collection_grid.h"
#include "ui/screens/tracks/track_items_view.h"
#include "playback/play_service.h"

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
#include "sources/plugin_item.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "ui/screens/plugin/plugin_setting.h"
#include "ui/screens/netease/nete_album_detail.h"
#include "ui/screens/netease/nete_feed_pages.h"
#include "ui/screens/netease/nete_tiles.h"
#include "sources/online/netease_service.h"
#include "ui/screens/bilibili/bilibili_detail.h"
#include "ui/screens/bilibili/bilibili_widget.h"
#include "ui/screens/scrape/scrape_page.h"
#include "ui/screens/search/search_page.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEventLoop>
#include <QHash>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <optional>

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
  for (const char* keyword : {"稻香", "Love Night", "七里香", "100%_'\"", "晴天", "周杰伦"}) {
    noteData(QString::fromUtf8(keyword));
    lumo::unattended(library::database().insertSearchHistoryItem(QString::fromUtf8(keyword)),
                     QStringLiteral("tour: a search keyword"));
  }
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
// ---- the plugin setting page over made-up accounts ----

// A cloud drive that answers from a made-up folder, without any network:
// the browser behind the account card lists it, and a scan counts a few
// hundred files at once.
class TourDrive final : public CloudDriveService {
 public:
  QCoro::Task<> login(QMap<QString, QString>) override { co_return; }
  QCoro::Task<> logout() override { co_return; }
  QCoro::Task<> init() override { co_return; }
  QCoro::Task<BrowseItems> browse(QString) override {
    QList<Dir> dirs;
    for (const char* name : {"华语流行", "Live 2019", "古典 & 爵士", "原声带", "未整理"}) {
      dirs.append({QString::fromUtf8(name), QStringLiteral("/音乐/") + QString::fromUtf8(name)});
      noteData(dirs.last().path);
    }
    QList<Music> files;
    for (const char* name : {"晴天.flac", "Love Night.mp3", "七里香.m4a", "夜曲.ogg", "稻香.wav"}) {
      files.append({QString::fromUtf8(name), QStringLiteral("2024-03-09T21:30:00")});
      noteData(files.last().name);
    }
    co_return BrowseItems{dirs, files};
  }
  QCoro::Task<> scanItems(QString) override {
    for (int i = 0; i < 328; ++i) scanItemProvider().notifier().increment();
    co_return;
  }
  QCoro::Task<> scanTracklistItems(QString) override { co_return; }
};
TourDrive& tourDrive() {
  static TourDrive drive;
  return drive;
}
std::optional<lumo::Seam<CloudDriveService*>::Scope>& tourDriveScope() {
  static std::optional<lumo::Seam<CloudDriveService*>::Scope> scope;
  return scope;
}

User madeUpUser(PluginType type) {
  User u;
  u.id = 10086;
  u.type = int(type);
  u.serverUrl = type == PluginType::webdav ? QStringLiteral("https://dav.example.com/remote.php/webdav")
                                           : QStringLiteral("http://192.168.1.20:4533");
  u.username = QStringLiteral("听歌的人");
  u.musicPath = QStringLiteral("//音乐");
  u.lastLogin = QDateTime(QDate(2024, 3, 9), QTime(21, 30), Qt::UTC);
  noteData(u.username + u.musicPath);
  return u;
}
// The page of `type` as its card's three-dot button opens it.
void showPlugin(PluginType type) {
  pluginProvider().set(officialItems().at(int(type)));
  pause(400);
}
void showAccount(PluginType type) {
  if (plugin_service::isCloud(type)) tourDriveScope().emplace(plugin_service::driveOf(type), &tourDrive());
  chooseProvider(type).set(QStringLiteral("/音乐"));
  pluginPathProvider().notifier().goTo(QStringLiteral("/音乐"));
  userProvider(type).set(madeUpUser(type));
  showPlugin(type);
}
void forgetAccount(PluginType type) {
  userProvider(type).set(std::nullopt);
  chooseProvider(type).set(QStringLiteral("/"));
  tourDriveScope().reset();
  showPlugin(PluginType::subsonic);
}
// The cloud card opened as the pointer on its icon opens it, then a scan
// of the chosen folder with its progress box.
void scanFromTheCard(QWidget& window) {
  auto* page = window.findChild<PluginSetting*>();
  if (!page || !page->cardButton()) return;
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QCoreApplication::sendEvent(page->cardButton(), &enter);
  pause(700);  // past the card's motion (at most 500 ms)
  if (auto* scan = page->findChild<kit::Button*>(QStringLiteral("scanFolder"))) scan->click();
  pause(300);
}
// Three track lists made from the library's first tracks, as the user would
// make them; removed again after the chooser's picture.
void makeTrackLists(QWidget&) {
  AppDatabase& db = Database::instance();
  const QList<Audio> tracks = QCoro::waitFor(db.getAudios(MusicType::all));
  const QStringList names{QStringLiteral("午后咖啡"), QStringLiteral("Road Trip"), QStringLiteral("深夜电台")};
  noteData(names.join(QLatin1Char('\n')));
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
  noteData(text);
  lumo::lyricProvider().set(std::make_shared<lumo::LyricTool>(lumo::Krc::fromKrcText(text)));
  pause(1200);  // past the first update and the lines' scroll and fade
}
void noLyric(QWidget&) { lumo::lyricProvider().set(lumo::LyricTool::empty()); }

// ---- opened by the pointer ------------------------------------------------------
// These stops open their panel, menu or dialog with clicks through the
// window's real event delivery (pointer.h), as a user would.

// Lets the event loop run until `done`, for at most `ms`.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    pause(20);
  }
  return true;
}

// The first shown widget of type W (named `name`, when given).
template <typename W>
W* shown(QWidget& window, const QString& name = {}) {
  for (W* w : window.findChildren<W*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

// Closes the open menu with Escape, as the user would, once its opening ended.
void closeMenu(QWidget& window) {
  if (!waitFor([&] { return kit::topMenu(&window) != nullptr; }, 1000)) return;
  kit::topMenu(&window)->finishAnimation();
  pointer::key(window, Qt::Key_Escape);
  if (!waitFor([&] { return kit::topMenu(&window) == nullptr; }, 2000)) kit::closeTopMenu(&window);
  pause(300);
}

// A right click on the first track of the first shown track view opens its menu.
void firstTrackMenu(QWidget& window) {
  auto* view = shown<TrackItemsView>(window);
  if (!view || view->tracks().isEmpty()) return;
  QWidget* port = view->viewport();
  for (int y = 2; y < port->height(); y += 4)
    if (view->trackAt(QPoint(port->width() / 3, y)) == 0) {
      pointer::click(port, Qt::RightButton, QPoint(port->width() / 3, y + 10));
      waitFor([&] { return kit::topMenu(&window) != nullptr; }, 2000);
      return;
    }
}

// The detail page's "more" button.
void detailMenu(QWidget& window) {
  pause(600);
  if (auto* more = shown<QWidget>(window, QStringLiteral("detailMore"))) {
    pointer::click(more);
    waitFor([&] { return kit::topMenu(&window) != nullptr; }, 2000);
  }
}

// The search page at its video section, once the stand-in's cards are in.
void videoCards(QWidget& window) {
  query(QStringLiteral("晴天"));
  if (!waitFor([&] { return shown<BilibiliWidget>(window) != nullptr; })) return;
  pause(600);  // the covers come from the stand-in
  if (auto* page = shown<SearchPage>(window)) {
    QScrollBar* bar = page->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
  }
}
// The first card's tap: the video's page, once its parts are in.
void videoPage(QWidget& window) {
  videoCards(window);
  if (auto* card = shown<BilibiliWidget>(window)) card->open();
  waitFor([&] {
    auto* page = shown<BilibiliAlbumDetail>(window);
    return page && !page->tracks().isEmpty();
  });
  pause(400);
}
void videoMenu(QWidget& window) {
  videoPage(window);
  if (auto* page = shown<BilibiliAlbumDetail>(window)) page->openMenu();
  if (waitFor([&] { return kit::topMenu(&window) != nullptr; }, 2000)) kit::topMenu(&window)->finishAnimation();
}
// The scrape page once the lyric stand-ins answered.
void scrapeResults(QWidget& window) {
  waitFor([&] {
    auto* page = shown<ScrapePage>(window);
    return page && page->state() != ScrapePage::State::loading;
  });
  pause(600);
}

// Home, albums tab: one album opened from its card, back, the same album
// again, back, and over to the artists tab (users met heap corruption on
// this way after the album's page).
void albumCardTwice(QWidget& window) {
  musicBar(MusicType::album);
  for (int time = 0; time < 2; ++time) {
    auto* grid = shown<CollectionGrid>(window);
    if (!grid || !waitFor([&] { return !grid->items().isEmpty(); })) return;
    const QRect card = grid->cardRect(0);
    pointer::click(grid->viewport(), Qt::LeftButton, card.topLeft() + QPoint(card.width() / 4, card.height() / 4));
    waitFor([] { return router().currentLocation().contains(QLatin1String("ablum_detail")); });
    pause(700);
    router().back();
    pause(700);
  }
  musicBar(MusicType::artist);
}

void bannerMenu(QWidget& window) {
  if (auto* banner = shown<TracklistWidget>(window)) {
    pointer::click(banner->menuButton());
    waitFor([&] { return kit::topMenu(&window) != nullptr; }, 2000);
  }
}

// The banner's list menu, then its first entry: the rename dialog.
void renameDialog(QWidget& window) {
  bannerMenu(window);
  kit::MenuRoute* menu = kit::topMenu(&window);
  if (!menu) return;
  menu->finishAnimation();
  if (!menu->entryWidgets().isEmpty()) pointer::click(menu->entryWidgets().first());
  pause(500);
}

void escape(QWidget& window) {
  pointer::key(window, Qt::Key_Escape);
  pause(400);
}

// The play queue holds the library's first tracks (the queue panel's rows).
void fillQueue() {
  if (!lumo::playListProvider().read().isEmpty()) return;
  play_service::addToPlaylist(QCoro::waitFor(Database::instance().getAudios(MusicType::all)).mid(0, 30));
  pause(300);
}

// The now-playing panel's queue button, as the user opens and closes the panel.
void toggleQueuePanel(QWidget& window) {
  if (auto* button = shown<QWidget>(window, QStringLiteral("queueButton"))) pointer::click(button);
  pause(1000);  // past the panel's motion (at most the animation length + 200 ms)
}

void queueRowMenu(QWidget& window) {
  fillQueue();
  toggleQueuePanel(window);
  auto* rows = shown<QueueListView>(window);
  if (!rows || rows->rows().isEmpty()) return;
  const QRect first = rows->visualRect(rows->model()->index(0));
  pointer::click(rows->viewport(), Qt::RightButton, first.center());
  waitFor([&] { return kit::topMenu(&window) != nullptr; }, 2000);
}

void saveField(QWidget& window) {
  fillQueue();
  toggleQueuePanel(window);
  if (auto* save = shown<QWidget>(window, QStringLiteral("saveButton"))) pointer::click(save);
  pause(800);
}

void closeSaveField(QWidget& window) {
  pointer::leaveWindow(window);  // the field closes when the pointer leaves it
  pause(500);
  if (auto* field = shown<QWidget>(window, QStringLiteral("saveListField"))) {
    Q_UNUSED(field);
    if (auto* save = shown<QWidget>(window, QStringLiteral("saveButton"))) pointer::click(save);
    pause(500);
  }
  toggleQueuePanel(window);
}

// The lyric page's queue button and its "词" button open panels beside them.
void lyricQueuePanel(QWidget& window) {
  if (auto* button = shown<PlaylistButton>(window)) pointer::click(button);
  pause(800);
}
void closeLyricQueuePanel(QWidget& window) {
  if (auto* button = shown<PlaylistButton>(window); button && button->isOpen()) pointer::click(button);
  pause(500);
}
void lyricSearchPanel(QWidget& window) {
  if (auto* button = shown<LyricsButton>(window)) pointer::click(button);
  pause(800);
}
void closeLyricSearchPanel(QWidget& window) {
  pointer::leaveWindow(window);  // the panel closes when the pointer leaves it
  pause(500);
  lyrics_button::removeOverlay();
}

// A right click leaves the full-screen view (back to the shell).
void rightClickOut(QWidget& window) {
  pointer::click(&window, Qt::RightButton);
  pause(800);
}

// The first drop-down of the shown setting page, or the one named `name`.
void settingDropdown(QWidget& window, SettingType type, const QString& name = {}) {
  setting(type);
  pause(500);
  QWidget* button = name.isEmpty() ? shown<kit::PopupMenuButton>(window) : shown<QWidget>(window, name);
  if (!button) return;
  pointer::click(button);
  waitFor([&] { return kit::topMenu(&window) != nullptr; }, 2000);
}

void clearCacheDialog(QWidget& window) {
  setting(SettingType::cache);
  pause(500);
  if (auto* clear = shown<QWidget>(window, QStringLiteral("clearButton"))) pointer::click(clear);
  waitFor([&] { return shown<QWidget>(window, QStringLiteral("clearDialog")) != nullptr; }, 2000);
}
void cancelDialog(QWidget& window) {
  escape(window);
  // Should Escape not reach it, a click off its card dismisses it.
  if (shown<QWidget>(window, QStringLiteral("clearDialog"))) pointer::click(&window, Qt::LeftButton, QPoint(4, 4));
  pause(300);
}
}  // namespace

// ---- the Netease pages over the tour's stand-in host ----

NeteFeedPage* feedPage(QWidget& window) {
  for (auto* page : window.findChildren<NeteFeedPage*>())
    if (page->isVisible()) return page;
  return nullptr;
}
// The first tile of the page shown, once its grid is there.
NeteCardTile* firstTile(QWidget& window) {
  NeteFeedPage* page = nullptr;
  waitFor([&] {
    page = feedPage(window);
    return page && page->view() != NeteFeedPage::View::loading;
  }, 5000);
  if (!page || !page->grid() || page->grid()->tiles().isEmpty()) return nullptr;
  return page->grid()->tiles().first();
}
// As the pointer resting on the first tile shows its play button.
void hoverFirstTile(QWidget& window) {
  if (NeteCardTile* tile = firstTile(window)) {
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QCoreApplication::sendEvent(tile, &enter);
    pause(600);
  }
}
// As a tap on the first tile: its card's page, once the tracks are in.
void openFirstTile(QWidget& window) {
  if (NeteCardTile* tile = firstTile(window)) {
    tile->open();
    waitFor([&] {
      auto* detail = window.findChild<NeteAlbumDetail*>();
      return detail && detail->isLoaded();
    }, 5000);
    pause(800);  // the flight, the fade and the covers
  }
}

const QList<Stop>& stops() {
  static const QList<Stop> list = {
      {QStringLiteral("nete-popular-hover"), QStringLiteral("popular"), hoverFirstTile},
      {QStringLiteral("nete-toplist-detail"), QStringLiteral("toplist"), openFirstTile},
      {QStringLiteral("nete-light_side-detail"), QStringLiteral("light_side"), openFirstTile},
      {QStringLiteral("nete-permission"), QStringLiteral("home"),
       [](QWidget&) {
         // The service's own switch text, shown as it comes.
         sNetePermission().set(QStringLiteral("网易云音乐的页面暂不可用"));
         noteData(sNetePermission().get());
         tabProvider().set(TabType::darkSide);
         router().go(QStringLiteral("dark_side"));
       },
       [](QWidget&) { sNetePermission().set(QString()); }},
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
      {QStringLiteral("home-banner-menu"), QStringLiteral("home"), bannerMenu, closeMenu},
      {QStringLiteral("home-banner-rename"), QStringLiteral("home"), renameDialog, escape},
      {QStringLiteral("home-banner-chooser"), QStringLiteral("home"), tapChooser,
       [](QWidget& w) {
         tapChooser(w);
         removeTrackLists(w);
       },
       500},
      {QStringLiteral("volume-slider"), QStringLiteral("home"),
       [](QWidget&) { lumo::volumeProvider().notifier().showVolume(true); },
       [](QWidget&) { lumo::volumeProvider().notifier().showVolume(false); }},
      {QStringLiteral("album-card-twice"), QStringLiteral("home"), albumCardTwice,
       [](QWidget&) { musicBar(MusicType::all); }},
      {QStringLiteral("track-menu"), QStringLiteral("home"), firstTrackMenu, closeMenu},
      {QStringLiteral("queue-row-menu"), QStringLiteral("home"), queueRowMenu,
       [](QWidget& w) {
         closeMenu(w);
         toggleQueuePanel(w);
       }},
      {QStringLiteral("queue-save-field"), QStringLiteral("home"), saveField, closeSaveField},
      {QStringLiteral("album-detail"), QStringLiteral("home"), albumDetail},
      {QStringLiteral("album-detail-menu"), QStringLiteral("home"),
       [](QWidget& w) {
         albumDetail(w);
         detailMenu(w);
       },
       closeMenu},
      {QStringLiteral("album-detail-track-menu"), QStringLiteral("home"),
       [](QWidget& w) {
         albumDetail(w);
         pause(600);
         firstTrackMenu(w);
       },
       closeMenu},
      {QStringLiteral("album-detail-unknown"), QStringLiteral("home"), unknownAlbum},
      {QStringLiteral("artist-detail"), QStringLiteral("home"), artistDetail},
      {QStringLiteral("artist-detail-menu"), QStringLiteral("home"),
       [](QWidget& w) {
         artistDetail(w);
         detailMenu(w);
       },
       closeMenu},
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
         noteData(sBilibiliPermission().get());
         query(QStringLiteral("no such song "));
       },
       [](QWidget&) {
         sBilibiliPermission().set(QString());
         query(QString());
         favorites(false);
       }},
      {QStringLiteral("search-video-cards"), QStringLiteral("search"), videoCards, [](QWidget&) { query(QString()); }},
      {QStringLiteral("bilibili-video-page"), QStringLiteral("search"), videoPage, [](QWidget&) { query(QString()); }},
      {QStringLiteral("bilibili-video-menu"), QStringLiteral("search"), videoMenu,
       [](QWidget& w) {
         closeMenu(w);
         query(QString());
       }},
      {QStringLiteral("scrape-results"), QStringLiteral("scrape"), scrapeResults},
      {QStringLiteral("lyric-word-timed"), QStringLiteral("root:lyric"), wordTimedLyric, noLyric},
      {QStringLiteral("lyric-queue-panel"), QStringLiteral("root:lyric"), lyricQueuePanel, closeLyricQueuePanel},
      {QStringLiteral("lyric-search-panel"), QStringLiteral("root:lyric"), lyricSearchPanel, closeLyricSearchPanel},
      {QStringLiteral("full-screen-right-click"), QStringLiteral("root:full_screen"), rightClickOut},
      {QStringLiteral("setting-common"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::common); }},
      {QStringLiteral("setting-music-sources"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::meta); }},
      {QStringLiteral("setting-cache"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::cache); }},
      {QStringLiteral("setting-plugins"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::plugin); }},
      {QStringLiteral("plugin-login-media-server"), QStringLiteral("plugin_setting"),
       [](QWidget&) { showPlugin(PluginType::subsonic); }},
      {QStringLiteral("plugin-login-cloud-drive"), QStringLiteral("plugin_setting"),
       [](QWidget&) { showPlugin(PluginType::aliyun); }, [](QWidget&) { showPlugin(PluginType::subsonic); }},
      {QStringLiteral("plugin-account-media-server"), QStringLiteral("plugin_setting"),
       [](QWidget&) { showAccount(PluginType::navidrome); }, [](QWidget&) { forgetAccount(PluginType::navidrome); }},
      {QStringLiteral("plugin-account-cloud-scan"), QStringLiteral("plugin_setting"),
       [](QWidget& w) {
         showAccount(PluginType::webdav);
         scanFromTheCard(w);
       },
       [](QWidget&) { forgetAccount(PluginType::webdav); }, 2500},
      {QStringLiteral("setting-hotkeys"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::hotkey); }},
      {QStringLiteral("setting-common-dropdown"), QStringLiteral("setting"),
       [](QWidget& w) { settingDropdown(w, SettingType::common); }, closeMenu},
      {QStringLiteral("setting-colour-menu"), QStringLiteral("setting"),
       [](QWidget& w) { settingDropdown(w, SettingType::common, QStringLiteral("colourButton")); }, closeMenu},
      {QStringLiteral("setting-cache-quality"), QStringLiteral("setting"),
       [](QWidget& w) { settingDropdown(w, SettingType::cache, QStringLiteral("downloadQuality")); }, closeMenu},
      {QStringLiteral("setting-cache-clear-dialog"), QStringLiteral("setting"), clearCacheDialog, cancelDialog},
      {QStringLiteral("setting-about"), QStringLiteral("setting"), [](QWidget&) { setting(SettingType::about); },
       [](QWidget&) { setting(SettingType::common); }},
  };
  return list;
}

}  // namespace tour
