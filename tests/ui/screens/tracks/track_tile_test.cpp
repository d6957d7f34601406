// The track tile's cover: rows of one album ask for one cover while it loads,
// and each of them hears when it is there.

#include "ui/screens/tracks/track_tile.h"
#include "ui/kit/control_kit/image_cache.h"

#include "support/wait_until.h"

#include <QImage>
#include <QObject>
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

}  // namespace
