// The 123pan drive against a loopback HTTPS server shaped like its web
// interface, with a real database file and the real track resolution.

#include "sources/cloud/pan123_service.h"
#include "foundation/failure.h"

#include "database/database_service.h"
#include "database/track_identity.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "playback/play_sources.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "sources/source_toast.h"
#include "support/drive_fixtures.h"
#include "support/endless_paging.h"
#include "support/log_capture.h"
#include "support/drive_service_test.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::LogCapture;
using lumo::test::Pan123Fixture;
using lumo::test::runTask;
using lumo::test::waitUntil;

namespace {

// Category for this drive's scanned tracks. It has to be the one the service writes to, or
// listed() would come back empty.
constexpr int kList = 14;
const int kPan123Source = toIndex(SourceType::pan123);
// The query of a listing, with %1 for the folder's id. A page number is not part of it, because
// browsing sends none; listTarget() puts one in front where a scan is expected.
const QByteArray kListQuery = "driveId=0&limit=100&orderBy=file_id&orderDirection=desc&parentFileId=%1&trashed=false";

// Unix seconds of midnight on the first of January. Fixing it to UTC gives the same number in
// whatever time zone the tests run.
qint64 startOfYear(int year) { return QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch(); }

// As with the other drives the account, the settings and the database are shared between tests,
// and the server is new for each. The server's tree is keyed by numeric folder id with 0 as the
// root, so paths in these tests are made of ids, not names.
class Pan123ServiceTest : public lumo::test::DriveServiceTest<Pan123Service, pan123Service, SourceType::pan123> {
 protected:
  void SetUp() override {
    DriveServiceTest::SetUp();
    pan.useAsHost();
    // This service names a moment at which the token ends, not a lifetime. A date well ahead keeps
    // the token valid, so a test that needs a renewal must age the stored row itself.
    pan.expireTime = startOfYear(2031);
    previousToast = source_toast::setHandler([this](const QString& t) { toasts << t; });
  }
  void TearDown() override {
    // The installed handler holds a pointer to this fixture, so it is taken out before the object
    // goes away.
    source_toast::setHandler(previousToast);
    DriveServiceTest::TearDown();
    for (const Category& c : runTask(db().getCategorys())) runTask(db().deleteCategoryByName(c.name.value_or("")));
    // A logout keeps the account's row; the next test starts with none.
    runTask(db().customStatement(QStringLiteral("DELETE FROM \"users\""), {}, {QStringLiteral("users")}));
  }

  // Signs in with the pair the server accepts and waits for the end. The password holds a space
  // and an ampersand, which the body check relies on.
  void login() { runTask(service().login({{"username", pan.passport}, {"password", pan.password}})); }
  static QList<Audio> listed() { return DriveServiceTest::listed(kList); }
  QList<lumo::test::HttpFixture::Request> lists() { return pan.server.requestsTo("/b/api/file/list/new"); }
  // The exact target a listing must have. Without a page it is that of browsing or of a name
  // lookup; listTarget(42, 2) begins with "page=2&driveId=0" and has parentFileId=42 further on.
  static QByteArray listTarget(qint64 parent, std::optional<int> page = std::nullopt) {
    QByteArray query = QString::fromLatin1(kListQuery).arg(parent).toLatin1();
    if (page) query = "page=" + QByteArray::number(*page) + "&" + query;
    return "/b/api/file/list/new?" + query;
  }

  Pan123Fixture pan;
  QStringList toasts;
  source_toast::Handler previousToast;
};

TEST_F(Pan123ServiceTest, SignInSendsItsBodyByteForByteAndKeepsTheExpiryItNames) {
  LogCapture log;
  login();
  const auto signIns = pan.server.requestsTo("/b/api/user/sign_in");
  ASSERT_EQ(signIns.size(), 1);
  EXPECT_EQ(signIns[0].method, "POST");
  // Comparing bytes holds the order of the keys, which a parsed object would not: QJsonObject
  // sorts them and would put "remember" last. The space and the ampersand stay as typed, since
  // this is JSON and not a form.
  EXPECT_EQ(signIns[0].body, R"({"remember":true,"passport":"13800000000","password":"pa ss&word"})");
  EXPECT_TRUE(signIns[0].header("content-type").startsWith("application/json"));

  const auto user = pan123UserProvider().read();
  ASSERT_TRUE(user);
  EXPECT_GT(user->id, 0);
  EXPECT_EQ(user->username, pan.passport);
  // The password is kept because there is no refresh token: a new token can be had only by signing
  // in again with it.
  EXPECT_EQ(user->password, pan.password);
  EXPECT_EQ(user->accessToken, pan.token);
  EXPECT_FALSE(user->refreshToken);
  // The first second of 2031 in UTC, as local time.
  EXPECT_EQ(user->expires, QDateTime::fromSecsSinceEpoch(startOfYear(2031)).toLocalTime());
  // The row must carry the same expiry as the provider, as a later start restores the account from
  // the row.
  EXPECT_EQ(runTask(db().getUser(PluginType::pan123, pan.passport))->expires, user->expires);
  EXPECT_EQ(sPan123User().get(), pan.passport);
  EXPECT_TRUE(pan123Service().client());

  pan.tree[0] = QJsonArray{Pan123Fixture::file(5, "a.mp3", "e1")};
  // The download answer wraps the real address: it is base64 text in the "params" parameter of
  // another link. The play below must return the decoded address, not the web.example one.
  pan.downloadUrlOf = [](const QJsonObject&) {
    return QStringLiteral("https://web.example/down?params=%1").arg(QString::fromLatin1(QByteArray("https://cdn.example/a.mp3").toBase64()));
  };
  runTask(service().browse("/"));
  ASSERT_EQ(lists().size(), 1);
  // The token goes in a header, so it does not show up in the request's target.
  EXPECT_EQ(lists()[0].header("authorization"), "Bearer " + pan.token.toUtf8());
  // A scan and a play as well: neither the password nor the token reaches the log.
  runTask(service().scanItems("/"));
  ASSERT_EQ(listed().size(), 1);
  EXPECT_EQ(runTask(play_sources::resolve(kPan123Source, *listed()[0].url, 1)).address, "https://cdn.example/a.mp3");
  for (const QString& secret : {pan.password, pan.token}) EXPECT_FALSE(log.all().contains(secret)) << secret.toStdString();
}

TEST_F(Pan123ServiceTest, ARefusedSignInSetsNothingAndKeepsTheWorkingAccount) {
  try {
    // An account of its own: the rows of the other tests stay in the database.
    runTask(service().login({{"username", "13700000000"}, {"password", "wrong"}}));
    FAIL() << "the sign-in should fail";
  } catch (const std::exception& e) {
    // Two texts come from one failure: reason() gives the words meant for the user, while what()
    // also has those of the service.
    EXPECT_EQ(failure::reason(e), QStringLiteral("用户名或密码错误"));
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("账号或密码错误"))) << "the service's words, for the log";
    // "wrong" is the password that was sent, and exception texts can end up in the log.
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains("wrong"));
  }
  EXPECT_FALSE(pan123UserProvider().read());
  EXPECT_EQ(sPan123User().get(), QString());
  EXPECT_FALSE(service().client());
  // The refused account must not leave a row behind, or a later restore could find it.
  EXPECT_FALSE(runTask(db().getUser(PluginType::pan123, "13700000000")));
  EXPECT_TRUE(toasts.isEmpty()) << "the login form says it";

  login();
  const auto working = pan123UserProvider().read();
  // Taken while the first account works; the second sign-in is refused, and the client, the user
  // and the setting all have to stay as they are.
  const auto client = service().client();
  EXPECT_ANY_THROW(runTask(service().login({{"username", "someone else"}, {"password", "x"}})));
  EXPECT_EQ(pan123UserProvider().read(), working);
  EXPECT_EQ(service().client(), client);
  EXPECT_EQ(sPan123User().get(), pan.passport);
}

TEST_F(Pan123ServiceTest, AHostOfAnotherSchemeIsSentNothing) {
  lumo::test::HttpFixture plain;
  plain.fallback([](const lumo::test::HttpFixture::Request&) { return lumo::test::HttpFixture::Response::json("{}"); });
  // This drive has a single host setting, so one bad value covers every request it could make.
  sPan123Host().set(plain.url());
  try {
    login();
    FAIL() << "the login should fail";
  } catch (const std::exception& e) {
    EXPECT_EQ(failure::reason(e), QStringLiteral("地址无效"));
    // The user's text just calls the address invalid; the detail that https is required stays in
    // what().
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("https")) << e.what();
  }
  EXPECT_TRUE(plain.requests().isEmpty());
  EXPECT_FALSE(pan123UserProvider().read());
}

TEST_F(Pan123ServiceTest, BrowsingSendsTheLastFolderIdOfThePath) {
  struct Case {
    QString path;
    qint64 parent;
  };
  // An empty path, "/" and "root" all mean folder 0. Otherwise the last id counts and a trailing
  // slash is ignored: "/12345/67890/" lists 67890, and 12345 is not asked for.
  const Case cases[] = {{"", 0}, {"/", 0}, {"root", 0}, {"/12345", 12345}, {"/12345/67890", 67890}, {"/12345/67890/", 67890}};
  pan.tree[67890] = QJsonArray{Pan123Fixture::folder(11, "Live.2019"), Pan123Fixture::file(12, "a.mp3", "e"),
                               Pan123Fixture::file(13, "cover.jpg", "c")};
  login();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    pan.server.clearRequests();
    const BrowseItems items = runTask(service().browse(c.path));
    ASSERT_EQ(lists().size(), 1);
    // Browsing is one request without a page number, even for a path of several folders.
    EXPECT_EQ(lists()[0].rawTarget, listTarget(c.parent));
    // Only this folder has entries on the server, so the others are checked by their request
    // alone.
    if (c.parent == 67890) {
      // The folder keeps its full name, dot included, and its id as text; that id is what a longer
      // path is built from.
      EXPECT_EQ(items.first, (QList<Dir>{{"Live.2019", "11"}}));
      EXPECT_EQ(items.second, (QList<Music>{{"a.mp3", "12"}}));
    }
  }
  // A last part that is not a number must fail, not fall back to listing the root.
  EXPECT_THROW(runTask(service().browse("/12345/notanid")), std::exception);
}

TEST_F(Pan123ServiceTest, ScansPageByAHundred) {
  struct Case {
    int files;
    int calls;
  };
  // A page under 100 entries ends the scan: 250 files take pages of 100, 100 and 50. Exactly 100
  // files need a second, empty page to show the end, and 99 do not.
  const Case cases[] = {{250, 3}, {100, 2}, {99, 1}};
  login();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    QJsonArray entries;
    // The ids count down from 5000 to match the descending order the query asks for. Each file has
    // its own etag, because a track's hash is made from it.
    for (int i = 0; i < c.files; ++i)
      entries.append(Pan123Fixture::file(5000 - i, QStringLiteral("%1.mp3").arg(i), QStringLiteral("etag-%1").arg(i)));
    pan.tree[42] = entries;
    pan.server.clearRequests();
    // Takes away the tracks of the case before, which would otherwise be added to this count.
    runTask(db().deleteCategory(kList));
    runTask(service().scanItems("/42"));
    ASSERT_EQ(lists().size(), c.calls);
    // Pages are numbered from 1, so the first request, k = 0, carries page=1.
    for (int k = 0; k < c.calls; ++k) EXPECT_EQ(lists()[k].rawTarget, listTarget(42, k + 1));
    EXPECT_EQ(listed().size(), c.files);
  }
}

TEST_F(Pan123ServiceTest, ATrackKeepsItsDownloadBodyInTheServicesKeyOrder) {
  pan.tree[0] = QJsonArray{Pan123Fixture::folder(7, "Sub"), Pan123Fixture::file(5, "晴天.mp3", "e1", 4321)};
  pan.tree[7] = QJsonArray{Pan123Fixture::file(6, "b.flac", "e2")};
  login();
  // The counter is shared and may still hold the result of an earlier scan.
  scanItemProvider().notifier().reset();
  runTask(service().scanItems("/"));
  const auto stored = listed();
  ASSERT_EQ(stored.size(), 2);
  // The stored text is the later request body itself, so the order of the keys matters, and so do
  // the types: fileId is a string while size is a number.
  EXPECT_EQ(stored[0].url, QStringLiteral(R"({"driveId":0,"etag":"e2","fileId":"6","size":1000,"fileName":"b.flac","s3KeyFlag":"1-0"})"));
  EXPECT_EQ(stored[1].url, QStringLiteral(R"({"driveId":0,"etag":"e1","fileId":"5","size":4321,"fileName":"晴天.mp3","s3KeyFlag":"1-0"})"));
  // The hash comes from the etag alone, so it depends on neither the name nor the folder.
  EXPECT_EQ(stored[1].hash, stringHash(QStringLiteral("e1")));
  EXPECT_EQ(stored[1].title, QStringLiteral("晴天"));
  EXPECT_EQ(scanItemProvider().read(), 2);
}

TEST_F(Pan123ServiceTest, AnExpiredRestoreAndAPlayAtOnceSignInAgainOnceWithTheStoredPassword) {
  login();
  const qint64 id = pan123UserProvider().read()->id;
  // The stored token ran out; the next sign-in names a new expiry.
  User row = *runTask(db().getUser(PluginType::pan123, pan.passport));
  row.expires = QDateTime::currentDateTime().addSecs(-60);
  runTask(db().updateUser(row));
  // A logout keeps the row but clears the provider and the setting with the account's name.
  // Setting the name again makes the next init() look like a new start of the player.
  runTask(service().logout());
  sPan123User().set(pan.passport);
  pan.expireTime = startOfYear(2032);
  // Forgets the first login, so the one sign-in counted below is the renewal.
  pan.server.clearRequests();
  const QByteArray real = "https://cdn.example/a.mp3?auth=1";
  // This time the address is encoded with the URL alphabet of base64 and further parameters follow
  // it. The address has a query of its own, which must come out whole.
  pan.downloadUrlOf = [&](const QJsonObject&) {
    return QStringLiteral("https://web.example/down?params=%1&is_s3=0&x=2")
        .arg(QString::fromLatin1(real.toBase64(QByteArray::Base64UrlEncoding)));
  };

  runTask(service().init());
  const QString stored = QStringLiteral(R"({"driveId":0,"etag":"e1","fileId":"5","size":1,"fileName":"a.mp3","s3KeyFlag":"1-0"})");
  // Started right after init(), so both find the token expired. They have to share one sign-in.
  const source::MediaSource played = runTask(play_sources::resolve(kPan123Source, stored, 1));
  const auto signIns = pan.server.requestsTo("/b/api/user/sign_in");
  ASSERT_EQ(signIns.size(), 1);
  // No one typed the password this time: it was read back from the stored row and must give the
  // same bytes as the first login.
  EXPECT_EQ(signIns[0].body, R"({"remember":true,"passport":"13800000000","password":"pa ss&word"})");
  EXPECT_EQ(played.address, QString::fromLatin1(real));
  const auto downloads = pan.server.requestsTo("/a/api/file/download_info");
  ASSERT_EQ(downloads.size(), 1);
  // The stored text is sent as it is. Parsing it and writing it again could change the order of
  // the keys.
  EXPECT_EQ(downloads[0].body, stored.toUtf8());
  EXPECT_EQ(downloads[0].header("authorization"), "Bearer " + pan.token.toUtf8());

  const auto user = pan123UserProvider().read();
  ASSERT_TRUE(user);
  // The renewal updates the account's row; a new row would have another id.
  EXPECT_EQ(user->id, id);
  EXPECT_EQ(user->accessToken, pan.token);
  // The expiry the sign-in named, to the second.
  ASSERT_TRUE(user->expires);
  // Compared in Unix seconds, which leaves the time zone of the stored value out of it.
  EXPECT_LE(std::abs(user->expires->toSecsSinceEpoch() - startOfYear(2032)), 2);
  EXPECT_EQ(runTask(db().getUser(PluginType::pan123, pan.passport))->accessToken, pan.token);

  // With a valid token a play is one request.
  pan.server.clearRequests();
  runTask(play_sources::resolve(kPan123Source, stored, 1));
  // The single request is the one for the download link; a sign-in would make it two.
  EXPECT_EQ(pan.server.requests().size(), 1);
}

TEST_F(Pan123ServiceTest, TrackListsAreNamedFromTheirParentsListing) {
  pan.tree[0] = QJsonArray{Pan123Fixture::folder(12345, "Live.2019"), Pan123Fixture::file(1, "r.mp3", "r")};
  pan.tree[12345] = QJsonArray{Pan123Fixture::folder(777, "CD1"), Pan123Fixture::file(2, "l.mp3", "l")};
  pan.tree[777] = QJsonArray{Pan123Fixture::file(3, "c.mp3", "c")};
  login();
  // This local name hides the fixture's lists(), which is why the requests are reached through
  // this->lists() below. It reads the database anew at each call, so it can be used again after
  // every scan.
  auto lists = [this] {
    QMap<QString, QStringList> out;
    for (const Category& c : runTask(db().getCategorys()))
      for (const Audio& a : runTask(db().selectAudios(QStringLiteral("\"category\" = ? ORDER BY \"id\""), {c.id})))
        out[c.name.value_or(QString())] << a.title.value_or(QString());
    return out;
  };
  // The requests of the login go, so that the first one recorded is the scan's own.
  pan.server.clearRequests();
  runTask(service().scanTracklistItems("/12345"));
  // The name comes from the parent's (the root's) listing, without paging.
  ASSERT_FALSE(this->lists().isEmpty());
  EXPECT_EQ(this->lists()[0].rawTarget, listTarget(0));
  // The name is cut at the dot, "Live.2019" to "Live", while "CD1" below has none and stays whole.
  EXPECT_EQ(lists().value("Live"), QStringList{"l"});
  EXPECT_EQ(lists().value("CD1"), QStringList{"c"});
  // The scan began below the root, so the root's track r.mp3 is not reached and the list with the
  // drive's name does not appear.
  EXPECT_FALSE(lists().contains("123网盘"));

  runTask(service().scanTracklistItems("/"));
  EXPECT_EQ(lists().value(QStringLiteral("123网盘")), QStringList{"r"});

  // A folder its parent does not show cannot be named: its subfolders' lists stay.
  for (const Category& c : runTask(db().getCategorys())) runTask(db().deleteCategoryByName(c.name.value_or("")));
  // Folder 12345 still has its listing and its subfolder; it is just no longer shown by the root,
  // which is where its name would come from.
  pan.tree[0] = QJsonArray{};
  EXPECT_THROW(runTask(service().scanTracklistItems("/12345")), std::exception);
  // "CD1" is named from the listing of 12345, which still answers, so it is written even though
  // the scan as a whole fails.
  EXPECT_EQ(lists().keys(), QStringList{"CD1"});
}

TEST_F(Pan123ServiceTest, LogoutDropsTheClientAndThePlayersAccess) {
  login();
  // The logout must clear the client and the provider alike, since the player asks the global
  // service and not this fixture.
  runTask(service().logout());
  EXPECT_FALSE(service().client());
  EXPECT_FALSE(pan123Service().client());
  EXPECT_FALSE(pan123UserProvider().read());
  EXPECT_THROW(runTask(play_sources::resolve(kPan123Source, R"({"driveId":0})", 1)), std::exception);
}


TEST_F(Pan123ServiceTest, AListingThatNeverEndsStopsWithTheReasonOrAtALogout) {
  // Each answer holds a full page and the same "Next" value, so nothing in it tells the scan that
  // the listing is over.
  const auto page = [](int index, bool fresh) {
    QJsonArray slice;
    for (int i = 0; i < pan123::Pan123Client::kPageSize; ++i) {
      // With index 2 and i = 5 a fresh page has id 200005, while a repeated one has 100005
      // whatever the index. Name and etag follow the id, so a repeated page is the same in all
      // three.
      const qint64 id = qint64(fresh ? index : 1) * 100000 + i;
      slice.append(Pan123Fixture::file(id, QStringLiteral("歌%1.mp3").arg(id), QStringLiteral("e%1").arg(id)));
    }
    return lumo::test::HttpFixture::Response::json(QJsonDocument(QJsonObject{{"code", 0}, {"message", "ok"},
                                                                 {"data", QJsonObject{{"Next", "1"}, {"InfoList", slice}}}})
                                           .toJson(QJsonDocument::Compact));
  };
  // The scan starts at the root, and the login callable signs in again so that a round can follow
  // one that ended in a logout.
  lumo::test::runEndlessPagingTable(
      pan.server, "/b/api/file/list/new", page, [this] { return service().scanItems("/"); },
      [this] { return service().logout(); }, [this] { login(); });
}

}  // namespace
