// The Baidu netdisk drive against a loopback HTTPS server shaped like the
// xpan open API and its OAuth token endpoint, with a real database file and
// the real track resolution of the player.

#include "sources/cloud/baidu_service.h"
#include "foundation/failure.h"

#include "database/database_service.h"
#include "database/track_identity.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "playback/play_sources.h"
#include "sources/oauth_app.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "sources/source_toast.h"
#include "support/drive_fixtures.h"
#include "support/endless_paging.h"
#include "support/log_capture.h"
#include "support/drive_service_test.h"
#include "support/run_task.h"
#include "support/told_failure.h"
#include "support/wait_until.h"

#include <QJsonDocument>
#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::BaiduFixture;
using lumo::test::LogCapture;
using lumo::test::runTask;
using lumo::test::waitUntil;

namespace {

using lumo::test::toldFailure;

// Category that this drive's scans are stored under. listed() reads it back, and the paging test
// deletes it between cases so that each count starts from nothing.
constexpr int kList = 12;
const int kBaiduSource = toIndex(SourceType::baidu);

// Each test gets a loopback server of its own in baidu, while the settings, the user provider, the
// database and the toast handler outlive the test. SetUp therefore points the shared state at the
// new server, and TearDown puts back or empties what a test leaves behind.
class BaiduServiceTest : public lumo::test::DriveServiceTest<BaiduService, baiduService, SourceType::baidu> {
 protected:
  // The host settings have to name this test's server before a login or a scan reads them, as the
  // server's address differs from one test to the next.
  void SetUp() override {
    DriveServiceTest::SetUp();
    baidu.useAsHosts();
    // The handler writes into this fixture object, so it must not stay installed after the test.
    // setHandler returns the one it replaced, which TearDown hands back.
    previousToast = source_toast::setHandler([this](const QString& t) { toasts << t; });
  }
  void TearDown() override {
    source_toast::setHandler(previousToast);
    DriveServiceTest::TearDown();
    // Scans by track list create a category for each folder with tracks, beyond kList, so all
    // categories go. The loop walks a list that was read beforehand, and the deletions do not
    // disturb it.
    for (const Category& c : runTask(db().getCategorys())) runTask(db().deleteCategoryByName(c.name.value_or("")));
    // A logout keeps the account's row; the next test starts with none.
    runTask(db().customStatement(QStringLiteral("DELETE FROM \"users\""), {}, {QStringLiteral("users")}));
  }

  // Blocks until the login task has ended. A refused login leaves runTask as an exception, so a
  // test that goes on after this call has a signed-in account.
  void login() { runTask(service().login({{"code", baidu.code}})); }
  static QList<Audio> listed() { return DriveServiceTest::listed(kList); }
  // The requests the server recorded for one path, in the order they came. They pile up until
  // clearRequests(), so a count taken after login() includes the login's own calls.
  QList<lumo::test::HttpFixture::Request> to(const QString& path) { return baidu.server.requestsTo(path); }

  BaiduFixture baidu;
  QStringList toasts;
  source_toast::Handler previousToast;
};

TEST_F(BaiduServiceTest, LoginTradesTheCodeInTheServicesOrderAndKeepsTheAnswersLifetime) {
  LogCapture log;
  // The clock is read on both sides of the login because the moment the service takes as the start
  // of the lifetime is not visible from here; the expiry must fall between the two bounds.
  const QDateTime before = QDateTime::currentDateTime();
  login();
  const QDateTime after = QDateTime::currentDateTime();

  const auto tokens = to("/oauth/2.0/token");
  ASSERT_EQ(tokens.size(), 1);
  EXPECT_EQ(tokens[0].method, "GET");
  // The raw target is compared as one string, which checks the order and the encoding of the
  // parameters; a parsed query would lose both.
  EXPECT_EQ(tokens[0].rawTarget, "/oauth/2.0/token?grant_type=authorization_code&code=code-4f9a&client_id=" +
                                     baidu.clientId.toUtf8() + "&client_secret=" + baidu.clientSecret.toUtf8() +
                                     "&redirect_uri=oob");
  const auto infos = to("/rest/2.0/xpan/nas");
  ASSERT_EQ(infos.size(), 1);
  // The account's name is asked for with the token just issued, so this request can only follow
  // the token exchange.
  EXPECT_EQ(infos[0].rawTarget, "/rest/2.0/xpan/nas?method=uinfo&access_token=at-1.secret");

  const auto user = baiduUserProvider().read();
  ASSERT_TRUE(user);
  // The account in the provider carries the id of its database row; the lookup by name below must
  // give the same id.
  EXPECT_GT(user->id, 0);
  EXPECT_EQ(user->username, baidu.name);
  EXPECT_EQ(user->password, QString());
  EXPECT_EQ(user->musicPath, "/");
  EXPECT_EQ(user->accessToken, "at-1.secret");
  EXPECT_EQ(user->refreshToken, "rt-1.secret");
  // "expires_in" 2592000: thirty days from the login, whatever the month.
  ASSERT_TRUE(user->expires);
  // 2592000 / 86400 is 30 days. The extra second at each end leaves room for rounding to whole
  // seconds.
  EXPECT_GE(*user->expires, before.addDays(30).addSecs(-1));
  EXPECT_LE(*user->expires, after.addDays(30).addSecs(1));
  EXPECT_EQ(runTask(db().getUser(PluginType::baidu, baidu.name))->id, user->id);
  EXPECT_EQ(sBaiduUser().get(), baidu.name);
  ASSERT_TRUE(service().client());
  // The client has to be visible through the global accessor as well as through the fixture's
  // service().
  EXPECT_TRUE(baiduService().client());

  // A scan and a play as well: neither the code, the secret nor a token
  // reaches the log.
  baidu.tree["/"] = QJsonArray{BaiduFixture::file("/a.mp3", 2)};
  runTask(service().scanItems("/"));
  ASSERT_EQ(listed().size(), 1);
  runTask(play_sources::resolve(kBaiduSource, *listed()[0].url, 1));
  // With an empty log the checks for secrets below would pass without showing anything.
  EXPECT_FALSE(log.all().isEmpty());
  for (const QString& secret : {baidu.code, baidu.clientSecret, QStringLiteral("at-1.secret"), QStringLiteral("rt-1.secret")})
    EXPECT_FALSE(log.all().contains(secret)) << secret.toStdString();
}

TEST_F(BaiduServiceTest, WithoutTheApplicationsCredentialsNothingIsSentAndTheToastNamesWhatIsMissing) {
  struct Case {
    QString id, secret, toast;
  };
  // One case for each way the credentials can be incomplete. With both missing, one message names
  // both, id first, joined by the Chinese list comma.
  const Case cases[] = {
      {"", "s", QStringLiteral("未配置应用凭据：baiduClientId")},
      {"i", "", QStringLiteral("未配置应用凭据：baiduClientSecret")},
      {"", "", QStringLiteral("未配置应用凭据：baiduClientId、baiduClientSecret")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast.toStdString());
    sBaiduClientId().set(c.id);
    sBaiduClientSecret().set(c.secret);
    EXPECT_EQ(toldFailure(service().login({{"code", baidu.code}})), c.toast);
    EXPECT_TRUE(baidu.server.requests().isEmpty());
    EXPECT_FALSE(baiduUserProvider().read());
    // The authorize link needs the id alone: in the case with id "i" and no secret there is a
    // link, although the login is refused.
    EXPECT_EQ(authorizeLink(PluginType::baidu).has_value(), !c.id.isEmpty());
  }
  // The link is built when it is asked for, from the settings of that moment.
  sBaiduClientId().set("first id");
  // The space in the id becomes %20 and the comma between the two scopes %2C, so both stay inside
  // their parameter.
  EXPECT_EQ(authorizeLink(PluginType::baidu),
            baidu.server.url("/oauth/2.0/authorize?response_type=code&client_id=first%20id&redirect_uri=oob"
                             "&scope=basic%2Cnetdisk"));
  sBaiduClientId().set("second");
  // The trailing ampersand makes this match the whole value, so nothing of "first id" may be left
  // behind it.
  EXPECT_TRUE(authorizeLink(PluginType::baidu)->contains("client_id=second&"));
}

TEST_F(BaiduServiceTest, AHostOfAnotherSchemeIsSentNothing) {
  lumo::test::HttpFixture plain;  // plain http, answering anything
  // The plain server would answer a request and record it, so an empty record means that nothing
  // was sent, not that a connection failed.
  plain.fallback([](const lumo::test::HttpFixture::Request&) { return lumo::test::HttpFixture::Response::json("{}"); });
  // useAsHosts() first puts both settings right again, so each round has exactly one unusable
  // host. The login must store no account whichever of the two it is.
  for (ReadWriteValue<QString>* host : {&sBaiduOAuthHost(), &sBaiduApiHost()}) {
    baidu.useAsHosts();
    host->set(plain.url());
    EXPECT_EQ(toldFailure(service().login({{"code", baidu.code}})), QStringLiteral("地址无效"));
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_FALSE(baiduUserProvider().read());
  }
}

TEST_F(BaiduServiceTest, ARefusedCodeKeepsTheWorkingAccount) {
  login();
  const auto before = baiduUserProvider().read();
  // Held from before the refusal, so the comparison below shows whether the failed login replaced
  // the client.
  const auto client = service().client();
  const QString told = toldFailure(service().login({{"code", "wrong"}}));
  EXPECT_FALSE(told.isEmpty());
  // The refusal must have a reason of its own, not the general text for an unexpected error. The
  // exact words are left open here.
  EXPECT_NE(told, QStringLiteral("意外错误"));
  EXPECT_EQ(baiduUserProvider().read(), before);
  EXPECT_EQ(service().client(), client);
  EXPECT_EQ(sBaiduUser().get(), baidu.name);
}

TEST_F(BaiduServiceTest, ScansPageByAThousandInTheServicesQueryOrder) {
  struct Case {
    int files;
    QList<int> starts;
  };
  // A page shorter than 1000 ends the scan. 2500 files give 1000, 1000 and 500; 999 end at once.
  // With 1000 the first page is full and cannot be told from a middle one, so a second request at
  // 1000 has to come back empty.
  const Case cases[] = {{2500, {0, 1000, 2000}}, {1000, {0, 1000}}, {999, {0}}};
  login();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    QJsonArray entries;
    // Four padded digits make the order by name the same as the order by number. The file ids 1000
    // + i all differ, because entries that share an id would be stored as a single track.
    for (int i = 0; i < c.files; ++i)
      entries.append(BaiduFixture::file(QStringLiteral("/Music/%1.mp3").arg(i, 4, 10, QLatin1Char('0')), 1000 + i));
    baidu.tree["/Music"] = entries;
    // Drops the requests of the login and of the previous case, so the count below belongs to this
    // scan.
    baidu.server.clearRequests();
    // Without this the 2500 tracks of the first case would still be counted in the second.
    runTask(db().deleteCategory(kList));
    runTask(service().scanItems("/Music"));
    const auto lists = to("/rest/2.0/xpan/file");
    ASSERT_EQ(lists.size(), c.starts.size());
    for (int k = 0; k < lists.size(); ++k)
      EXPECT_EQ(lists[k].rawTarget, QStringLiteral("/rest/2.0/xpan/file?method=list&dir=%2FMusic&order=name&start=%1"
                                                   "&limit=1000&access_token=at-1.secret")
                                        .arg(c.starts[k])
                                        .toUtf8());
    EXPECT_EQ(listed().size(), c.files);
  }
}

TEST_F(BaiduServiceTest, TracksKeepPathAndFileIdAndOneFileIdIsOneTrack) {
  // The name has a space, a "#" and characters outside ASCII, and the file id is larger than 32
  // bits can hold. The picture must not become a track.
  baidu.tree["/"] = QJsonArray{BaiduFixture::file("/晴天 #1.mp3", 912345678901), BaiduFixture::folder("/B", 2),
                               BaiduFixture::file("/cover.jpg", 3)};
  // The same file id appears a second time, inside a folder, and must not add a second row.
  baidu.tree["/B"] = QJsonArray{BaiduFixture::file("/晴天 #1.mp3", 912345678901)};
  login();
  scanItemProvider().notifier().reset();
  runTask(service().scanItems(""));
  const auto stored = listed();
  ASSERT_EQ(stored.size(), 1);
  // The path is stored as it reads, without percent encoding, and the id as a plain number with
  // all its digits. The play tests hand text of this form to the resolver.
  EXPECT_EQ(stored[0].url, QStringLiteral(R"({"path":"/晴天 #1.mp3","file_id":912345678901})"));
  EXPECT_EQ(stored[0].title, QStringLiteral("晴天 #1"));
  EXPECT_EQ(stored[0].sourceType, kBaiduSource);
  // The counter reads 2 while one track is stored, so it is not a count of stored rows.
  EXPECT_EQ(scanItemProvider().read(), 2);
}

TEST_F(BaiduServiceTest, BrowsingTheEmptyPathListsTheRootOnceWithoutOffsets) {
  baidu.tree["/"] = QJsonArray{BaiduFixture::folder("/Music", 1), BaiduFixture::file("/a.mp3", 2),
                               BaiduFixture::file("/cover.jpg", 3)};
  login();
  const BrowseItems items = runTask(service().browse(""));
  const auto lists = to("/rest/2.0/xpan/file");
  ASSERT_EQ(lists.size(), 1);
  // Unlike a scan, browsing sends neither start nor limit.
  EXPECT_EQ(lists[0].rawTarget, "/rest/2.0/xpan/file?method=list&dir=%2F&order=name&access_token=at-1.secret");
  // A folder is given by its bare name, a file by its full path. The picture is in neither list.
  EXPECT_EQ(items.first, (QList<Dir>{{"Music", "Music"}}));
  EXPECT_EQ(items.second, (QList<Music>{{"a.mp3", "/a.mp3"}}));
}

TEST_F(BaiduServiceTest, AnErrnoAnswerFailsWithItsMessage) {
  login();
  try {
    runTask(service().browse("/nowhere"));
    // FAIL() records the failure and returns from the test; it does not throw, so the handler
    // below sees the service's exception alone.
    FAIL() << "the listing should fail";
  } catch (const std::exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("文件或目录不存在"))) << e.what();
  }
}

TEST_F(BaiduServiceTest, AnExpiredRestoreAndAPlayAtOnceRenewTheTokenOnce) {
  // A stored account whose token ran out an hour ago; the renewed one
  // lives two hours (no month has that many days).
  baidu.expiresIn = 7200;
  // The server starts with the same old pair as the stored row and gives out at-1 and rt-1 at the
  // renewal, so every token seen below shows which side of the renewal it came from.
  baidu.accessToken = "at-0.secret";
  baidu.refreshToken = "rt-0.secret";
  User row;
  row.id = -1;
  row.type = toIndex(PluginType::baidu);
  row.serverUrl = "https://pan.baidu.com";
  row.username = baidu.name;
  row.musicPath = "/";
  row.lastLogin = QDateTime::currentDateTime().addDays(-31);
  row.expires = QDateTime::currentDateTime().addSecs(-3600);
  row.accessToken = baidu.accessToken;
  row.refreshToken = baidu.refreshToken;
  runTask(db().insertUser(row));
  // init() restores the account that this setting names; the row alone would not be picked up.
  sBaiduUser().set(baidu.name);
  LogCapture log;

  const QDateTime before = QDateTime::currentDateTime();
  // init() returns before its renewal has to be finished, so the play that follows can meet it
  // halfway. Both need a valid token, and the two must end up sharing one renewal.
  runTask(service().init());  // its token check runs on
  const QString stored = QStringLiteral(R"({"path":"/a.mp3","file_id":77})");
  const source::MediaSource played = runTask(play_sources::resolve(kBaiduSource, stored, 1));
  // The play can return while the check started by init() is still ending, so the client's token
  // is polled before the requests are counted.
  ASSERT_TRUE(waitUntil([&] { return !service().requireClient()->accessToken().contains("at-0"); }));

  const auto tokens = to("/oauth/2.0/token");
  ASSERT_EQ(tokens.size(), 1);
  EXPECT_EQ(tokens[0].rawTarget, "/oauth/2.0/token?grant_type=refresh_token&refresh_token=rt-0.secret&client_id=" +
                                     baidu.clientId.toUtf8() + "&client_secret=" + baidu.clientSecret.toUtf8());
  // The address is the link from the metadata answer with the new token appended; at-0 must not
  // appear in it.
  EXPECT_EQ(played.address, baidu.server.url("/file/77?fid=77&dstime=1&access_token=at-1.secret"));
  // The header travels with the address because it is the player, not the drive client, that
  // fetches the file.
  EXPECT_EQ(played.headers, (QMap<QString, QString>{{"User-Agent", "pan.baidu.com"}}));
  const auto metas = to("/rest/2.0/xpan/multimedia");
  ASSERT_EQ(metas.size(), 1);
  // The ids go out as a JSON array: %5B77%5D is [77], taken from the stored track.
  EXPECT_EQ(metas[0].rawTarget,
            "/rest/2.0/xpan/multimedia?method=filemetas&fsids=%5B77%5D&access_token=at-1.secret&dlink=1");

  // The renewal's lifetime is the answer's, in the provider and the row.
  const auto user = baiduUserProvider().read();
  ASSERT_TRUE(user && user->expires);
  EXPECT_GE(*user->expires, before.addSecs(7200 - 1));
  EXPECT_LE(*user->expires, QDateTime::currentDateTime().addSecs(7200 + 1));
  const auto inRow = runTask(db().getUser(PluginType::baidu, baidu.name));
  EXPECT_EQ(inRow->accessToken, "at-1.secret");
  EXPECT_EQ(inRow->refreshToken, "rt-1.secret");
  // Exact equality: the row and the provider hold the same computed time, not two separate
  // readings of the clock.
  EXPECT_EQ(inRow->expires, user->expires);

  // With a valid token a play is one request.
  baidu.server.clearRequests();
  runTask(play_sources::resolve(kBaiduSource, stored, 1));
  EXPECT_EQ(baidu.server.requests().size(), 1);
  for (const QString& secret : {baidu.clientSecret, QStringLiteral("rt-0.secret"), QStringLiteral("at-1.secret")})
    EXPECT_FALSE(log.all().contains(secret)) << secret.toStdString();
}

TEST_F(BaiduServiceTest, BrowseAndScanRenewAnExpiredToken) {
  login();
  baidu.tree["/"] = QJsonArray{BaiduFixture::file("/a.mp3", 2)};
  // Only the provider's copy is aged, by one second, while the token itself stays as the login
  // gave it. What triggers the renewal is thus the stored time, not a refusal by the server.
  User expired = *baiduUserProvider().read();
  expired.expires = QDateTime::currentDateTime().addSecs(-1);
  baiduUserProvider().set(expired);
  // The browse finds the token expired and renews it; the scan right after must use the renewed
  // one without asking again.
  runTask(service().browse("/"));
  runTask(service().scanItems("/"));
  EXPECT_EQ(to("/oauth/2.0/token").size(), 2);  // the login's and one renewal
  EXPECT_EQ(listed().size(), 1);
}

TEST_F(BaiduServiceTest, TrackListsAreNamedByTheirFolders) {
  // The root has a track of its own, /Music holds just a folder, and the folder below it has a
  // track. The three cover the drive's own list name, a list left out for want of tracks, and a
  // folder name.
  baidu.tree["/"] = QJsonArray{BaiduFixture::file("/r.mp3", 1), BaiduFixture::folder("/Music", 2)};
  baidu.tree["/Music"] = QJsonArray{BaiduFixture::folder("/Music/Live.2019", 3)};
  baidu.tree["/Music/Live.2019"] = QJsonArray{BaiduFixture::file("/Music/Live.2019/l.mp3", 4)};
  login();
  runTask(service().scanTracklistItems("/"));
  QMap<QString, QStringList> lists;
  for (const Category& c : runTask(db().getCategorys())) {
    for (const Audio& a : runTask(db().selectAudios(QStringLiteral("\"category\" = ? ORDER BY \"id\""), {c.id})))
      lists[c.name.value_or(QString())] << a.title.value_or(QString());
  }
  EXPECT_EQ(lists.value("Baidu"), QStringList{"r"});
  // "Live.2019" becomes "Live": the list name stops at the dot, as a title does before its
  // extension.
  EXPECT_EQ(lists.value("Live"), QStringList{"l"});
  EXPECT_FALSE(lists.contains("Music"));
}

TEST_F(BaiduServiceTest, LogoutDropsTheClientAndThePlayersAccess) {
  baidu.tree["/"] = QJsonArray{BaiduFixture::file("/a.mp3", 2)};
  login();
  runTask(service().scanItems("/"));
  // Shows that there was a track to remove, so the empty listing after the logout means something.
  ASSERT_EQ(listed().size(), 1);
  runTask(service().logout());
  EXPECT_FALSE(service().client());
  EXPECT_FALSE(baiduService().client());
  EXPECT_FALSE(baiduUserProvider().read());
  EXPECT_EQ(sBaiduUser().get(), QString());
  EXPECT_TRUE(listed().isEmpty());
  // The very track that was playable before the logout is now refused, since there is no client to
  // ask for its link.
  EXPECT_THROW(runTask(play_sources::resolve(kBaiduSource, R"({"path":"/a.mp3","file_id":2})", 1)), std::exception);
}


TEST_F(BaiduServiceTest, AListingThatNeverEndsStopsWithTheReasonOrAtALogout) {
  const auto page = [](int index, bool fresh) {
    QJsonArray list;
    // Every page is exactly full, so the rule that a short page ends the listing never applies.
    // Taking the client's own constant keeps it so if the page size changes.
    for (int i = 0; i < baidu::BaiduClient::kPageSize; ++i) {
      // Fresh pages get new ids, stale ones repeat the first page: for index 3 and i = 7 the id is
      // 300007 when fresh and 100007 when not. The factor of 100000 is far above the page size, so
      // the ids of two fresh pages cannot overlap.
      const qint64 id = qint64(fresh ? index : 1) * 100000 + i;
      list.append(BaiduFixture::file(QStringLiteral("/歌%1.mp3").arg(id), id));
    }
    return lumo::test::HttpFixture::Response::json(
        QJsonDocument(QJsonObject{{"errno", 0}, {"list", list}, {"request_id", "4"}}).toJson(QJsonDocument::Compact));
  };
  // The shared table drives the service through these callables: a scan to start, a logout to
  // break into it, and a login to have an account again.
  lumo::test::runEndlessPagingTable(
      baidu.server, "/rest/2.0/xpan/file", page, [this] { return service().scanItems("/"); },
      [this] { return service().logout(); }, [this] { login(); });
}

}  // namespace
