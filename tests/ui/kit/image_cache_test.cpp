// The image cache: its memory bound in bytes, decode bounds, and failures.

#include "ui/kit/control_kit/image_cache.h"
#include "foundation/closing.h"
#include "foundation/log.h"
#include "foundation/reply_guard.h"
#include "support/child_run.h"
#include "support/http_fixture.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QBuffer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

bool waitAll(const QList<QFuture<QImage>>& futures, int timeoutMs = 120000) {
  QElapsedTimer t;
  t.start();
  auto done = [&] { return std::all_of(futures.begin(), futures.end(), [](const auto& f) { return f.isFinished(); }); };
  while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

TEST(ImageCache, MemoryStaysWithinItsBoundAfterTwoThousandCovers) {
  QTemporaryDir dir;
  auto& cache = ImageCache::instance();
  cache.clear();
  ASSERT_EQ(cache.memoryLimit(), ImageCache::kMemoryLimitBytes);
  // 2,000 distinct 160 x 160 covers decode to 100 KiB each: 200 MiB unbounded.
  QList<QFuture<QImage>> futures;
  qint64 decodedTotal = 0;
  for (int i = 0; i < 2000; ++i) {
    QImage img(160, 160, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i % 360, 120 + i % 100, 100 + i % 150));
    const QString path = dir.filePath(QStringLiteral("%1.png").arg(i));
    ASSERT_TRUE(img.save(path, "PNG"));
    futures.append(cache.load(path, {}, QSize(160, 160)));
    if (futures.size() % 200 == 0) {
      ASSERT_TRUE(waitAll(futures));
      EXPECT_LE(cache.memoryBytes(), ImageCache::kMemoryLimitBytes);
    }
  }
  ASSERT_TRUE(waitAll(futures));
  for (const auto& f : futures) {
    ASSERT_FALSE(f.result().isNull());
    decodedTotal += f.result().sizeInBytes();
  }
  EXPECT_GT(decodedTotal, 2 * ImageCache::kMemoryLimitBytes);
  EXPECT_LE(cache.memoryBytes(), ImageCache::kMemoryLimitBytes);
  EXPECT_LT(cache.count(), 2000);
  EXPECT_GT(cache.count(), 100);
}

TEST(ImageCache, LargePicturesAreDecodedNoBiggerThanAsked) {
  QTemporaryDir dir;
  QImage big(3000, 2000, QImage::Format_RGB32);
  big.fill(Qt::darkCyan);
  const QString path = dir.filePath(QStringLiteral("big.jpg"));
  ASSERT_TRUE(big.save(path, "JPG"));
  auto sized = ImageCache::instance().load(path, {}, QSize(300, 300));
  auto unsized = ImageCache::instance().load(path);
  ASSERT_TRUE(waitAll({sized, unsized}));
  EXPECT_LE(sized.result().height(), 600);
  EXPECT_GE(sized.result().height(), 300);
  EXPECT_LE(std::max(unsized.result().width(), unsized.result().height()), 2 * ImageCache::kDefaultMaxSide);
  EXPECT_TRUE(ImageCache::instance().cached(path, QSize(300, 300)).has_value());
}

TEST(ImageCache, FailedLoadsGiveANullImageAndAreNotCached) {
  lumo::test::HttpFixture server;
  auto missingFile = ImageCache::instance().load(QStringLiteral("/no/such/cover.jpg"));
  auto notFound = ImageCache::instance().load(server.url(QStringLiteral("/nothing.png")));
  auto badScheme = ImageCache::instance().load(QStringLiteral("http//broken"));
  ASSERT_TRUE(waitAll({missingFile, notFound, badScheme}));
  EXPECT_TRUE(missingFile.result().isNull());
  EXPECT_TRUE(notFound.result().isNull());
  EXPECT_TRUE(badScheme.result().isNull());
  EXPECT_FALSE(ImageCache::instance().cached(QStringLiteral("/no/such/cover.jpg")).has_value());
  EXPECT_EQ(server.requests().size(), 1);
}

// A link that fails, asked at three sizes, while every worker of the pool
// is busy: nothing is left to decode, so the three loads end without a
// worker, and the failure is logged once, with its reason.
TEST(ImageCache, AFailedFetchSettlesWithoutAWorkerAndIsLoggedOnce) {
  lumo::test::HttpFixture server;
  const QString link = server.url(QStringLiteral("/gone.jpg"));
  QStringList logged;
  auto previous = Log::setSink([&](Log::Level, const QString& m) {
    if (m.contains(link)) logged << m;
  });
  QThreadPool& pool = *QThreadPool::globalInstance();
  QSemaphore letGo;
  const int workers = pool.maxThreadCount();
  for (int i = 0; i < workers; ++i) pool.start([&letGo] { letGo.acquire(); });
  QList<QFuture<QImage>> loads;
  for (int side : {64, 128, 256}) loads << ImageCache::instance().load(link, {}, QSize(side, side));
  const bool ended = waitAll(loads, 20000);
  letGo.release(workers);
  pool.waitForDone();
  Log::setSink(previous);
  ASSERT_TRUE(ended) << "the failed loads waited for a worker";
  for (const auto& f : loads) EXPECT_TRUE(f.result().isNull());
  EXPECT_EQ(server.requests().size(), 1);
  EXPECT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
  EXPECT_TRUE(ImageCache::instance().isFailing(link));
}

// Qt's raster engine hands the parts of a large fill or blend to the global
// pool and the UI thread waits for them: decodes queued there held frames
// while a page of covers scrolled. A cover file decodes, and a network
// cover's body too, while every thread of that pool is busy.
TEST(ImageCache, CoversDecodeWhileTheGlobalPoolIsBusy) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("green.png"));
  QImage img(32, 32, QImage::Format_RGB32);
  img.fill(Qt::green);
  ASSERT_TRUE(img.save(file));
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  lumo::test::HttpFixture server;
  server.route(QStringLiteral("/green.png"),
               [&](const auto&) { return lumo::test::HttpFixture::Response::bytes(bytes, "image/png"); });

  QThreadPool& pool = *QThreadPool::globalInstance();
  QSemaphore letGo;
  const int workers = pool.maxThreadCount();
  for (int i = 0; i < workers; ++i) pool.start([&letGo] { letGo.acquire(); });
  const QList<QFuture<QImage>> loads{ImageCache::instance().load(file, {}, QSize(16, 16)),
                                     ImageCache::instance().load(server.url(QStringLiteral("/green.png")))};
  const bool ended = waitAll(loads, 20000);
  letGo.release(workers);
  pool.waitForDone();
  ASSERT_TRUE(ended) << "the decodes waited for a thread of the global pool";
  for (const auto& f : loads) EXPECT_EQ(f.result().pixelColor(0, 0), QColor(Qt::green));
}

TEST(ImageCache, SameCoverAskedTwiceIsFetchedOnce) {
  lumo::test::HttpFixture server;
  QImage img(32, 32, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  server.route(QStringLiteral("/c.png"), [&](const auto&) {
    auto r = lumo::test::HttpFixture::Response::bytes(bytes, "image/png");
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    return r;
  });
  auto first = ImageCache::instance().load(server.url(QStringLiteral("/c.png")));
  auto second = ImageCache::instance().load(server.url(QStringLiteral("/c.png")));
  ASSERT_TRUE(waitAll({first, second}));
  auto third = ImageCache::instance().load(server.url(QStringLiteral("/c.png")));
  ASSERT_TRUE(waitAll({third}));
  EXPECT_FALSE(third.result().isNull());
  EXPECT_EQ(server.requests().size(), 1);
}

// A cover server is outside input like any other: an endless or dripping
// body ends within the fetch's limits (lowered here) with no picture, and a
// link sent with a header never follows a redirect to another server, while
// a plain link may.
TEST(ImageCache, HostileCoverServersEndInTimeAndKeepTheirHeaders) {
  const auto caps = net::testCaps().scoped({.connectMs = 1000, .totalMs = 1000, .maxBodyBytes = 64 * 1024});
  using Response = lumo::test::HttpFixture::Response;
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QByteArray png;
  QBuffer b(&png);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  struct Row {
    const char* name;
    std::function<Response(const lumo::test::HttpFixture& other)> answer;
    QMap<QString, QString> headers;
    bool pictureExpected;
    bool otherMaySeeIt;
  };
  const QList<Row> rows = {
      {"endless body", [](const auto&) { return Response::endlessBody("image/png"); }, {}, false, false},
      {"dripping body", [&](const auto&) { return Response::dripping(png, "image/png", 200); }, {}, false, false},
      {"redirect with a cookie", [](const auto& other) { return Response::redirect(other.url(QStringLiteral("/c.png"))); },
       {{QStringLiteral("Cookie"), QStringLiteral("session=secret")}}, false, false},
      {"plain redirect", [](const auto& other) { return Response::redirect(other.url(QStringLiteral("/c.png"))); }, {},
       true, true},
  };
  for (const Row& row : rows) {
    lumo::test::HttpFixture server;
    lumo::test::HttpFixture other;
    other.route(QStringLiteral("/c.png"), [&](const auto&) { return Response::bytes(png, "image/png"); });
    server.fallback([&](const auto&) { return row.answer(other); });
    QElapsedTimer clock;
    clock.start();
    auto load = ImageCache::instance().load(server.url(QStringLiteral("/%1.png").arg(QLatin1String(row.name).size())),
                                            row.headers);
    ASSERT_TRUE(waitAll({load}, 20000)) << row.name;
    EXPECT_LT(clock.elapsed(), 10000) << row.name;
    EXPECT_EQ(!load.result().isNull(), row.pictureExpected) << row.name;
    if (!row.otherMaySeeIt) {
      for (const auto& seen : other.requests())
        EXPECT_TRUE(seen.header("cookie").isEmpty()) << row.name << " sent its cookie to another server";
      EXPECT_TRUE(other.requests().isEmpty()) << row.name;
    }
  }
}

// At quit a cover still being fetched fails at once: its load settles with
// no picture and the cache's network manager goes while the application
// stands, so none of its threads outlives it.
TEST(ImageCache, AFetchOpenAtQuitEndsAndTheNetworkGoes) {
  if (!lumo::test::inChildRun()) return lumo::test::rerunInChild();
  lumo::test::HttpFixture server;
  server.fallback([](const auto&) {
    lumo::test::HttpFixture::Response hang;
    hang.hang = true;
    return hang;
  });
  auto load = ImageCache::instance().load(server.url(QStringLiteral("/hangs.png")));
  ASSERT_TRUE(lumo::test::waitUntil([&] { return !server.requests().isEmpty(); }));
  QPointer<QNetworkAccessManager> network = ImageCache::instance().findChild<QNetworkAccessManager*>();
  ASSERT_TRUE(network);
  lumo::closeAll();
  ASSERT_TRUE(waitAll({load}, 5000));
  EXPECT_TRUE(load.result().isNull());
  EXPECT_FALSE(network) << "the cache's network manager outlived the end";
  // Nothing new starts after the end.
  auto late = ImageCache::instance().load(server.url(QStringLiteral("/late.png")));
  ASSERT_TRUE(waitAll({late}, 5000));
  EXPECT_TRUE(late.result().isNull());
  EXPECT_EQ(server.requests().size(), 1);
}

TEST(ImageCache, TheApplicationEndsWhileACoverIsBeingHandedOver) {
  // A hand-over still queued at exit is dropped with the application's
  // events: it must not take the load's promise with it, whose cancellation
  // would post into the queue being emptied and wait on its lock for ever.
  QProcess child;
  child.start(QStringLiteral(IMAGE_CACHE_EXIT), {});
  ASSERT_TRUE(child.waitForStarted(10000));
  const bool ended = child.waitForFinished(20000);
  if (!ended) child.kill();
  EXPECT_TRUE(ended) << "the application did not end";
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

}  // namespace
