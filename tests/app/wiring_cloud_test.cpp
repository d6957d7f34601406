// The cloud drives through the program's own wiring, as the plugin
// screens drive them: log in through plugin_service (or restore a stored
// account), browse the chosen folder, scan it into the drive's list, see it
// on the cloud page, play a track through libmpv (null output) from its
// signed link (Alist), with the account's Basic header (WebDAV, a real
// rclone server), from the download link the drive's API answers (Baidu
// netdisk, 123pan: loopback HTTPS servers shaped like their APIs), log out.
// The Aliyun and Quark drives start from a stored account, as after a
// restart: the start-up restore, a scan, a track played from the download
// link the drive names at play time.

#include "app/wiring.h"

#include "database/database_service.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "playback/play_service.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/screens/home/library_pages.h"
#include "ui/screens/tracks/track_grid.h"

#include "library/audio_files.h"
#include "sources/cloud/aliyun_service.h"
#include "sources/cloud/baidu_service.h"
#include "sources/cloud/pan123_service.h"
#include "sources/cloud/quark_service.h"
#include "sources/cloud/webdav_service.h"
#include "support/aliyun_quark_fixtures.h"
#include "support/digest_dav.h"
#include "support/drive_fixtures.h"
#include "support/http_fixture.h"
#include "support/rclone_peer.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::BaiduFixture;
using lumo::test::DigestDav;
using lumo::test::HttpFixture;
using lumo::test::Pan123Fixture;
using lumo::test::RclonePeer;
using lumo::test::runTask;
using lumo::test::waitUntil;

namespace {

constexpr int kWait = 30000;  // generous: nothing here is timed

class WiringCloudTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static QTemporaryDir settings;
    Shared::init(settings.filePath(QStringLiteral("settings.ini")));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    play_service::configurePlayer({QStringLiteral("null")});
    Typography::init();
  }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(lumo::test::makeSine(tone, 3));
    play_service::stop();
  }
  void TearDown() override { play_service::stop(); }

  static QList<Audio> listed(int category) {
    return runTask(Database::instance().selectAudios(QStringLiteral("\"category\" = ? ORDER BY \"id\""), {category}));
  }
  // The newest listing the browser would show for the kind's chosen folder.
  struct Browsing {
    explicit Browsing(PluginType type) {
      subscription = plugin_service::browseItemsProvider(type).listen(
          &context, [this](const BrowseItems& items) { latest = items; }, [this](const QString& e) { error = e; });
    }
    QObject context;
    std::optional<BrowseItems> latest;
    QString error;
    lumo::StreamSubscription subscription;
  };
  static bool plays(qint64 ms) { return play_service::player().position() > ms; }

  const App::Wiring wiring;
  QTemporaryDir dir;
  QString tone;
};

TEST_F(WiringCloudTest, WebDavLogsInBrowsesScansPlaysWithTheAccountAndLogsOut) {
  RclonePeer dav;
  dav.copy(tone, QStringLiteral("Music/晴天 #1.wav"));
  dav.write(QStringLiteral("Music/cover.jpg"), "not audio");
  ASSERT_TRUE(dav.start()) << dav.error().toStdString();

  runTask(plugin_service::loginAndWait(PluginType::webdav, dav.url(), dav.username(), dav.password(), QString()));
  ASSERT_TRUE(webdavUserProvider().read());
  ASSERT_TRUE(webdavService().client());

  Browsing browsing(PluginType::webdav);
  ASSERT_TRUE(waitUntil([&] { return browsing.latest.has_value(); }, kWait)) << browsing.error.toStdString();
  EXPECT_EQ(browsing.latest->first, (QList<Dir>{{"Music", "Music"}}));
  browsing.latest.reset();
  webdavChooseProvider().set(QStringLiteral("/Music"));
  ASSERT_TRUE(waitUntil([&] { return browsing.latest.has_value(); }, kWait)) << browsing.error.toStdString();
  EXPECT_EQ(browsing.latest->second.size(), 1);

  PluginMusicPage page(PluginType::webdav);
  runTask(plugin_service::scanItems(PluginType::webdav));
  ASSERT_TRUE(waitUntil([&] { return page.tracks()->grid()->tracks().size() == 1; }, kWait));
  EXPECT_EQ(scanItemProvider().read(), 1);
  const Audio track = page.tracks()->grid()->tracks().first();
  EXPECT_EQ(track.title, QStringLiteral("晴天 #1"));
  EXPECT_FALSE(track.url->contains(dav.password()));

  // rclone answers only with the account's header: playing proves it went.
  play_service::updatePlayList({track}, 0);
  ASSERT_TRUE(waitUntil([] { return plays(300); }, kWait)) << "the WebDAV track did not play";
  play_service::stop();

  plugin_service::logout(PluginType::webdav);
  ASSERT_TRUE(waitUntil([] { return listed(11).isEmpty(); }, kWait));
  EXPECT_FALSE(webdavUserProvider().read());
  EXPECT_FALSE(webdavService().client());
  EXPECT_FALSE(sWebDAVUsed().get());
  EXPECT_EQ(sWebDAVUser().get(), QString());
  webdavChooseProvider().set(QStringLiteral("/"));
}

TEST_F(WiringCloudTest, AlistLogsInBrowsesScansPlaysTheSignedLinkAndLogsOut) {
  const QByteArray audio = lumo::test::readAll(tone);
  const QString token = QStringLiteral("tok-1");
  HttpFixture alist;
  alist.route("/api/auth/login", [&](const HttpFixture::Request&) {
    return HttpFixture::Response::json(
        QJsonDocument(QJsonObject{{"code", 200}, {"message", "success"}, {"data", QJsonObject{{"token", token}}}}).toJson());
  });
  alist.route("/api/fs/list", [&](const HttpFixture::Request& r) {
    if (r.header("authorization") != token.toUtf8())
      return HttpFixture::Response::json(R"({"code":401,"message":"token is invalidated","data":null})");
    const QString path = QJsonDocument::fromJson(r.body).object().value("path").toString();
    QJsonArray content;
    if (path == "/" || path.isEmpty())
      content = {QJsonObject{{"name", "歌 & 曲"}, {"is_dir", true}, {"modified", "2024-01-01T00:00:00Z"}, {"sign", ""}}};
    else
      content = {QJsonObject{{"name", "晴天 #1.wav"}, {"is_dir", false}, {"size", audio.size()},
                             {"modified", "2024-01-01T00:00:00Z"}, {"sign", "s=:0"}, {"type", 3},
                             {"hash_info", QJsonValue(QJsonValue::Null)}}};
    QJsonObject data{{"content", content}, {"total", content.size()}};
    return HttpFixture::Response::json(QJsonDocument(QJsonObject{{"code", 200}, {"data", data}}).toJson());
  });
  // Alist serves a file only with its sign.
  alist.route("/d/歌 & 曲/晴天 #1.wav", [&](const HttpFixture::Request& r) {
    if (r.query.queryItemValue("sign", QUrl::FullyDecoded) != "s=:0") return HttpFixture::Response::error(401);
    return HttpFixture::Response::bytes(audio, "audio/wav");
  });

  runTask(plugin_service::loginAndWait(PluginType::alist, alist.url(), "admin", "pw", QString()));
  ASSERT_TRUE(alistUserProvider().read());

  Browsing browsing(PluginType::alist);
  ASSERT_TRUE(waitUntil([&] { return browsing.latest.has_value(); }, kWait)) << browsing.error.toStdString();
  ASSERT_EQ(browsing.latest->first.size(), 1);
  const QString folder = browsing.latest->first[0].path;
  EXPECT_EQ(folder, QStringLiteral("歌 & 曲"));
  browsing.latest.reset();
  alistChooseProvider().set(QStringLiteral("/") + folder);
  ASSERT_TRUE(waitUntil([&] { return browsing.latest.has_value(); }, kWait)) << browsing.error.toStdString();
  EXPECT_EQ(browsing.latest->second, (QList<Music>{{"晴天 #1.wav", "2024-01-01T00:00:00Z"}}));

  PluginMusicPage page(PluginType::alist);
  runTask(plugin_service::scanItems(PluginType::alist));
  ASSERT_TRUE(waitUntil([&] { return page.tracks()->grid()->tracks().size() == 1; }, kWait));
  const Audio track = page.tracks()->grid()->tracks().first();
  EXPECT_EQ(track.url, alist.url("/d/%E6%AD%8C%20%26%20%E6%9B%B2/%E6%99%B4%E5%A4%A9%20%231.wav?sign=s%3D%3A0"));

  play_service::updatePlayList({track}, 0);
  ASSERT_TRUE(waitUntil([] { return plays(300); }, kWait)) << "the Alist track did not play";
  play_service::stop();
  for (const auto& r : alist.requests()) {
    if (r.path.startsWith("/d/")) {
      EXPECT_TRUE(r.header("authorization").isEmpty()) << "the token went with the file";
    }
  }

  plugin_service::logout(PluginType::alist);
  ASSERT_TRUE(waitUntil([] { return listed(10).isEmpty(); }, kWait));
  EXPECT_FALSE(alistUserProvider().read());
  EXPECT_EQ(sAlistUser().get(), QString());
  alistChooseProvider().set(QStringLiteral("/"));
}

// The plugin page shows the account view the moment the provider holds the
// account, and its browser lists the chosen folder at once: the drive's
// client must be in use by then, or the first login reads "not logged in"
// until the page is opened again.
TEST_F(WiringCloudTest, AFirstLoginBrowsesAtOnceOnEveryDriveThatLogsInWithAForm) {
  RclonePeer dav;
  dav.copy(tone, QStringLiteral("Music/a.wav"));
  ASSERT_TRUE(dav.start()) << dav.error().toStdString();
  HttpFixture alist;
  alist.route("/api/auth/login", [](const HttpFixture::Request&) {
    return HttpFixture::Response::json(R"({"code":200,"message":"success","data":{"token":"tok-1"}})");
  });
  alist.route("/api/fs/list", [](const HttpFixture::Request& r) {
    if (r.header("authorization") != "tok-1") return HttpFixture::Response::json(R"({"code":401,"message":"no token"})");
    return HttpFixture::Response::json(
        R"({"code":200,"data":{"content":[{"name":"Music","is_dir":true,"modified":"2024-01-01T00:00:00Z","sign":""}],"total":1}})");
  });
  // Accounts of their own: the restore tests below store theirs afresh.
  Pan123Fixture pan;
  pan.useAsHost();
  pan.passport = QStringLiteral("13900000001");
  pan.tree[0] = QJsonArray{Pan123Fixture::folder(12345, QStringLiteral("歌"))};
  BaiduFixture baidu;
  baidu.useAsHosts();
  baidu.name = QStringLiteral("首次登录的用户");
  baidu.tree["/"] = QJsonArray{BaiduFixture::folder(QStringLiteral("/Music"), 1)};

  const struct {
    PluginType type;
    QString address, account, password, code;
  } cases[] = {
      {PluginType::webdav, dav.url(), dav.username(), dav.password(), {}},
      {PluginType::alist, alist.url(), QStringLiteral("admin"), QStringLiteral("pw"), {}},
      {PluginType::pan123, {}, pan.passport, pan.password, {}},
      {PluginType::baidu, {}, {}, {}, baidu.code},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.type).toStdString());
    chooseProvider(c.type).set(QStringLiteral("/"));
    // What the account view does: browse as soon as the account is there.
    QObject page;
    std::optional<Browsing> browsing;
    userProvider(c.type).watch(&page, [&](const std::optional<User>& user) {
      if (user && !browsing) browsing.emplace(c.type);
    });
    runTask(plugin_service::loginAndWait(c.type, c.address, c.account, c.password, c.code));
    ASSERT_TRUE(browsing.has_value()) << "the account was never published";
    ASSERT_TRUE(waitUntil([&] { return browsing->latest.has_value() || !browsing->error.isEmpty(); }, kWait));
    EXPECT_EQ(browsing->error, QString()) << "the first listing failed";
    EXPECT_EQ(browsing->latest.value_or(BrowseItems{}).first.size(), 1);
    browsing.reset();
    plugin_service::logout(c.type);
    ASSERT_TRUE(waitUntil([&] { return !userProvider(c.type).read(); }, kWait));
  }
}

// A server that takes Digest authentication only (lighttpd's auth.backend
// with "digest", Apache's mod_auth_digest): the login, the listing, the scan
// and the playback all answer its challenge with the one account, also
// after a restart, when the account's client has read nothing yet.
TEST_F(WiringCloudTest, ADigestOnlyWebDavServerListsAndPlaysWithTheSameAccount) {
  DigestDav dav;
  dav.files[QStringLiteral("/晴天 #1.wav")] = lumo::test::readAll(tone);
  runTask(plugin_service::loginAndWait(PluginType::webdav, dav.url(), dav.username, dav.password, QString()));
  ASSERT_TRUE(webdavUserProvider().read());

  webdavChooseProvider().set(QStringLiteral("/"));
  PluginMusicPage page(PluginType::webdav);
  runTask(plugin_service::scanItems(PluginType::webdav));
  ASSERT_TRUE(waitUntil([&] { return page.tracks()->grid()->tracks().size() == 1; }, kWait));
  const Audio track = page.tracks()->grid()->tracks().first();
  EXPECT_EQ(track.title, QStringLiteral("晴天 #1"));
  EXPECT_FALSE(track.url->contains(QStringLiteral("wo rd"))) << "the password went into the row";

  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "after a restart" : "after the login");
    if (restarted) {
      // A new client from the stored account, as the start-up restore makes it.
      runTask(webdavService().init());
      ASSERT_TRUE(webdavService().client());
    }
    dav.authorised.clear();
    play_service::updatePlayList({track}, 0);
    ASSERT_TRUE(waitUntil([] { return plays(300); }, kWait)) << "the Digest-only track did not play";
    play_service::stop();
    EXPECT_TRUE(dav.authorised.contains(QStringLiteral("GET /晴天 #1.wav"))) << dav.authorised.join(", ").toStdString();
  }

  plugin_service::logout(PluginType::webdav);
  ASSERT_TRUE(waitUntil([] { return listed(11).isEmpty() && !webdavUserProvider().read(); }, kWait));
}

// The stored account of a drive, as an earlier login left it.
User storedAccount(PluginType type, const QString& name, const QString& password, const QDateTime& expires,
                   const QString& accessToken, const std::optional<QString>& refreshToken) {
  User row;
  row.id = -1;
  row.type = toIndex(type);
  row.serverUrl = QStringLiteral("https://example.invalid");
  row.username = name;
  row.password = password;
  row.musicPath = QStringLiteral("/");
  row.lastLogin = QDateTime::currentDateTime().addDays(-40);
  row.expires = expires;
  row.accessToken = accessToken;
  row.refreshToken = refreshToken;
  return row;
}

TEST_F(WiringCloudTest, BaiduRestoresRenewsScansAndPlaysTheDownloadLinkWithItsUserAgent) {
  const QByteArray audio = lumo::test::readAll(tone);
  // The download links lie on another host, as the service's do; it
  // refuses any User-Agent but the netdisk's.
  HttpFixture cdn;
  cdn.route("/file/77", [&](const HttpFixture::Request& r) {
    if (r.header("user-agent") != "pan.baidu.com") return HttpFixture::Response::error(403);
    return HttpFixture::Response::bytes(audio, "audio/wav");
  });
  BaiduFixture baidu;
  baidu.useAsHosts();
  baidu.accessToken = QStringLiteral("at-0.secret");
  baidu.refreshToken = QStringLiteral("rt-0.secret");
  baidu.dlinkOf = [&](qint64 id) { return cdn.url(QStringLiteral("/file/%1?fid=%1&dstime=1").arg(id)); };
  baidu.tree["/Music"] = QJsonArray{BaiduFixture::file(QStringLiteral("/Music/晴天.wav"), 77, audio.size()),
                                    BaiduFixture::file(QStringLiteral("/Music/cover.jpg"), 78)};
  // Its token ran out a day ago.
  runTask(Database::instance().insertUser(storedAccount(PluginType::baidu, baidu.name, QString(),
                                                        QDateTime::currentDateTime().addDays(-1), baidu.accessToken,
                                                        baidu.refreshToken)));
  sBaiduUser().set(baidu.name);

  runTask(plugin_service::pluginInit());
  ASSERT_TRUE(waitUntil([] { return baiduUserProvider().read().has_value(); }, kWait));
  ASSERT_TRUE(baiduService().client());
  ASSERT_TRUE(waitUntil([&] { return baidu.issued == 1; }, kWait)) << "the restore did not renew the token";

  baiduChooseProvider().set(QStringLiteral("/Music"));
  PluginMusicPage page(PluginType::baidu);
  runTask(plugin_service::scanItems(PluginType::baidu));
  ASSERT_TRUE(waitUntil([&] { return page.tracks()->grid()->tracks().size() == 1; }, kWait));
  const Audio track = page.tracks()->grid()->tracks().first();
  EXPECT_EQ(track.title, QStringLiteral("晴天"));

  play_service::updatePlayList({track}, 0);
  ASSERT_TRUE(waitUntil([] { return plays(300); }, kWait)) << "the Baidu track did not play";
  play_service::stop();
  EXPECT_EQ(baidu.issued, 1);
  bool fetched = false;
  for (const auto& r : cdn.requests()) {
    EXPECT_EQ(r.header("user-agent"), "pan.baidu.com");
    EXPECT_EQ(r.query.queryItemValue(QStringLiteral("access_token")), QStringLiteral("at-1.secret"));
    fetched = true;
  }
  EXPECT_TRUE(fetched);

  plugin_service::logout(PluginType::baidu);
  ASSERT_TRUE(waitUntil([] { return listed(12).isEmpty() && !baiduUserProvider().read(); }, kWait));
  EXPECT_FALSE(baiduService().client());
  baiduChooseProvider().set(QStringLiteral("/"));
}

TEST_F(WiringCloudTest, Pan123RestoresScansAndPlaysTheAddressInsideItsDownloadLink) {
  const QByteArray audio = lumo::test::readAll(tone);
  HttpFixture cdn;
  cdn.route("/s3/a.wav", [&](const HttpFixture::Request&) { return HttpFixture::Response::bytes(audio, "audio/wav"); });
  Pan123Fixture pan;
  pan.useAsHost();
  pan.token = QStringLiteral("pan-token-0.secret");
  pan.tree[0] = QJsonArray{Pan123Fixture::folder(12345, QStringLiteral("歌")), Pan123Fixture::file(9, "x.txt", "x")};
  pan.tree[12345] = QJsonArray{Pan123Fixture::file(5, QStringLiteral("晴天.wav"), QStringLiteral("etag-5"), audio.size())};
  pan.downloadUrlOf = [&](const QJsonObject& body) {
    if (body.value("fileId").toString() != "5") return QString();
    return QStringLiteral("https://web.example/down?params=%1&is_s3=0")
        .arg(QString::fromLatin1(cdn.url(QStringLiteral("/s3/a.wav")).toUtf8().toBase64(QByteArray::Base64UrlEncoding)));
  };
  runTask(Database::instance().insertUser(storedAccount(PluginType::pan123, pan.passport, pan.password,
                                                        QDateTime::currentDateTime().addDays(1), pan.token,
                                                        std::nullopt)));
  sPan123User().set(pan.passport);

  runTask(plugin_service::pluginInit());
  ASSERT_TRUE(waitUntil([] { return pan123UserProvider().read().has_value(); }, kWait));

  Browsing browsing(PluginType::pan123);
  ASSERT_TRUE(waitUntil([&] { return browsing.latest.has_value(); }, kWait)) << browsing.error.toStdString();
  EXPECT_EQ(browsing.latest->first, (QList<Dir>{{QStringLiteral("歌"), QStringLiteral("12345")}}));
  pan123ChooseProvider().set(QStringLiteral("/12345"));

  PluginMusicPage page(PluginType::pan123);
  runTask(plugin_service::scanItems(PluginType::pan123));
  ASSERT_TRUE(waitUntil([&] { return page.tracks()->grid()->tracks().size() == 1; }, kWait));
  const Audio track = page.tracks()->grid()->tracks().first();

  play_service::updatePlayList({track}, 0);
  ASSERT_TRUE(waitUntil([] { return plays(300); }, kWait)) << "the 123pan track did not play";
  play_service::stop();
  // A valid token: no sign-in at all.
  EXPECT_EQ(pan.signIns, 0);
  EXPECT_FALSE(cdn.requests().isEmpty());
  for (const auto& r : cdn.requests()) EXPECT_TRUE(r.header("authorization").isEmpty()) << "the token went with the file";

  plugin_service::logout(PluginType::pan123);
  ASSERT_TRUE(waitUntil([] { return listed(14).isEmpty() && !pan123UserProvider().read(); }, kWait));
  EXPECT_FALSE(pan123Service().client());
  pan123ChooseProvider().set(QStringLiteral("/"));
}

TEST_F(WiringCloudTest, AStoredAliyunAccountIsRestoredScannedAndPlaysFromItsDownloadLink) {
  lumo::test::AliyunFixture drive;
  drive.add(lumo::test::AliyunFixture::folder("d1", "歌", "root"));
  drive.add(lumo::test::AliyunFixture::file("f1", "晴天.wav", "d1", "SHA1"));
  drive.contents.insert("f1", lumo::test::readAll(tone));
  // The player checks certificates against the system's authorities, which
  // do not know the loopback one: the file comes from a plain-http host.
  HttpFixture cdn;
  cdn.route("/download/f1", [&](const HttpFixture::Request&) {
    return HttpFixture::Response::bytes(drive.contents.value("f1"), "audio/wav");
  });
  drive.downloadBase = cdn.url();
  sAliyunApiHost().set(drive.server.url());
  aliyunClientIdSetting().set(drive.clientId);
  aliyunClientSecretSetting().set(drive.clientSecret);
  User stored;
  stored.id = -1;
  stored.type = toIndex(PluginType::aliyun);
  stored.serverUrl = "https://www.alipan.com";
  stored.username = drive.driveName;
  stored.password = drive.driveId;
  stored.musicPath = "/";
  stored.lastLogin = QDateTime::currentDateTime();
  stored.expires = QDateTime::currentDateTime().addDays(1);
  stored.accessToken = drive.accessToken;
  stored.refreshToken = drive.refreshToken;
  runTask(Database::instance().insertUser(stored));
  sAliyunUser().set(drive.driveName);

  runTask(plugin_service::pluginInit());
  ASSERT_TRUE(waitUntil([] { return aliyunUserProvider().read().has_value(); }, kWait));
  ASSERT_TRUE(aliyunService().client());

  PluginMusicPage page(PluginType::aliyun);
  runTask(plugin_service::scanItems(PluginType::aliyun));
  ASSERT_TRUE(waitUntil([&] { return page.tracks()->grid()->tracks().size() == 1; }, kWait));
  const Audio track = page.tracks()->grid()->tracks().first();
  EXPECT_EQ(track.url, QStringLiteral(R"({"drive_id":"%1","file_id":"f1"})").arg(drive.driveId));

  drive.server.clearRequests();
  play_service::updatePlayList({track}, 0);
  ASSERT_TRUE(waitUntil([] { return plays(300); }, kWait)) << "the Aliyun track did not play";
  play_service::stop();
  EXPECT_EQ(drive.server.requestsTo("/adrive/v1.0/openFile/getDownloadUrl").size(), 1);
  EXPECT_EQ(drive.refreshes(), 0) << "a valid token is not renewed";

  plugin_service::logout(PluginType::aliyun);
  ASSERT_TRUE(waitUntil([] { return listed(13).isEmpty(); }, kWait));
  EXPECT_FALSE(aliyunService().client());
}

TEST_F(WiringCloudTest, AStoredQuarkAccountIsRestoredScannedAndPlaysWithItsCookie) {
  lumo::test::QuarkFixture drive;
  drive.tree["0"] = {lumo::test::QuarkFixture::file("fid1", "晴天.wav")};
  drive.contents.insert("fid1", lumo::test::readAll(tone));
  // As for Aliyun, the file comes from a plain-http host, which the account
  // cookie never goes to.
  HttpFixture cdn;
  cdn.route("/file/fid1", [&](const HttpFixture::Request&) {
    return HttpFixture::Response::bytes(drive.contents.value("fid1"), "audio/wav");
  });
  drive.downloadBase = cdn.url();
  sQuarkWebHost().set(drive.server.url());
  sQuarkApiHost().set(drive.server.url());
  sQuarkDomains().set("127.0.0.1");
  User stored;
  stored.id = -1;
  stored.type = toIndex(PluginType::quark);
  stored.serverUrl = drive.server.url();
  stored.username = drive.nickname;
  stored.musicPath = "/";
  stored.lastLogin = QDateTime::currentDateTime();
  stored.accessToken = drive.cookie;
  runTask(Database::instance().insertUser(stored));
  sQuarkUser().set(drive.nickname);

  runTask(plugin_service::pluginInit());
  ASSERT_TRUE(waitUntil([] { return quarkUserProvider().read().has_value(); }, kWait));
  EXPECT_TRUE(drive.server.requests().isEmpty()) << "a restore sends nothing";

  PluginMusicPage page(PluginType::quark);
  runTask(plugin_service::scanItems(PluginType::quark));
  ASSERT_TRUE(waitUntil([&] { return page.tracks()->grid()->tracks().size() == 1; }, kWait));
  const Audio track = page.tracks()->grid()->tracks().first();
  EXPECT_EQ(track.url, "fid1");

  play_service::updatePlayList({track}, 0);
  ASSERT_TRUE(waitUntil([] { return plays(300); }, kWait)) << "the Quark track did not play";
  play_service::stop();
  ASSERT_FALSE(cdn.requests().isEmpty());
  for (const auto& r : cdn.requests()) EXPECT_TRUE(r.header("cookie").isEmpty()) << "the cookie left the drive";
  ASSERT_EQ(drive.server.requestsTo("/1/clouddrive/file/download").size(), 1);
  EXPECT_EQ(drive.server.requestsTo("/1/clouddrive/file/download")[0].header("cookie"), drive.cookie.toUtf8());

  plugin_service::logout(PluginType::quark);
  ASSERT_TRUE(waitUntil([] { return listed(15).isEmpty(); }, kWait));
  EXPECT_FALSE(quarkService().client());
}

}  // namespace
