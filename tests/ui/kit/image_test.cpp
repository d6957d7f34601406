// The kit's picture widget over the image cache: pictures that share one
// load each get it, and a picture that goes before its load ends is not
// reached.

#include "ui/kit/material/image.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/kit_fixture.h"

#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using kit_test::KitTest;

QString writeCover(const QTemporaryDir& dir, const QString& name, int side = 600) {
  QImage img(side, side, QImage::Format_RGB32);
  img.fill(Qt::darkMagenta);
  const QString path = dir.filePath(name);
  img.save(path, "PNG");
  return path;
}

kit::Image* picture(const QString& src, QWidget* parent) {
  ImageFields f;
  f.src = src;
  f.width = f.height = 120;
  return new kit::Image(f, parent);
}

// A list shows one cover many times (the tracks of one album): the cache
// decodes it once and every picture that asked while it was decoded gets
// it. A future takes one Qt continuation, so each asker needs a hand-over of
// its own.
TEST_F(KitTest, PicturesAskingForTheSameCoverWhileItLoadsAllGetIt) {
  ImageCache::instance().clear();
  const QString cover = writeCover(dir, QStringLiteral("shared.png"));
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  QList<kit::Image*> pictures;
  int loaded = 0;
  for (int i = 0; i < 6; ++i) {
    auto* p = picture(cover, &window);
    p->move(i * 130, 0);
    QObject::connect(p, &kit::Image::loaded, [&loaded](bool ok) { loaded += ok ? 1 : 0; });
    pictures << p;
  }
  window.resize(800, 130);
  window.show();  // every picture asks in this one turn of the event loop
  ASSERT_TRUE(kit_test::waitUntil([&] { return loaded == 6; })) << loaded << " of 6 got the cover";
  for (kit::Image* p : pictures) EXPECT_TRUE(p->isLoaded());
}

// A picture resized several times while its cover decodes (a grid laid out
// anew while covers load) is handed the picture once, at its newest size:
// the older sizes' hand-overs go when a newer one is asked.
TEST_F(KitTest, APictureResizedWhileItsCoverLoadsIsHandedItOnceAtTheNewestSize) {
  ImageCache::instance().clear();
  const QString cover = writeCover(dir, QStringLiteral("resized.png"));
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  ImageFields f;
  f.src = cover;
  auto* p = new kit::Image(f, &window);
  int handed = 0;
  QObject::connect(p, &kit::Image::loaded, [&handed](bool) { ++handed; });
  window.resize(400, 400);
  window.show();
  const QList<int> sides{64, 128, 192, 256, 320};
  for (int side : sides) p->setGeometry(0, 0, side, side);  // one turn of the event loop
  const auto decoded = [&] {
    return std::all_of(sides.begin(), sides.end(), [&](int side) {
      const QSize size = kit::Image::decodedSize(QSize(side, side) * p->devicePixelRatioF());
      return ImageCache::instance().cached(cover, size).has_value();
    });
  };
  ASSERT_TRUE(kit_test::waitUntil([&] { return decoded() && handed > 0; }));
  // What the finished loads post for their pictures comes in the next turns.
  for (int i = 0; i < 5; ++i) QTest::qWait(10);
  EXPECT_EQ(handed, 1);
  ASSERT_TRUE(p->isLoaded());
  EXPECT_EQ(p->size(), QSize(320, 320));
}

// A listener of the hand-over that asks for a new size from inside it lets go
// of the hand-over that is running: the new size is still handed over, and
// the sanitizer build reports any use of what was let go.
TEST_F(KitTest, APictureResizedFromItsOwnHandOverGetsTheNewSize) {
  ImageCache::instance().clear();
  const QString cover = writeCover(dir, QStringLiteral("resized-inside.png"));
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  ImageFields f;
  f.src = cover;
  auto* p = new kit::Image(f, &window);
  p->setGeometry(0, 0, 64, 64);
  int handed = 0;
  QObject::connect(p, &kit::Image::loaded, p, [&handed, p](bool) {
    if (++handed == 1) p->setGeometry(0, 0, 256, 256);
  });
  window.resize(400, 400);
  window.show();
  ASSERT_TRUE(kit_test::waitUntil([&] { return handed == 2; }));
  const QSize wanted = kit::Image::decodedSize(QSize(256, 256) * p->devicePixelRatioF());
  EXPECT_TRUE(ImageCache::instance().cached(cover, wanted).has_value());
  EXPECT_TRUE(p->isLoaded());
}

// Pictures deleted while their covers decode on the workers: nothing comes
// back to them (the sanitizer build reports any use of a deleted one).
TEST_F(KitTest, PicturesDeletedWhileTheirCoversDecodeAreNotReached) {
  ImageCache::instance().clear();
  for (int round = 0; round < 10; ++round) {
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    for (int i = 0; i < 8; ++i)
      picture(writeCover(dir, QStringLiteral("c%1-%2.png").arg(round).arg(i), 300), window.get())->move(i * 10, 0);
    window->resize(400, 130);
    window->show();
    QCoreApplication::processEvents();
    window.reset();
    // The survivors of the last round still decode; the next round's wait covers them.
  }
  QPointer<kit::Image> last;
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  last = picture(writeCover(dir, QStringLiteral("last.png")), &window);
  window.resize(130, 130);
  window.show();
  EXPECT_TRUE(kit_test::waitUntil([&] { return last && last->isLoaded(); }));
}

// A picture kept as drawn looks as one drawn each time (cut to its round
// corners, scaled, at its fade's opacity; with the tile effect, its tile and
// shadow too) and is drawn anew only when what it shows or its size changes.
TEST_F(KitTest, AKeptPictureLooksTheSameAndIsDrawnOnceUntilItChanges) {
  ImageCache::instance().clear();
  QImage detail(600, 400, QImage::Format_RGB32);
  for (int y = 0; y < detail.height(); ++y)
    for (int x = 0; x < detail.width(); ++x) detail.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  const QString cover = dir.filePath(QStringLiteral("detail.png"));
  ASSERT_TRUE(detail.save(cover, "PNG"));
  for (const bool effect : {false, true}) {
    SCOPED_TRACE(effect ? "tile effect" : "plain");
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto make = [&](int x) {
      ImageFields f;
      f.src = cover;
      f.width = f.height = 150;
      f.radius = 20;
      f.fit = BoxFit::cover;
      f.useEffect = effect;
      auto* p = new kit::Image(f, &window);
      p->move(x, 0);
      return p;
    };
    kit::Image* drawn = make(0);
    kit::Image* kept = make(160);
    kept->keepDrawn(true);
    window.resize(320, 160);
    window.show();
    ASSERT_TRUE(kit_test::waitUntil([&] { return drawn->isLoaded() && kept->isLoaded(); }));
    auto render = [](kit::Image* p) {
      QImage out(p->size(), QImage::Format_ARGB32_Premultiplied);
      out.fill(Qt::darkGreen);  // something under the corners
      p->render(&out, {}, {}, QWidget::DrawChildren);
      return out;
    };
    const QImage expected = render(drawn);
    const int before = kept->drawnCount();
    for (int i = 0; i < 3; ++i) {
      const QImage got = render(kept);
      int worst = 0;
      for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
          const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
          worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                            std::abs(qBlue(a) - qBlue(b))});
        }
      EXPECT_LE(worst, 1) << "round " << i;
    }
    EXPECT_LE(kept->drawnCount() - before, 1);
    EXPECT_EQ(drawn->drawnCount(), 0);  // not kept: nothing kept
    const int once = kept->drawnCount();
    render(kept);
    EXPECT_EQ(kept->drawnCount(), once);
    kept->setFixedSize(120, 120);
    render(kept);
    EXPECT_EQ(kept->drawnCount(), once + 1);
  }
}

}  // namespace
