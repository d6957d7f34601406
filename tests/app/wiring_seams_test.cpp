// The program's wiring fills every seam it lists as filled "here", and puts
// each back to empty when it ends; the seams nothing fills yet stay empty.

#include "app/root.h"
#include "app/wiring.h"
#include "sources/plugin_service.h"

#include "database/database_service.h"
#include "foundation/storage.h"
#include "library/library_state.h"
#include "library/local_paths.h"
#include "lyrics/album_match.h"
#include "lyrics/lyric_search.h"
#include "playback/play_link.h"
#include "playback/play_service.h"
#include "sources/online/netease_service.h"
#include "sources/cloud/aliyun_service.h"
#include "sources/cloud/baidu_service.h"
#include "sources/cloud/pan123_service.h"
#include "sources/cloud/quark_service.h"
#include "sources/cloud/webdav_service.h"
#include "sources/link_resolver.h"
#include "sources/playback_clients.h"
#include "sources/source_service.h"
#include "ui/shared/window_tool.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/screens/search/search_page.h"
#include "ui/screens/shell/desk_app.h"
#include "ui/shared/routers/router_view.h"

#include "support/platform_fakes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One seam to check: a label for the failure message and a test of whether the seam is set at the
// moment of the call.
struct SeamCase {
  const char* name;
  // A function and not a stored bool, because the same seam is asked before, during and after the
  // wiring's life and the answer has to change.
  std::function<bool()> filled;
};

// The seams wiring.cpp fills itself.
std::vector<SeamCase> filledHere() {
  // Function seams are tested by their conversion to bool, pointer seams against null. An entry
  // that joins several parts with && counts as filled when all of them are set, and the database
  // entries compare addresses, so a database other than Database::instance() reads as not filled.
  // A seam added to the wiring needs an entry here to be covered by the test.
  return {
      {"AppDatabase::onOpenFailed", [] { return bool(*Database::instance().onOpenFailed()); }},
      {"AppDatabase::onRecovered", [] { return bool(*Database::instance().onRecovered()); }},
      {"AppDatabase::onWriteFailed", [] { return bool(*Database::instance().onWriteFailed()); }},
      {"AppDatabase::onWritable", [] { return bool(*Database::instance().onWritable()); }},
      {"Shared::onWriteFailed", [] { return bool(*Shared::onWriteFailed()); }},
      {"playbackClients().mediaServers", [] { return bool(*source::playbackClients().mediaServers); }},
      {"playbackClients().netease", [] { return bool(*source::playbackClients().netease); }},
      {"netease_service::ports", [] { return netease_service::ports()->play && netease_service::ports()->writeLyric; }},
      {"source_service::serviceOf(emby)", [] { return *source_service::serviceOf(SourceType::emby) != nullptr; }},
      {"source_service::serviceOf(jellyfin)",
       [] { return *source_service::serviceOf(SourceType::jellyfin) != nullptr; }},
      {"source_service::serviceOf(navidrome)",
       [] { return *source_service::serviceOf(SourceType::navidrome) != nullptr; }},
      {"source_service::serviceOf(subsonic)",
       [] { return *source_service::serviceOf(SourceType::subsonic) != nullptr; }},
      {"play_service::hooks updateLyric", [] { return bool(play_service::hooks()->updateLyric); }},
      {"play_service::hooks colorByImage", [] { return bool(play_service::hooks()->colorByImage); }},
      {"play_service::hooks video", [] { return bool(play_service::hooks()->video); }},
      {"play_service::hooks database", [] { return play_service::hooks()->database == &Database::instance(); }},
      {"play_service::controls", [] {
         const auto& c = *play_service::controls();
         // With play, pause and seek set but playOrPause empty this is false, so a half-filled set
         // of controls fails the check made while the wiring lives.
         return c.play && c.pause && c.seek && c.playOrPause;
       }},
      {"library::installedPlayback", [] { return *library::installedPlayback() != nullptr; }},
      {"library::installedDatabase", [] { return *library::installedDatabase() == &Database::instance(); }},
      {"library::routeHook", [] { return bool(*library::routeHook()); }},
      {"playingFileHooks", [] { return playingFileHooks()->currentFile && playingFileHooks()->stop; }},
      {"ImageCache::linkSigner", [] { return bool(*ImageCache::linkSigner()); }},
      {"window_tool::host", [] { return window_tool::host()->window && window_tool::host()->screens; }},
      {"plugin_service::driveOf(alist)", [] { return *plugin_service::driveOf(PluginType::alist) != nullptr; }},
      {"plugin_service::driveOf(webdav)", [] { return *plugin_service::driveOf(PluginType::webdav) != nullptr; }},
      {"plugin_service::driveOf(baidu)", [] { return *plugin_service::driveOf(PluginType::baidu) != nullptr; }},
      {"plugin_service::driveOf(pan123)", [] { return *plugin_service::driveOf(PluginType::pan123) != nullptr; }},
      {"plugin_service::driveOf(aliyun)", [] { return *plugin_service::driveOf(PluginType::aliyun) != nullptr; }},
      {"plugin_service::driveOf(quark)", [] { return *plugin_service::driveOf(PluginType::quark) != nullptr; }},
      {"source::linkResolverOf(alist)", [] { return *source::linkResolverOf(SourceType::alist) != nullptr; }},
      {"source::linkResolverOf(webdav)", [] { return *source::linkResolverOf(SourceType::webdav) != nullptr; }},
      {"source::linkResolverOf(baidu)", [] { return *source::linkResolverOf(SourceType::baidu) != nullptr; }},
      {"source::linkResolverOf(pan123)", [] { return *source::linkResolverOf(SourceType::pan123) != nullptr; }},
      {"source::linkResolverOf(aliyun)", [] { return *source::linkResolverOf(SourceType::aliyun) != nullptr; }},
      {"source::linkResolverOf(quark)", [] { return *source::linkResolverOf(SourceType::quark) != nullptr; }},
      {"lyric_service::lyricSearch", [] { return *lyric_service::lyricSearch() != nullptr; }},
      {"lyric_service::albumMatch", [] { return *lyric_service::albumMatch() != nullptr; }},
      {"netease_service::lyricFetch", [] { return bool(*netease_service::lyricFetch()); }},
      {"source::playbackClients().bilibili", [] { return *source::playbackClients().bilibili != nullptr; }},
      {"search_page::videoSearch", [] { return *search_page::videoSearch() != nullptr; }},
  };
}

// Goes through the list three times: before the wiring exists, while it lives, and after its
// destructor has run. The seams are process-wide state, so what the wiring leaves behind would
// still be visible in the last pass.
TEST(WiringSeams, ConnectFillsEverySeamItListsAndTheEndEmptiesThem) {
  QTemporaryDir dir;
  // The settings are opened before the wiring is made, in a temporary folder, so the test neither
  // reads nor changes a user's own file.
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  // Declared ahead of the host, which keeps working with its address, so it is destroyed after the
  // host.
  QStringList journal;
  lumo::test::FakeWindowHost host(&journal);
  lumo::test::FakeScreens screens;
  // Shows that the seams start out empty. Without this pass, a seam set by something else would
  // look as if the wiring had filled it.
  for (const auto& seam : filledHere()) EXPECT_FALSE(seam.filled()) << seam.name << " before the wiring";
  {
    // The inner block ends the wiring while the test goes on, which is what lets the last pass see
    // the effect of its destructor. The host and the screens are passed by address and declared
    // outside the block, so they outlive it; the window_tool::host entry needs both.
    const App::Wiring wiring({&host, &screens});
    // EXPECT and not ASSERT, so one run names each seam that was left empty instead of stopping at
    // the first.
    for (const auto& seam : filledHere()) EXPECT_TRUE(seam.filled()) << seam.name;
    // The root shows the root layer, not the empty page.
    const auto* builder = Root::applicationBuilder()->target<QWidget* (*)(lumo::Ref&)>();
    // target() gives null unless the stored callable has exactly the type asked for, here a plain
    // function pointer. A lambda that calls rootLayer would therefore stop the test here, before
    // the pointer is dereferenced below.
    ASSERT_NE(builder, nullptr);
    // The pointer leads to the stored function pointer, so it is dereferenced once and compared
    // with the address of rootLayer.
    EXPECT_EQ(*builder, &Root::rootLayer);
    // Page registration is part of the wiring as well; these two names stand for it here, and the
    // registry is not checked again after the block.
    EXPECT_TRUE(pageRegistry().contains(QStringLiteral("DeskApp")));
    EXPECT_TRUE(pageRegistry().contains(QStringLiteral("HomePage")));
    // The drives' clients come with an account (restore, login).
    EXPECT_FALSE(webdavService().client() || baiduService().client() || aliyunService().client() ||
                 pan123Service().client() || quarkService().client());
  }
  // The same list as before, now expected to be empty again: a hook left set could call into
  // objects that ended with the wiring.
  for (const auto& seam : filledHere()) EXPECT_FALSE(seam.filled()) << seam.name << " after the wiring";
  // Null says that the builder no longer holds a plain function pointer such as rootLayer. It does
  // not tell an empty builder from one that holds another kind of callable.
  EXPECT_EQ(Root::applicationBuilder()->target<QWidget* (*)(lumo::Ref&)>(), nullptr);
}

}  // namespace
