// The home banner's track lists with a media server logged in, through the
// program's root, its real wiring and a loopback Subsonic server: a track
// change takes the cover's colour, which rebuilds the whole root and the
// banner with it, and the rebuilt banner shows the server's playlists it had
// without asking the server again.

#include "app/root.h"
#include "app/wiring.h"
#include "foundation/app_state.h"

#include "foundation/storage.h"
#include "platform/key_store.h"
#include "playback/play_service.h"
#include "sources/media_server/subsonic_family_service.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/screens/home/banner_widget.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/state/setting_state.h"
#include "ui/shared/widgets/consumer.h"

#include "support/platform_fakes.h"
#include "support/run_task.h"
#include "support/subsonic_fixture.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::HttpFixture;
using lumo::test::runTask;
using lumo::test::SubsonicFixture;
using lumo::test::waitUntil;

namespace {

constexpr int kWait = 30000;  // generous: nothing here is timed

// A plain cover of a greyish colour: its palette has a muted swatch of that
// hue, so each album gives the theme another seed.
QByteArray greyishCover(int hue) {
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(QColor::fromHsl(hue, 60, 115));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}

class ServerPlaylistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    play_service::configurePlayer({QStringLiteral("null")});
    sAnimateSpeed().set(0);
    sColorMode().set(4);  // the theme follows the current cover
    router().reset();
    rootRouter().reset();
    wiring.emplace(App::Ports{&host, &screens});
    ImageCache::instance().clear();

    server.setAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    server.addGeneratedSongs(30);  // three albums, three covers
    server.playlists.append({QStringLiteral("pl-1"), QStringLiteral("Road"), QStringLiteral("alice"),
                             {QStringLiteral("so-0"), QStringLiteral("so-1")}});
    server.override(QStringLiteral("getCoverArt"), [](const HttpFixture::Request& r) {
      const int album = r.query.queryItemValue(QStringLiteral("id")).section(QLatin1Char('-'), 1).toInt();
      return HttpFixture::Response::bytes(greyishCover(album * 120), "image/png");
    });
    sSubsonicUsed().set(true);
    runTask(subsonicService().login({{QStringLiteral("url"), server.url()},
                                     {QStringLiteral("username"), QStringLiteral("alice")},
                                     {QStringLiteral("password"), QStringLiteral("secret")}}));
    tracks = runTask(subsonicService().audios(MusicType::all));
    ASSERT_EQ(tracks.size(), 30);

    window.resize(1124, 760);
    root = Root::startInterface(&window);
    window.show();
  }
  void TearDown() override {
    play_service::player().stop();
    runTask(subsonicService().logout());
    sSubsonicUsed().set(false);
    sColorMode().set(0);
    wiring.reset();
    play_service::disposePlayer();
  }

  TracklistWidget* banner() { return window.findChild<TracklistWidget*>(); }
  bool bannerShowsTheServerList() {
    TracklistWidget* b = banner();
    return b && b->playlists().size() == 1 && b->playlists().first().name == QStringLiteral("Road");
  }
  qsizetype playlistAsks() const { return server.requestsOf(QStringLiteral("getPlaylists")).size(); }

  QTemporaryDir dir;
  QStringList journal;
  lumo::test::FakeWindowHost host{&journal};
  lumo::test::FakeScreens screens;
  std::optional<App::Wiring> wiring;
  SubsonicFixture server;
  QList<Audio> tracks;
  QWidget window;
  Consumer* root = nullptr;
};

TEST_F(ServerPlaylistsTest, TrackChangesAndRebuiltBannersDoNotAskForThePlaylistsAgain) {
  ASSERT_TRUE(waitUntil([&] { return bannerShowsTheServerList(); }, kWait));
  EXPECT_EQ(playlistAsks(), 1);

  // One track of each album (three new seed colours), each followed by a
  // root build, which makes a new banner.
  for (int album = 0; album < 3; ++album) {
    QPointer<TracklistWidget> before = banner();
    const int builds = root->buildCount();
    play_service::updatePlayList({tracks.at(album * 10)}, 0);
    appStateProvider().set(!appStateProvider().read());
    ASSERT_TRUE(waitUntil([&] { return root->buildCount() > builds; }, kWait)) << "album " << album;
    ASSERT_TRUE(waitUntil([&] { return before.isNull() && bannerShowsTheServerList(); }, kWait)) << "album " << album;
  }
  EXPECT_EQ(playlistAsks(), 1);
}

}  // namespace
