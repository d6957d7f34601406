// Palette extraction and the accent colour of a cover.

#include "playback/play_link.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/shared/supply/color_by_image.h"
#include "ui/shared/supply/palette.h"
#include "support/http_fixture.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Compares the three channels one by one and ignores alpha. With the default tolerance a red of 90
// matches 80 to 100, which leaves room for small shifts between a painted colour and the extracted
// one.
bool close(const QColor& a, const QColor& b, int tolerance = 10) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// A cover: mostly a vivid red, a slate blue-grey band (saturation ~0.22,
// lightness ~0.45: a muted colour), and a small dark navy corner.
QImage mutedCover() {
  // Of the 3600 pixels the band takes 60 x 20 = 1200 and the corner 20 x 10 = 200, so red keeps
  // 2200 and is the most populous colour. Tests rely on that order, so keep the proportions when
  // editing.
  QImage img(60, 60, QImage::Format_RGB32);
  img.fill(QColor(0xE5, 0x39, 0x35));
  QPainter p(&img);
  p.fillRect(0, 30, 60, 20, QColor(0x5A, 0x6E, 0x8C));
  p.fillRect(0, 50, 20, 10, QColor(0x10, 0x20, 0x50));
  return img;
}

// Only saturated colours: no muted swatch.
QImage vividCover() {
  // Blue and green cover 800 pixels each, so neither leads by population and the tests make no
  // claim about their order. Both have full HSL saturation.
  QImage img(40, 40, QImage::Format_RGB32);
  img.fill(QColor(0x00, 0xC8, 0x53));
  QPainter p(&img);
  p.fillRect(0, 0, 20, 40, QColor(0x29, 0x62, 0xFF));
  return img;
}

TEST(Palette, MutedSwatchIsTheGreyishBand) {
  const Palette p = Palette::fromImage(mutedCover());
  ASSERT_TRUE(p.muted.has_value());
  EXPECT_TRUE(close(*p.muted, QColor(0x5A, 0x6E, 0x8C))) << p.muted->name().toStdString();
  ASSERT_TRUE(p.vibrant.has_value());
  EXPECT_TRUE(close(*p.vibrant, QColor(0xE5, 0x39, 0x35))) << p.vibrant->name().toStdString();
  // Most populous first: the red covers half the picture.
  ASSERT_FALSE(p.colors().isEmpty());
  EXPECT_TRUE(close(p.colors().first(), QColor(0xE5, 0x39, 0x35)));
}

TEST(Palette, SaturatedPictureHasNoMutedSwatch) {
  const Palette p = Palette::fromImage(vividCover());
  EXPECT_FALSE(p.muted.has_value());
  EXPECT_FALSE(p.colors().isEmpty());
}

TEST(Palette, BlackWhiteAndEmptyPicturesGiveNoSwatches) {
  QImage bw(20, 20, QImage::Format_RGB32);
  bw.fill(Qt::black);
  QPainter(&bw).fillRect(0, 0, 10, 20, Qt::white);
  EXPECT_TRUE(Palette::fromImage(bw).swatches.isEmpty());
  EXPECT_TRUE(Palette::fromImage(QImage()).swatches.isEmpty());
}

TEST(Palette, LargePictureIsScaledDownFirst) {
  QImage big(2000, 2000, QImage::Format_RGB32);
  big.fill(QColor(0x5A, 0x6E, 0x8C));
  const Palette p = Palette::fromImage(big);
  // A flat picture gives one swatch. Its population counts pixels after scaling: at most 112 x 112
  // = 12544, where the full picture would give 4000000.
  ASSERT_EQ(p.swatches.size(), 1);
  EXPECT_LE(p.swatches.first().population, 112 * 112);
}

// The task's failure as text (QCoro's waitFor cannot carry an exception out).
QCoro::Task<std::optional<QString>> failureOf(QString source) {
  // The path is taken by value so that the coroutine's own frame holds it across the suspension.
  // An empty optional means the task succeeded; a failure gives the message, even if that is
  // blank.
  try {
    co_await colorByImage(source);
    co_return std::nullopt;
  } catch (const std::runtime_error& e) {
    co_return QString::fromUtf8(e.what());
  }
}

class ColorByImageTest : public ::testing::Test {
 protected:
  // PNG is lossless, so the painted colours reach the loader unchanged. A failed write is reported
  // with EXPECT because ASSERT cannot be used in a function that returns a value.
  QString save(const QImage& img, const QString& name) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(ColorByImageTest, BackslashPathGivesTheMutedSwatchAndFillsTheColours) {
  QDir(dir.path()).mkpath(QStringLiteral("covers"));
  const QString path = save(mutedCover(), QStringLiteral("covers/a.png"));
  QString windowsStyle = path;
  windowsStyle.replace(QLatin1Char('/'), QLatin1Char('\\'));
  const auto swatch = lumo::test::runTask(colorByImage(windowsStyle));
  EXPECT_TRUE(close(swatch.primary, QColor(0x5A, 0x6E, 0x8C)));
  EXPECT_EQ(swatch.shade(50), ColorEx::darkerWith(swatch.primary, 0.5));
  // The call also leaves the cover's colours in the shared provider, ordered by population: red
  // comes first although the returned primary is the muted band.
  const auto colours = play_service::colorsProvider().read();
  EXPECT_GE(colours.size(), 3);
  EXPECT_TRUE(close(colours.first().primary, QColor(0xE5, 0x39, 0x35)));
}

TEST_F(ColorByImageTest, NoMutedColourGivesBlue) {
  const auto swatch = lumo::test::runTask(colorByImage(save(vividCover(), QStringLiteral("v.png"))));
  EXPECT_EQ(swatch.primary, QColor(0xFF2196F3));
}

TEST_F(ColorByImageTest, UnreadableCoverThrowsAndWritesNothing) {
  // The provider outlives a single test and may hold colours from an earlier one, so the check
  // compares with a snapshot and not with an empty list.
  const auto before = play_service::colorsProvider().read();
  EXPECT_TRUE(lumo::test::runTask(failureOf(dir.filePath(QStringLiteral("missing.png")))).has_value());
  QFile junk(dir.filePath(QStringLiteral("junk.png")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  EXPECT_TRUE(lumo::test::runTask(failureOf(junk.fileName())).has_value());
  EXPECT_EQ(play_service::colorsProvider().read(), before);
}

TEST_F(ColorByImageTest, NetworkCoverIsFetchedWithTheAgentOfEveryOtherPicture) {
  lumo::test::HttpFixture server;
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  mutedCover().save(&b, "PNG");
  // Two paths serve the same picture, so the second load cannot be answered with what the first
  // one fetched by address.
  for (const QString& path : {QStringLiteral("/c.png"), QStringLiteral("/other.png")})
    server.route(path, [&](const auto&) { return lumo::test::HttpFixture::Response::bytes(bytes, "image/png"); });
  const auto swatch = lumo::test::runTask(colorByImage(server.url(QStringLiteral("/c.png"))));
  EXPECT_TRUE(close(swatch.primary, QColor(0x5A, 0x6E, 0x8C)));
  auto plain = ImageCache::instance().load(server.url(QStringLiteral("/other.png")));
  ASSERT_TRUE(lumo::test::waitUntil([&] { return plain.isFinished(); }));
  ASSERT_EQ(server.requests().size(), 2);
  EXPECT_EQ(server.requests()[0].header("user-agent"), server.requests()[1].header("user-agent"));
}

}  // namespace
