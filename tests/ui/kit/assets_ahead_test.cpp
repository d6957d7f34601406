// Pictures drawn ahead on a worker for the first screen: a load takes the
// same picture it would have drawn itself, whether the worker has finished
// it, is drawing it or has not begun it, and as many times as it was noted.

#include "ui/kit/control_kit/assets.h"
#include "foundation/placeholder_covers.h"

#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <thread>

namespace {

using assets::Picture;

const QString kCover = lumo::kPlaceholderCover;
const QString kAvatar = QStringLiteral("assets/system/maker_avatar.png");
const QString kFavorite = QStringLiteral("assets/audio/favorite.png");

class AssetsAhead : public ::testing::Test {
 protected:
  void TearDown() override { assets::forgetExpected(); }

  // Each picture as a load draws it with nothing noted.
  static QList<QImage> drawnOnTheSpot(const QList<Picture>& pictures) {
    QList<QImage> out;
    for (const auto& [name, size] : pictures) out << assets::load(name, size);
    return out;
  }
};

TEST_F(AssetsAhead, ALoadTakesThePictureItWouldHaveDrawnWhateverTheWorkerHasDone) {
  const QList<Picture> pictures{{kCover, QSize(256, 256)}, {kAvatar, QSize(64, 64)}, {kFavorite, QSize(256, 256)},
                                {kCover, QSize(64, 64)}};
  const QList<QImage> expected = drawnOnTheSpot(pictures);
  for (const QImage& image : expected) ASSERT_FALSE(image.isNull());

  struct Case {
    const char* what;
    bool workerFirst;  // the worker is done before the loads
    bool workerAtAll;  // a worker runs at all
  };
  for (const Case c : {Case{"finished", true, true}, Case{"under way", false, true}, Case{"never begun", false, false}}) {
    assets::expect(pictures);
    QFuture<void> worker;
    if (c.workerAtAll) worker = QtConcurrent::run([] { assets::drawExpected(); });
    if (c.workerFirst) worker.waitForFinished();
    for (int i = 0; i < pictures.size(); ++i)
      EXPECT_EQ(assets::load(pictures[i].first, pictures[i].second), expected[i]) << c.what << " " << i;
    if (c.workerAtAll) worker.waitForFinished();
    assets::forgetExpected();
  }
}

TEST_F(AssetsAhead, APictureNotedTwiceServesTwoLoadsAndLaterLoadsStillDraw) {
  const QImage expected = assets::load(kCover, QSize(256, 256));
  assets::expect({{kCover, QSize(256, 256)}, {kCover, QSize(256, 256)}});
  assets::drawExpected();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(assets::load(kCover, QSize(256, 256)), expected) << i;
}

TEST_F(AssetsAhead, ForgettingDropsWhatNoLoadTookAndLoadsGoOn) {
  const QImage expected = assets::load(kFavorite, QSize(256, 256));
  assets::expect({{kFavorite, QSize(256, 256)}, {kAvatar, QSize(128, 128)}});
  std::thread worker([] { assets::drawExpected(); });
  assets::forgetExpected();  // perhaps while the worker draws
  worker.join();
  EXPECT_EQ(assets::load(kFavorite, QSize(256, 256)), expected);
  EXPECT_EQ(assets::load(kAvatar, QSize(128, 128)), drawnOnTheSpot({{kAvatar, QSize(128, 128)}}).value(0));
}

}  // namespace
