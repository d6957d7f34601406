// The Aliyun drive service against a loopback HTTPS server shaped like the
// open API and a real database file: login by code, tokens and their
// expiry, one shared refresh, browse and scans paged by marker, list names,
// the playback client, and a log without secrets.

#include "sources/cloud/aliyun_service.h"
#include "foundation/failure.h"

#include "database/database_service.h"
#include "database/track_identity.h"
#include "foundation/language.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "foundation/toast.h"
#include "platform/key_store.h"
#include "playback/play_sources.h"
#include "sources/plugin_service.h"
#include "sources/source_toast.h"
#include "support/aliyun_quark_fixtures.h"
#include "support/endless_paging.h"
#include "support/drive_service_test.h"
#include "support/run_task.h"
#include "support/told_failure.h"
#include "support/wait_until.h"

#include <QJsonDocument>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::AliyunFixture;
using lumo::test::runTask;
using lumo::test::waitUntil;

namespace {

using lumo::test::toldFailure;

// Collects the log lines while it lives and hands the sink back at its end. The mutex lets lines
// arrive from other threads while a test reads them.
class LogCapture {
 public:
  LogCapture() {
    // The sink captures this object, so the previous one has to be restored before the members are
    // destroyed.
    previous_ = Log::setSink([this](Log::Level, const QString& line) {
      QMutexLocker lock(&mutex_);
      lines_ << line;
    });
  }
  ~LogCapture() { Log::setSink(previous_); }
  QString all() {
    QMutexLocker lock(&mutex_);
    return lines_.join('\n');
  }

 private:
  QMutex mutex_;
  QStringList lines_;
  Log::Sink previous_;
};

// Points the Aliyun service at the loopback server and gathers toasts from both channels, so a
// test can also show that none was raised.
class AliyunServiceTest : public lumo::test::DriveServiceTest<AliyunService, aliyunService, SourceType::aliyun> {
 protected:
  void SetUp() override {
    DriveServiceTest::SetUp();
    // The address and the application's credentials are settings, so they have to be written
    // before a test signs in.
    sAliyunApiHost().set(fixture.server.url());
    aliyunClientIdSetting().set(fixture.clientId);
    aliyunClientSecretSetting().set(fixture.clientSecret);
    previousToast = source_toast::setHandler([this](const QString& t) { toasts << t; });
    // The context object ties the connection to the fixture: Qt drops it when the context is
    // destroyed.
    QObject::connect(&Toast::hub(), &Toast::Hub::message, &context,
                     [this](const Toast::Message& m) { toasts << m.text; });
  }
  void TearDown() override {
    source_toast::setHandler(previousToast);
    DriveServiceTest::TearDown();
  }

  void login() { runTask(service().login({{"code", fixture.code}})); }
  // The parsed listing requests in the order the server keeps them, for checking markers and sort
  // order.
  QList<QJsonObject> listBodies() const {
    QList<QJsonObject> out;
    for (const auto& r : fixture.server.requestsTo("/adrive/v1.0/openFile/list"))
      out.append(QJsonDocument::fromJson(r.body).object());
    return out;
  }
  // The row is looked up by the drive's name, which serves as the user name. It is empty when no
  // such account is stored.
  std::optional<User> storedRow() {
    return runTask(Database::instance().getUser(PluginType::aliyun, fixture.driveName));
  }

  AliyunFixture fixture;
  QObject context;
  QStringList toasts;
  source_toast::Handler previousToast;
};

// Each row leaves out one credential or both; the message names just the missing ones, joined by
// "、".
TEST_F(AliyunServiceTest, WithoutTheApplicationsCredentialsALoginSendsNothingAndSaysWhatIsMissing) {
  const struct {
    QString id, secret, missing;
  } cases[] = {{"", fixture.clientSecret, "aliyunClientId"},
               {fixture.clientId, "", "aliyunClientSecret"},
               {"", "", "aliyunClientId、aliyunClientSecret"}};
  for (const auto& c : cases) {
    aliyunClientIdSetting().set(c.id);
    aliyunClientSecretSetting().set(c.secret);
    EXPECT_EQ(toldFailure(service().login({{"code", fixture.code}})), "未配置应用凭据：" + c.missing);
    EXPECT_TRUE(toasts.isEmpty()) << "the login form says it";
  }
  // Checked after all rows: none of the three attempts got as far as the server.
  EXPECT_TRUE(fixture.server.requests().isEmpty());
  EXPECT_FALSE(aliyunUserProvider().read());
}

TEST_F(AliyunServiceTest, ALoginStoresTheDriveWithTheAnswersLifetimeAndInstallsThePlayer) {
  // Taken before the login, so the stored expiry can be bounded from both sides without knowing
  // the exact moment it was computed.
  const QDateTime before = QDateTime::currentDateTime();
  login();
  const auto tokenRequests = fixture.server.requestsTo("/oauth/access_token");
  ASSERT_EQ(tokenRequests.size(), 1);
  // The body is compared as text, so the order of the fields and the absence of spaces matter
  // here, too.
  EXPECT_EQ(tokenRequests[0].body, QStringLiteral(R"({"client_id":"%1","client_secret":"%2",)"
                                                  R"("grant_type":"authorization_code","code":"%3"})")
                                       .arg(fixture.clientId, fixture.clientSecret, fixture.code)
                                       .toUtf8());
  const auto row = storedRow();
  ASSERT_TRUE(row);
  // For this drive the password field of the row holds the drive id, not a password.
  EXPECT_EQ(row->password, fixture.driveId);
  EXPECT_EQ(row->serverUrl, "https://www.alipan.com");
  EXPECT_EQ(row->musicPath, "/");
  EXPECT_EQ(row->accessToken, fixture.accessToken);
  EXPECT_EQ(row->refreshToken, fixture.refreshToken);
  // expires_in 2592000 is 30 days from now.
  EXPECT_GE(*row->expires, before.addDays(30).addSecs(-1));
  // The upper bound reads the clock again after the login; a second of slack on each side covers
  // rounding.
  EXPECT_LE(*row->expires, QDateTime::currentDateTime().addDays(30).addSecs(1));
  EXPECT_EQ(aliyunUserProvider().read()->id, row->id);
  EXPECT_EQ(sAliyunUser().get(), fixture.driveName);
  EXPECT_TRUE(aliyunService().client());
}

TEST_F(AliyunServiceTest, AFreshLoginsRefreshedTokensLandInItsRow) {
  // The token given for the code is already stale, so the login needs one refresh before it is
  // done. The row and the user in memory must both end up with the new tokens.
  fixture.staleCodeToken = true;
  login();
  EXPECT_EQ(fixture.refreshes(), 1);
  const auto row = storedRow();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->accessToken, fixture.accessToken);
  EXPECT_EQ(row->refreshToken, fixture.refreshToken);
  EXPECT_EQ(aliyunUserProvider().read()->accessToken, fixture.accessToken);
}

TEST_F(AliyunServiceTest, ARefusedCodeKeepsTheWorkingAccount) {
  login();
  const auto working = aliyunUserProvider().read();
  const QString told = toldFailure(service().login({{"code", "wrong"}}));
  // Matches the start of any 4xx status and leaves the exact code open.
  EXPECT_TRUE(told.contains("(HTTP 4")) << told.toStdString();
  // Compares the whole user, so a failed login may not change even one field of the signed-in
  // account.
  EXPECT_EQ(aliyunUserProvider().read(), working);
  EXPECT_TRUE(aliyunService().client());
}

// A page holds 50 entries. With 120 files the scan makes three calls with the markers null, "50"
// and "100"; 50 files fit in one call, and an empty folder still costs one.
TEST_F(AliyunServiceTest, ScansPageByMarkerAndBrowsingReadsOnePageByName) {
  const struct {
    int files;
    int calls;
  } cases[] = {{120, 3}, {50, 1}, {0, 1}};
  login();
  for (const auto& c : cases) {
    fixture.tree.clear();
    // One login serves all rows, so the requests of the login and of earlier rows are dropped
    // before counting.
    fixture.server.clearRequests();
    for (int i = 0; i < c.files; ++i)
      fixture.add(AliyunFixture::file(QStringLiteral("f%1").arg(i), QStringLiteral("歌%1.mp3").arg(i), "root",
                                      QStringLiteral("HASH%1").arg(i)));
    runTask(service().scanItems("/"));
    const auto bodies = listBodies();
    ASSERT_EQ(bodies.size(), c.calls) << c.files;
    EXPECT_TRUE(bodies[0].value("marker").isNull());
    // The first call has no marker; call number i carries 50 times i.
    for (int i = 1; i < bodies.size(); ++i) EXPECT_EQ(bodies[i].value("marker").toString(), QString::number(50 * i));
    for (const auto& b : bodies) {
      EXPECT_EQ(b.value("order_by").toString(), "updated_at");
      EXPECT_EQ(b.value("parent_file_id").toString(), "root");
      EXPECT_EQ(b.value("drive_id").toString(), fixture.driveId);
    }
    EXPECT_EQ(listed(13).size(), c.files);
    // Empties list 13, so the next row's count starts at zero.
    runTask(Database::instance().deleteCategory(13));
  }

  for (int i = 0; i < 80; ++i)
    fixture.add(AliyunFixture::file(QStringLiteral("f%1").arg(i), QStringLiteral("歌%1.mp3").arg(i), "root"));
  // The folder goes in front of the 80 files and takes one of the 50 places on the page, which
  // leaves 49 files for the browse below.
  fixture.tree["root"].prepend(AliyunFixture::folder("d1", "专辑", "root"));
  fixture.server.clearRequests();
  // An empty folder id stands for the root here.
  const BrowseItems items = runTask(service().browse(""));
  const auto bodies = listBodies();
  ASSERT_EQ(bodies.size(), 1);
  EXPECT_EQ(bodies[0].value("order_by").toString(), "name");
  EXPECT_EQ(items.first, (QList<Dir>{{"专辑", "d1"}}));
  EXPECT_EQ(items.second.size(), 49);
}

// "f1" has a content hash and is known by it; "f2" has none, so its file id is hashed instead. The
// cover image is skipped.
TEST_F(AliyunServiceTest, ATrackNamesDriveAndFileAndIsKnownByItsHashOrElseItsFileId) {
  fixture.add(AliyunFixture::folder("d1", "Live.2019", "root"));
  fixture.add(AliyunFixture::file("f1", "晴天.flac", "d1", "SHA1AAA"));
  fixture.add(AliyunFixture::file("f2", "雨天.flac", "d1"));
  fixture.add(AliyunFixture::file("f3", "cover.jpg", "d1"));
  login();
  runTask(service().scanItems("/"));
  const QList<Audio> tracks = listed(13);
  ASSERT_EQ(tracks.size(), 2);
  EXPECT_EQ(tracks[0].title, "晴天");
  // The link is a small JSON text with drive and file id, not an address; the real address is
  // fetched when the track is played.
  EXPECT_EQ(tracks[0].url, QStringLiteral(R"({"drive_id":"%1","file_id":"f1"})").arg(fixture.driveId));
  EXPECT_EQ(tracks[0].hash, stringHash(QStringLiteral("SHA1AAA")));
  EXPECT_EQ(tracks[1].hash, stringHash(QStringLiteral("f2")));
  EXPECT_EQ(tracks[0].sourceType, toIndex(SourceType::aliyun));

  // List names: a folder by its name without extension, the root by the drive.
  fixture.add(AliyunFixture::file("f4", "根.mp3", "root"));
  // "Live.2019" gives the list "Live", and the file in the root goes to a list with the drive's
  // Chinese name.
  runTask(service().scanTracklistItems("/"));
  const QStringList names = [] {
    QStringList out;
    for (const auto& c : runTask(Database::instance().getCategorys())) out << c.name.value_or(QString());
    return out;
  }();
  EXPECT_TRUE(names.contains("Live")) << names.join(",").toStdString();
  EXPECT_TRUE(names.contains("阿里云盘")) << names.join(",").toStdString();

  // The root's list takes its name in the language the interface reads in
  // when it is scanned, also after a switch while the program runs.
  language::install(language::kEnglish);
  runTask(service().scanTracklistItems("/"));
  // The language is process-wide, so Chinese is put back before the checks, which a failure could
  // otherwise leave undone.
  language::install(language::kChinese);
  QStringList after;
  for (const auto& c : runTask(Database::instance().getCategorys())) after << c.name.value_or(QString());
  EXPECT_TRUE(after.contains("Aliyun Drive")) << after.join(",").toStdString();
}

// Two callers find the same expired token at nearly the same time: the restore and a track being
// played. They have to wait for one refresh and both use its result.
TEST_F(AliyunServiceTest, AnExpiredRestoreAndAPlayAtOnceShareOneRefresh) {
  fixture.add(AliyunFixture::file("f1", "晴天.wav", "root", "H1"));
  fixture.contents.insert("f1", "RIFF....");
  login();
  // The logout drops the client but leaves the row in the database, which the next lines turn into
  // an expired account.
  runTask(service().logout());
  // The stored account ran out an hour ago.
  User row = *storedRow();
  row.expires = QDateTime::currentDateTime().addSecs(-3600);
  runTask(Database::instance().updateUser(row));
  // The logout cleared the stored name; init needs it again to know which row to restore.
  sAliyunUser().set(fixture.driveName);
  // The delay keeps the refresh in flight long enough for the play to begin while it runs.
  fixture.refreshDelayMs = 300;
  // Two hours is far from the 30 days of the first login, so a lifetime that wasn't taken from the
  // answer would stand out.
  fixture.expiresIn = 7200;
  fixture.server.clearRequests();

  runTask(service().init());
  const QString url = QStringLiteral(R"({"drive_id":"%1","file_id":"f1"})").arg(fixture.driveId);
  const source::MediaSource played = runTask(play_sources::resolve(toIndex(SourceType::aliyun), url, 1));
  EXPECT_EQ(played.address, fixture.server.url("/download/f1"));
  // The user in memory may be updated a little after the play has its address, so the test waits
  // for it.
  ASSERT_TRUE(waitUntil([&] { return aliyunUserProvider().read()->accessToken == fixture.accessToken; }, 10000));
  EXPECT_EQ(fixture.refreshes(), 1);
  // The renewed expiry is the answer's lifetime, not the days of the month.
  const auto renewed = storedRow();
  EXPECT_EQ(renewed->accessToken, fixture.accessToken);
  // No slack is needed above: the clock has moved on since the expiry was computed. Below, a
  // minute covers the time the test itself took.
  EXPECT_LE(*renewed->expires, QDateTime::currentDateTime().addSecs(7200));
  EXPECT_GE(*renewed->expires, QDateTime::currentDateTime().addSecs(7200 - 60));
}

TEST_F(AliyunServiceTest, AValidTokenPlaysWithOneRequest) {
  fixture.add(AliyunFixture::file("f1", "晴天.wav", "root", "H1"));
  fixture.contents.insert("f1", "RIFF....");
  login();
  fixture.server.clearRequests();
  const QString url = QStringLiteral(R"({"drive_id":"%1","file_id":"f1"})").arg(fixture.driveId);
  runTask(play_sources::resolve(toIndex(SourceType::aliyun), url, 1));
  // The single request is the one for the download link; neither a refresh nor a look at the
  // account comes first.
  ASSERT_EQ(fixture.server.requests().size(), 1);
  // The link is asked for with a lifetime of 900 seconds, a quarter of an hour.
  EXPECT_EQ(QJsonDocument::fromJson(fixture.server.requests()[0].body).object().value("expire_sec").toInt(), 900);
}

TEST_F(AliyunServiceTest, LogoutForgetsTheClientAndTheLogHoldsNoSecret) {
  LogCapture log;
  fixture.add(AliyunFixture::file("f1", "晴天.wav", "root", "H1"));
  fixture.contents.insert("f1", "RIFF....");
  // Forces a refresh during the login, so the captured log covers that exchange as well as the
  // scan, the play and the logout.
  fixture.staleCodeToken = true;
  login();
  runTask(service().scanItems("/"));
  const QString url = QStringLiteral(R"({"drive_id":"%1","file_id":"f1"})").arg(fixture.driveId);
  runTask(play_sources::resolve(toIndex(SourceType::aliyun), url, 1));
  runTask(service().logout());
  EXPECT_FALSE(service().client());
  EXPECT_FALSE(aliyunService().client());
  // Read after the logout, so the lines written by the logout itself are included.
  const QString all = log.all();
  for (const QString& secret : {fixture.clientSecret, fixture.code, fixture.accessToken, fixture.refreshToken,
                                QStringLiteral("refresh-2"), QStringLiteral("access-2")})
    EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
}


TEST_F(AliyunServiceTest, AListingThatNeverEndsStopsWithTheReasonOrAtALogout) {
  // Fresh pages with fresh markers, or the first page and its marker again.
  const auto page = [](int index, bool fresh) {
    // With fresh pages, page 3 has the ids "p3-0" to "p3-49" and the marker "m3"; otherwise each
    // answer is page 1 with "m1", which a scan can recognise as a repeat.
    const int n = fresh ? index : 1;
    QJsonArray items;
    for (int i = 0; i < 50; ++i)
      items.append(AliyunFixture::file(QStringLiteral("p%1-%2").arg(n).arg(i), QStringLiteral("歌%1.mp3").arg(i), "root"));
    return lumo::test::HttpFixture::Response::json(
        QJsonDocument(QJsonObject{{"items", items}, {"next_marker", QStringLiteral("m%1").arg(n)}}).toJson(QJsonDocument::Compact));
  };
  // The shared table gets the calls it needs as functions: one starts a scan, one logs out in the
  // middle of it, and one signs in again for a further case.
  lumo::test::runEndlessPagingTable(
      fixture.server, "/adrive/v1.0/openFile/list", page, [this] { return service().scanItems("/"); },
      [this] { return service().logout(); }, [this] { login(); });
}

}  // namespace
