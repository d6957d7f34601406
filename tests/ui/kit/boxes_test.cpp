// Text, Container, Image, Card, ListTile and the circular progress indicator.

#include "ui/kit/control_kit/assets.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/material/card.h"
#include "ui/kit/material/container.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/progress_bar.h"
#include "ui/kit/material/text.h"
#include "kit_fixture.h"
#include "support/http_fixture.h"

#include <QBuffer>
#include <QFontMetricsF>

#include <memory>

namespace {

using kit_test::KitTest;

// Builds each widget from its fields struct and compares its geometry, effective style and painted
// pixels with the rules for those fields. Colours are compared through near, with a wider
// tolerance where antialiasing blends edges, and expected ones come from the current scheme.
// Several tests reuse one fields struct, changing a member between widgets, so what was set
// earlier still applies to the later ones. The network test serves its own picture from a local
// HTTP fixture.
class BoxesTest : public KitTest {};

QColor centre(const QImage& img) { return img.pixelColor(img.width() / 2, img.height() / 2); }

TEST_F(BoxesTest, TextWithoutStyleUsesRegularInOnSurface) {
  kit::Text t(QStringLiteral("露默"));
  EXPECT_EQ(*t.effectiveStyle().size, 14);
  EXPECT_EQ(*t.effectiveStyle().weight, 400);
  // 14 * 1.43 = 20.02, which rounds up to a height of 21.
  EXPECT_EQ(t.sizeHint().height(), int(std::ceil(14 * 1.43)));
  const QImage img = kit_test::grabAt(&t);
  bool inked = false;
  // Where the strokes fall depends on the font, so the whole image is searched for one nearly
  // opaque pixel in the text colour. The inked flag ends both loops at the first hit.
  for (int x = 0; x < img.width() && !inked; ++x)
    for (int y = 0; y < img.height() && !inked; ++y)
      inked = img.pixelColor(x, y).alpha() > 200 && kit_test::near(img.pixelColor(x, y), scheme().onSurface, 40);
  EXPECT_TRUE(inked);
}

TEST_F(BoxesTest, OutsideTextIsShownAsPlainText) {
  const QString markup = QStringLiteral("<b>粗体</b> &amp; <img src=x>");
  kit::Text t(markup);
  // At a width of 10000 nothing wraps, so the single line must equal the input character for
  // character, tags and entity included.
  EXPECT_EQ(t.linesFor(10000), QStringList{markup});
  const QFontMetricsF fm(t.effectiveStyle().font());
  // Measured on the raw string: had the tags been interpreted, the text would come out narrower.
  EXPECT_EQ(t.sizeHint().width(), int(std::ceil(fm.horizontalAdvance(markup))));
}

TEST_F(BoxesTest, MaxLinesCutsTheLastLineWithAnEllipsis) {
  TextFields f;
  f.text = QStringLiteral("一段很长很长很长很长很长的标题文字，一定放不下");
  f.maxLines = 1;
  f.overflow = TextOverflow::ellipsis;
  kit::Text t(f);
  // 80 is far too narrow for the title, so both the one-line and the two-line limits really cut.
  const QStringList lines = t.linesFor(80);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].endsWith(QChar(0x2026))) << lines[0].toStdString();
  f.maxLines = 2;
  kit::Text two(f);
  EXPECT_EQ(two.linesFor(80).size(), 2);
}

TEST_F(BoxesTest, ContainerWidthFixesThatSideAndReplacesConstraints) {
  ContainerFields f;
  f.width = 30;
  // The order is minimum width, minimum height, maximum width, maximum height, as the second
  // container below shows. The width of 30 lies outside 100 to 200 on purpose: it wins, and the
  // height limits go with the rest, leaving 0 to QWIDGETSIZE_MAX.
  f.constraints = BoxConstraints{100, 100, 200, 200};
  kit::Container c(f);
  EXPECT_EQ(c.minimumWidth(), 30);
  EXPECT_EQ(c.maximumWidth(), 30);
  EXPECT_EQ(c.minimumHeight(), 0);
  EXPECT_EQ(c.maximumHeight(), QWIDGETSIZE_MAX);

  ContainerFields g;
  g.constraints = BoxConstraints{10, 20, 40, 50};
  kit::Container d(g);
  EXPECT_EQ(d.minimumSize(), QSize(10, 20));
  EXPECT_EQ(d.maximumSize(), QSize(40, 50));
}

TEST_F(BoxesTest, PlainContainerPaintsTheSurfaceWhenGivenNoColour) {
  ContainerFields f;
  f.width = 40;
  f.height = 20;
  kit::Container c(f);
  EXPECT_TRUE(kit_test::near(centre(kit_test::grabAt(&c)), scheme().surface));

  f.color = QColor(0xFF00FF00);
  kit::Container green(f);
  EXPECT_TRUE(kit_test::near(centre(kit_test::grabAt(&green)), QColor(0xFF00FF00)));

  // The green colour is still set in f, so a red centre shows that the decoration takes
  // precedence.
  f.decoration = BoxDecoration{QColor(0xFFFF0000), 4, std::nullopt, 0};
  kit::Container decorated(f);
  EXPECT_TRUE(kit_test::near(centre(kit_test::grabAt(&decorated)), QColor(0xFFFF0000)));
}

TEST_F(BoxesTest, EffectContainerIsAStadiumOfTheTintedSurfaceWithoutRadius) {
  ContainerFields f;
  f.width = 80;
  f.height = 40;
  f.useEffect = true;
  kit::Container c(f);
  const QImage img = kit_test::grabAt(&c);
  // Computed with the same tinted function as the widget's own fill is expected to follow, so the
  // test holds for whatever scheme is current.
  const QColor fill = kit::tinted(scheme().surface, scheme().primary, 1);
  EXPECT_EQ(c.fillColor(), fill);
  EXPECT_TRUE(kit_test::near(centre(img), fill));
  // Fully rounded ends: the corner stays clear of the fill.
  EXPECT_FALSE(kit_test::near(img.pixelColor(3, 3), fill, 2));
  // A radius of 0 is not the same as none given. Without one the ends are rounded by half the
  // height, 20 here, and pixel (3, 3) lies about 23 from the arc's centre at (20, 20), outside the
  // fill. With 0 the same pixel is filled.
  f.radius = 0;
  kit::Container square(f);
  const QImage sq = kit_test::grabAt(&square);
  EXPECT_TRUE(kit_test::near(sq.pixelColor(3, 3), fill));
}

TEST_F(BoxesTest, ContainerPaddingAndMarginPlaceTheChild) {
  ContainerFields f;
  f.child = new QWidget;
  f.padding = QMarginsF(4, 2, 4, 2);
  f.margin = QMarginsF(10, 10, 10, 10);
  kit::Container c(f);
  kit_test::grabAt(&c, QSize(100, 60));
  // Margin and padding add up on each side: 10 + 4 = 14 across and 10 + 2 = 12 down. That leaves
  // 100 - 28 = 72 by 60 - 24 = 36 for the child.
  EXPECT_EQ(f.child->geometry(), QRect(14, 12, 72, 36));
}

TEST_F(BoxesTest, ImageSourceKindsFollowTheFirstMatchingRule) {
  using K = ImageFields::Kind;
  // The order of the rules shows in the second http row: the .svg ending is tested before the
  // scheme, so a remote SVG is svg and not network. Whatever matches no rule is taken as a file
  // path.
  const struct {
    const char* src;
    K kind;
  } cases[] = {
      {"", K::placeholder},
      {"cover.svg", K::svg},
      {"http://host/cover.svg", K::svg},
      {"http://host/cover.jpg", K::network},
      {"https://host/cover.jpg", K::network},
      {"assets/audio/icon_max.png", K::asset},
      {"/home/me/cover.jpg", K::file},
      {"HTTP://host/cover.jpg", K::file},  // case-sensitive
      {"cover.SVG", K::file},
  };
  for (const auto& c : cases) {
    ImageFields f;
    f.src = QString::fromUtf8(c.src);
    EXPECT_EQ(int(f.kind()), int(c.kind)) << c.src;
  }
  // The icon rule comes before the one for an empty source, which would otherwise give a
  // placeholder.
  ImageFields withIcon;
  withIcon.icon = Icons::album;
  EXPECT_EQ(withIcon.kind(), K::icon);  // src ignored, even empty
}

TEST_F(BoxesTest, IconImageIsItsWidthOrTwentyFour) {
  ImageFields f;
  f.icon = Icons::favorite;
  f.src = QStringLiteral("http://ignored/cover.jpg");
  kit::Image plain(f);
  EXPECT_EQ(plain.size(), QSize(24, 24));
  f.width = 40;
  // Only the width is set; the height follows it, so an icon stays square.
  kit::Image big(f);
  EXPECT_EQ(big.size(), QSize(40, 40));
  f.color = QColor(0xFFFF0000);
  kit::Image red(f);
  const QImage img = kit_test::grabAt(&red);
  EXPECT_TRUE(kit_test::near(centre(img), QColor(0xFFFF0000), 30));
}

TEST_F(BoxesTest, AvatarDefaultsToSquareCornersAndCover) {
  kit::AvatarOptions o;
  o.size = 48;
  // The empty source makes this a placeholder, which still has to take the requested size.
  std::unique_ptr<kit::Image> a(kit::Image::avatar(QString(), o));
  EXPECT_EQ(a->fields().radius, 0.0);
  EXPECT_EQ(a->fields().fit, BoxFit::cover);
  EXPECT_TRUE(a->fields().useEffect);
  EXPECT_EQ(a->size(), QSize(48, 48));
}

TEST_F(BoxesTest, EffectImageWithoutRadiusSitsOnAStadiumAndHidesItsChild) {
  ImageFields f;
  f.src = QStringLiteral("assets/audio/icon_max.png");
  f.width = 60;
  f.height = 30;
  f.useEffect = true;
  f.backgroundColor = QColor(0xFF0000FF);
  f.child = new QWidget;
  kit::Image img(f);
  const QImage shot = kit_test::grabAt(&img);
  EXPECT_FALSE(f.child->isVisible());
  // The stadium's radius is half of 30, so 15. Pixel (2, 2) lies about 18 from the arc's centre at
  // (15, 15) and must not show the tile colour.
  EXPECT_FALSE(kit_test::near(shot.pixelColor(2, 2), QColor(0xFF0000FF), 2));
  EXPECT_EQ(img.tileColor(), QColor(0xFF0000FF));

  ImageFields p = f;
  p.useEffect = false;
  // The copied struct still points at the child handed to img, and a widget can have only one
  // parent, so the second image needs its own.
  p.child = new QWidget;
  kit::Image plain(p);
  kit_test::grabAt(&plain);
  EXPECT_TRUE(p.child->isVisible());
}

TEST_F(BoxesTest, EveryNamedAssetHasArtwork) {
  for (const char* name : {"assets/audio/icon_max.png", "assets/audio/icon_min.png", "assets/audio/favorite.png",
                           "assets/audio/audio_file.svg", "assets/system/logo.png", "assets/system/logo_mac.png",
                           "assets/system/maker_avatar.png"}) {
    EXPECT_TRUE(assets::exists(QString::fromLatin1(name))) << name;
    // Checked besides exists, since a file can be present and still fail to decode.
    EXPECT_FALSE(assets::load(QString::fromLatin1(name), QSize(32, 32)).isNull()) << name;
  }
  for (const IconData& i : {Icons::playArrowRounded, Icons::pauseRounded, Icons::refreshRounded, Icons::search,
                            Icons::volumeUp, Icons::volumeOff, Icons::favorite, Icons::settings})
    EXPECT_TRUE(icons::exists(i)) << i.toStdString();
}

// PNG is lossless, so the colour given here is the one a decoder gets back.
QByteArray png(QColor c, int w = 64, int h = 64) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes;
}

TEST_F(BoxesTest, NetworkRasterFadesInOverThreeHundredMilliseconds) {
  lumo::test::HttpFixture server;
  server.route(QStringLiteral("/cover.png"), [](const auto&) {
    return lumo::test::HttpFixture::Response::bytes(png(QColor(0xFF00AA00)), "image/png");
  });
  ImageFields f;
  f.src = server.url(QStringLiteral("/cover.png"));
  f.width = f.height = 40;
  f.httpHeaders = {{QStringLiteral("User-Agent"), QStringLiteral("lumo-test")}};
  kit::Image img(f);
  // Opacity runs from 0 to 1, so -1 can stand for "not loaded yet" in the wait below.
  double opacityAtLoad = -1;
  QObject::connect(&img, &kit::Image::loaded, [&](bool ok) {
    EXPECT_TRUE(ok);
    // Read inside the signal handler, because by the next poll the fade could already have moved
    // on from 0.
    opacityAtLoad = img.opacity();
  });
  kit_test::grabAt(&img);
  ASSERT_TRUE(kit_test::waitUntil([&] { return opacityAtLoad >= 0; }));
  EXPECT_EQ(opacityAtLoad, 0.0);
  ASSERT_TRUE(kit_test::waitUntil([&] { return img.opacity() == 1.0; }));
  // value(0) gives a default request if none arrived, so the comparison fails instead of reading
  // out of range.
  EXPECT_EQ(server.requests().value(0).header("user-agent"), QByteArray("lumo-test"));
}

TEST_F(BoxesTest, NonHttpSchemesAreNeverFetched) {
  // The scheme begins with "http", so a bare prefix test would let it through. The refusal comes
  // as a finished future holding a null image, which means a caller has to check for null.
  auto future = ImageCache::instance().load(QStringLiteral("httpx://127.0.0.1/cover.png"));
  ASSERT_TRUE(kit_test::waitUntil([&] { return future.isFinished(); }));
  EXPECT_TRUE(future.result().isNull());
  EXPECT_FALSE(ImageCache::isAllowedNetworkAddress(QStringLiteral("file:///etc/passwd")));
  EXPECT_TRUE(ImageCache::isAllowedNetworkAddress(QStringLiteral("https://host/a.jpg")));
}

TEST_F(BoxesTest, CardIsARaisedSurfaceWithCornersTwelveAndMarginFour) {
  kit::Card card({});
  const QImage img = kit_test::grabAt(&card, QSize(100, 60));
  EXPECT_TRUE(kit_test::near(centre(img), scheme().surfaceContainerLow));
  // With a margin of 4 and a radius of 12 the corner arc is centred on (16, 16). Pixel (5, 5),
  // used below, is past the margin but about 15 from that centre, so the arc leaves it clear.
  EXPECT_EQ(kit::Card::kRadius, 12);
  EXPECT_EQ(kit::Card::kMargin, 4);
  // Inside the margin but in the rounded corner: not filled.
  EXPECT_FALSE(kit_test::near(img.pixelColor(5, 5), scheme().surfaceContainerLow, 2));
}

TEST_F(BoxesTest, ListTileHeightsAndSelectedColours) {
  // Dense takes 8 off either height: 56 becomes 48, and 72 with a subtitle becomes 64.
  struct Case {
    bool subtitle, dense;
    int height;
  } cases[] = {{false, false, 56}, {false, true, 48}, {true, false, 72}, {true, true, 64}};
  for (const auto& c : cases) {
    ListTileFields f;
    f.title = new kit::Text(QStringLiteral("标题"));
    if (c.subtitle) f.subtitle = new kit::Text(QStringLiteral("副标题"));
    f.dense = c.dense;
    kit::ListTile t(f);
    EXPECT_EQ(t.height(), c.height);
  }
  ListTileFields f;
  // The pointers are kept because the tile's effect on its texts is read from the texts
  // themselves.
  auto* title = new kit::Text(QStringLiteral("标题"));
  auto* sub = new kit::Text(QStringLiteral("副标题"));
  f.title = title;
  f.subtitle = sub;
  kit::ListTile tile(f);
  EXPECT_EQ(title->effectiveStyle().color, scheme().onSurface);
  EXPECT_EQ(sub->effectiveStyle().color, scheme().onSurfaceVariant);
  // Only the title is checked for a change of colour, and it must follow at once, with no event
  // processing in between.
  tile.setSelected(true);
  EXPECT_EQ(title->effectiveStyle().color, scheme().primary);
  kit_test::grabAt(&tile, QSize(300, 72));
  EXPECT_EQ(title->x(), 16);
}

TEST_F(BoxesTest, CircularProgressIsThirtyTwoWithStrokeFourInPrimary) {
  std::unique_ptr<kit::ProgressBar> p(kit::ProgressBar::circular());
  EXPECT_EQ(p->size(), 32);
  EXPECT_EQ(p->strokeWidth(), 4);
  EXPECT_EQ(p->padding(), 1);
  kit_test::grabAt(p.get());
  // The condition never holds, so this just runs the event loop for 400 ms. The image is grabbed
  // again afterwards because the first grab came before the arc had grown.
  kit_test::waitUntil([] { return false; }, 400);  // let the arc grow
  const QImage img = p->grab().toImage();
  // The grab is in device pixels; dividing by the ratio gives the logical size on any screen.
  EXPECT_EQ(img.size() / img.devicePixelRatio(), QSize(32, 32));
  int primary = 0;
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y) primary += kit_test::near(img.pixelColor(x, y), scheme().primary, 10) ? 1 : 0;
  EXPECT_GT(primary, 10);
  // Nothing is drawn in the outer padding of 1.
  for (int x = 0; x < img.width(); ++x) {
    // x serves as a column here and as a row in the next check, which works because the image is
    // square. The corner pixel is the reference for the background.
    EXPECT_EQ(img.pixelColor(x, 0), img.pixelColor(0, 0));
    EXPECT_EQ(img.pixelColor(0, x), img.pixelColor(0, 0));
  }
}

}  // namespace
