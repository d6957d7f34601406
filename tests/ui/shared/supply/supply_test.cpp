// The cover-image builder, the fade and hero wrappers and the state views.

#include "foundation/storage.h"
#include "foundation/placeholder_covers.h"
#include "ui/kit/material/animated.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/progress_bar.h"
#include "ui/kit/material/text.h"
#include "ui/shared/supply/supply.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// buildImage accepts this bare type, so it needs no more of a track than these two members. By
// default there is no cover and the source is 0, which the tests use for a local track.
struct Track {
  std::optional<QString> cover;
  int sourceType = 0;
};

class SupplyTest : public ::testing::Test {
 protected:
  // Settings go to a file in this test's own temporary folder, and the theme gets a fixed seed and
  // brightness so that Theme::scheme() has known values to compare with.
  void SetUp() override {
    Shared::init(dir.filePath(QStringLiteral("s.ini")));
    Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);
  }
  QTemporaryDir dir;
};

TEST_F(SupplyTest, TrackWithoutCoverShowsThePlaceholderOnTheScrim) {
  std::unique_ptr<kit::Image> img(supply::buildImage(Track{}, 48, 6));
  EXPECT_TRUE(img->fields().src.isEmpty());
  EXPECT_EQ(img->fields().placeholder, lumo::kPlaceholderCover);
  EXPECT_EQ(img->fields().backgroundColor, Theme::scheme().scrim);
  EXPECT_EQ(img->fields().width, 48.0);
  EXPECT_EQ(img->fields().cacheWidth, 72.0);  // 1.5 times the size
  EXPECT_EQ(img->fields().radius, 6.0);
  EXPECT_EQ(img->fields().fit, BoxFit::cover);
  // Covers go out with the program's own agent, like every other picture.
  EXPECT_TRUE(img->fields().httpHeaders.isEmpty());
}

TEST_F(SupplyTest, EmptyCoverTextShowsThePlaceholderWithoutBackground) {
  std::unique_ptr<kit::Image> img(supply::buildImage(Track{QString(""), 0}, 48, 0));
  EXPECT_TRUE(img->fields().src.isEmpty());
  // An empty text still counts as a cover that is set, so it does not get the scrim that an unset
  // cover gets.
  EXPECT_FALSE(img->fields().backgroundColor.has_value());
}

TEST_F(SupplyTest, CoverHasNoBackgroundUnlessOneIsGiven) {
  std::unique_ptr<kit::Image> img(supply::buildImage(Track{QStringLiteral("/music/a.jpg"), 0}, 48, 0));
  EXPECT_EQ(img->fields().src, QStringLiteral("/music/a.jpg"));
  EXPECT_FALSE(img->fields().backgroundColor.has_value());
  supply::ImageOptions options;
  options.backgroundColor = QColor(Qt::green);
  std::unique_ptr<kit::Image> given(supply::buildImage(QStringLiteral("/music/a.jpg"), 48, 0, options));
  EXPECT_EQ(given->fields().backgroundColor, QColor(Qt::green));
}

TEST_F(SupplyTest, RemoteTracksLoadCoversOnlyFromHttpOrHttps) {
  // The scheme has to match in full: httpx begins with http and is still dropped. The assets/ path
  // is kept although it has no scheme, while an absolute file path is dropped.
  const struct {
    const char* cover;
    bool kept;
  } cases[] = {{"https://server/cover.jpg", true}, {"http://server/cover.jpg", true},
               {"assets/audio/icon_max.png", true}, {"/etc/passwd", false},
               {"file:///home/me/secret.jpg", false}, {"ftp://server/cover.jpg", false},
               {"httpx://server/cover.jpg", false}};
  for (const auto& c : cases) {
    // Source 11 marks the track as remote here; the same cover with source 0 passes unchanged
    // below, so the filter depends on the source as well as on the text.
    std::unique_ptr<kit::Image> remote(supply::buildImage(Track{QString::fromLatin1(c.cover), 11}, 48, 0));
    EXPECT_EQ(remote->fields().src == QLatin1String(c.cover), c.kept) << c.cover;
    // Local tracks keep their own paths.
    std::unique_ptr<kit::Image> local(supply::buildImage(Track{QString::fromLatin1(c.cover), 0}, 48, 0));
    EXPECT_EQ(local->fields().src, QString::fromLatin1(c.cover));
  }
}

TEST_F(SupplyTest, NoAnimationMeansTheViewItselfForFadeAndHero) {
  // At speed 0 both builders hand back the pointer they were given and set no property, so the
  // view can be wrapped again below as if new.
  sAnimateSpeed().set(0);
  auto* view = new QWidget;
  EXPECT_EQ(supply::buildFade(view), view);
  EXPECT_EQ(supply::buildHero(view, QStringLiteral("cover")), view);
  EXPECT_FALSE(view->property("heroTag").isValid());
  sAnimateSpeed().set(2);
  QWidget* faded = supply::buildFade(view);
  auto* fade = qobject_cast<kit::Fade*>(faded);
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->durationMs(), 300);
  EXPECT_EQ(fade->child(), view);
  QWidget* hero = supply::buildHero(new QWidget, QStringLiteral("cover-1"));
  EXPECT_EQ(hero->property("heroTag").toString(), QStringLiteral("cover-1"));
  delete hero;
  delete faded;
}

TEST_F(SupplyTest, StateViewsHoldTheirParts) {
  std::unique_ptr<QWidget> loading(supply::loadingWidget());
  EXPECT_EQ(loading->findChildren<kit::ProgressBar*>().size(), 1);

  std::unique_ptr<QWidget> error(supply::errorWidget());
  auto* text = error->findChild<kit::Text*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("Error"));
  EXPECT_EQ(*text->effectiveStyle().size, 22);
  EXPECT_EQ(text->effectiveStyle().color, QColor(0xFFF44336));

  auto* click = new QWidget;
  click->setFixedSize(40, 20);
  std::unique_ptr<QWidget> empty(supply::emptyWidget(QStringLiteral("暂无"), click));
  empty->resize(300, 200);
  empty->show();
  // The layout places the children once the widget is shown and its events have run; before that
  // the positions below mean nothing.
  QCoreApplication::processEvents();
  auto* message = empty->findChild<kit::Text*>();
  ASSERT_NE(message, nullptr);
  // y() is relative to the parent, so the subtraction is a true gap only while message and click
  // share one parent.
  EXPECT_EQ(click->y() - (message->y() + message->height()), 8);
  const QRect inEmpty(click->mapTo(empty.get(), QPoint(0, 0)), click->size());
  // Half of 300 is 150. QRect::center() works in whole pixels, so a 40 wide widget at x = 130
  // gives 149, which the tolerance of 2 allows.
  EXPECT_NEAR(inEmpty.center().x(), 150, 2);
}

}  // namespace
