// Covers of a media server through the program's own wiring, the real image
// cache and a loopback Subsonic server whose journal shows every request: a
// cover that fails is asked again only after its retry time, an error answer
// never becomes a stored cover, a logged-out server's covers are not asked
// for at all, and one cover is fetched once whatever sizes it is shown at.

#include "app/wiring.h"

#include "database/database_service.h"
#include "foundation/placeholder_covers.h"
#include "foundation/storage.h"
#include "library/library_state.h"
#include "platform/key_store.h"
#include "playback/play_service.h"
#include "sources/media_server/subsonic_family_service.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/theme.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/shared/supply/color_by_image.h"

#include "support/filled_seams.h"
#include "support/http_fixture.h"
#include "support/run_task.h"
#include "support/subsonic_fixture.h"
#include "support/tagged_audio.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QNetworkDiskCache>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using lumo::test::HttpFixture;
using lumo::test::runTask;
using lumo::test::SubsonicFixture;
using lumo::test::waitUntil;

namespace {

constexpr int kWait = 30000;  // generous: nothing here is timed

QString imagesFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

// Whether any file of the image disk cache names `link` (UTF-8 or QDataStream's UTF-16).
bool diskNames(const QString& link) {
  const QByteArray utf16be = [&] {
    QByteArray out;
    for (QChar c : link) out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return out;
  }();
  for (QDirIterator it(imagesFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    QFile f(it.next());
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = f.readAll();
    if (bytes.contains(link.toUtf8()) || bytes.contains(utf16be)) return true;
  }
  return false;
}

class ServerCoversTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static QTemporaryDir settings;
    Shared::init(settings.filePath(QStringLiteral("settings.ini")));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    play_service::configurePlayer({QStringLiteral("null")});
    Typography::init();
    Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);
  }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    wiring.emplace();
    db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("database")), keys.get());
    seams.fill(library::installedDatabase(), db.get());
    cache.clear();
    previousClock = cache.setClock([this] { return now; });
    server.setAccount(QStringLiteral("alice"), password);
    server.addGeneratedSongs(3);  // one album: one cover link
    server.coverBytes = lumo::test::pngImage(3);
    sSubsonicUsed().set(true);
    logIn();
    window.resize(800, 600);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
  }
  void TearDown() override {
    delete page;
    runTask(subsonicService().logout());
    sSubsonicUsed().set(false);
    cache.setClock(previousClock);
    cache.clear();
    seams.clear();
    runTask(db->close());
    wiring.reset();
  }

  void logIn() {
    runTask(subsonicService().login({{QStringLiteral("url"), server.url()},
                                     {QStringLiteral("username"), QStringLiteral("alice")},
                                     {QStringLiteral("password"), password}}));
  }

  QString coverLink() {
    const QList<Audio> tracks = runTask(subsonicService().audios(MusicType::all));
    EXPECT_FALSE(tracks.isEmpty());
    return tracks.isEmpty() ? QString() : tracks.first().cover.value_or(QString());
  }

  qsizetype coverAsks() const { return server.requestsOf(QStringLiteral("getCoverArt")).size(); }

  // The all-tracks page with the server's three tracks laid out.
  TrackGrid* showAllTracks() {
    auto* made = new MusicPage(MusicType::all);
    page = made;
    made->setParent(&window);
    made->setGeometry(window.rect());
    made->show();
    EXPECT_TRUE(waitUntil([&] { return made->grid()->tracks().size() == 3; }, kWait));
    return made->grid();
  }

  // Paints the grid now, then tells whether that paint started a fetch.
  bool repaintStartsAFetch(TrackGrid* grid) {
    grid->viewport()->repaint();
    return cache.bodiesUnderWay() > 0;
  }

  // A pixel inside the cover square of tile 0 (16 px in, 48 px square, centred).
  static QColor tileCoverPixel(TrackGrid* grid) {
    const QRect tile = grid->tileRect(0);
    return grid->viewport()->grab().toImage().pixelColor(tile.left() + 16 + 6, tile.top() + 31);
  }
  QColor placeholderPixel() const {
    const auto placeholder = cache.cached(lumo::kSmallPlaceholderCover, QSize(48, 48));
    return placeholder ? placeholder->pixelColor(6, 24) : QColor();
  }

  const QString password = QStringLiteral("pw & #1");
  QTemporaryDir dir;
  std::optional<App::Wiring> wiring;
  std::unique_ptr<platform::KeyStore> keys = platform::makeMemoryKeyStore();
  std::unique_ptr<AppDatabase> db;
  lumo::test::FilledSeams seams;
  SubsonicFixture server;
  ImageCache& cache = ImageCache::instance();
  ImageCache::Clock previousClock;
  qint64 now = 1'000'000;
  QWidget window;
  QWidget* page = nullptr;
};

TEST_F(ServerCoversTest, AFailingCoverIsAskedOnceAndAgainOnlyAfterAGrowingCappedWhile) {
  server.override(QStringLiteral("getCoverArt"), [](const auto&) { return HttpFixture::Response::error(404); });
  TrackGrid* grid = showAllTracks();
  const QString link = grid->tracks().first().cover.value_or(QString());
  ASSERT_FALSE(link.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return cache.isFailing(link) && cache.bodiesUnderWay() == 0; }, kWait));
  EXPECT_EQ(coverAsks(), 1) << "three tiles of one cover: one request";

  // Paints while it fails start nothing; the tiles show the placeholder.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(repaintStartsAFetch(grid));
  ASSERT_TRUE(placeholderPixel().isValid());
  EXPECT_EQ(tileCoverPixel(grid), placeholderPixel());

  // Tried again once its while has passed, not before.
  now += ImageCache::kFirstRetryMs - 1;
  EXPECT_FALSE(repaintStartsAFetch(grid));
  now += 1;
  EXPECT_TRUE(repaintStartsAFetch(grid));
  ASSERT_TRUE(waitUntil([&] { return cache.isFailing(link) && cache.bodiesUnderWay() == 0; }, kWait));
  EXPECT_EQ(coverAsks(), 2);

  // The second failure doubles the while.
  now += ImageCache::kFirstRetryMs;
  EXPECT_FALSE(repaintStartsAFetch(grid));
  now += ImageCache::kFirstRetryMs;
  EXPECT_TRUE(repaintStartsAFetch(grid));
  ASSERT_TRUE(waitUntil([&] { return cache.isFailing(link) && cache.bodiesUnderWay() == 0; }, kWait));
  EXPECT_EQ(coverAsks(), 3);

  // However often it fails, the while never passes the cap.
  for (int i = 0; i < 8; ++i) {
    now += ImageCache::kLastRetryMs;
    EXPECT_TRUE(repaintStartsAFetch(grid)) << "failure " << (4 + i);
    ASSERT_TRUE(waitUntil([&] { return cache.isFailing(link) && cache.bodiesUnderWay() == 0; }, kWait));
  }
  EXPECT_EQ(coverAsks(), 11);

  // The server answers again: the cover shows and the failures are forgotten.
  server.override(QStringLiteral("getCoverArt"), {});
  now += ImageCache::kLastRetryMs;
  EXPECT_TRUE(repaintStartsAFetch(grid));
  ASSERT_TRUE(waitUntil([&] { return cache.cached(link, QSize(48, 48)).has_value(); }, kWait));
  EXPECT_FALSE(cache.isFailing(link));
  const QColor coverColour = QImage::fromData(server.coverBytes).pixelColor(0, 0);
  EXPECT_TRUE(waitUntil([&] { return tileCoverPixel(grid) == coverColour; }, kWait));
  EXPECT_EQ(coverAsks(), 12);
}

TEST_F(ServerCoversTest, AnErrorAnswerIsNeverStoredAndAStoredOneIsDroppedWhenMet) {
  const QString link = coverLink();
  ASSERT_FALSE(link.isEmpty());
  // A real Subsonic server answers a cover it cannot give with HTTP 200 and a JSON error.
  const QByteArray errorAnswer = server.envelope(
      {{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), 70}, {QStringLiteral("message"), QStringLiteral("not found")}}}},
      false);
  server.override(QStringLiteral("getCoverArt"), [&](const auto&) { return HttpFixture::Response::json(errorAnswer); });
  auto first = cache.load(link, {}, QSize(48, 48));
  ASSERT_TRUE(waitUntil([&] { return first.isFinished(); }, kWait));
  EXPECT_TRUE(first.result().isNull());
  EXPECT_EQ(coverAsks(), 1);
  EXPECT_FALSE(diskNames(link)) << "the error answer is not stored as the cover";
  EXPECT_TRUE(cache.isFailing(link));

  // An entry an older version stored: the error answer under the link.
  {
    QNetworkDiskCache other;
    other.setCacheDirectory(imagesFolder());
    QNetworkCacheMetaData meta;
    meta.setUrl(QUrl(link));
    meta.setSaveToDisk(true);
    QIODevice* out = other.prepare(meta);
    ASSERT_TRUE(out);
    out->write(errorAnswer);
    other.insert(out);
  }
  ASSERT_TRUE(diskNames(link));
  server.override(QStringLiteral("getCoverArt"), {});
  cache.clear();

  // Met, it does not decode: it is dropped, and the link is fetched again.
  auto fromDisk = cache.load(link, {}, QSize(48, 48));
  ASSERT_TRUE(waitUntil([&] { return fromDisk.isFinished(); }, kWait));
  EXPECT_TRUE(fromDisk.result().isNull());
  EXPECT_EQ(coverAsks(), 1) << "the stored body answered";
  EXPECT_FALSE(diskNames(link)) << "the undecodable entry is gone";
  EXPECT_FALSE(cache.isFailing(link)) << "a bad stored copy is not the link's failure";
  auto fetched = cache.load(link, {}, QSize(48, 48));
  ASSERT_TRUE(waitUntil([&] { return fetched.isFinished(); }, kWait));
  EXPECT_FALSE(fetched.result().isNull());
  EXPECT_EQ(coverAsks(), 2);
  EXPECT_TRUE(diskNames(link)) << "a body that decodes is stored";

  // From now on the disk answers.
  cache.clear();
  auto again = cache.load(link, {}, QSize(64, 64));
  ASSERT_TRUE(waitUntil([&] { return again.isFinished(); }, kWait));
  EXPECT_FALSE(again.result().isNull());
  EXPECT_EQ(coverAsks(), 2);
}

TEST_F(ServerCoversTest, ACoverOfALoggedOutServerIsNotAskedForUntilItLogsInAgain) {
  const QString link = coverLink();
  ASSERT_FALSE(link.isEmpty());
  Audio track = runTask(subsonicService().audios(MusicType::all)).first();
  runTask(subsonicService().logout());

  auto refused = cache.load(link, {}, QSize(48, 48));
  ASSERT_TRUE(refused.isFinished()) << "refused at once, without a request";
  EXPECT_TRUE(refused.result().isNull());
  EXPECT_TRUE(cache.isFailing(link));

  // A tile of that track (the queue and the recent list keep such rows) paints the placeholder, asking nothing.
  auto* tile = new MusicWidget(track, MusicType::recent, {}, &window);
  page = tile;
  tile->resize(300, track_tile::kHeight);
  tile->show();
  for (int i = 0; i < 5; ++i) {
    tile->repaint();
    EXPECT_EQ(cache.bodiesUnderWay(), 0);
  }
  ASSERT_TRUE(waitUntil([&] { return cache.cached(lumo::kSmallPlaceholderCover, QSize(48, 48)).has_value(); }, kWait));
  EXPECT_EQ(tile->grab().toImage().pixelColor(16 + 6, 31), placeholderPixel());
  EXPECT_EQ(coverAsks(), 0);

  // Logged in again, the cover is fetched, signed.
  logIn();
  EXPECT_FALSE(cache.isFailing(link));
  tile->repaint();
  ASSERT_TRUE(waitUntil([&] { return cache.cached(link, QSize(48, 48)).has_value(); }, kWait));
  ASSERT_EQ(coverAsks(), 1);
  const auto request = server.requestsOf(QStringLiteral("getCoverArt")).first();
  const QString salt = request.query.queryItemValue(QStringLiteral("s"), QUrl::FullyDecoded);
  EXPECT_EQ(request.query.queryItemValue(QStringLiteral("t")),
            QCryptographicHash::hash((password + salt).toUtf8(), QCryptographicHash::Md5).toHex());
}

TEST_F(ServerCoversTest, TheCurrentCoverIsFetchedOnceForEverySizeWithTheProgramsOwnAgent) {
  const QString link = coverLink();
  ASSERT_FALSE(link.isEmpty());
  // What start-up asks of the current track's cover: the accent colour, the
  // tile, the play bar and the queue, each at its own size, all at once.
  auto colour = colorByImage(link);
  QList<QFuture<QImage>> shown{cache.load(link, {}, QSize(48, 48)), cache.load(link, {}, QSize(256, 256)),
                               cache.load(link, {}, QSize(96, 96))};
  for (const auto& f : shown) {
    ASSERT_TRUE(waitUntil([&] { return f.isFinished(); }, kWait));
    EXPECT_FALSE(f.result().isNull());
  }
  EXPECT_EQ(runTask(std::move(colour)).primary.isValid(), true);
  EXPECT_EQ(coverAsks(), 1);

  // The agent is the one every other picture goes out with.
  HttpFixture plain;
  plain.route(QStringLiteral("/p.png"), [](const auto&) {
    return HttpFixture::Response::bytes(lumo::test::pngImage(1), "image/png");
  });
  auto other = cache.load(plain.url(QStringLiteral("/p.png")));
  ASSERT_TRUE(waitUntil([&] { return other.isFinished(); }, kWait));
  ASSERT_EQ(plain.requests().size(), 1);
  const QByteArray agent = server.requestsOf(QStringLiteral("getCoverArt")).first().header("user-agent");
  EXPECT_EQ(agent, plain.requests().first().header("user-agent"));
  for (const char* browser : {"Firefox", "Chrome", "Safari", "Macintosh", "Windows"})
    EXPECT_FALSE(agent.contains(browser)) << agent.toStdString();
}

TEST_F(ServerCoversTest, OneFailedFetchSeenAtSeveralSizesIsOneFailure) {
  const QString link = coverLink();
  ASSERT_FALSE(link.isEmpty());
  server.override(QStringLiteral("getCoverArt"), [](const auto&) { return HttpFixture::Response::error(404); });
  QList<QFuture<QImage>> sizes{cache.load(link, {}, QSize(48, 48)), cache.load(link, {}, QSize(96, 96)),
                               cache.load(link, {}, QSize(256, 256)), cache.load(link, {}, QSize(224, 224))};
  for (const auto& f : sizes) ASSERT_TRUE(waitUntil([&] { return f.isFinished(); }, kWait));
  EXPECT_EQ(coverAsks(), 1);

  // Tried again after the first while, not after the while of a fourth failure.
  now += ImageCache::kFirstRetryMs;
  EXPECT_FALSE(cache.isFailing(link));
}

}  // namespace
