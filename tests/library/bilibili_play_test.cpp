// Playing a video: its parts replace the queue and the first one plays; a
// failed detail request leaves the queue as it was. The watched search: one
// request per keyword while watched, a new one after nobody watched it.

#include "library/bilibili_play.h"

#include "foundation/storage.h"
#include "library/library_state.h"

#include "support/bilibili_site.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::BilibiliSite;
using lumo::test::runTask;
using lumo::test::waitUntil;

namespace {

// Each test starts from the same state: SetUp replaces the queue of the shared playback object
// with the single track "之前" and makes it current, so nothing an earlier test queued carries over.
class BilibiliPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings must be opened in the temporary folder before the API host is stored, so that
    // requests go to this test's own site.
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
  // The video's own cid, 10, is not among its pages (11 to 13), so the titles expected below can
  // only come from the page list, in its order.
  site.viewAnswer = R"({"data":{"cid":10,"pic":"https://127.0.0.1:1/c.jpg","pages":[
      {"cid":11,"part":"一","duration":1},{"cid":12,"part":"二","duration":2},{"cid":13,"part":"三","duration":3}]}})";
  runTask(library::playBilibili(item));
  QStringList titles;
  for (const Audio& a : library::playback().queue()) titles << a.title.value_or(QString());
  EXPECT_EQ(titles, (QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}));
  EXPECT_EQ(library::playback().current().title, QStringLiteral("一"));
}

TEST_F(BilibiliPlayTest, AFailedDetailRequestLeavesTheQueue) {
  // Two ways to fail: an error code without any data, and data whose pages are an object instead
  // of a list. Both run against the one queue from SetUp, so the second round also starts from
  // what the first left.
  for (const QByteArray& answer : {QByteArray(R"({"code":-404})"), QByteArray(R"({"data":{"pages":{}}})")}) {
    SCOPED_TRACE(answer.toStdString());
    site.viewAnswer = answer;
    EXPECT_THROW(runTask(library::playBilibili(item)), std::exception);
    ASSERT_EQ(library::playback().queue().size(), 1);
    EXPECT_EQ(library::playback().current().title, QStringLiteral("之前"));
  }
}

TEST_F(BilibiliPlayTest, WatchersOfAKeywordShareOneSearchUntilNoneWatches) {
  // The title comes with em tags around the matched part; the watchers are expected to see plain
  // "晴天".
  site.searchAnswer = R"({"data":{"result":[{"aid":7,"bvid":"BV7","title":"<em>晴</em>天","play":2,
      "description":"","author":"u","pic":"//127.0.0.1:1/a.jpg","tag":"a,b","duration":"4:05"}]}})";
  // The count runs over the whole test and all keywords, hence 1, then 2, then 3 below.
  auto searches = [this] { return site.server.requestsTo(QStringLiteral("/x/web-interface/search/type")).size(); };
  QStringList seen;
  // The answer holds one item, so each delivery to a watcher adds one title: two watchers give two
  // entries.
  auto note = [&seen](const QList<bilibili_service::BilibiliItem>& items) {
    for (const auto& item : items) seen << item.title;
  };
  QObject context;
  auto first = library::watchBilibiliItems(QStringLiteral("晴天")).listen(&context, note);
  auto second = library::watchBilibiliItems(QStringLiteral("晴天")).listen(&context, note);
  ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
  // A watcher joining after the answer gets it without a new search.
  auto late = library::watchBilibiliItems(QStringLiteral("晴天")).listen(&context, note);
  // Nothing waits between the late listen and this check, so the answer already held must be
  // delivered during listen itself.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("晴天"), QStringLiteral("晴天"), QStringLiteral("晴天")}));
  EXPECT_EQ(searches(), 1);

  // Another keyword is its own search.
  auto other = library::watchBilibiliItems(QStringLiteral("雨天")).listen(&context, note);
  ASSERT_TRUE(waitUntil([&] { return searches() == 2; }));

  // Nobody watches "晴天" any more: the next watch searches again.
  first.cancel();
  second.cancel();
  late.cancel();
  // Lets work queued by the cancels run before the next watch; the second pass takes what the
  // first one queued.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  seen.clear();
  auto again = library::watchBilibiliItems(QStringLiteral("晴天")).listen(&context, note);
  ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
  // One search for "晴天", one for "雨天", and one for "晴天" watched anew.
  EXPECT_EQ(searches(), 3);
  again.cancel();
  other.cancel();
}

}  // namespace
