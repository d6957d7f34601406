/*
 * Tests how the plugin and source services pass work on to the right kind, using fakes in place of
 * the real media servers and cloud drives. The fixture puts a fake into the seam of each kind, and
 * the fakes write "kind.action" lines to one shared journal, so the order of calls can be compared
 * across kinds. Work that the services start detached has to be let run, with settle() or
 * waitUntil(), before its effects are checked. Users, chosen folders and the scan counter live in
 * providers outside the fixture, so SetUp clears the users and the tests that change a folder put
 * "/" back.
 */
#include "sources/plugin_service.h"
#include "database/database_service.h"
#include "sources/plugin_path.h"
#include "sources/source_service.h"

#include "support/filled_seams.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using lumo::test::runTask;

namespace {

// Records what plugin_service asks of a media-server kind.
class FakeService : public SourceService {
 public:
  FakeService(SourceType source, PluginType plugin, QStringList* journal)
      : source_(source), plugin_(plugin), journal_(journal) {}

  // `client` and `on` are independent, so a test can set up a kind that is logged in but switched
  // off, or the reverse.
  bool client = false;
  bool on = false;
  bool failRestore = false;
  QMap<QString, QString> lastForm;

  SourceType sourceType() const override { return source_; }
  PluginType pluginType() const override { return plugin_; }
  bool hasClient() const override { return client; }
  bool isSwitchedOn() const override { return on; }
  QCoro::Task<> sourceInit() override {
    note("sourceInit");
    // Thrown after the note, so the journal shows the attempt even when the restore fails.
    if (failRestore) throw SourceError("broken row");
    co_return;
  }
  QCoro::Task<> pluginInit() override {
    note("pluginInit");
    // The co_return makes this body a coroutine; without it there would be no Task to return.
    co_return;
  }
  QCoro::Task<> login(QMap<QString, QString> form) override {
    note("login");
    lastForm = form;
    co_return;
  }
  QCoro::Task<> logout() override {
    note("logout");
    co_return;
  }
  QCoro::Task<QList<Album>> albums(QString, GetDataType) override { co_return {}; }
  QCoro::Task<Album> album(QString) override { co_return {}; }
  QCoro::Task<QList<Artist>> artists(QString, GetDataType) override { co_return {}; }
  QCoro::Task<Artist> artist(QString) override { co_return {}; }
  QCoro::Task<QString> artistCoverById(QString) override { co_return {}; }
  QCoro::Task<QList<Genre>> genres() override { co_return {}; }
  QCoro::Task<QList<Playlist>> playlists() override { co_return {}; }
  QCoro::Task<QList<Audio>> audios(MusicType, std::optional<QString>, std::optional<QString>) override { co_return {}; }
  // The "&signed" suffix stands in for real credentials and shows that the link went through this
  // service. Without a client there is nothing to sign with, hence nullopt.
  std::optional<QString> signLink(const QString& link) const override {
    return client ? std::optional(link + "&signed") : std::nullopt;
  }

 private:
  // mid(11) cuts the "SourceType." prefix, leaving entries such as "emby.login".
  void note(const char* what) { journal_->append(toString(source_).mid(11) + "." + what); }
  SourceType source_;
  PluginType plugin_;
  QStringList* journal_;
};

// Records what plugin_service asks of a cloud drive, with what the shared
// state held at that moment.
class FakeDrive : public CloudDriveService {
 public:
  FakeDrive(PluginType type, QStringList* journal) : type_(type), journal_(journal) {}

  QMap<QString, QString> lastForm;
  QString scannedPath;
  std::optional<User> userAtScan;
  // -1 means that no scan has run yet; a real counter value or row count is 0 or more, so tests
  // can wait for the change.
  int counterAtScan = -1;
  int ownListAtScan = -1;

  QCoro::Task<> login(QMap<QString, QString> form) override {
    note("login");
    lastForm = form;
    co_return;
  }
  QCoro::Task<> logout() override {
    note("logout");
    co_return;
  }
  QCoro::Task<> init() override {
    note("init");
    co_return;
  }
  QCoro::Task<BrowseItems> browse(QString) override { co_return BrowseItems{}; }
  // Takes its snapshot of user and counter before the first co_await, so they are the values held
  // when the scan began.
  QCoro::Task<> scanItems(QString path) override {
    note("scan");
    scannedPath = path;
    userAtScan = userProvider(type_).read();
    counterAtScan = scanItemProvider().read();
    // A drive's list has category 10 plus its PluginType index: WebDAV has index 1, so its rows
    // are in category 11.
    auto rows = Database::instance().selectAudios(QStringLiteral("\"category\" = ?"), {10 + int(type_)});
    // Set last, after the query has ended, so a test that sees 0 or more here knows the other
    // fields are filled in too.
    ownListAtScan = int((co_await std::move(rows)).size());
  }
  QCoro::Task<> scanTracklistItems(QString path) override {
    note("tracklists " + path);
    co_return;
  }
  void stopScan() override { note("stop"); }

 private:
  void note(const QString& what) { journal_->append(toString(type_).section('.', -1) + "." + what); }
  PluginType type_;
  QStringList* journal_;
};

class PluginServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Media servers are looked up by SourceType, whose numbering differs from that of PluginType,
    // so the fake supplies its own key.
    for (FakeService* fake : {&emby, &jellyfin, &navidrome, &subsonic})
      seams.fill(source_service::serviceOf(fake->sourceType()), fake);
    for (FakeDrive* fake : {&alist, &webdav, &baidu, &aliyun, &pan123, &quark})
      seams.fill(plugin_service::driveOf(PluginType(fake - &alist)), static_cast<CloudDriveService*>(fake));
    // A user left by an earlier test would keep pluginInit from restoring anything, so the ten
    // providers start empty.
    for (PluginType t : {PluginType::alist, PluginType::webdav, PluginType::baidu, PluginType::aliyun, PluginType::pan123,
                         PluginType::quark, PluginType::jellyfin, PluginType::navidrome, PluginType::emby,
                         PluginType::subsonic})
      userProvider(t).set(std::nullopt);
  }
  // Lets the detached tasks that plugin_service starts run.
  void settle() { QCoreApplication::processEvents(); }

  // Declared before the fakes, which hold a pointer to it, so it outlives them.
  QStringList journal;
  FakeService emby{SourceType::emby, PluginType::emby, &journal};
  FakeService jellyfin{SourceType::jellyfin, PluginType::jellyfin, &journal};
  FakeService navidrome{SourceType::navidrome, PluginType::navidrome, &journal};
  FakeService subsonic{SourceType::subsonic, PluginType::subsonic, &journal};
  // In kind order: the seams are filled by index.
  FakeDrive alist{PluginType::alist, &journal}, webdav{PluginType::webdav, &journal},
      baidu{PluginType::baidu, &journal}, aliyun{PluginType::aliyun, &journal},
      pan123{PluginType::pan123, &journal}, quark{PluginType::quark, &journal};
  // Declared after the fakes and therefore destroyed first, while the pointers it was given are
  // still valid.
  lumo::test::FilledSeams seams;
};

}  // namespace

TEST_F(PluginServiceTest, CurrentServiceMapsOnlyMediaServerSourceTypes) {
  // Runs past both ends of the four media-server types, 9 to 12, so the neighbours and the
  // negative value are shown to give null.
  for (int type = -1; type <= 14; ++type) {
    SourceService* expected = type == 9 ? &jellyfin : type == 10 ? &navidrome : type == 11 ? &emby : type == 12 ? &subsonic : nullptr;
    EXPECT_EQ(source_service::currentService(type), expected) << type;
  }
}

TEST_F(PluginServiceTest, SourceServicesListsLoggedInAndSwitchedOnKindsInFixedOrder) {
  EXPECT_TRUE(source_service::sourceServices().isEmpty());
  subsonic.client = true;
  subsonic.on = true;
  emby.client = true;
  emby.on = true;
  navidrome.client = true;  // logged in, switched off
  jellyfin.on = true;       // switched on, not logged in
  // Subsonic was set up first but comes second: the order is that of the kinds, not of the logins.
  // Navidrome and Jellyfin each meet just one of the two conditions and are left out.
  EXPECT_EQ(source_service::sourceServices(), (QList<SourceService*>{&emby, &subsonic}));
  // Lookup by type ignores the switch, so records of a switched-off server still find their
  // service.
  EXPECT_EQ(source_service::currentService(10), &navidrome);
}

TEST_F(PluginServiceTest, LinksAreSignedByTheServiceOfTheRecordsSourceType) {
  navidrome.client = true;
  Audio track;
  track.sourceType = toIndex(SourceType::navidrome);
  track.url = "http://h/rest/stream.view?id=1";
  track.cover = "http://h/rest/getCoverArt.view?id=1&size=600";
  EXPECT_EQ(source_service::signedLink(track.sourceType, *track.url), "http://h/rest/stream.view?id=1&signed");
  EXPECT_EQ(source_service::signedLink(track.sourceType, *track.cover),
            "http://h/rest/getCoverArt.view?id=1&size=600&signed");
  track.sourceType = toIndex(SourceType::local);
  EXPECT_FALSE(source_service::signedLink(track.sourceType, *track.url));
  EXPECT_EQ(source_service::signedLink(12, "x"), std::nullopt);  // Subsonic is not logged in
}

TEST_F(PluginServiceTest, SourceInitRestoresEveryKindInOrderAndSurvivesAFailure) {
  // The failure is placed second of four, so the two entries after it prove that the loop carried
  // on.
  jellyfin.failRestore = true;
  runTask(plugin_service::sourceInit());
  EXPECT_EQ(journal, (QStringList{"emby.sourceInit", "jellyfin.sourceInit", "navidrome.sourceInit", "subsonic.sourceInit"}));
}

TEST_F(PluginServiceTest, PluginInitRestoresOnlyWhileNoProviderHoldsAUser) {
  runTask(plugin_service::pluginInit());
  settle();
  EXPECT_EQ(journal, (QStringList{"alist.init", "webdav.init", "baidu.init", "aliyun.init", "pan123.init",
                                  "quark.init", "emby.pluginInit", "jellyfin.pluginInit", "navidrome.pluginInit",
                                  "subsonic.pluginInit"}));

  journal.clear();
  User someone;
  someone.username = "x";
  // A user in a single provider, here Aliyun's, is enough to hold back the restore of all ten
  // kinds.
  aliyunUserProvider().set(someone);
  runTask(plugin_service::pluginInit());
  settle();
  EXPECT_TRUE(journal.isEmpty());
}

TEST_F(PluginServiceTest, LoginAndLogoutGoToTheKindsServiceWithTheFieldsUnchanged) {
  plugin_service::login(PluginType::subsonic, " http://h:4040 ", "me", "pw ", "ignored");
  plugin_service::logout(PluginType::navidrome);
  // login and logout are not awaited by the caller, so the journal is complete only after the
  // event loop has run.
  settle();
  EXPECT_EQ(journal, (QStringList{"subsonic.login", "navidrome.logout"}));
  EXPECT_EQ(subsonic.lastForm.value("url"), " http://h:4040 ");
  EXPECT_EQ(subsonic.lastForm.value("username"), "me");
  EXPECT_EQ(subsonic.lastForm.value("password"), "pw ");
}

TEST_F(PluginServiceTest, MediaServerKindsShareTheAlistChosenFolder) {
  // Compares addresses: the four kinds use the very same provider object, so choosing a folder for
  // one changes it for the others and for Alist.
  for (PluginType t : {PluginType::jellyfin, PluginType::navidrome, PluginType::emby, PluginType::subsonic})
    EXPECT_EQ(&chooseProvider(t), &alistChooseProvider());
  EXPECT_EQ(&chooseProvider(PluginType::quark), &quarkChooseProvider());
  // Relies on the scan test below setting WebDAV's folder back to "/".
  EXPECT_EQ(chooseProvider(PluginType::webdav).read(), "/");
  EXPECT_EQ(&userProvider(PluginType::subsonic), &subsonicUserProvider());
}

// The login form's four fields by kind, untrimmed; the pasted code reaches
// only the kinds that take one.
TEST_F(PluginServiceTest, CloudLoginsGetTheirKindsFields) {
  // The stray spaces differ from field to field, so both a trim and a mix-up of two fields would
  // show.
  const QString url = " http://h/ ", account = " me", password = "pw ", code = " c0de ";
  const struct {
    PluginType type;
    FakeDrive* drive;
    QMap<QString, QString> form;
  } cases[] = {
      {PluginType::alist, &alist, {{"url", url}, {"username", account}, {"password", password}}},
      {PluginType::webdav, &webdav, {{"url", url}, {"username", account}, {"password", password}}},
      {PluginType::baidu, &baidu, {{"code", code}}},
      {PluginType::aliyun, &aliyun, {{"code", code}}},
      {PluginType::pan123, &pan123, {{"username", account}, {"password", password}}},
      {PluginType::quark, &quark, {{"Cookie", code}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.type).toStdString());
    runTask(plugin_service::loginAndWait(c.type, url, account, password, code));
    // Comparing the whole map also rejects extra fields: Baidu must get `code` and no url,
    // username or password.
    EXPECT_EQ(c.drive->lastForm, c.form);
    // Cleared between the awaited and the detached login, so the second check cannot pass on the
    // form left by the first.
    c.drive->lastForm.clear();
    plugin_service::login(c.type, url, account, password, code);
    settle();
    EXPECT_EQ(c.drive->lastForm, c.form);
  }
  plugin_service::logout(PluginType::quark);
  settle();
  EXPECT_EQ(journal.last(), "quark.logout");
}

// Stop the running scan, reset the counter, empty the drive's list (waited
// for), put the chosen folder into the user in memory, then start the scan.
TEST_F(PluginServiceTest, ScanItemsEmptiesTheListBeforeTheScanStarts) {
  Audio old;
  old.title = QStringLiteral("old");
  old.hash = 5;
  // Category 11 is WebDAV's own list, the one the fake counts when its scan starts.
  runTask(Database::instance().insertItem(11, old));
  User user;
  user.id = 3;
  user.username = "me";
  user.musicPath = "/";
  webdavUserProvider().set(user);
  webdavChooseProvider().set(QStringLiteral("/Music/Pop"));
  // A value other than 0, so that reading 0 at the scan proves the reset.
  scanItemProvider().notifier().set(9);

  runTask(plugin_service::scanItems(PluginType::webdav));
  // scanItems ends without waiting for the scan it starts, so the test waits until the fake has
  // stored its row count.
  ASSERT_TRUE(lumo::test::waitUntil([&] { return webdav.ownListAtScan >= 0; }));
  EXPECT_EQ(journal, (QStringList{"webdav.stop", "webdav.scan"}));
  EXPECT_EQ(webdav.scannedPath, "/Music/Pop");
  EXPECT_EQ(webdav.counterAtScan, 0);
  EXPECT_EQ(webdav.ownListAtScan, 0);
  ASSERT_TRUE(webdav.userAtScan);
  // The folder came from the chooser, replacing the "/" set above, while the id checked next shows
  // that the rest of the user was kept.
  EXPECT_EQ(webdav.userAtScan->musicPath, "/Music/Pop");
  EXPECT_EQ(webdav.userAtScan->id, 3);
  // In memory only: no row was written.
  EXPECT_FALSE(runTask(Database::instance().getUser(PluginType::webdav, "me")));

  // A second scan stops the running one first.
  journal.clear();
  // Back to -1, or the wait below would end at once on the 0 of the first scan.
  webdav.ownListAtScan = -1;
  runTask(plugin_service::scanItems(PluginType::webdav));
  // The detached scan reads the database: let it end before the fake goes.
  ASSERT_TRUE(lumo::test::waitUntil([&] { return webdav.ownListAtScan >= 0; }));
  EXPECT_EQ(journal, (QStringList{"webdav.stop", "webdav.scan"}));
  webdavChooseProvider().set(QStringLiteral("/"));
}

TEST_F(PluginServiceTest, TrackListScansStartFromTheChosenFolder) {
  alistChooseProvider().set(QStringLiteral("/A"));
  runTask(plugin_service::scanTracklistItems(PluginType::alist));
  runTask(plugin_service::scanTracklistItems(PluginType::navidrome));  // no drive: nothing
  EXPECT_EQ(journal, QStringList{"alist.tracklists /A"});
  // The media-server kinds share this provider, so a leftover "/A" would reach them as well.
  alistChooseProvider().set(QStringLiteral("/"));
}
