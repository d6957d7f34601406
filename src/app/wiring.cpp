#include "app/wiring.h"

#include "app/online_clients.h"
#include "app/root.h"
#include "database/database_service.h"
#include "foundation/log.h"
#include "foundation/toast.h"
#include "foundation/storage.h"
#include "foundation/unattended.h"
#include "foundation/stream_ops.h"
#include "library/audio_service.h"
#include "library/bilibili_play.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "library/local_paths.h"
#include "lyrics/album_match.h"
#include "lyrics/lyric_search.h"
#include "lyrics/lyric_service.h"
#include "lyrics/online_lyric_search.h"
#include "playback/play_link.h"
#include "playback/play_service.h"
#include "sources/cloud/alist_service.h"
#include "sources/cloud/baidu_service.h"
#include "sources/cloud/pan123_service.h"
#include "sources/cloud/aliyun_service.h"
#include "sources/cloud/quark_service.h"
#include "sources/cloud/webdav_service.h"
#include "sources/media_server/media_browser_service.h"
#include "sources/media_server/media_server_streams.h"
#include "sources/media_server/subsonic_family_service.h"
#include "sources/online/netease_service.h"
#include "sources/online/bilibili_service.h"
#include "sources/link_resolver.h"
#include "sources/playback_clients.h"
#include "sources/source_service.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/material/app_theme.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/supply/color_by_image.h"
#include "ui/screens/bilibili/bilibili_pages.h"
#include "ui/screens/bilibili/bilibili_widget.h"
#include "ui/screens/detail/detail_pages.h"
#include "ui/screens/netease/nete_feed_pages.h"
#include "ui/screens/scrape/scrape_page.h"
#include "ui/screens/favorite/favorite_widget.h"
#include "ui/screens/home/home_page.h"
#include "ui/screens/lyric/full_screen.h"
#include "ui/screens/lyric/lyric_page.h"
#include "ui/screens/now_playing/video_widget.h"
#include "ui/screens/plugin/plugin_page.h"
#include "ui/screens/search/search_page.h"
#include "ui/screens/setting/setting_details.h"
#include "ui/screens/shell/desk_app.h"
#include "ui/shared/window_tool.h"
#include "ui/screens/shell/placeholder_pages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QCoroTask>

// Every seam of the program and who fills it. "Nothing yet" marks a seam
// whose filler is not built; its owner says what it does while empty.
//
//   foundation/  Shared::onWriteFailed                     here: a toast (the settings file cannot be written)
//                net::testCaps                             never: tests lower every request's limits
//   database/    AppDatabase::onOpenFailed                 here: a toast naming the file
//                AppDatabase::onRecovered                  here: a toast of what was kept and lost, and the
//                                                            music folders scanned again
//                AppDatabase::onWriteFailed                here: a toast (a full disk, or the reason)
//                AppDatabase::onWritable                   here: the imports a failed write stopped run again
//   sources/     source_service::serviceOf(emby, jellyfin, here: their services
//                  navidrome, subsonic)
//                plugin_service::driveOf(alist, webdav,    here: their services
//                  baidu, pan123, aliyun, quark)
//                source::playbackClients().mediaServers    here: the live client of a link's server signs it
//                source::linkResolverOf(alist, webdav,     here: each drive's own link resolution (links())
//                  baidu, pan123, aliyun, quark)
//                source::playbackClients().netease         here: netease_service's lyric check
//                source::playbackClients().bilibili        here: the Bilibili service's resolution and download
//                netease_service::ports                    here: the player's queue, the lyric cache
//                netease_service::lyricFetch               here: the Netease lyric client (app/online_clients.h)
//                netease_service::environment              never: empty is the real clock, chance and timer
//   lyrics/      lyric_service::lyricSearch                here: the online search over the clients the
//                                                            settings configure (app/online_clients.h)
//                lyric_service::albumMatch                 here: the QQ album matching, which writes
//                                                            through audio_service::updateAudio
//   playback/    play_service::hooks                       here: the lyric cache, the cover colour, video surfaces
//                play_service::controls                    here: the player's transport calls
//   library/     library::installedPlayback                here: the play service's current track and queue
//                library::routeHook                        here: the page router
//                library::installedDatabase                tests and benchmarks only
//                playingFileHooks                          here: the playing file, and stop
//   ui/kit/      ImageCache::linkSigner                    here: the live media-server clients sign cover links
//                                                          and refuse a logged-out server's
//   ui/shared/   window_tool::host                         here: the window host and the screens
//   ui/screens/  search_page::videoSearch                  here: the Bilibili search as the library shares
//                                                            it, with the video card
//   app/         Root::applicationBuilder                  here: the root layer
//
// Besides the seams: the page registry (ui/shared/routers) gets every
// screen family's pages here, and plain Qt widgets follow the theme.

namespace App {
namespace {

using bilibili_service::BilibiliItem;

// Older versions stored account secrets in the clear: seal them now.
QCoro::Task<> sealOldSecrets() {
  try {
    co_await Database::instance().sealStoredSecrets();
  } catch (const std::exception& error) {
    Log::e(QStringLiteral("Cannot seal the stored account secrets: %1").arg(QString::fromUtf8(error.what())));
  }
}

// What the user learns of a damaged library file that was set aside: where
// it lies, what the new file got of it and what it did not.
QString recoveryText(const db::Salvage& salvage) {
  QString text = QCoreApplication::translate("App", "音乐库文件已损坏，原文件保留为 %1。")
                     .arg(QFileInfo(salvage.damagedFile).fileName());
  if (salvage.rows == 0) {
    text += QCoreApplication::translate("App", "其中的内容都无法读取。");
  } else {
    text += QCoreApplication::translate("App", "已找回：歌单 %1 个，收藏 %2 首，账号 %3 个。")
                .arg(salvage.lists)
                .arg(salvage.favourites)
                .arg(salvage.accounts);
    QStringList lost;
    if (!salvage.listsWhole()) lost << QCoreApplication::translate("App", "歌单");
    if (!salvage.favouritesWhole()) lost << QCoreApplication::translate("App", "收藏");
    if (!salvage.accountsWhole()) lost << QCoreApplication::translate("App", "账号");
    if (!lost.isEmpty())
      text += QCoreApplication::translate("App", "部分%1无法读取，已丢失。")
                  .arg(lost.join(QCoreApplication::translate("App", "、")));
  }
  return text + QCoreApplication::translate("App", "正在重新扫描音乐文件夹。");
}

// The library views and actions reach the current track and the queue
// through this port (they are tested with an in-memory one).
class PlayerPort final : public library::PlaybackPort {
 public:
  Audio current() const override { return lumo::playProvider().read(); }
  QList<Audio> queue() const override { return lumo::playListProvider().read(); }
  void setCurrent(const Audio& track, bool update) override {
    lumo::playProvider().notifier().set(track, update);
  }
  void updateCurrent(const Audio& track) override { lumo::playProvider().notifier().update(track); }
  void setQueue(const QList<Audio>& tracks, bool update) override {
    lumo::playListProvider().notifier().set(tracks, update);
  }
};

// The search page's video section: the Bilibili search, shared per keyword
// while watched, one video card per result.
class BilibiliVideoSearch final : public search_page::VideoSearch {
 public:
  lumo::Stream<QVariantList> watchItems(const QString& keyword) override {
    return cards(library::watchBilibiliItems(keyword));
  }
  lumo::Stream<QVariantList> refreshItems(const QString& keyword) override {
    return cards(library::refreshBilibiliItems(keyword));
  }
  QWidget* card(const QVariant& value) override { return new BilibiliWidget(value.value<BilibiliItem>()); }

 private:
  static lumo::Stream<QVariantList> cards(const lumo::Stream<QList<BilibiliItem>>& found) {
    return lumo::mapStream(found, [](const QList<BilibiliItem>& items) {
      QVariantList list;
      for (const BilibiliItem& item : items) list.append(QVariant::fromValue(item));
      return list;
    });
  }
};

void registerPages() {
  DeskApp::registerPage();
  registerHomePage();
  registerDetailPages();
  registerNetePages();
  registerFavoritePage();
  registerSearchPage();
  registerBilibiliPages();
  registerScrapePage();
  SettingDetails::registerPage();
  PluginPage::registerPages();
  LyricsPage::registerPage();
  FullScreen::registerPage();
  // Last: only the routes no screen has registered.
  placeholder_pages::registerUnbuiltPages();
}

}  // namespace

void connectServices(Ports ports) {
  // Plain Qt widgets (dialogs, labels, scroll bars) follow the theme too.
  kit::followThemeInApplication();

  // foundation/
  Shared::onWriteFailed().fill([](const QString& file, bool diskFull) {
    Toast::showFailure(diskFull ? QCoreApplication::translate("App", "磁盘空间不足，设置未能保存")
                                : QCoreApplication::translate("App", "设置未能保存：无法写入 %1").arg(file),
                       5000);
  });

  // database/
  Database::instance().onOpenFailed().fill([](const QString& file, const QString&) {
    Toast::showFailure(QCoreApplication::translate("App", "无法打开音乐库文件：%1").arg(file), 5000);
  });
  // A damaged library file was set aside: the user learns what came over,
  // and the tracks come back from the music folders.
  Database::instance().onRecovered().fill([](const db::Salvage& salvage) {
    Toast::show(recoveryText(salvage), 10000);
    rescanWatchedFolders();
  });
  Database::instance().onWriteFailed().fill([](const QString& reason, bool diskFull) {
    Toast::showFailure(diskFull ? QCoreApplication::translate("App", "磁盘空间不足，音乐库未能写入")
                                : QCoreApplication::translate("App", "音乐库未能写入：%1").arg(reason),
                       5000);
  });
  // An import stopped by a full disk goes on once writes go through again
  // (at the latest, the next start-up's scans finish it).
  Database::instance().onWritable().fill([] { audio_service::resumeStoppedImports(); });
  sealOldSecrets();  // not awaited

  // sources/: media-server rows keep their links without credentials; the
  // live client of the link's own server signs them when the player fetches
  // them.
  source::playbackClients().mediaServers.fill(std::make_shared<MediaServerStreamSigner>());
  // The cloud drives built in; the plugin screens reach them by kind.
  plugin_service::driveOf(PluginType::alist).fill(&alistService());
  plugin_service::driveOf(PluginType::webdav).fill(&webdavService());
  plugin_service::driveOf(PluginType::baidu).fill(&baiduService());
  plugin_service::driveOf(PluginType::pan123).fill(&pan123Service());
  plugin_service::driveOf(PluginType::aliyun).fill(&aliyunService());
  plugin_service::driveOf(PluginType::quark).fill(&quarkService());
  // Each drive resolves its own tracks' links; the player asks by type.
  source::linkResolverOf(SourceType::alist).fill(alistService().links());
  source::linkResolverOf(SourceType::webdav).fill(webdavService().links());
  source::linkResolverOf(SourceType::baidu).fill(baiduService().links());
  source::linkResolverOf(SourceType::pan123).fill(pan123Service().links());
  source::linkResolverOf(SourceType::aliyun).fill(aliyunService().links());
  source::linkResolverOf(SourceType::quark).fill(quarkService().links());

  // The Netease cards play through the player's queue, and a playing
  // Netease track's lyric lands in the lyric cache.
  source::playbackClients().netease.fill(netease_service::makeNeteaseItems());
  netease_service::ports().fill({
      .play = [](QList<Audio> tracks, int index) { play_service::updatePlayList(std::move(tracks), index); },
      .writeLyric = [](QString hash, QString text) { lyric_service::checkLyrics(hash, text, QStringLiteral(".lrc")); },
  });

  // The media servers built in, before the plugin layer's restore and first
  // screens ask for them.
  source_service::serviceOf(SourceType::emby).fill(&embyService());
  source_service::serviceOf(SourceType::jellyfin).fill(&jellyfinService());
  source_service::serviceOf(SourceType::navidrome).fill(&navidromeService());
  source_service::serviceOf(SourceType::subsonic).fill(&subsonicService());
  // The player resolves Bilibili tracks and downloads their videos here.
  source::playbackClients().bilibili.fill(bilibili_service::media());

  // lyrics/: the online searches, with the clients the settings configure.
  const lyric_service::OnlineCalls calls = online_clients::callsFromSettings();
  const auto search = std::make_shared<lyric_service::OnlineLyricSearch>(calls);
  lyric_service::lyricSearch().fill(search);
  // A Netease track's lyric, told apart from a failed request so the next
  // play asks again.
  netease_service::lyricFetch().fill([search](qint64 songId) { return search->nrcText(songId); });
  lyric_service::albumMatch().fill(std::make_shared<lyric_service::QAlbumMatch>(calls, [](QList<Audio> tracks) {
    lumo::unattended(library::updateAudio(std::move(tracks)), QStringLiteral("album matching's update"));
  }));

  // playback/
  play_service::hooks().fill({
      .updateLyric = [](const QString& hash) { lyric_service::updateLyric(hash); },
      .colorByImage = [](const QString& cover) { followCoverColour(cover); },
      // A second engine handle per opened video; libmpv is reached only
      // when a video is opened, long after the window shows.
      .video = std::make_shared<VideoSurfaces>(),
      // The recent list and the queue are stored in the program's library.
      .database = &Database::instance(),
  });
  // The shared play button and the tray reach the player through these.
  play_service::controls().fill({[] { play_service::play(); }, [] { play_service::pause(); },
                                 [](qint64 positionMs) { play_service::seek(positionMs); },
                                 [] { play_service::playOrPause(); }});

  // library/
  static PlayerPort port;
  library::installedPlayback().fill(&port);
  library::installedDatabase().fill(&Database::instance());
  // Album and artist links of the library go to their detail routes with
  // the album or artist as the page's extra value.
  library::routeHook().fill([](const QString& route, const library::RouteExtra& extra) { router().go(route, extra); });
  playingFileHooks().fill({[]() -> std::optional<QString> { return lumo::playProvider().read().file; },
                           [] { play_service::stop(); }});

  // ui/kit/: covers of media servers are signed like their streams, and,
  // like their streams, never asked for while their server is logged out.
  ImageCache::linkSigner().fill([](const QString& link) {
    if (auto request = source_service::signedCoverLink(link))
      return ImageCache::Signing::signedAs(request->address, request->headers);
    if (source_service::isMediaServerLink(link)) return ImageCache::Signing::refusal();
    return ImageCache::Signing{};
  });

  // ui/shared/
  window_tool::host().fill({ports.window, ports.screens});

  // ui/screens/
  search_page::videoSearch().fill(std::make_shared<BilibiliVideoSearch>());
  registerPages();

  // app/
  Root::applicationBuilder().fill(&Root::rootLayer);
}

void disconnectServices() {
  Shared::onWriteFailed().reset();
  Database::instance().onOpenFailed().reset();
  Database::instance().onRecovered().reset();
  Database::instance().onWriteFailed().reset();
  Database::instance().onWritable().reset();
  source::playbackClients().mediaServers.reset();
  source::playbackClients().netease.reset();
  netease_service::ports().reset();
  source::playbackClients().bilibili.reset();
  search_page::videoSearch().reset();
  plugin_service::driveOf(PluginType::alist).reset();
  plugin_service::driveOf(PluginType::webdav).reset();
  plugin_service::driveOf(PluginType::baidu).reset();
  plugin_service::driveOf(PluginType::pan123).reset();
  plugin_service::driveOf(PluginType::aliyun).reset();
  plugin_service::driveOf(PluginType::quark).reset();
  for (SourceType kind : {SourceType::emby, SourceType::jellyfin, SourceType::navidrome, SourceType::subsonic})
    source_service::serviceOf(kind).reset();
  for (SourceType drive : {SourceType::alist, SourceType::webdav, SourceType::baidu, SourceType::pan123,
                           SourceType::aliyun, SourceType::quark})
    source::linkResolverOf(drive).reset();
  lyric_service::lyricSearch().reset();
  netease_service::lyricFetch().reset();
  lyric_service::albumMatch().reset();
  play_service::hooks().reset();
  play_service::controls().reset();
  library::installedPlayback().reset();
  library::installedDatabase().reset();
  library::routeHook().reset();
  playingFileHooks().reset();
  ImageCache::linkSigner().reset();
  window_tool::host().reset();
  Root::applicationBuilder().reset();
}

}  // namespace App
