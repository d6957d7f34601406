// The Alist drive against a loopback server shaped like Alist's web API
// (its JSON shapes, answer codes and bare token header) and a real database
// file.

#include "sources/cloud/alist_service.h"
#include "foundation/failure.h"

#include "database/database_service.h"
#include "database/track_identity.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "sources/source_toast.h"
#include "support/http_fixture.h"
#include "support/log_capture.h"
#include "support/drive_service_test.h"
#include "support/run_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using lumo::test::HttpFixture;
using lumo::test::LogCapture;
using lumo::test::runTask;

namespace {

// A body that isn't a JSON object comes back as an empty object, so its fields read as empty
// strings.
QJsonObject bodyOf(const HttpFixture::Request& r) { return QJsonDocument::fromJson(r.body).object(); }

// An entry as Alist lists it; `sha1` empty gives a null "hash_info".
QJsonObject file(const QString& name, const QString& sha1 = {}) {
  // The sign holds characters that are reserved in a query; a link has to carry it as
  // "sg%2B%2F%3D%3A0".
  return QJsonObject{{"name", name},
                     {"size", 1000},
                     {"is_dir", false},
                     {"modified", "2024-05-01T10:00:00+08:00"},
                     {"created", "2024-05-01T10:00:00+08:00"},
                     {"sign", "sg+/=:0"},
                     {"thumb", ""},
                     {"type", 3},
                     {"hashinfo", sha1.isEmpty() ? "null" : "{}"},
                     {"hash_info", sha1.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonObject{{"sha1", sha1}}}};
}
QJsonObject folder(const QString& name) {
  return QJsonObject{{"name", name}, {"size", 0}, {"is_dir", true}, {"modified", "2024-05-01T10:00:00+08:00"},
                     {"sign", ""}, {"type", 1}, {"hash_info", QJsonValue(QJsonValue::Null)}};
}

// The server: one account, a token, and a tree of folders by path; a path
// mapped to null answers a null "content".
class AlistFixture {
 public:
  // Both handlers capture this object and read its fields at each request, so a test can change
  // the tree or the flags after construction.
  AlistFixture() {
    server.route("/api/auth/login", [this](const HttpFixture::Request& r) {
      const QJsonObject b = bodyOf(r);
      // A refusal is told by the "code" inside the JSON, and its message speaks of a missing
      // record, which lets a test tell the server's words from those shown to the user.
      if (b.value("username").toString() == user && b.value("password").toString() == password)
        return HttpFixture::Response::json(
            QJsonDocument(QJsonObject{{"code", 200}, {"message", "success"}, {"data", QJsonObject{{"token", token}}}})
                .toJson());
      return HttpFixture::Response::json(
          R"({"code":400,"message":"failed to find user: record not found","data":null})");
    });
    server.route("/api/fs/list", [this](const HttpFixture::Request& r) {
      // The header must equal the token exactly; a "Bearer " prefix would be refused.
      if (r.header("authorization") != token.toUtf8())
        return HttpFixture::Response::json(R"({"code":401,"message":"token is invalidated","data":null})");
      const QString path = bodyOf(r).value("path").toString();
      // Runs before the answer is built, so a hook can start other work while the caller still
      // waits for this listing.
      if (onList) onList(path);
      QJsonValue content;
      // Each path then holds a folder "loop", so the tree has no bottom and just the client's own
      // limit ends a walk.
      if (selfListing) {
        content = QJsonArray{folder("loop")};
      } else {
        const auto it = tree.find(path);
        // An unknown path is an error, while a path mapped to null is found and answers with a
        // null "content".
        if (it == tree.end())
          return HttpFixture::Response::json(R"({"code":500,"message":"object not found","data":null})");
        content = it->second;
      }
      // A null content converts to an empty array, which makes the total 0.
      QJsonObject data{{"content", content}, {"total", content.toArray().size()}, {"readme", ""},
                       {"write", false}, {"provider", "Local"}};
      return HttpFixture::Response::json(
          QJsonDocument(QJsonObject{{"code", 200}, {"message", "success"}, {"data", data}}).toJson());
    });
  }

  // The bodies of the listing requests in the order the server keeps them; tests read from this
  // which folders were visited.
  QList<QJsonObject> listBodies() const {
    QList<QJsonObject> out;
    for (const auto& r : server.requestsTo("/api/fs/list")) out.append(bodyOf(r));
    return out;
  }

  HttpFixture server;
  const QString user = QStringLiteral("admin");
  // The space and the ampersand would show up as changes if the password were form-encoded on its
  // way into the JSON body.
  const QString password = QStringLiteral("pa ss&word");
  const QString token = QStringLiteral("alist-token.abc.def");
  // Keys are the exact paths the client asks for. Below a scan of "/" they begin with two slashes,
  // as in "//Music", because the folder's path and the name are joined with another slash.
  std::map<QString, QJsonValue> tree;
  bool selfListing = false;
  std::function<void(const QString&)> onList;
};

// Runs the Alist service on the shared drive test base, with its own server and a record of the
// toasts raised.
class AlistServiceTest : public lumo::test::DriveServiceTest<AlistService, alistService, SourceType::alist> {
 protected:
  void SetUp() override {
    DriveServiceTest::SetUp();
    // The handler captures this fixture, so the one it replaces is kept and put back in TearDown
    // before the fixture goes away.
    previousToast = source_toast::setHandler([this](const QString& t) { toasts << t; });
  }
  void TearDown() override {
    source_toast::setHandler(previousToast);
    DriveServiceTest::TearDown();
  }

  // Signs in with the account every AlistFixture accepts; the address alone decides which server
  // is used.
  void login(const QString& url) {
    runTask(service().login({{"url", url}, {"username", alist.user}, {"password", alist.password}}));
  }
  // A track without a link becomes an empty string, which keeps the positions in line with the
  // tracks.
  QStringList urlsOf(const QList<Audio>& audios) {
    QStringList out;
    for (const auto& a : audios) out << a.url.value_or(QString());
    return out;
  }

  AlistFixture alist;
  QStringList toasts;
  source_toast::Handler previousToast;
};

TEST_F(AlistServiceTest, LoginPostsTheCredentialsAndListsWithTheBareToken) {
  alist.tree["/"] = QJsonArray{folder("Music"), file("a.mp3", "s1"), file("cover.jpg")};
  // Has to exist before the login, or the lines written during it would be missed.
  LogCapture log;
  login(alist.server.url());

  const auto logins = alist.server.requestsTo("/api/auth/login");
  ASSERT_EQ(logins.size(), 1);
  EXPECT_EQ(logins[0].method, "POST");
  EXPECT_EQ(bodyOf(logins[0]), (QJsonObject{{"username", alist.user}, {"password", alist.password}}));
  const auto user = alistUserProvider().read();
  ASSERT_TRUE(user);
  EXPECT_GT(user->id, 0);
  // The user kept in memory carries the token but no password.
  EXPECT_EQ(user->password, QString());
  EXPECT_EQ(user->accessToken, alist.token);
  EXPECT_EQ(user->musicPath, "/");
  EXPECT_EQ(sAlistUser().get(), alist.user);
  // Signing in doesn't switch the drive on; that is a separate setting.
  EXPECT_FALSE(sAlistUsed().get());

  const BrowseItems items = runTask(service().browse("/"));
  const auto lists = alist.server.requestsTo("/api/fs/list");
  // Exactly one listing: the login made none of its own, so this one belongs to the browse.
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(lists[0].header("authorization"), alist.token.toUtf8());
  // Browsing sends an empty "password" field, which the scans leave out.
  EXPECT_EQ(bodyOf(lists[0]), (QJsonObject{{"path", "/"}, {"password", ""}, {"page", 1}, {"per_page", 0}, {"refresh", false}}));
  EXPECT_EQ(items.first, (QList<Dir>{{"Music", "Music"}}));
  // The cover image is missing here because browsing lists folders and audio files.
  EXPECT_EQ(items.second, (QList<Music>{{"a.mp3", "2024-05-01T10:00:00+08:00"}}));
  // Neither the password nor the token reaches the log.
  EXPECT_FALSE(log.all().isEmpty());
  EXPECT_FALSE(log.all().contains(alist.password));
  EXPECT_FALSE(log.all().contains(alist.token));
}

TEST_F(AlistServiceTest, ARefusedLoginStoresNothingAndFailsWithAWrongPassword) {
  try {
    runTask(service().login({{"url", alist.server.url()}, {"username", "nobody"}, {"password", "wrong"}}));
    FAIL() << "the login should fail";
  } catch (const std::exception& e) {
    // The server's own words ("record not found") are the log's; the user
    // reads the cause.
    EXPECT_EQ(failure::reason(e), QStringLiteral("用户名或密码错误"));
    // The exception text keeps the server's message for the log, while the reason above is the
    // translated one; the rejected password must be in neither.
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("record not found")) << e.what();
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains("wrong"));
  }
  EXPECT_FALSE(alistUserProvider().read());
  EXPECT_EQ(sAlistUser().get(), QString());
  // No row may be left in the database, even though the name was sent to the server.
  EXPECT_FALSE(runTask(db().getUser(PluginType::alist, "nobody")));
  EXPECT_FALSE(service().client());
  EXPECT_TRUE(toasts.isEmpty()) << "the login form says it";
}

TEST_F(AlistServiceTest, ALoginUnderTheSameNameWithANewAddressStoresThatAddress) {
  login(alist.server.url());
  const qint64 id = alistUserProvider().read()->id;
  // A second server with the same account but another address, so the user name is the only thing
  // the two logins share.
  AlistFixture moved;
  login(moved.server.url());
  const auto user = alistUserProvider().read();
  ASSERT_TRUE(user);
  // The same id shows that the existing row was updated and no second one added.
  EXPECT_EQ(user->id, id);
  EXPECT_EQ(user->serverUrl, moved.server.url());
  EXPECT_EQ(runTask(db().getUser(PluginType::alist, alist.user))->serverUrl, moved.server.url());

  // The restore makes the client of the stored address.
  alistUserProvider().set(std::nullopt);
  // With the user in memory cleared, init has to rebuild both user and client from the stored name
  // and row.
  runTask(service().init());
  ASSERT_TRUE(service().client());
  EXPECT_EQ(service().client()->serverUrl(), moved.server.url());
}

TEST_F(AlistServiceTest, ScansSendNoPasswordAndStoreSignedLinksOfAudioFilesOnly) {
  // The names probe the link and the filter: space, "#" and "?" have to be escaped, "readme" has
  // no extension, and "song.mp3.txt" counts by its last extension, so it is no audio file.
  alist.tree["/"] = QJsonArray{file("a b#1?.mp3", "s1"), folder("Music"), file("cover.jpg", "c"), file("readme"),
                               file("song.mp3.txt", "t")};
  // "same.mp3" repeats the sha1 of the first file, and "Song.MP3" has an upper-case extension and
  // no sha1.
  alist.tree["//Music"] = QJsonArray{file("周杰伦 & 'x' 100%.flac", "s2"), file("same.mp3", "s1"), file("Song.MP3")};
  login(alist.server.url());
  // The counter is shared state, so it starts from zero before the scan whose total is checked.
  scanItemProvider().notifier().reset();
  runTask(service().scanItems("/"));

  for (const QJsonObject& b : alist.listBodies())
    EXPECT_EQ(b, (QJsonObject{{"path", b.value("path")}, {"page", 1}, {"per_page", 0}, {"refresh", false}}));
  QStringList paths;
  for (const QJsonObject& b : alist.listBodies()) paths << b.value("path").toString();
  // Two requests in all: the root and its one folder, each read as a single page.
  EXPECT_EQ(paths, (QStringList{"/", "//Music"}));

  const QString server = alist.server.url();
  const auto stored = listed(10);
  // The same sha1 twice: counted twice, stored once.
  EXPECT_EQ(scanItemProvider().read(), 4);
  // Names and signs are percent-encoded while the slashes between folders stay. "/d" plus the root
  // "/" plus another slash gives "/d//"; "#" becomes %23 and "?" becomes %3F, so neither ends the
  // path early.
  EXPECT_EQ(urlsOf(stored), (QStringList{server + "/d//a%20b%231%3F.mp3?sign=sg%2B%2F%3D%3A0",
                                         server + "/d//Music/%E5%91%A8%E6%9D%B0%E4%BC%A6%20%26%20%27x%27%20100%25.flac"
                                                  "?sign=sg%2B%2F%3D%3A0",
                                         server + "/d//Music/Song.MP3?sign=sg%2B%2F%3D%3A0"}));
  // Tracks with a sha1 are identified by it, which is why "same.mp3" is left out as a duplicate of
  // the first.
  EXPECT_EQ(stored[0].hash, stringHash(QStringLiteral("s1")));
  // No sha1: the link without its sign names the file.
  EXPECT_EQ(stored[2].hash, stringHash(QString(server + "/d//Music/Song.MP3")));
  // The title drops the extension and keeps the characters that the link escapes.
  EXPECT_EQ(stored[1].title, QStringLiteral("周杰伦 & 'x' 100%"));
}

TEST_F(AlistServiceTest, ScanningAFolderLinksBelowIt) {
  alist.tree["/Music"] = QJsonArray{file("x.mp3", "s9")};
  login(alist.server.url());
  runTask(service().scanItems("/Music"));
  // Starting from a named folder gives a single slash after "/d", since the path "/Music" doesn't
  // end in one.
  EXPECT_EQ(urlsOf(listed(10)), (QStringList{alist.server.url() + "/d/Music/x.mp3?sign=sg%2B%2F%3D%3A0"}));
}

// Alist answers null where an empty array might be expected; both the browse and the scan have to
// treat it as a folder with nothing in it.
TEST_F(AlistServiceTest, ANullContentBrowsesEmptyAndScansNothing) {
  alist.tree["/empty"] = QJsonValue(QJsonValue::Null);
  login(alist.server.url());
  const BrowseItems items = runTask(service().browse("/empty"));
  EXPECT_TRUE(items.first.isEmpty());
  EXPECT_TRUE(items.second.isEmpty());
  runTask(service().scanItems("/empty"));
  EXPECT_TRUE(listed(10).isEmpty());
}

TEST_F(AlistServiceTest, AListingWithoutDataFailsWithTheServersMessage) {
  login(alist.server.url());
  try {
    // The path isn't in the tree, so the server answers code 500 with null data, and its message
    // has to reach the caller.
    runTask(service().browse("/nowhere"));
    FAIL() << "the listing should fail";
  } catch (const std::exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("object not found")) << e.what();
  }
}

// Each folder that directly holds audio gives one list named after it, without what follows the
// dot: "Live.2019" becomes "Live". Two folders named "CD1" share a list, and "A" and "Only" give
// none, because their audio lies deeper.
TEST_F(AlistServiceTest, TrackListsAreNamedByTheirFolders) {
  alist.tree["/"] = QJsonArray{file("r.mp3", "r"), folder("Live.2019"), folder("A"), folder("B"), folder("Only")};
  alist.tree["//Live.2019"] = QJsonArray{file("l.mp3", "l")};
  alist.tree["//A"] = QJsonArray{folder("CD1")};
  alist.tree["//A/CD1"] = QJsonArray{file("a1.mp3", "a1")};
  alist.tree["//B"] = QJsonArray{folder("CD1")};
  alist.tree["//B/CD1"] = QJsonArray{file("b1.mp3", "b1")};
  alist.tree["//Only"] = QJsonArray{folder("Deep"), file("notes.txt")};
  alist.tree["//Only/Deep"] = QJsonArray{file("d.mp3", "d")};
  // Remote names are data: a list name, a link segment, never SQL or a path.
  const QString hostile = QStringLiteral("x'); DROP TABLE audios;--");
  // The converted array is a copy, so the extended one has to be assigned back to the tree.
  alist.tree["/"] = alist.tree["/"].toArray() + QJsonValue(folder(hostile));
  // The file name climbs out of its folder on paper; just "h" is expected as the title.
  alist.tree["//" + hostile] = QJsonArray{file("../../h.mp3", "h")};
  login(alist.server.url());
  scanItemProvider().notifier().reset();
  runTask(service().scanTracklistItems("/"));

  QMap<QString, QStringList> lists;
  for (const Category& c : runTask(db().getCategorys())) {
    // Ordering by id gives the order of insertion, so "a1" comes before "b1" in the shared list.
    for (const Audio& a : runTask(db().selectAudios(QStringLiteral("\"category\" = ? ORDER BY \"id\""), {c.id})))
      lists[c.name.value_or(QString())] << a.title.value_or(QString());
  }
  EXPECT_EQ(lists.value("Alist"), QStringList{"r"});
  EXPECT_EQ(lists.value("Live"), QStringList{"l"});
  EXPECT_EQ(lists.value("CD1"), (QStringList{"a1", "b1"}));
  EXPECT_EQ(lists.value("Deep"), QStringList{"d"});
  EXPECT_EQ(lists.value(hostile), QStringList{"h"});
  EXPECT_FALSE(lists.contains("Only"));
  EXPECT_FALSE(lists.contains("A"));
  // The main list and the scan counter belong to the plain scan; this one touches neither.
  EXPECT_TRUE(listed(10).isEmpty());
  EXPECT_EQ(scanItemProvider().read(), 0);
  // Removes the lists made here by name; the map holds the names that had at least one track.
  for (const QString& name : lists.keys()) runTask(db().deleteCategoryByName(name));
}

TEST_F(AlistServiceTest, LogoutEmptiesItsListAndLeavesTheOtherDrivesAlone) {
  alist.tree["/"] = QJsonArray{file("a.mp3", "s1")};
  login(alist.server.url());
  runTask(service().scanItems("/"));
  ASSERT_EQ(listed(10).size(), 1);
  // A track of another drive in list 11, with that drive's settings filled in, shows whether the
  // logout reaches beyond its own list 10.
  Audio other;
  other.title = QStringLiteral("dav");
  other.hash = 77;
  other.sourceType = toIndex(SourceType::webdav);
  runTask(db().insertItem(11, other));
  sAlistUsed().set(true);
  sWebDAVUsed().set(true);
  sWebDAVUser().set(QStringLiteral("someone"));
  // Moves away from the root, so that the return to "/" after the logout is a visible change.
  pluginPathProvider().notifier().goTo(QStringLiteral("/Music"));

  runTask(service().logout());
  EXPECT_TRUE(listed(10).isEmpty());
  EXPECT_FALSE(sAlistUsed().get());
  EXPECT_EQ(sAlistUser().get(), QString());
  EXPECT_FALSE(alistUserProvider().read());
  EXPECT_FALSE(service().client());
  EXPECT_EQ(pluginPathProvider().read(), QStringLiteral("/"));
  EXPECT_TRUE(sWebDAVUsed().get());
  EXPECT_EQ(sWebDAVUser().get(), QStringLiteral("someone"));
  EXPECT_EQ(listed(11).size(), 1);
  // The logout rightly left these WebDAV values in place, so the test clears them itself.
  runTask(db().deleteCategory(11));
  sWebDAVUsed().set(false);
  sWebDAVUser().set(QString());
}

TEST_F(AlistServiceTest, AFolderListingItselfStopsAtTheDepthCap) {
  alist.selfListing = true;
  login(alist.server.url());
  runTask(service().scanItems("/"));
  // The starting folder is depth 0 and the cap itself is still listed, which makes the cap plus
  // one requests.
  EXPECT_EQ(alist.listBodies().size(), CloudDrive::kMaxDepth + 1);
  runTask(service().scanTracklistItems("/"));
  // The requests add up over both scans; the second walk stops at the same depth and doubles the
  // count.
  EXPECT_EQ(alist.listBodies().size(), 2 * (CloudDrive::kMaxDepth + 1));
}

TEST_F(AlistServiceTest, ANewScanStopsTheRunningOne) {
  alist.tree["/first"] = QJsonArray{file("one.mp3", "1"), folder("more")};
  alist.tree["/first/more"] = QJsonArray{file("two.mp3", "2")};
  alist.tree["/second"] = QJsonArray{file("three.mp3", "3")};
  login(alist.server.url());
  // Keeps the second scan's task alive after the hook returns, until it is awaited below.
  std::optional<QCoro::Task<>> second;
  // The second scan starts while the first one's listing is on its way back.
  alist.onList = [&](const QString& path) {
    // A QCoro task starts running when it is called, so the new scan is already under way here.
    // The path check keeps the request for "/second" from starting yet another scan.
    if (path == "/first") second.emplace(service().scanItems("/second"));
  };
  runTask(service().scanItems("/first"));
  ASSERT_TRUE(second);
  runTask(std::move(*second));
  QStringList paths;
  for (const QJsonObject& b : alist.listBodies()) paths << b.value("path").toString();
  // "/first/more" is never asked for, and "one.mp3" isn't stored either: the first scan gives up
  // as soon as its listing arrives.
  EXPECT_EQ(paths, (QStringList{"/first", "/second"}));
  EXPECT_EQ(urlsOf(listed(10)), (QStringList{alist.server.url() + "/d/second/three.mp3?sign=sg%2B%2F%3D%3A0"}));
}

}  // namespace
