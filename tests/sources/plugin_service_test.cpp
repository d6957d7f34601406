#include "sources/plugin_service.h"
#include "sources/source_service.h"

#include "support/filled_seams.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using lumo::test::runTask;

namespace {

// Records what plugin_service asks of a media-server kind.
class FakeService : public SourceService {
 public:
  FakeService(SourceType source, PluginType plugin, QStringList* journal)
      : source_(source), plugin_(plugin), journal_(journal) {}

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
    if (failRestore) throw SourceError("broken row");
    co_return;
  }
  QCoro::Task<> pluginInit() override {
    note("pluginInit");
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
  std::optional<QString> signLink(const QString& link) const override {
    return client ? std::optional(link + "&signed") : std::nullopt;
  }

 private:
  void note(const char* what) { journal_->append(toString(source_).mid(11) + "." + what); }
  SourceType source_;
  PluginType plugin_;
  QStringList* journal_;
};

class PluginServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (FakeService* fake : {&emby, &jellyfin, &navidrome, &subsonic})
      seams.fill(source_service::serviceOf(fake->sourceType()), fake);
    for (PluginType t : {PluginType::alist, PluginType::webdav, PluginType::baidu, PluginType::aliyun, PluginType::pan123,
                         PluginType::quark, PluginType::jellyfin, PluginType::navidrome, PluginType::emby,
                         PluginType::subsonic})
      userProvider(t).set(std::nullopt);
  }
  // Lets the detached tasks that plugin_service starts run.
  void settle() { QCoreApplication::processEvents(); }

  QStringList journal;
  FakeService emby{SourceType::emby, PluginType::emby, &journal};
  FakeService jellyfin{SourceType::jellyfin, PluginType::jellyfin, &journal};
  FakeService navidrome{SourceType::navidrome, PluginType::navidrome, &journal};
  FakeService subsonic{SourceType::subsonic, PluginType::subsonic, &journal};
  lumo::test::FilledSeams seams;
};

}  // namespace

TEST_F(PluginServiceTest, CurrentServiceMapsOnlyMediaServerSourceTypes) {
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
  EXPECT_EQ(source_service::sourceServices(), (QList<SourceService*>{&emby, &subsonic}));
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
  jellyfin.failRestore = true;
  runTask(plugin_service::sourceInit());
  EXPECT_EQ(journal, (QStringList{"emby.sourceInit", "jellyfin.sourceInit", "navidrome.sourceInit", "subsonic.sourceInit"}));
}

TEST_F(PluginServiceTest, PluginInitRestoresOnlyWhileNoProviderHoldsAUser) {
  runTask(plugin_service::pluginInit());
  settle();
  EXPECT_EQ(journal, (QStringList{"emby.pluginInit", "jellyfin.pluginInit", "navidrome.pluginInit", "subsonic.pluginInit"}));

  journal.clear();
  User someone;
  someone.username = "x";
  aliyunUserProvider().set(someone);
  runTask(plugin_service::pluginInit());
  settle();
  EXPECT_TRUE(journal.isEmpty());
}

TEST_F(PluginServiceTest, LoginAndLogoutGoToTheKindsServiceWithTheFieldsUnchanged) {
  plugin_service::login(PluginType::subsonic, " http://h:4040 ", "me", "pw ", "ignored");
  plugin_service::logout(PluginType::navidrome);
  settle();
  EXPECT_EQ(journal, (QStringList{"subsonic.login", "navidrome.logout"}));
  EXPECT_EQ(subsonic.lastForm.value("url"), " http://h:4040 ");
  EXPECT_EQ(subsonic.lastForm.value("username"), "me");
  EXPECT_EQ(subsonic.lastForm.value("password"), "pw ");
}

TEST_F(PluginServiceTest, MediaServerKindsShareTheAlistChosenFolder) {
  for (PluginType t : {PluginType::jellyfin, PluginType::navidrome, PluginType::emby, PluginType::subsonic})
    EXPECT_EQ(&chooseProvider(t), &alistChooseProvider());
  EXPECT_EQ(&chooseProvider(PluginType::quark), &quarkChooseProvider());
  EXPECT_EQ(chooseProvider(PluginType::webdav).read(), "/");
  EXPECT_EQ(&userProvider(PluginType::subsonic), &subsonicUserProvider());
}
