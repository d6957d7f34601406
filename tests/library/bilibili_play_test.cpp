// Playing a video: its parts replace the queue and the first one plays; a
// failed detail request leaves the queue as it was.

#include "library/bilibili_play.h"

#include "foundation/storage.h"
#include "library/library_state.h"

#include "support/bilibili_site.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::BilibiliSite;
using lumo::test::runTask;

namespace {

class BilibiliPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    sBilibiliApiHost().set(site.host());
    Audio before = Audio::empty();
    before.title = QStringLiteral("之前");
    library::playback().setQueue({before}, false);
    library::playback().setCurrent(before, false);
    item.bvid = QStringLiteral("BV1three");
    item.author = QStringLiteral("UP主");
  }

  QTemporaryDir dir;
  BilibiliSite site;
  bilibili_service::BilibiliItem item;
};

TEST_F(BilibiliPlayTest, TheVideosPartsBecomeTheQueueAndTheFirstPlays) {
  site.viewAnswer = R"({"data":{"cid":10,"pic":"https://i0.example/c.jpg","pages":[
      {"cid":11,"part":"一","duration":1},{"cid":12,"part":"二","duration":2},{"cid":13,"part":"三","duration":3}]}})";
  runTask(library::playBilibili(item));
  QStringList titles;
  for (const Audio& a : library::playback().queue()) titles << a.title.value_or(QString());
  EXPECT_EQ(titles, (QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}));
  EXPECT_EQ(library::playback().current().title, QStringLiteral("一"));
}

TEST_F(BilibiliPlayTest, AFailedDetailRequestLeavesTheQueue) {
  for (const QByteArray& answer : {QByteArray(R"({"code":-404})"), QByteArray(R"({"data":{"pages":{}}})")}) {
    SCOPED_TRACE(answer.toStdString());
    site.viewAnswer = answer;
    EXPECT_THROW(runTask(library::playBilibili(item)), std::exception);
    ASSERT_EQ(library::playback().queue().size(), 1);
    EXPECT_EQ(library::playback().current().title, QStringLiteral("之前"));
  }
}

}  // namespace
