// A media server added and removed from the settings page's "插件中心",
// through the program's root and its real wiring, in a real window on a
// private X server, against Debian's supysonic: the Subsonic form takes the
// account typed into it, the switch turns the server on, the all-tracks
// listing shows the server's tracks after the local ones, one of them plays
// through libmpv (null output) with a signed stream request, and a logout
// brings the form back and takes the server's tracks out of the listing.

#include "app/root.h"
#include "app/wiring.h"

#include "database/database_service.h"
#include "foundation/storage.h"
#include "library/audio_service.h"
#include "library/library_views.h"
#include "platform/key_store.h"
#include "playback/play_service.h"
#include "sources/plugin_service.h"
#include "sources/source_service.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/switch.h"
#include "ui/screens/plugin/plugin_page.h"
#include "ui/screens/plugin/plugin_setting.h"
#include "ui/screens/plugin/plugin_switch.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/state/setting_state.h"
#include "ui/shared/widgets/consumer.h"

#include "support/platform_fakes.h"
#include "support/private_display.h"
#include "support/run_task.h"
#include "support/supysonic_peer.h"
#include "support/tagged_audio.h"
#include "support/wait_until.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace lumo::test;

constexpr int kWait = 30000;  // generous: nothing here is timed
constexpr int kLocalTracks = 2;

// The all-tracks listing as a new listener gets it, once it holds `size` rows.
QList<Audio> listingOf(qsizetype size) {
  QList<Audio> latest;
  QObject context;
  lumo::StreamSubscription sub =
      library::watchAudiosProvider(MusicType::all).listen(&context, [&](const QList<Audio>& rows) { latest = rows; });
  waitUntil([&] { return latest.size() == size; }, kWait);
  sub.cancel();
  return latest;
}

class PluginLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPrivateDisplay()) return;
    if (!SupysonicPeer::available()) GTEST_SKIP() << SupysonicPeer::missingMessage().toStdString();
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    play_service::configurePlayer({QStringLiteral("null")});
    sAnimateSpeed().set(0);
    router().reset();
    rootRouter().reset();
    wiring.emplace(App::Ports{&host, &screens});
    ASSERT_TRUE(peer.start()) << peer.error().toStdString();

    const QString music = dir.filePath(QStringLiteral("music"));
    for (int i = 0; i < kLocalTracks; ++i)
      ASSERT_TRUE(makeTrack(music + QStringLiteral("/local %1.flac").arg(i), AudioKind::flac,
                            {.title = QStringLiteral("本地 %1").arg(i)}));
    runTask(audio_service::scanAudios(music));
    ASSERT_EQ(listingOf(kLocalTracks).size(), kLocalTracks);

    window.resize(1124, 760);
    root = Root::startInterface(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Typing goes to the active window only.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  void TearDown() override {
    if (!onPrivateDisplay()) return;
    play_service::player().stop();
    plugin_service::logout(PluginType::subsonic);
    waitUntil([] { return !subsonicUserProvider().read().has_value(); }, kWait);
    wiring.reset();
    play_service::disposePlayer();
  }

  template <typename W>
  W* shown(const char* name = nullptr) {
    W* found = nullptr;
    waitUntil(
        [&] {
          for (W* w : window.findChildren<W*>(name ? QString::fromLatin1(name) : QString()))
            if (w->isVisible()) found = w;
          return found != nullptr;
        },
        kWait);
    return found;
  }

  // A press and release at the middle of `w`, as the pointer gives them.
  void click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseMove(w, w->rect().center());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }

  // Clicks into the field and types `text` into it key by key.
  void type(QLineEdit* field, const QString& text) {
    ASSERT_TRUE(field);
    click(field);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, kWait)) << "the field never took the focus";
    QTest::keyClicks(field, text);
    EXPECT_EQ(field->text(), text);
  }

  QTemporaryDir dir;
  QStringList journal;
  FakeWindowHost host{&journal};
  FakeScreens screens;
  std::optional<App::Wiring> wiring;
  SupysonicPeer peer;
  QWidget window;
  Consumer* root = nullptr;
};

TEST_F(PluginLoginTest, ASubsonicAccountAddedInThePluginCentreListsPlaysSignedAndLeavesOnLogout) {
  if (!onPrivateDisplay()) return rerunOnPrivateDisplay();
  const qsizetype serverTracks = peer.tracks().size();

  // The settings page's plugin category, then Subsonic's card.
  router().go(QStringLiteral("setting"));
  settingProvider().set(SettingType::plugin);
  auto* pluginPage = shown<PluginPage>();
  ASSERT_TRUE(pluginPage) << "the plugin category shows no plugin page";
  OfficialItemWidget* card = nullptr;
  for (auto* w : pluginPage->findChildren<OfficialItemWidget*>())
    if (w->item().type == PluginType::subsonic) card = w;
  ASSERT_TRUE(card);
  click(card->openButton());

  // The form: typed into, key by key, then "登录".
  auto* page = shown<PluginSetting>();
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitUntil([&] { return page->field(QStringLiteral("url")) != nullptr; }, kWait));
  type(page->field(QStringLiteral("url")), peer.url());
  type(page->field(QStringLiteral("username")), peer.username());
  // A wrong password first: the form says so and stays until the next try.
  type(page->field(QStringLiteral("password")), QStringLiteral("not the password"));
  click(page->loginButton());
  ASSERT_TRUE(waitUntil([&] { return !page->loginMessage().isEmpty(); }, kWait));
  EXPECT_EQ(page->loginMessage(), QStringLiteral("登录失败：用户名或密码错误"));
  QTest::qWait(500);
  EXPECT_EQ(page->loginMessage(), QStringLiteral("登录失败：用户名或密码错误")) << "the message did not stay";
  EXPECT_FALSE(subsonicUserProvider().read().has_value());
  page->field(QStringLiteral("password"))->clear();
  type(page->field(QStringLiteral("password")), peer.password());
  click(page->loginButton());
  ASSERT_TRUE(waitUntil([&] { return subsonicUserProvider().read().has_value() && page->card(); }, kWait))
      << "no account view after the login";
  EXPECT_EQ(subsonicUserProvider().read()->username, peer.username());
  EXPECT_EQ(page->cardValue(), 1.0) << "a media server's card is open from the start";

  // The switch in the card's title row, off until turned.
  auto* toggle = page->findChild<PluginSwitch*>();
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(sSubsonicUsed().get());
  click(toggle->control());
  ASSERT_TRUE(waitUntil([] { return sSubsonicUsed().get(); }, kWait)) << "the switch did not turn the server on";

  // Back home: the listing holds the local tracks, then the server's.
  router().go(QStringLiteral("home"));
  const QList<Audio> merged = listingOf(kLocalTracks + serverTracks);
  ASSERT_EQ(merged.size(), kLocalTracks + serverTracks);
  for (int i = 0; i < merged.size(); ++i) {
    const bool local = i < kLocalTracks;
    EXPECT_EQ(merged[i].sourceType == 0, local) << "row " << i;
    EXPECT_EQ(merged[i].file.has_value(), local) << "row " << i;
  }
  QStringList serverTitles;
  for (const Audio& a : merged.mid(kLocalTracks)) serverTitles << a.title.value_or(QString());
  for (const SupysonicPeer::Track& t : peer.tracks())
    if (!t.title.isEmpty()) {
      EXPECT_TRUE(serverTitles.contains(t.title)) << t.title.toStdString();
    }

  // One of the server's tracks plays; the stream request is signed.
  play_service::updatePlayList({merged.at(kLocalTracks)}, 0);
  // A short track may be over before a poll sees "ready".
  ASSERT_TRUE(waitUntil(
      [] {
        const auto state = play_service::player().processingState();
        return state == lumo::ProcessingState::ready || state == lumo::ProcessingState::completed;
      },
      kWait))
      << "the player never reached \"ready\"";
  QStringList streams;
  for (const QString& line : peer.journal())
    if (line.startsWith(QStringLiteral("/rest/stream.view"))) streams << line;
  ASSERT_FALSE(streams.isEmpty()) << "libmpv never asked the server for the stream";
  for (const QString& line : streams) EXPECT_TRUE(line.contains(QStringLiteral(" token=ok "))) << line.toStdString();
  play_service::player().stop();

  // The account again, then logout: the form comes back.
  router().go(QStringLiteral("setting"));
  settingProvider().set(SettingType::plugin);
  pluginPage = shown<PluginPage>();
  ASSERT_TRUE(pluginPage);
  card = nullptr;
  for (auto* w : pluginPage->findChildren<OfficialItemWidget*>())
    if (w->item().type == PluginType::subsonic) card = w;
  ASSERT_TRUE(card);
  click(card->openButton());
  page = shown<PluginSetting>();
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitUntil([&] { return page->card() && page->cardValue() == 1.0; }, kWait));
  click(page->findChild<kit::Button*>(QStringLiteral("logoutButton")));
  ASSERT_TRUE(waitUntil([&] { return page->field(QStringLiteral("url")) != nullptr && !page->card(); }, kWait))
      << "the form did not come back after the logout";
  EXPECT_FALSE(subsonicUserProvider().read().has_value());

  // Home again: no server is merged any more, only the local tracks are listed.
  EXPECT_TRUE(source_service::sourceServices().isEmpty());
  router().go(QStringLiteral("home"));
  const QList<Audio> after = listingOf(kLocalTracks);
  ASSERT_EQ(after.size(), kLocalTracks);
  for (const Audio& a : after) EXPECT_EQ(a.sourceType, 0);
}

}  // namespace
