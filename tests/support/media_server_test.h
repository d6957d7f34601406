#pragma once

// The typed fixture of the four media-server kinds' service tests, and what
// their tests and the wiring's share.
//
//   using Kinds = ::testing::Types<lumo::test::NavidromeCase, lumo::test::SubsonicCase>;
//   TYPED_TEST_SUITE(SubsonicServicesTest, Kinds);   // SubsonicServicesTest = MediaServerTest<Case>
//
// A case names the kind's service, its loopback server, its types, settings
// and provider, as the test expects them (not as the service's own values
// say). The fixture logs the service out around each test, gives the server
// the test's own account and 30 tracks, fills the kind's `serviceOf` seam
// with the service for the test's scope and collects the source toasts.
//
// Settings live in a temporary file and secrets in a memory key store, set
// once per process (`useTestSettings`). Links with lumo_sources and both
// server fixtures.

#include "database/track_identity.h"
#include "foundation/failure.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "sources/media_server/media_browser_service.h"
#include "sources/media_server/subsonic_family_service.h"
#include "sources/plugin_service.h"
#include "sources/source_service.h"
#include "sources/source_toast.h"

#include "support/filled_seams.h"
#include "support/media_browser_fixture.h"
#include "support/run_task.h"
#include "support/told_failure.h"
#include "support/subsonic_fixture.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>

namespace lumo::test {

// Settings in a temporary file and a memory key store, once per process.
inline void useTestSettings() {
  static bool done = false;
  if (done) return;
  done = true;
  static QTemporaryDir settings;
  Shared::init(settings.filePath(QStringLiteral("settings.ini")));
  platform::setKeyStore(platform::makeMemoryKeyStore());
}

// The login form of every media-server kind.
inline QMap<QString, QString> loginForm(const QString& url, const QString& user, const QString& password) {
  return {{QStringLiteral("url"), url}, {QStringLiteral("username"), user}, {QStringLiteral("password"), password}};
}

struct EmbyCase {
  using Service = EmbyService;
  using Server = MediaBrowserFixture;
  static Service& global() { return embyService(); }
  static constexpr auto flavour = MediaBrowserFixture::Flavour::emby;
  static constexpr SourceType source = SourceType::emby;
  static constexpr PluginType plugin = PluginType::emby;
  static ReadWriteValue<QString>& user() { return sEmbyUser(); }
  static ReadWriteValue<bool>& used() { return sEmbyUsed(); }
  static UserProvider& provider() { return embyUserProvider(); }
  static void prepare(Server& server, int tracks) { server.addGeneratedTracks(tracks); }
  // The ids text the account row keeps.
  static QString ids(const QString& user) { return R"({"userId":")" + user + R"(","musicId":"lib-music"})"; }
};

struct JellyfinCase {
  using Service = JellyfinService;
  using Server = MediaBrowserFixture;
  static Service& global() { return jellyfinService(); }
  static constexpr auto flavour = MediaBrowserFixture::Flavour::jellyfin;
  static constexpr SourceType source = SourceType::jellyfin;
  static constexpr PluginType plugin = PluginType::jellyfin;
  static ReadWriteValue<QString>& user() { return sJellyfinUser(); }
  static ReadWriteValue<bool>& used() { return sJellyfinUsed(); }
  static UserProvider& provider() { return jellyfinUserProvider(); }
  static void prepare(Server& server, int tracks) { server.addGeneratedTracks(tracks); }
  static QString ids(const QString& user) {
    return R"({"userId":")" + user + R"(","musicId":"lib-music","playlistId":"lib-playlists"})";
  }
};

struct NavidromeCase {
  using Service = NavidromeService;
  using Server = SubsonicFixture;
  static Service& global() { return navidromeService(); }
  static constexpr auto flavour = SubsonicFixture::Flavour::navidrome;
  static constexpr SourceType source = SourceType::navidrome;
  static constexpr PluginType plugin = PluginType::navidrome;
  static ReadWriteValue<QString>& user() { return sNavidromeUser(); }
  static ReadWriteValue<bool>& used() { return sNavidromeUsed(); }
  static UserProvider& provider() { return navidromeUserProvider(); }
  static void prepare(Server& server, int tracks) {
    subsonic::setRequestTimeout(15000);
    server.addGeneratedSongs(tracks);
  }
  // The hash a converted track of this kind carries.
  static qint64 hashOf(const QString& songId) { return stringHash(songId); }
};

struct SubsonicCase {
  using Service = SubsonicService;
  using Server = SubsonicFixture;
  static Service& global() { return subsonicService(); }
  static constexpr auto flavour = SubsonicFixture::Flavour::subsonic;
  static constexpr SourceType source = SourceType::subsonic;
  static constexpr PluginType plugin = PluginType::subsonic;
  static ReadWriteValue<QString>& user() { return sSubsonicUser(); }
  static ReadWriteValue<bool>& used() { return sSubsonicUsed(); }
  static UserProvider& provider() { return subsonicUserProvider(); }
  static void prepare(Server& server, int tracks) {
    subsonic::setRequestTimeout(15000);
    server.addGeneratedSongs(tracks);
  }
  static qint64 hashOf(const QString& songId) { return stringHash(QStringLiteral("subsonicsong") + songId); }
};

template <typename Case>
class MediaServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useTestSettings(); }
  void SetUp() override {
    seams.fill(source_service::serviceOf(Case::source), static_cast<SourceService*>(&service()));
    runTask(service().logout());
    server.setAccount(user, password);
    Case::prepare(server, 30);
    previousToast = source_toast::setHandler([this](const QString& t) { toasts << t; });
  }
  void TearDown() override {
    source_toast::setHandler(previousToast);
    runTask(service().logout());
    seams.clear();
  }

  typename Case::Service& service() { return Case::global(); }
  void login() { runTask(service().login(loginForm(server.url(), user, password))); }
  std::optional<User> stored() { return runTask(Database::instance().getUser(Case::plugin, user)); }

  // A user name per test, so rows of earlier tests in this process never match.
  const QString user =
      QStringLiteral("用户-") + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
  const QString password = QStringLiteral("pa$$ w&rd");
  typename Case::Server server{Case::flavour};
  QStringList toasts;
  source_toast::Handler previousToast;
  FilledSeams seams;
};

}  // namespace lumo::test
