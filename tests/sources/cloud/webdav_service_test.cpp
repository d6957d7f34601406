// The WebDAV drive against Debian's rclone serving WebDAV (and, for a server
// that sends no eTags, a loopback fixture), with a real database file.

#include "sources/cloud/webdav_service.h"

#include "database/database_service.h"
#include "database/track_identity.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "playback/play_sources.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "support/http_fixture.h"
#include "support/log_capture.h"
#include "support/rclone_peer.h"
#include "support/digest_dav.h"
#include "support/drive_service_test.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::HttpFixture;
using lumo::test::LogCapture;
using lumo::test::RclonePeer;
using lumo::test::runTask;

namespace {

// Distinct bytes per name, so rclone's MD5 eTags differ unless meant to match.
QByteArray bytesOf(const QString& name) { return "bytes of " + name.toUtf8(); }

// The peer is a member, so a test starts with a server of its own that is not yet running. The
// tests share one order: serve() writes the files, dav.start() opens the address, login() stores
// the account, and then the service browses, scans, resolves or restores.
class WebDavServiceTest : public lumo::test::DriveServiceTest<WebDavService, webdavService, SourceType::webdav> {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so without rclone the base class prepares nothing and the
    // test body does not run.
    if (!RclonePeer::available()) GTEST_SKIP() << "rclone is not installed (Debian package rclone)";
    DriveServiceTest::SetUp();
  }

  void serve(const QStringList& files) {
    // The content comes from the last path segment: "Music/Pop/p1.ogg" holds "bytes of p1.ogg".
    // Two files of one name in different folders would therefore have equal bytes.
    for (const QString& f : files) dav.write(f, bytesOf(f.section('/', -1)));
  }
  // Address and password are parameters so that a test can make one of them wrong. A failed login
  // comes out of runTask as the exception it threw.
  void login(const QString& url, const QString& password) {
    runTask(service().login({{"url", url}, {"username", dav.username()}, {"password", password}}));
  }
  // The url of a scanned track is JSON text with the address under "url" and the account under
  // "headers". A track without a url gives an empty object, so lookups in it return undefined
  // values instead of failing.
  static QJsonObject stored(const Audio& a) { return QJsonDocument::fromJson(a.url.value_or(QString()).toUtf8()).object(); }

  RclonePeer dav;
};

// The login reads the root folder before it keeps anything: a wrong
// password, or an address where no WebDAV server answers, fails the login
// with its cause, and no account, setting or client is left behind.
TEST_F(WebDavServiceTest, AWrongPasswordOrAddressIsRefusedAtLoginAndNothingIsStored) {
  serve({"a.mp3"});
  ASSERT_TRUE(dav.start()) << dav.error().toStdString();
  HttpFixture notDav;  // answers everything with 501, as a plain web server may a PROPFIND
  notDav.fallback([](const HttpFixture::Request&) { return HttpFixture::Response::error(501); });
  const struct {
    QString url, password, reason;
  } cases[] = {
      {dav.url(), QStringLiteral("wrong"), QStringLiteral("用户名或密码错误 (HTTP 401)")},
      {notDav.url(), dav.password(), QStringLiteral("服务器不支持此请求 (HTTP 501)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    try {
      login(c.url, c.password);
      FAIL() << "the login should fail";
    } catch (const webdav::WebDavError& e) {
      EXPECT_EQ(failure::reason(e), c.reason);
      EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("wrong")));
    }
    // An account shows in the provider, the setting, the database row and the client, so a login
    // that fills one of them before the server has accepted it is caught here.
    EXPECT_FALSE(webdavUserProvider().read());
    EXPECT_EQ(sWebDAVUser().get(), QString());
    EXPECT_FALSE(runTask(db().getUser(PluginType::webdav, dav.username())));
    EXPECT_FALSE(service().client());
    EXPECT_FALSE(webdavService().client());
  }
}

// A folder entry carries just its name, which path.go() appends to the current location, while a
// track carries its full path from the root: from "/", "Music" leads to "/Music", "Pop" to
// "/Music/Pop", and the track there is "/Music/Pop/p1.ogg". The picture and the text file must not
// show up.
TEST_F(WebDavServiceTest, TheBrowserWalksRootMusicAndPopByEntryNames) {
  serve({"top.mp3", "Music/m.flac", "Music/Pop/p1.ogg", "Music/Pop/cover.jpg", "Music/Pop/notes.txt"});
  ASSERT_TRUE(dav.start()) << dav.error().toStdString();
  login(dav.url(), dav.password());
  PluginPath& path = pluginPathProvider().notifier();
  // The path belongs to a provider shared beyond this test, so the walk sets its own start and
  // calls init() at the end.
  path.goTo(QStringLiteral("/"));
  BrowseItems root = runTask(service().browse(path.currentLocation()));
  EXPECT_EQ(root.first, (QList<Dir>{{"Music", "Music"}}));
  EXPECT_EQ(root.second, (QList<Music>{{"top.mp3", "/top.mp3"}}));
  path.go(root.first[0].path);
  ASSERT_EQ(path.currentLocation(), QStringLiteral("/Music"));
  BrowseItems music = runTask(service().browse(path.currentLocation()));
  EXPECT_EQ(music.first, (QList<Dir>{{"Pop", "Pop"}}));
  EXPECT_EQ(music.second, (QList<Music>{{"m.flac", "/Music/m.flac"}}));
  path.go(music.first[0].path);
  BrowseItems pop = runTask(service().browse(path.currentLocation()));
  EXPECT_TRUE(pop.first.isEmpty());
  EXPECT_EQ(pop.second, (QList<Music>{{"p1.ogg", "/Music/Pop/p1.ogg"}}));
  path.init();
}

TEST_F(WebDavServiceTest, ScansStoreAudioFilesByAddressWithoutThePassword) {
  // These characters mean something in an address or lie outside ASCII: a bare # would begin the
  // fragment and a bare % an escape.
  const QString odd = QStringLiteral("R&B 'live' #1 100% 周杰伦.mp3");
  // The last ending decides what is audio, so song.mp3.txt is left out although ".mp3" stands in
  // its name.
  serve({"Music/" + odd, "Music/cover.jpg", "Music/readme", "Music/song.mp3.txt", "Music/Sub Dir/b.flac"});
  dav.write("Music/Sub Dir/copy.flac", bytesOf("b.flac"));  // the bytes of b.flac: the same eTag
  ASSERT_TRUE(dav.start(QStringLiteral("/dav/"))) << dav.error().toStdString();
  LogCapture log;
  login(dav.url(), dav.password());
  scanItemProvider().notifier().reset();
  runTask(service().scanItems(QStringLiteral("/")));
  // Without this check the next one would also pass on a log that caught nothing.
  EXPECT_FALSE(log.all().isEmpty());
  EXPECT_FALSE(log.all().contains(dav.password()));

  // The counter counts the audio files met, the table distinct contents: the odd name, b.flac and
  // copy.flac make 3, but copy.flac shares the eTag of b.flac and gets no row, which leaves 2.
  EXPECT_EQ(scanItemProvider().read(), 3);
  const auto tracks = listed(11);
  ASSERT_EQ(tracks.size(), 2);
  const QString base = dav.url();
  ASSERT_TRUE(base.endsWith("/dav/"));
  // Path segments are percent-encoded: & becomes %26, a space %20, # %23, % %25, and 周 its three
  // UTF-8 bytes %E5%91%A8, while the slashes between segments stay.
  EXPECT_EQ(stored(tracks[0]).value("url").toString(),
            base + "Music/R%26B%20%27live%27%20%231%20100%25%20%E5%91%A8%E6%9D%B0%E4%BC%A6.mp3");
  EXPECT_EQ(stored(tracks[1]).value("url").toString(), base + "Music/Sub%20Dir/b.flac");
  for (const Audio& a : tracks) {
    EXPECT_FALSE(a.url->contains(dav.password()));
    EXPECT_FALSE(a.url->contains("password"));
    // The whole object is compared, so an extra key, such as a password under another name, would
    // fail.
    EXPECT_EQ(stored(a).value("headers").toObject(),
              (QJsonObject{{"url", base}, {"username", dav.username()}}));
    EXPECT_EQ(a.sourceType, toIndex(SourceType::webdav));
  }
  EXPECT_EQ(tracks[0].title, odd.left(odd.size() - 4));
}

TEST_F(WebDavServiceTest, APlayedTrackGetsTheBasicHeaderOfTheAccountOnItsServerOnly) {
  serve({"Music/a b.mp3"});
  ASSERT_TRUE(dav.start()) << dav.error().toStdString();
  login(dav.url(), dav.password());
  runTask(service().scanItems(QStringLiteral("/")));
  const auto tracks = listed(11);
  ASSERT_EQ(tracks.size(), 1);

  // The stored text holds no password, so the header has to be built from the signed-in account.
  const source::MediaSource media = runTask(play_sources::resolve(tracks[0].sourceType, *tracks[0].url, tracks[0].hash.value_or(0)));
  ASSERT_TRUE(media.headers);
  ASSERT_EQ(media.headers->size(), 1);
  const QString header = media.headers->value("Authorization");
  ASSERT_TRUE(header.startsWith("Basic "));
  // Six characters, "Basic ", precede the Base64 part, which decodes to user:password in UTF-8.
  EXPECT_EQ(QByteArray::fromBase64(header.mid(6).toLatin1()), (dav.username() + ":" + dav.password()).toUtf8());
  QNetworkAccessManager network;
  QNetworkRequest request{QUrl(media.address)};
  request.setRawHeader("Authorization", header.toLatin1());
  // Declared after the manager, the reply is destroyed first; the other way round the manager
  // would delete its child reply and the pointer would delete it again.
  std::unique_ptr<QNetworkReply> reply(network.get(request));
  ASSERT_TRUE(lumo::test::waitUntil([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  EXPECT_EQ(reply->readAll(), bytesOf("a b.mp3"));

  // A stored address on another host is never sent the account's header.
  HttpFixture elsewhere;
  // Just the address changes. The "headers" part still names the account's own server, so a
  // resolver that went by that part alone would send the header to the wrong host.
  QJsonObject moved = stored(tracks[0]);
  moved.insert("url", elsewhere.url("/Music/a%20b.mp3"));
  const QString text = QString::fromUtf8(QJsonDocument(moved).toJson(QJsonDocument::Compact));
  EXPECT_THROW(runTask(play_sources::resolve(toIndex(SourceType::webdav), text, 1)), std::exception);
  EXPECT_TRUE(elsewhere.requests().isEmpty());

  // Logout takes the account from the player.
  runTask(service().logout());
  EXPECT_FALSE(webdavService().client());
}

// A folder that directly holds audio becomes a list, and its name ends at the dot: "Live.2019"
// gives "Live". Music holds nothing but subfolders and gets no list.
TEST_F(WebDavServiceTest, TrackListsAreNamedWebDavAtTheRootAndByFolderBelow) {
  serve({"r.mp3", "Music/Live.2019/l.flac", "Music/Pop/p.ogg"});
  ASSERT_TRUE(dav.start()) << dav.error().toStdString();
  login(dav.url(), dav.password());
  runTask(service().scanTracklistItems(QStringLiteral("/")));
  QMap<QString, int> lists;
  for (const Category& c : runTask(db().getCategorys()))
    lists[c.name.value_or(QString())] = runTask(db().selectAudios(QStringLiteral("\"category\" = ?"), {c.id})).size();
  EXPECT_EQ(lists.value("WebDAV"), 1);
  EXPECT_EQ(lists.value("Live"), 1);
  EXPECT_EQ(lists.value("Pop"), 1);
  EXPECT_FALSE(lists.contains("Music"));
  for (const QString& name : lists.keys()) runTask(db().deleteCategoryByName(name));
}

TEST_F(WebDavServiceTest, RestoreRebuildsTheClientAndTheAccountOfThePlayer) {
  serve({"a.mp3"});
  ASSERT_TRUE(dav.start()) << dav.error().toStdString();
  login(dav.url(), dav.password());
  const auto before = webdavUserProvider().read();
  // Nothing logs out here: the provider alone is emptied, and init() has to fill it again from
  // what the login stored.
  webdavUserProvider().set(std::nullopt);
  runTask(service().init());
  EXPECT_EQ(webdavUserProvider().read(), before);
  ASSERT_TRUE(service().client());
  EXPECT_EQ(service().client()->password(), dav.password());
  // A null path lists the root, where a.mp3 is the one track.
  EXPECT_EQ(runTask(service().browse(QString())).second.size(), 1);
}

// A Digest challenge is answered once with the account; a refusal ends the
// read with the 401 instead of asking again.
TEST(WebDavDigest, TheChallengeIsAnsweredOnceAndARefusalFails) {
  HttpFixture server;
  // The route refuses an answered challenge too, so a client that tried again on each 401 would go
  // on without end.
  server.route("/", [](const HttpFixture::Request&) {
    HttpFixture::Response refused = HttpFixture::Response::error(401);
    refused.reason = "Unauthorized";
    refused.headers.append(qMakePair(QByteArray("WWW-Authenticate"),
                                     QByteArray(R"(Digest realm="dav", nonce="abc123", qop="auth", algorithm=MD5)")));
    return refused;
  });
  webdav::WebDavClient client(server.url(), QStringLiteral("u"), QStringLiteral("p"));
  try {
    runTask(client.readDir(QStringLiteral("/")));
    FAIL() << "the read should fail";
  } catch (const webdav::WebDavError& e) {
    EXPECT_EQ(e.status(), 401);
  }
  // Asked, asked again to be answered, answered: then no more.
  ASSERT_EQ(server.requests().size(), 3);
  EXPECT_TRUE(server.requests()[0].header("authorization").isEmpty());
  EXPECT_TRUE(server.requests()[1].header("authorization").isEmpty());
  const QByteArray answer = server.requests()[2].header("authorization");
  EXPECT_TRUE(answer.startsWith("Digest ")) << answer.toStdString();
  EXPECT_TRUE(answer.contains("username=\"u\"")) << answer.toStdString();
  EXPECT_TRUE(answer.contains("nonce=\"abc123\"")) << answer.toStdString();
}

// Two clients of one account at once (the signed-in drive, and its
// connection being tested with another password): each read is answered
// with its own client's password, and a Digest login one of them made is
// not lent to the other.
TEST(WebDavDigest, TwoClientsOfOneAccountEachReadWithTheirOwnPassword) {
  lumo::test::DigestDav dav;
  dav.files[QStringLiteral("/晴天.wav")] = QByteArray(16, 'a');
  webdav::WebDavClient wrong(dav.url(), dav.username, QStringLiteral("not the password"));
  webdav::WebDavClient right(dav.url(), dav.username, dav.password);
  // The order matters: the first read puts a working Digest login in place, the wrong client would
  // succeed if it were lent that login, and the last read would fail if the wrong password had
  // replaced it.
  EXPECT_EQ(runTask(right.readDir(QStringLiteral("/"))).size(), 1);
  EXPECT_THROW(runTask(wrong.readDir(QStringLiteral("/"))), webdav::WebDavError);
  EXPECT_EQ(runTask(right.readDir(QStringLiteral("/"))).size(), 1);
  EXPECT_EQ(dav.authorised, (QStringList{QStringLiteral("PROPFIND /"), QStringLiteral("PROPFIND /")}));
}

// A server without eTags (rclone always sends them): each file keeps its own identity.
TEST(WebDavWithoutETags, FilesAreKeyedByTheirAddress) {
  HttpFixture server;
  // The answer lists the root itself as a collection, one.mp3 by its path and a second file by a
  // full address on another host, none of them with an eTag.
  server.route("/", [](const HttpFixture::Request& r) {
    if (r.method != "PROPFIND") return HttpFixture::Response::error(405);
    HttpFixture::Response answer = HttpFixture::Response::text(
        R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:">
<D:response><D:href>/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>
<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
<D:response><D:href>/one.mp3</D:href><D:propstat><D:prop><D:resourcetype/><D:getcontentlength>3</D:getcontentlength></D:prop>
<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
<D:response><D:href>http://elsewhere.invalid/two%20%23.mp3</D:href><D:propstat><D:prop><D:resourcetype/></D:prop>
<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
</D:multistatus>)",
        "application/xml; charset=utf-8");
    answer.status = 207;
    answer.reason = "Multi-Status";
    return answer;
  });
  runTask(webdavService().login({{"url", server.url()}, {"username", "u"}, {"password", "p"}}));
  // This test has no fixture, so tracks that earlier tests left in category 11 are removed before
  // the scan; they would be counted below.
  runTask(Database::instance().deleteCategory(11));
  runTask(webdavService().scanItems(QStringLiteral("/")));
  const auto tracks = runTask(Database::instance().selectAudios(QStringLiteral("\"category\" = 11 ORDER BY \"id\"")));
  ASSERT_EQ(tracks.size(), 2);
  EXPECT_EQ(tracks[0].hash, stringHash(server.url("/one.mp3")));
  // Just the path of the foreign address is kept and joined to the account's own server. Its
  // escapes stay as sent: %20%23 is not encoded a second time.
  EXPECT_EQ(tracks[1].hash, stringHash(server.url("/two%20%23.mp3")));
  // A scan that took the root's own entry for a subfolder would ask again and push this count
  // above 2.
  ASSERT_EQ(server.requests().size(), 2) << "the login's read of the root, the scan's";
  EXPECT_EQ(server.requests()[1].header("depth"), "1");
  runTask(webdavService().logout());
}

}  // namespace
