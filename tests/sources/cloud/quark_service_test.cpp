// The Quark drive service against a loopback HTTPS server shaped like the
// drive's web and API hosts and a real database file: the cookie login and
// its refusal, the browser headers on every request, paging, the root "0",
// list names, the download headers and where the cookie may go.

#include "sources/cloud/quark_service.h"
#include "foundation/failure.h"

#include "database/database_service.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "foundation/toast.h"
#include "platform/key_store.h"
#include "playback/play_sources.h"
#include "sources/cloud/quark_links.h"
#include "sources/plugin_service.h"
#include "sources/source_toast.h"
#include "support/aliyun_quark_fixtures.h"
#include "support/endless_paging.h"
#include "support/drive_service_test.h"
#include "support/run_task.h"
#include "support/told_failure.h"

#include <QJsonDocument>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::HttpFixture;
using lumo::test::QuarkFixture;
using lumo::test::runTask;

namespace {

using lumo::test::toldFailure;

// The exact value expected twice: on the requests the drive client sends and in the headers handed
// to the player.
const QByteArray kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/112.0.0.0 Safari/537.36";

// This drive has no token of its own to renew: the cookie is the whole login. Toasts are collected
// from the application's hub, not through the source handler that the other two fixtures replace.
class QuarkServiceTest : public lumo::test::DriveServiceTest<QuarkService, quarkService, SourceType::quark> {
 protected:
  void SetUp() override {
    DriveServiceTest::SetUp();
    sQuarkWebHost().set(fixture.server.url());
    sQuarkApiHost().set(fixture.server.url());
    // The cookie goes just to hosts under these domains. The loopback address has to be listed, or
    // the links of the test server would be played without it.
    sQuarkDomains().set("127.0.0.1");
    // Using context as the receiver ties the connection to this fixture: it ends when context is
    // destroyed, so there is no TearDown to undo it.
    QObject::connect(&Toast::hub(), &Toast::Hub::message, &context, [this](const Toast::Message& m) { toasts << m; });
  }

  void login(const QString& cookie) { runTask(service().login({{"Cookie", cookie}})); }
  // The queries of the listing requests in the order they were sent, parsed so that a test can
  // look at one parameter without spelling out the rest.
  QList<QUrlQuery> listQueries() const {
    QList<QUrlQuery> out;
    for (const auto& r : fixture.server.requestsTo("/1/clouddrive/file")) out.append(r.query);
    return out;
  }

  QuarkFixture fixture;
  QObject context;
  QList<Toast::Message> toasts;
};

TEST_F(QuarkServiceTest, EveryRequestCarriesTheBrowserHeadersAndTheCookie) {
  // Log lines can come from other threads than the test's, so the list is filled under a lock.
  QMutex loggedLock;
  QStringList logged;
  // The sink refers to local variables of this test, so the previous one has to be back before
  // they go out of scope.
  const Log::Sink previous = Log::setSink([&](Log::Level, const QString& line) {
    QMutexLocker lock(&loggedLock);
    logged << line;
  });
  fixture.tree["0"] = {QuarkFixture::file("fid1", "晴天.wav")};
  // The opening bytes of a WAV file, matching the name, for when the player looks at the link.
  fixture.contents.insert("fid1", "RIFF....");
  login(fixture.cookie);
  runTask(service().scanItems("/"));
  const source::MediaSource played = runTask(play_sources::resolve(toIndex(SourceType::quark), "fid1", 1));
  EXPECT_EQ(played.address, fixture.server.url("/file/fid1"));
  ASSERT_TRUE(played.headers);
  EXPECT_EQ(played.headers->value("Cookie"), fixture.cookie);
  EXPECT_EQ(played.headers->value("Referer"), fixture.server.url("/"));
  EXPECT_EQ(played.headers->value("User-Agent").toUtf8(), kUserAgent);

  // The three API calls, then the player's first look at the link.
  ASSERT_GE(fixture.server.requests().size(), 3);
  // The loop takes in the player's own fetch too. It gets its headers from the resolved source, so
  // this also shows that they were really used.
  for (const auto& r : fixture.server.requests()) {
    EXPECT_EQ(r.header("user-agent"), kUserAgent) << r.path.toStdString();
    EXPECT_EQ(r.header("accept"), "application/json, text/plain, */*");
    EXPECT_EQ(r.header("referer"), fixture.server.url("/").toUtf8());
    EXPECT_EQ(r.header("cookie"), fixture.cookie.toUtf8());
  }
  EXPECT_EQ(fixture.server.requests()[0].rawTarget, "/account/info?fr=pc&platform=pc");
  // "/" turns into the folder id 0, and pages are counted from 1.
  EXPECT_EQ(fixture.server.requests()[1].rawTarget,
            "/1/clouddrive/file?pr=ucpro&fr=pc&pdir_fid=0&_size=100&_fetch_total=1&_page=1");
  EXPECT_EQ(fixture.server.requests()[2].rawTarget, "/1/clouddrive/file/download?fr=pc&pr=ucpro");
  // A track's stored url is the bare file id; the request wraps it in a list.
  EXPECT_EQ(fixture.server.requests()[2].body, R"({"fids":["fid1"]})");

  const auto row = runTask(Database::instance().getUser(PluginType::quark, fixture.nickname));
  ASSERT_TRUE(row);
  // The cookie sits in the field that holds the access token for the other drives.
  EXPECT_EQ(row->accessToken, fixture.cookie);
  EXPECT_TRUE(row->password.isEmpty()) << "no mobilekps is kept";
  EXPECT_EQ(listed(15).size(), 1);
  // Puts the old sink back first, because the lines are read below without the lock.
  Log::setSink(previous);
  EXPECT_FALSE(logged.join('\n').contains("__puus=p1")) << "the cookie reached the log";
  EXPECT_FALSE(logged.join('\n').contains("kps-secret"));
}

TEST_F(QuarkServiceTest, ARefusedCookieFailsTheLoginWithItsReasonAndKeepsTheWorkingLogin) {
  login(fixture.cookie);
  const auto working = quarkUserProvider().read();
  ASSERT_TRUE(working);
  EXPECT_EQ(toldFailure(service().login({{"Cookie", "__puus=bad"}})), "Cookie无效\n请使用Chrome浏览器获取Cookie");
  EXPECT_TRUE(toasts.isEmpty()) << "the login form says it";
  EXPECT_EQ(quarkUserProvider().read(), working);
  EXPECT_EQ(service().client()->cookie(), fixture.cookie);
  const auto sent = service().client()->headers();
  // The cookie is held by the client and also appears among its prepared headers; a refused login
  // must leave both as they were.
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const auto& h) { return h.first == "Cookie" && h.second == fixture.cookie; }));
  EXPECT_EQ(sQuarkUser().get(), fixture.nickname);
}

// A page of fewer than 100 entries ends a scan. 250 files take three calls, 100 take two because
// the first page is full, and an empty folder still takes one.
TEST_F(QuarkServiceTest, ScansPageByHundredsFromRootZeroAndTheBrowserReadsOnePage) {
  const struct {
    int files;
    int calls;
  } cases[] = {{250, 3}, {100, 2}, {0, 1}};
  login(fixture.cookie);
  for (const auto& c : cases) {
    // Both the tree and the record are emptied, so each case sees its own files and its own calls.
    fixture.tree.clear();
    fixture.server.clearRequests();
    for (int i = 0; i < c.files; ++i)
      fixture.tree["0"].append(QuarkFixture::file(QStringLiteral("f%1").arg(i), QStringLiteral("歌%1.mp3").arg(i)));
    runTask(service().scanItems("root"));
    const auto queries = listQueries();
    ASSERT_EQ(queries.size(), c.calls) << c.files;
    for (int i = 0; i < queries.size(); ++i) {
      EXPECT_EQ(queries[i].queryItemValue("pdir_fid"), "0");
      EXPECT_EQ(queries[i].queryItemValue("_page"), QString::number(i + 1));
    }
    EXPECT_EQ(listed(15).size(), c.files);
    // Removes the stored tracks, so the next count is not added to this one.
    runTask(Database::instance().deleteCategory(15));
  }
  for (int i = 0; i < 150; ++i)
    fixture.tree["0"].append(QuarkFixture::file(QStringLiteral("f%1").arg(i), QStringLiteral("歌%1.mp3").arg(i)));
  // The folder goes in front of the 150 songs, so the first page of 100 holds the folder and 99
  // songs. That is where the 99 below comes from, and it shows that no second page was read.
  fixture.tree["0"].prepend(QuarkFixture::folder("fidA", "专辑"));
  fixture.server.clearRequests();
  const BrowseItems items = runTask(service().browse(""));
  ASSERT_EQ(listQueries().size(), 1);
  EXPECT_EQ(listQueries()[0].queryItemValue("pdir_fid"), "0");
  EXPECT_EQ(items.first, (QList<Dir>{{"专辑", "fidA"}}));
  EXPECT_EQ(items.second.size(), 99);
}

TEST_F(QuarkServiceTest, ListsAreNamedFromTheParentListing) {
  fixture.tree["0"] = {QuarkFixture::folder("fidA", "歌手"), QuarkFixture::file("r1", "根.mp3")};
  fixture.tree["fidA"] = {QuarkFixture::folder("fidB", "Live.2019")};
  fixture.tree["fidB"] = {QuarkFixture::file("b1", "现场.mp3"), QuarkFixture::folder("fidC", "Disc 2")};
  fixture.tree["fidC"] = {QuarkFixture::file("c1", "二.mp3")};
  login(fixture.cookie);
  // The path is made of folder ids. The name of fidB is not in it and has to come from the listing
  // of fidA.
  runTask(service().scanTracklistItems("/fidA/fidB"));
  QStringList names;
  for (const auto& c : runTask(Database::instance().getCategorys())) names << c.name.value_or(QString());
  EXPECT_TRUE(names.contains("Live")) << names.join(",").toStdString();
  // A subfolder's name is already in the listing that led to it, so fidC costs no extra read of
  // its parent.
  EXPECT_TRUE(names.contains("Disc 2")) << names.join(",").toStdString();
  QStringList folders;
  for (const auto& q : listQueries()) folders << q.queryItemValue("pdir_fid");
  // The chosen folder is named before its scan, from one read of its parent.
  EXPECT_EQ(folders, (QStringList{"fidA", "fidB", "fidC"})) << "the parent is read once, for the chosen folder's name";

  // The root has no parent to be named from, so its list gets the name of the drive.
  runTask(service().scanTracklistItems("/"));
  names.clear();
  for (const auto& c : runTask(Database::instance().getCategorys())) names << c.name.value_or(QString());
  EXPECT_TRUE(names.contains("夸克网盘")) << names.join(",").toStdString();
}

TEST_F(QuarkServiceTest, TheCookieGoesOnlyToHttpsHostsOfTheDrivesDomains) {
  sQuarkDomains().set("quark.cn, drive.example");
  const QMap<QString, QString> headers{{"User-Agent", "ua"}, {"Accept", "a"}, {"Referer", "r"}, {"Cookie", "c"}};
  // A link keeps the cookie if it is https and its host is a listed domain or ends in a dot and
  // that domain. "evilquark.cn" ends in quark.cn without the dot, and "quark.cn.evil.example" only
  // begins with it, so both lose it.
  const struct {
    QString link;
    bool keeps;
  } cases[] = {
      {"https://dl-pc.quark.cn/file?x=1", true},     {"https://quark.cn/f", true},
      {"https://a.drive.example/f", true},           {"http://dl-pc.quark.cn/file", false},
      {"https://evilquark.cn/f", false},             {"https://quark.cn.evil.example/f", false},
      {"https://127.0.0.1/f", false},                {"not a link", false},
  };
  for (const auto& c : cases) {
    const auto out = source::quarkHeadersFor(c.link, headers);
    EXPECT_EQ(out.contains("Cookie"), c.keeps) << c.link.toStdString();
    // The referer is dropped and kept together with the cookie; the user agent stays in either
    // case.
    EXPECT_EQ(out.contains("Referer"), c.keeps) << c.link.toStdString();
    EXPECT_EQ(out.value("User-Agent"), "ua");
  }

  // A download answer that names a foreign host gets no cookie.
  HttpFixture foreign(nullptr, HttpFixture::Scheme::https);
  // The second server runs on the same machine, but its link says "localhost". Hosts are compared
  // by name, so it does not match the listed 127.0.0.1.
  fixture.downloadBase = foreign.url().replace("127.0.0.1", "localhost");
  sQuarkDomains().set("127.0.0.1");
  login(fixture.cookie);
  const source::MediaSource played = runTask(play_sources::resolve(toIndex(SourceType::quark), "fid1", 1));
  EXPECT_TRUE(played.address.startsWith("https://localhost:"));
  // The link is still played, just without the two headers; a foreign host is not an error.
  EXPECT_FALSE(played.headers->contains("Cookie"));
  EXPECT_FALSE(played.headers->contains("Referer"));
}

TEST_F(QuarkServiceTest, LogoutDropsTheClientAndItsCookie) {
  login(fixture.cookie);
  // The cookie is part of the client, so dropping the client takes it out of use.
  runTask(service().logout());
  EXPECT_FALSE(service().client());
  EXPECT_FALSE(quarkService().client());
  EXPECT_FALSE(quarkUserProvider().read());
}


TEST_F(QuarkServiceTest, AListingThatNeverEndsStopsWithTheReasonOrAtALogout) {
  // Every page is full, so its length never ends the scan. Fresh pages have new file ids, such as
  // p3-7 for index 3, while stale ones repeat p1-7.
  const auto page = [](int index, bool fresh) {
    QJsonArray list;
    for (int i = 0; i < quark::kPageSize; ++i)
      list.append(QuarkFixture::file(QStringLiteral("p%1-%2").arg(fresh ? index : 1).arg(i), QStringLiteral("歌%1.mp3").arg(i)));
    return HttpFixture::Response::json(
        QJsonDocument(QJsonObject{{"status", 200}, {"data", QJsonObject{{"list", list}}}}).toJson(QJsonDocument::Compact));
  };
  // Each login callable uses the accepted cookie again, as a logout in the table leaves the
  // service without a client.
  lumo::test::runEndlessPagingTable(
      fixture.server, "/1/clouddrive/file", page, [this] { return service().scanItems("root"); },
      [this] { return service().logout(); }, [this] { login(fixture.cookie); });
}

}  // namespace
