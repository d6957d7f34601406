// The search page's video section as start-up wires it: the Bilibili search
// against a loopback stand-in of the video site, one video card per result,
// one search per keyword however many pages show it, and a card's tap
// opening the video's page through the real page registry.

#include "app/wiring.h"

#include "foundation/storage.h"
#include "platform/key_store.h"
#include "playback/play_service.h"
#include "sources/online/bilibili_service.h"
#include "ui/screens/bilibili/bilibili_detail.h"
#include "ui/screens/bilibili/bilibili_widget.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/text.h"
#include "ui/screens/search/search_page.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "ui/shared/state/search_state.h"

#include "support/bilibili_site.h"
#include "support/wait_until.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using lumo::test::BilibiliSite;
using lumo::test::waitUntil;

namespace {

// The site is declared before the wiring, so it is built first and destroyed last: the wiring
// never outlives the server it talks to. Both are new for each test, while settings, key store and
// player are shared by the suite.
class WiringVideoSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static QTemporaryDir settings;
    Shared::init(settings.filePath(QStringLiteral("settings.ini")));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    play_service::configurePlayer({QStringLiteral("null")});
  }
  void SetUp() override {
    bilibili_service::forgetDeviceIds();
    sBilibiliApiHost().set(site.host());
    sBilibiliPermission().set(QString());
    sAnimateSpeed().set(0);
    for (auto* s : {&sAlistUsed(), &sWebDAVUsed(), &sBaiduUsed(), &sAliyunUsed(), &sPan123Used(), &sQuarkUsed()})
      s->set(false);
    // The site gives this answer whatever the keyword, so each successful search makes two cards.
    // The first title carries highlight tags that the card must drop: it shows "晴天 钢琴".
    site.searchAnswer = R"({"data":{"result":[
        {"aid":1,"bvid":"BV1a","title":"<em class=\"keyword\">晴天</em> 钢琴","play":15000,"description":"d",
         "author":"甲","pic":"","tag":"音乐","duration":"4:05"},
        {"aid":2,"bvid":"BV1b","title":"晴天 吉他","play":10000,"description":"","author":"乙","pic":"",
         "tag":"","duration":"3:00"}]}})";
    // One page, so the opened video has one track, named after the part and not after the video.
    // Its 245 seconds are the 4:05 of the search result.
    site.viewAnswer = R"({"data":{"cid":5,"pic":"","pages":[{"cid":5,"part":"钢琴版","duration":245}]}})";
  }
  void TearDown() override {
    // The keyword is shared by all pages. Left in place, it would be there for the first page of
    // the next test.
    search_widget::searchQueryProvider().set(QString());
    router().reset();
    // Objects given up with deleteLater go only when this event is delivered, and no event loop
    // runs between tests to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Counts what reached the server, so a result shared between pages adds nothing.
  int searches() const { return int(site.server.requestsTo(QStringLiteral("/x/web-interface/search/type")).size()); }
  int details() const { return int(site.server.requestsTo(QStringLiteral("/x/web-interface/view")).size()); }
  static QList<BilibiliWidget*> cards(QWidget* page) { return page->findChildren<BilibiliWidget*>(); }

  BilibiliSite site;
  const App::Wiring wiring;
};

TEST_F(WiringVideoSearchTest, TwoPagesShareOneSearchAndShowTheVideoCards) {
  search_widget::searchQueryProvider().set(QStringLiteral("晴天"));
  auto first = std::make_unique<SearchPage>();
  first->resize(1200, 800);
  first->show();
  auto second = std::make_unique<SearchPage>();
  second->resize(1200, 800);
  second->show();
  // Both pages have to show their cards before the count is read, or a second search might still
  // be on its way.
  ASSERT_TRUE(waitUntil([&] { return cards(first.get()).size() == 2 && cards(second.get()).size() == 2; }));
  EXPECT_EQ(searches(), 1) << "one search per keyword while it is watched";
  EXPECT_EQ(details(), 0) << "cards ask for a video's parts only when dragged";
  const auto shown = cards(first.get());
  EXPECT_EQ(shown.at(0)->title()->text(), QStringLiteral("晴天 钢琴"));
  EXPECT_EQ(shown.at(1)->item().play, 10000);

  // Nobody watches the keyword any more: the next page searches again.
  first.reset();
  second.reset();
  // Two rounds, so that work posted during the first one gets its turn as well.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  auto third = std::make_unique<SearchPage>();
  third->show();
  ASSERT_TRUE(waitUntil([&] { return cards(third.get()).size() == 2; }));
  // The count runs over the whole test: one search for the first two pages and one for the third.
  EXPECT_EQ(searches(), 2);
}

// The video site cannot be reached: the section says so in the interface's
// language (never the HTTP layer's "unknown exception") and a retry asks again.
TEST_F(WiringVideoSearchTest, AnUnreachableSiteIsToldInTheSectionAndARetryAsksAgain) {
  // Nothing normally listens on this loopback port, so the connection is refused at once and the
  // test need not sit through a timeout.
  sBilibiliApiHost().set(QStringLiteral("http://127.0.0.1:1"));
  search_widget::searchQueryProvider().set(QStringLiteral("雨"));
  auto page = std::make_unique<SearchPage>();
  page->resize(1200, 800);
  page->show();
  const QString told = QStringLiteral("无法连接 Bilibili：服务器拒绝连接");
  // Gathers the texts afresh at each call. Hidden ones are left out, since a page may hold texts
  // for states it is not showing.
  auto texts = [&] {
    QStringList out;
    for (auto* t : page->findChildren<kit::Text*>())
      if (t->isVisibleTo(page.get())) out << t->text();
    return out;
  };
  ASSERT_TRUE(waitUntil([&] { return texts().contains(told); })) << texts().join(" | ").toStdString();
  EXPECT_FALSE(texts().join(' ').contains(QStringLiteral("exception")));

  // The site is made reachable before the click, so the retry has to use the host as it is set
  // now, not the one the failed search used.
  sBilibiliApiHost().set(site.host());
  auto* retry = page->findChild<kit::Button*>(QStringLiteral("retryButton"));
  ASSERT_TRUE(retry);
  retry->click();
  ASSERT_TRUE(waitUntil([&] { return cards(page.get()).size() == 2; }));
}

TEST_F(WiringVideoSearchTest, ATappedCardOpensTheVideosPageWithItsParts) {
  // The view is local to the test, so it is gone before TearDown resets the router.
  RouterView view(router());
  view.resize(1200, 800);
  view.show();
  search_widget::searchQueryProvider().set(QStringLiteral("晴天"));
  router().go(QStringLiteral("search"));
  auto* page = qobject_cast<SearchPage*>(view.topPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return cards(page).size() == 2; }));
  BilibiliWidget* card = cards(page).first();
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(10, card->height() - 10));
  // Read without waiting: the page is opened within the click itself. Only its parts arrive later,
  // with the answer to the view request.
  auto* detail = qobject_cast<BilibiliAlbumDetail*>(view.topPage());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->item()->bvid, QStringLiteral("BV1a"));
  ASSERT_TRUE(waitUntil([&] { return detail->tracks().size() == 1; }));
  EXPECT_EQ(detail->tracks().first().title, QStringLiteral("钢琴版"));
}

}  // namespace
