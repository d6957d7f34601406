// The track tile's cover: rows of one album ask for one cover while it loads,
// and each of them hears when it is there; its texts as the painter draws them.

#include "ui/screens/tracks/track_tile.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/text_styles.h"

#include "support/wait_until.h"

#include <QFontMetricsF>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(TrackTileCover, EveryRowAskingWhileTheCoverLoadsHearsOfIt) {
  QTemporaryDir dir;
  QImage img(500, 500, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  const QString path = dir.filePath(QStringLiteral("album.png"));
  ASSERT_TRUE(img.save(path, "PNG"));
  ImageCache::instance().clear();

  std::vector<std::unique_ptr<QObject>> rows;
  int told = 0;
  for (int i = 0; i < 5; ++i) {
    rows.push_back(std::make_unique<QObject>());
    EXPECT_TRUE(track_tile::cover(path, 1, rows.back().get(), [&told] { ++told; }).isNull());
  }
  ASSERT_TRUE(lumo::test::waitUntil([&] { return told == 5; })) << told << " of 5 rows heard of the cover";
  EXPECT_FALSE(track_tile::cover(path, 1, rows.front().get(), [] {}).isNull());
}

// A row that went before its cover came is not told.
TEST(TrackTileCover, ARowThatIsGoneIsNotTold) {
  QTemporaryDir dir;
  QImage img(400, 400, QImage::Format_RGB32);
  img.fill(Qt::darkBlue);
  const QString path = dir.filePath(QStringLiteral("gone.png"));
  ASSERT_TRUE(img.save(path, "PNG"));
  ImageCache::instance().clear();
  auto gone = std::make_unique<QObject>();
  QObject stays;
  int goneTold = 0, staysTold = 0;
  track_tile::cover(path, 1, gone.get(), [&goneTold] { ++goneTold; });
  track_tile::cover(path, 1, &stays, [&staysTold] { ++staysTold; });
  gone.reset();
  ASSERT_TRUE(lumo::test::waitUntil([&] { return staysTold == 1; }));
  EXPECT_EQ(goneTold, 0);
}

// A tile's texts are laid out once and drawn from that layout: the pixels
// are the painter's own single line in the rectangle, cut where the painter
// would cut it, for texts that fit and texts that do not, Chinese and Latin,
// aligned left (title, artist) and right (length).
TEST(TrackTileText, ALineIsDrawnWhereThePainterDrawsItsCutText) {
  Typography::init();
  const TextStyle style = TextStyles::audioTitle().withColor(QColor(0x33, 0x44, 0x55));
  struct Case {
    QString text;
    double width;
    Qt::Alignment align;
    QString shown;  // what the painter is given; the text itself when empty
  };
  const QString longCjk = QStringLiteral("重庆森林 夜曲 一个很长很长的歌名会被截断的那种标题");
  const QList<Case> cases{
      {QStringLiteral("Short"), 300, Qt::AlignLeft, {}},
      {QStringLiteral("02:07"), 40.5, Qt::AlignRight, {}},
      {longCjk, 400, Qt::AlignLeft, {}},
      {longCjk, 150, Qt::AlignLeft, {}},
      {QStringLiteral("A very long English title that needs an ellipsis"), 180.25, Qt::AlignLeft, {}},
      {QStringLiteral("Mixed 中文 and Latin ÄÖ"), 90, Qt::AlignRight, {}},
      {QStringLiteral("Tab\tand\nline"), 300, Qt::AlignLeft, QStringLiteral("Tab and line")},
      {QString(), 100, Qt::AlignLeft, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.width));
    const QRectF r(7.5, 11, c.width, 24);
    QImage ours(240 * 2, 48, QImage::Format_ARGB32_Premultiplied);
    ours.fill(Qt::white);
    QImage painters = ours;
    {
      QPainter p(&ours);
      track_tile::drawLine(p, r, c.text, style, c.align);
    }
    {
      QPainter p(&painters);
      p.setFont(style.mergedOnto(Typography::regular()).font());
      p.setPen(*style.color);
      const QString shown = c.shown.isEmpty() ? c.text : c.shown;
      const QString cut = QFontMetricsF(p.font()).elidedText(shown, Qt::ElideRight, r.width());
      p.drawText(r, int(c.align | Qt::AlignVCenter) | Qt::TextSingleLine, cut);
    }
    EXPECT_TRUE(ours == painters);
    if (c.width < 200 && !c.text.isEmpty()) {
      QImage blank(ours.size(), ours.format());
      blank.fill(Qt::white);
      EXPECT_FALSE(ours == blank);  // something was drawn
    }
  }
}

}  // namespace
