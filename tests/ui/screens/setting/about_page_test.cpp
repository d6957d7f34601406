// The about page: the two cards, the version and the change log.

#include "ui/screens/setting/setting_fixture.h"

#include "foundation/http.h"
#include "ui/kit/material/card.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/text.h"
#include "ui/screens/setting/about_page.h"

#include "support/http_fixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace {

using lumo::test::HttpFixture;
using lumo::test::RecordingOpener;
using lumo::test::SettingFixture;
using lumo::test::waitUntil;

// Fixture for the about page. Each test gets its own local server, the version address points at
// it, and the change log loads whatever `answer` holds. ChangeLog is a single instance shared by
// the tests, so teardown waits for it to go idle.
class AboutSettings : public SettingFixture {
 protected:
  void SetUp() override {
    SettingFixture::SetUp();
    Http::init();
    // The handler reads `answer` when a request arrives, not now, so a test can replace the reply
    // after SetUp as long as it does so before it opens the page.
    server.route("/lu_version", [this](const HttpFixture::Request&) { return answer; });
    sVersionInfoUrl().set(server.url("/lu_version"));
  }
  void TearDown() override {
    // No request of this test may answer into the next one.
    EXPECT_TRUE(waitUntil([] { return !ChangeLog::instance().isLoading(); }, 20000));
    // `server` is a member and is still alive during the wait above, so a request under way can
    // finish against it before the fixture is taken down.
    SettingFixture::TearDown();
  }
  AboutPage* about() { return find<AboutPage>(QStringLiteral("AboutPage")); }
  // Gives the place of a widget in page coordinates, whatever its nesting, so that expected
  // positions can be written as offsets from the top of the page.
  QRect inPage(QWidget* w) { return QRect(w->mapTo(about(), QPoint()), w->size()); }
  // This is also true before a request has started, which is why the tests pair it with a request
  // count.
  bool settledLog() { return !ChangeLog::instance().isLoading(); }
  // Collects the versions in the order of the widget tree, which need not be the order on the
  // screen; EntriesShowInFileOrder compares the y positions as well.
  QStringList tileVersions() {
    QStringList v;
    for (auto* tile : about()->changeLogView()->findChildren<kit::ListTile*>())
      v << tile->findChild<kit::Text*>(QStringLiteral("version"))->text();
    return v;
  }

  HttpFixture server;
  // The default reply is valid but has no entries, so a test that sets nothing gets an empty log.
  HttpFixture::Response answer = HttpFixture::Response::json(R"({"data": []})");
};

TEST_F(AboutSettings, CardsStandWhereTheLayoutPutsThem) {
  open(SettingType::about);
  auto headings = about()->findChildren<kit::Text*>(QStringLiteral("heading"), Qt::FindDirectChildrenOnly);
  QStringList titles;
  for (auto* h : headings) titles << h->text();
  EXPECT_EQ(titles, (QStringList{"关于作者：", "关于应用：", "更新日志："}));
  // The content starts at 24 and the headings are 136 apart: 24, 160 and 296. Each card row begins
  // 36 below its heading, hence 24 + 36 and 24 + 172, and the log view 30 below the third heading,
  // at 326.
  EXPECT_EQ(inPage(headings[0]).topLeft(), QPoint(0, 24));
  EXPECT_EQ(inPage(headings[1]).topLeft(), QPoint(0, 24 + 136));
  EXPECT_EQ(inPage(headings[2]).topLeft(), QPoint(0, 24 + 272));
  EXPECT_EQ(inPage(find("linkRow")), QRect(40, 24 + 36, 488, 68));
  EXPECT_EQ(inPage(find("makerLine")).topLeft(), QPoint(120, 24 + 36));
  EXPECT_EQ(inPage(find("appRow")).topLeft(), QPoint(40, 24 + 172));
  EXPECT_EQ(inPage(find("appRow")).width(), 488);
  EXPECT_EQ(inPage(about()->changeLogView()).topLeft(), QPoint(0, 24 + 302));
  // QRect::bottomRight() is the last pixel inside the rectangle, so a view that fills the rest of
  // the page ends at width - 1 and height - 1.
  EXPECT_EQ(inPage(about()->changeLogView()).bottomRight(), QPoint(about()->width() - 1, about()->height() - 1));
  EXPECT_EQ(find<kit::Text>("makerLineStrong")->text(), "开发者");
  EXPECT_EQ(find<kit::Text>("makerLineFaint")->text(), " - 创造价值");
  EXPECT_EQ(find<kit::Text>("appLineStrong")->text(), "露默音乐");
  EXPECT_EQ(find<kit::Text>("appLineFaint")->text(), " - 每周五更新");
}

TEST_F(AboutSettings, NineLinkBadgesFollowTheAvatarInOrderAlignedAtTheBottom) {
  open(SettingType::about);
  QWidget* row = find("linkRow");
  auto* avatar = row->findChild<QWidget*>(QStringLiteral("makerAvatar"));
  EXPECT_EQ(avatar->size(), QSize(68, 68));
  // Starting from the avatar makes the first badge prove that it stands to the right of it; after
  // that each badge is compared with the one before.
  int lastX = avatar->x();
  for (const QString& key : makerLinkKeys()) {
    auto* badge = row->findChild<kit::Image*>(QStringLiteral("link_") + key);
    ASSERT_TRUE(badge) << key.toStdString();
    EXPECT_EQ(badge->size(), QSize(36, 36));
    EXPECT_GT(badge->x(), lastX);
    EXPECT_EQ(badge->geometry().bottom(), avatar->geometry().bottom());
    lastX = badge->x();
  }
  // The last badge starts at 452 and is 36 wide, so it ends exactly at the row width of 488.
  EXPECT_EQ(lastX + 36, 488) << "spread to both ends";
}

TEST_F(AboutSettings, LinksOpenOnlyWebPagesAndEmptyOnesNothing) {
  RecordingOpener opener;
  Shared::setString(QStringLiteral("makerLink_dy"), QStringLiteral("https://example.org/maker"));
  Shared::setString(QStringLiteral("makerLink_tt"), QStringLiteral("javascript:alert(1)"));
  open(SettingType::about);
  // The three keys cover a web address, a script address and a link this test leaves unset. The
  // download button is clicked too, before it has an address.
  for (const char* key : {"link_dy", "link_tt", "link_xg"}) QTest::mouseClick(find(key), Qt::LeftButton);
  QTest::mouseClick(find("downloadButton"), Qt::LeftButton);
  // Comparing the whole list also proves that the other three clicks opened nothing.
  EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/maker"))});
  // The address is set while the page is already open, so the next click has to pick it up without
  // a reopening.
  sDownloadPageUrl().set(QStringLiteral("https://example.org/download"));
  QTest::mouseClick(find("downloadButton"), Qt::LeftButton);
  EXPECT_EQ(opener.opened.last(), QUrl(QStringLiteral("https://example.org/download")));
  sDownloadPageUrl().set(QString());
}

TEST_F(AboutSettings, VersionShowsDashesUntilThePlatformAnswers) {
  QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
  settingProvider().set(SettingType::about);
  auto* fresh = new AboutPage;
  // No event loop has run since the constructor, so the platform's answer cannot have been
  // delivered yet.
  EXPECT_EQ(fresh->versionText(), "--.--");
  EXPECT_TRUE(waitUntil([&] { return fresh->versionText() == "0.1.0"; }));
  delete fresh;
  QCoreApplication::setApplicationVersion(QString());
  fresh = new AboutPage;
  // An absent answer gives no signal to wait for, so the loop runs for a short fixed time in which
  // a wrong text could appear.
  QTest::qWait(20);
  EXPECT_EQ(fresh->versionText(), "--.--") << "no answer keeps the dashes";
  delete fresh;
}

TEST_F(AboutSettings, EntriesShowInFileOrder) {
  // The higher version comes first and the first entry carries markup. The order must stay as
  // sent, and the markup must remain literal text.
  answer = HttpFixture::Response::json(R"({"data": [
      {"version": "2.0", "title": "第二版", "content": "<i>plain</i>", "date": "2026-12-11"},
      {"version": "1.0", "title": "第一版", "content": "首发", "date": "2026-01-01"}]})");
  QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
  open(SettingType::about);
  ASSERT_TRUE(waitUntil([&] { return about()->entries().size() == 2; }));
  settle();
  EXPECT_EQ(tileVersions(), (QStringList{"2.0", "1.0"}));
  auto tiles = about()->changeLogView()->findChildren<kit::ListTile*>();
  EXPECT_LT(tiles[0]->mapTo(about(), QPoint()).y(), tiles[1]->mapTo(about(), QPoint()).y());
  EXPECT_EQ(tiles[0]->findChild<kit::Text*>("content")->text(), "<i>plain</i>");
  QTest::qWait(600);
  shoot(QStringLiteral("about_filled"));
  useTheme(Brightness::dark);
  open(SettingType::about);
  ASSERT_TRUE(waitUntil([&] { return about()->entries().size() == 2; }));
  QTest::qWait(600);
  shoot(QStringLiteral("about_filled_dark"));
  QCoreApplication::setApplicationVersion(QString());
}

TEST_F(AboutSettings, EmptyLogIsAskedAgainOnTheNextBuild) {
  open(SettingType::about);
  // The request count is tested together with the idle state, because the log is also idle before
  // it has asked.
  ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1 && settledLog(); }));
  EXPECT_TRUE(about()->entries().isEmpty());
  shoot(QStringLiteral("about_empty"));
  // Leaving for another page and coming back builds the about page anew. An empty result does not
  // count as loaded, so this leads to a second request.
  settingProvider().set(SettingType::hotkey);
  settle();
  settingProvider().set(SettingType::about);
  EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 2 && settledLog(); }));
  EXPECT_TRUE(server.requests()[1].query.hasQueryItem(QStringLiteral("timestamp")));
}

TEST_F(AboutSettings, FailuresShowNothing) {
  // Three ways to fail: a body that is not JSON, a server error, and valid JSON whose data is a
  // string instead of a list.
  const HttpFixture::Response failures[] = {HttpFixture::Response::text("<html></html>", "text/html"),
                                            HttpFixture::Response::error(500),
                                            HttpFixture::Response::json(R"({"data": "none"})")};
  for (const auto& failure : failures) {
    answer = failure;
    // Starts the count again, so that one request below means the request of this round.
    server.clearRequests();
    open(SettingType::about);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1 && settledLog(); }));
    settle();
    EXPECT_TRUE(about()->entries().isEmpty());
    EXPECT_TRUE(tileVersions().isEmpty());
  }
}

TEST_F(AboutSettings, NoAddressAsksNothing) {
  sVersionInfoUrl().set(QString());
  open(SettingType::about);
  settle();
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_FALSE(ChangeLog::instance().isLoading());
}

}  // namespace
