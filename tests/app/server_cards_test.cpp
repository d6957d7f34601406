// Album and artist cards of a media server through the program's own wiring:
// the cards' covers come through the signed cover fetch of the image cache,
// and an artist without a cover of its own shows the placeholder until its
// server's answer arrives, then that cover.

#include "app/wiring.h"

#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/screens/tracks/collection_grid.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/screens/home/library_pages.h"
#include "platform/key_store.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "playback/play_service.h"
#include "sources/media_server/subsonic_family_service.h"

#include "support/filled_seams.h"
#include "support/run_task.h"
#include "support/snapshot.h"
#include "support/subsonic_fixture.h"
#include "support/tagged_audio.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using lumo::test::runTask;
using lumo::test::SubsonicFixture;
using lumo::test::waitUntil;

namespace {

constexpr int kWait = 30000;  // generous: nothing here is timed

// Process-wide setup (settings, key store, player, services, theme) runs once for the suite. Each
// test gets its own database, loopback server and login, and TearDown undoes the login and the
// installed database so the next test starts from none.
class ServerCardsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so the folder outlives this function: the settings file in it is used by every test
    // of the suite.
    static QTemporaryDir settings;
    Shared::init(settings.filePath(QStringLiteral("settings.ini")));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    play_service::configurePlayer({QStringLiteral("null")});
    App::connectServices();
    Typography::init();
    Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);
  }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("database")), keys.get());
    // The program's global database now points at this test's one. TearDown clears it before
    // closing the database.
    seams.fill(library::installedDatabase(), db.get());
    // The cache is one instance for the whole process: a picture kept from an earlier test could
    // colour a card without any request to check.
    ImageCache::instance().clear();
    server.setAccount(QStringLiteral("alice"), password);
    server.addGeneratedSongs(30);  // three albums of one artist
    server.coverBytes = lumo::test::pngImage(3);
    // Decoded from the served bytes, so the expected colour follows the picture. One corner pixel
    // stands for the whole cover.
    coverColour = QImage::fromData(server.coverBytes).pixelColor(0, 0);
    sSubsonicUsed().set(true);
    runTask(subsonicService().login({{QStringLiteral("url"), server.url()},
                                     {QStringLiteral("username"), QStringLiteral("alice")},
                                     {QStringLiteral("password"), password}}));
    window.resize(800, 600);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
  }
  void TearDown() override {
    // The page goes first, while the login and the database it shows are still there. Null is fine
    // here, when a test stopped before show().
    delete page;
    runTask(subsonicService().logout());
    sSubsonicUsed().set(false);
    seams.clear();
    runTask(db->close());
  }

  // Takes a page from one of the make functions, which must really be a CollectionPage as the cast
  // is unchecked. The window becomes its parent, and TearDown deletes it.
  CollectionPage* show(QWidget* made) {
    page = static_cast<CollectionPage*>(made);
    page->setParent(&window);
    page->setGeometry(window.rect());
    page->show();
    return page;
  }

  // The colour a card shows a little above its middle (over the caption's gradient).
  static QColor cardColour(CollectionGrid* grid, int index) {
    const QRect r = grid->cardRect(index);
    return grid->grab().toImage().pixelColor(r.center().x(), r.top() + r.height() * 3 / 10);
  }

  // Every getCoverArt request carried a valid token of the account.
  void expectSignedCoverRequests() const {
    const auto requests = server.requestsOf(QStringLiteral("getCoverArt"));
    // Without this an empty list would skip the loop and pass.
    ASSERT_FALSE(requests.isEmpty());
    for (const auto& r : requests) {
      // The salt comes from the request itself, and the token must be the hex MD5 of the raw
      // password followed by that salt.
      const QString salt = r.query.queryItemValue(QStringLiteral("s"), QUrl::FullyDecoded);
      EXPECT_EQ(r.query.queryItemValue(QStringLiteral("t")),
                QCryptographicHash::hash((password + salt).toUtf8(), QCryptographicHash::Md5).toHex());
    }
  }

  // The space, & and # have a meaning in URLs: a password hashed in its encoded form would give
  // another token.
  const QString password = QStringLiteral("pw & #1");
  QTemporaryDir dir;
  // Declared before db, so it is destroyed after the database that holds a plain pointer to it.
  std::unique_ptr<platform::KeyStore> keys = platform::makeMemoryKeyStore();
  std::unique_ptr<AppDatabase> db;
  lumo::test::FilledSeams seams;
  SubsonicFixture server;
  QColor coverColour;
  QWidget window;
  CollectionPage* page = nullptr;
};

// Index of the first card that comes from the Subsonic server, or -1 if there is none. The visit
// serves albums and artists alike.
int serverCard(CollectionGrid* grid) {
  for (int i = 0; i < grid->items().size(); ++i) {
    const auto& item = grid->items().at(i);
    const int source = std::visit([](const auto& r) { return r.sourceType; }, item);
    if (source == toIndex(SourceType::subsonic)) return i;
  }
  return -1;
}

TEST_F(ServerCardsTest, AServerAlbumCardShowsItsCoverFetchedSigned) {
  auto* grid = show(makeAlbumPage())->grid();
  ASSERT_TRUE(waitUntil([&] { return grid->items().size() == 3; }, kWait));
  const int i = serverCard(grid);
  ASSERT_GE(i, 0);
  const Album album = std::get<Album>(grid->items().at(i));
  ASSERT_TRUE(album.cover);
  EXPECT_FALSE(album.cover->contains(QStringLiteral("t="))) << "the record keeps the unsigned link";
  // Each poll grabs the grid and so paints it again, which lets a cover that has arrived show up.
  EXPECT_TRUE(waitUntil([&] { return cardColour(grid, i) == coverColour; }, kWait))
      << "the card shows the server's cover";
  lumo::test::snapshot(&window, QStringLiteral("server_album_cards"));
  expectSignedCoverRequests();
}

TEST_F(ServerCardsTest, AServerArtistWithoutCoverShowsThePlaceholderUntilItsCoverArrives) {
  // Done before the page is made, so that the artist record it lists has no cover.
  server.artists[0].coverArt.clear();  // the card has to ask the server
  auto* grid = show(makeArtistPage())->grid();
  ASSERT_TRUE(waitUntil([&] { return grid->items().size() == 1; }, kWait));
  const int i = serverCard(grid);
  ASSERT_EQ(i, 0);
  EXPECT_FALSE(std::get<Artist>(grid->items().at(i)).cover.has_value());
  // The first paint asks; until the answer the card shows no server cover.
  EXPECT_NE(cardColour(grid, i), coverColour);
  // Nothing since the colour check returned to the event loop, so no answer can have slipped in
  // between.
  EXPECT_TRUE(grid->coverOf(i).isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !grid->coverOf(i).isEmpty(); }, kWait));
  EXPECT_FALSE(grid->coverOf(i).contains(QStringLiteral("t=")));
  EXPECT_TRUE(waitUntil([&] { return cardColour(grid, i) == coverColour; }, kWait));
  lumo::test::snapshot(&window, QStringLiteral("server_artist_card_late_cover"));
  expectSignedCoverRequests();
  // Asked once: more paints ask nothing more.
  const qsizetype asks = server.requestsOf(QStringLiteral("getArtist")).size();
  EXPECT_EQ(asks, 1);
  grid->viewport()->repaint();
  // Gives a request wrongly started by the repaint time to reach the server before the count is
  // compared.
  QTest::qWait(50);
  EXPECT_EQ(server.requestsOf(QStringLiteral("getArtist")).size(), asks);
}

}  // namespace
