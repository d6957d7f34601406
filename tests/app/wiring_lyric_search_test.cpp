// The program's wiring installs the online lyric search with the clients
// the settings configure: pointed at loopback stand-ins of QQ music, Kugou
// and Netease, the lyric panel lists what they serve. A client whose
// settings cannot be used is left out with one log line.

#include "app/wiring.h"

#include "foundation/log.h"
#include "foundation/storage.h"
#include "lyrics/album_match.h"
#include "lyrics/lyric_search.h"
#include "playback/play_service.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/theme.h"
#include "ui/screens/lyric/lyrics_button.h"
#include "ui/screens/lyric/lyrics_source_tile.h"

#include "support/online_search_fixtures.h"
#include "support/platform_fakes.h"
#include "support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::OnlineFixtures;
using lumo::test::waitUntil;

namespace {

class WiringLyricSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    sAnimateSpeed().set(0);
    sLyricPath().set(dir.filePath(QStringLiteral("lyrics")));
    // The services' hosts are settings: here, the stand-ins.
    sQQUnifiedHost().set(f.qq.url());
    sQQLyricHost().set(f.qq.url());
    sQQSiteHost().set(QStringLiteral("127.0.0.1"));
    sKugouSearchHost().set(f.kugou.url());
    sKugouLyricHost().set(f.kugou.url());
    sKugouAlbumHost().set(f.kugou.url());
    // The Netease host's setting has no accessor of its own: it is shared with the Netease pages.
    ReadWriteValue<QString>(QStringLiteral("neteaseHost"), QString()).set(f.netease.url());
    f.qqSongs({OnlineFixtures::qqSong(1, "m1")});
    f.qqLyrics[1] = QStringLiteral("[0,1000]你(0,500)好(500,500)");
    f.kugouSongs({QJsonObject{{"hash", "H1"}}});
    f.kugouLyrics["H1"] = QStringLiteral("[1000,2000]<0,500,0>Hel<500,500,0>lo");
    f.neteaseSongs({QJsonObject{{"id", 7}}});
    f.neteaseLyrics = {OnlineFixtures::neteaseLyric(QStringLiteral("[00:01.00]A\n"), QStringLiteral("[00:01.00]甲\n"))};
    play_service::configurePlayer({QStringLiteral("null")});
    Audio track = Audio::empty();
    track.id = 7;
    track.hash = 7;
    track.artist = QStringLiteral("周杰伦");
    track.title = QStringLiteral("晴天");
    lumo::playProvider().notifier().update(track);
  }
  void TearDown() override {
    lyrics_button::removeOverlay();
    window.reset();
    lumo::test::settle();
    lumo::playProvider().notifier().update(Audio::empty());
    play_service::disposePlayer();
  }

  // Opens the lyric panel of a lyric button and waits for its search.
  LyricSearchPanel* searched() {
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    auto* button = new LyricsButton(window.get());
    button->setGeometry(100, 500, 32, 32);
    window->show();
    button->choose();
    auto* panel = qobject_cast<LyricSearchPanel*>(lyrics_button::lyricsOverlayEntryProvider().read().data());
    if (!panel) return nullptr;
    EXPECT_TRUE(waitUntil([&] { return panel->state() != LyricSearchPanel::State::loading; }, 10000));
    return panel;
  }

  QStringList tileLines(LyricSearchPanel* panel) {
    QStringList lines;
    for (auto* tile : panel->tiles()) lines << tile->lyric().lines().at(0)->content();
    return lines;
  }

  QTemporaryDir dir;
  OnlineFixtures f;
  QStringList journal;
  lumo::test::FakeWindowHost host{&journal};
  lumo::test::FakeScreens screens;
  std::unique_ptr<QWidget> window;
};

TEST_F(WiringLyricSearch, ThePanelListsWhatTheServicesServe) {
  const App::Wiring wiring({&host, &screens});
  ASSERT_TRUE(*lyric_service::lyricSearch());
  ASSERT_TRUE(*lyric_service::albumMatch());
  LyricSearchPanel* panel = searched();
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->state(), LyricSearchPanel::State::results) << panel->errorText().toStdString();
  EXPECT_EQ(tileLines(panel), (QStringList{"你好", "Hello", "A┃甲"}));
  // The query is the track's artist and title, at each service.
  EXPECT_EQ(f.kugou.requestsTo("/api/v3/search/song").at(0).query.queryItemValue("keyword"), QStringLiteral("周杰伦 晴天"));
}

TEST_F(WiringLyricSearch, AClientWithAMalformedSettingIsLeftOutWithOneLogLine) {
  sQQUnifiedHost().set(QStringLiteral("not a host"));
  QStringList errors;
  const auto before = Log::setSink([&](Log::Level level, const QString& text) {
    if (level == Log::Level::error) errors << text;
  });
  const App::Wiring wiring({&host, &screens});
  Log::setSink(before);
  EXPECT_EQ(errors.filter(QStringLiteral("qqUnifiedHost")).size(), 1) << errors.join('\n').toStdString();
  EXPECT_FALSE(errors.join('\n').contains(QStringLiteral("not a host")));  // the value stays out of the log
  LyricSearchPanel* panel = searched();
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->state(), LyricSearchPanel::State::results) << panel->errorText().toStdString();
  EXPECT_EQ(tileLines(panel), (QStringList{"Hello", "A┃甲"}));
  EXPECT_TRUE(f.qq.requests().isEmpty());
}

}  // namespace
