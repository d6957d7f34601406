// The Emby and Jellyfin services against the loopback servers shaped like
// theirs and a real database file: one set of behaviours, run for both
// kinds, then what each kind does its own way.

#include "sources/media_server/media_browser_service.h"
#include "foundation/failure.h"

#include "database/database_service.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "sources/plugin_service.h"
#include "sources/source_toast.h"

#include "support/log_capture.h"
#include "support/media_browser_fixture.h"
#include "support/media_server_test.h"
#include "support/run_task.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::failureOf;
using lumo::test::HttpFixture;
using lumo::test::LogCapture;
using lumo::test::loginForm;
using lumo::test::MediaBrowserFixture;
using lumo::test::runTask;
using lumo::test::toldFailure;

namespace {

// The alias hands Case to the shared fixture, and the tests reach it as TypeParam: it supplies
// what differs between the kinds, such as settings, provider, service type and the text of the
// ids. Members of the fixture need this-> because the base class depends on that parameter.
template <typename Case>
using MediaBrowserServicesTest = lumo::test::MediaServerTest<Case>;

using Kinds = ::testing::Types<lumo::test::EmbyCase, lumo::test::JellyfinCase>;
// Each TYPED_TEST below runs once per kind; a further kind needs a Case with the same members.
TYPED_TEST_SUITE(MediaBrowserServicesTest, Kinds);

TYPED_TEST(MediaBrowserServicesTest, LoginStoresTheAccountWithoutPasswordAndLeavesTheSwitchOff) {
  // Switched off beforehand, so the later check shows that the login itself does not turn it on.
  TypeParam::used().set(false);
  this->login();
  EXPECT_TRUE(this->service().hasClient());
  EXPECT_EQ(TypeParam::user().get(), this->user);
  EXPECT_FALSE(TypeParam::used().get()) << "only the user switches a source on";
  const auto row = this->stored();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->type, toIndex(TypeParam::plugin));
  EXPECT_EQ(row->serverUrl, this->server.url());
  EXPECT_EQ(row->password, QString());
  EXPECT_EQ(row->musicPath, "/");
  EXPECT_EQ(row->expires, std::nullopt);
  // The database layer returns the token in the clear, while the loop at the end must not find it
  // in the raw files.
  EXPECT_EQ(row->accessToken, this->server.token());
  // For these kinds the column holds the ids found at login, as JSON text that a restore reads
  // back.
  EXPECT_EQ(row->refreshToken, TypeParam::ids(this->server.userId()));
  // The provider holds the stored row with its real id.
  const std::optional<User> shown = TypeParam::provider().read();
  ASSERT_TRUE(shown);
  EXPECT_GT(shown->id, 0);
  EXPECT_EQ(shown->id, row->id);
  EXPECT_EQ(*shown, *row);

  // Neither the password nor the token is readable in the database files.
  for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
    QFile f(Database::instance().filePath() + suffix);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray raw = f.readAll();
    EXPECT_FALSE(raw.contains(this->password.toUtf8())) << suffix.toStdString();
    EXPECT_FALSE(raw.contains(this->server.token().toUtf8())) << suffix.toStdString();
  }
}

TYPED_TEST(MediaBrowserServicesTest, TheSameUserTwiceKeepsOneRowAndStoresTheNewAddress) {
  this->login();
  const qint64 firstId = this->stored()->id;
  runTask(this->service().logout());
  // The second server has the same account but 2 tracks instead of 30, so the length of a list
  // tells which server answered.
  MediaBrowserFixture moved(TypeParam::flavour);
  moved.setAccount(this->user, this->password);
  moved.addGeneratedTracks(2);
  runTask(this->service().login(loginForm(moved.url(), this->user, this->password)));
  const auto row = this->stored();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->id, firstId) << "updated, not added";
  EXPECT_EQ(row->serverUrl, moved.url());
  EXPECT_EQ(row->accessToken, moved.token());
  EXPECT_EQ(TypeParam::provider().read()->serverUrl, moved.url());
  // The new client asks the new server, and so does a restored one.
  EXPECT_EQ(runTask(this->service().audios(MusicType::all)).size(), 2);
  runTask(this->service().logout());
  // Logout cleared this setting, and sourceInit() needs it to find the stored row. Setting it
  // again stands for a program start with the user signed in.
  TypeParam::user().set(this->user);
  runTask(this->service().sourceInit());
  EXPECT_EQ(runTask(this->service().audios(MusicType::all)).size(), 2);
}

// Logging out is local: client, settings and provider are emptied and the server is not told. The
// row stays, so the same user's next login updates it instead of adding another.
TYPED_TEST(MediaBrowserServicesTest, LogoutDropsTheClientAndSettingsButKeepsTheRowAndSendsNothing) {
  this->login();
  TypeParam::used().set(true);
  const qsizetype sent = this->server.http().requests().size();
  runTask(this->service().logout());
  EXPECT_FALSE(this->service().hasClient());
  EXPECT_EQ(TypeParam::user().get(), QString());
  EXPECT_FALSE(TypeParam::used().get());
  EXPECT_FALSE(TypeParam::provider().read());
  EXPECT_TRUE(this->stored());
  EXPECT_EQ(this->server.http().requests().size(), sent);
  // Without a client a list operation fails; an empty list would look like a library without
  // music.
  EXPECT_TRUE(failureOf(this->service().audios(MusicType::all)).contains("not logged in"));
  EXPECT_TRUE(failureOf(this->service().genres()).contains("not logged in"));

  // A login afterwards leaves the switch off too.
  this->login();
  EXPECT_FALSE(TypeParam::used().get());
}

TYPED_TEST(MediaBrowserServicesTest, RestoreMakesTheClientFromTheRowWithoutARequest) {
  this->login();
  runTask(this->service().logout());
  TypeParam::user().set(this->user);
  // Cleared after the login's own requests, so that the empty list below speaks for sourceInit()
  // alone.
  this->server.http().clearRequests();
  runTask(this->service().sourceInit());
  EXPECT_TRUE(this->service().hasClient());
  EXPECT_TRUE(this->server.http().requests().isEmpty());
  runTask(this->service().pluginInit());
  EXPECT_EQ(TypeParam::provider().read()->id, this->stored()->id);
  const auto tracks = runTask(this->service().audios(MusicType::all));
  EXPECT_EQ(tracks.size(), 30);
  // No login took place since the logout, so this token can only have come from the stored row.
  EXPECT_EQ(this->server.http().requests().last().header(this->server.tokenHeader()), this->server.token().toUtf8());
}

// A restore needs userId and musicId as strings. The texts tried are none at all, one that is not
// JSON, one with a number as userId, and one without musicId; each must end without a client, not
// with one that asks for wrong ids.
TYPED_TEST(MediaBrowserServicesTest, AMalformedIdsTextLeavesTheServiceWithoutAClient) {
  this->login();
  User row = *this->stored();
  for (const std::optional<QString>& ids :
       {std::optional<QString>(), std::optional<QString>("not json"), std::optional<QString>(R"({"userId":1,"musicId":""})"),
        std::optional<QString>(R"({"userId":"u"})")}) {
    // The logout drops the client left by the login above; otherwise hasClient() could report that
    // one instead of the outcome of sourceInit().
    runTask(this->service().logout());
    row.refreshToken = ids;
    runTask(Database::instance().updateUser(row));
    TypeParam::user().set(this->user);
    runTask(this->service().sourceInit());
    EXPECT_FALSE(this->service().hasClient()) << ids.value_or("none").toStdString();
  }
}

TYPED_TEST(MediaBrowserServicesTest, AFailedLoginFailsWithItsCauseAndStoresNothing) {
  TypeParam::user().set(QString());
  LogCapture log;
  EXPECT_EQ(toldFailure(this->service().login(loginForm(this->server.url(), this->user, "wrong"))),
            QStringLiteral("用户名或密码错误 (HTTP 401)"));
  EXPECT_FALSE(this->service().hasClient());
  EXPECT_FALSE(this->stored());
  EXPECT_EQ(TypeParam::user().get(), QString());
  EXPECT_FALSE(TypeParam::provider().read());
  EXPECT_TRUE(this->toasts.isEmpty()) << "the login form says it";
  EXPECT_FALSE(log.all().contains("wrong")) << "the password is never logged";

  // Nobody there: the transport's reason.
  this->toasts.clear();
  // A loopback port where nobody is expected to listen: 1, or 2 should the fixture itself have
  // been given port 1. The password is right this time, so the refused connection is the one cause
  // of the failure.
  const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(this->server.http().port() == 1 ? 2 : 1);
  EXPECT_EQ(toldFailure(this->service().login(loginForm(nowhere, this->user, this->password))),
            QStringLiteral("服务器拒绝连接"));
  EXPECT_TRUE(this->toasts.isEmpty());
  EXPECT_FALSE(this->stored());
}

// The expected counts follow from the fixture's 30 tracks: three albums, of which al-1 has 10
// tracks, one artist with 30, two genres, the second with 15, and a playlist of 5.
TYPED_TEST(MediaBrowserServicesTest, RecordsCarryTheKindAndServerLinksWithoutToken) {
  this->login();
  const int type = toIndex(TypeParam::source);
  const auto tracks = runTask(this->service().audios(MusicType::all));
  ASSERT_EQ(tracks.size(), 30);
  for (const Audio& a : tracks) {
    EXPECT_EQ(a.sourceType, type);
    ASSERT_TRUE(a.url);
    EXPECT_TRUE(a.url->startsWith(this->server.url()));
    EXPECT_FALSE(a.url->contains(this->server.token())) << a.url->toStdString();
    EXPECT_FALSE(a.url->contains("api_key"));
  }
  const auto albums = runTask(this->service().albums({}, GetDataType::normal));
  ASSERT_EQ(albums.size(), 3);
  EXPECT_EQ(albums[0].sourceType, type);
  EXPECT_EQ(albums[0].artist, QStringLiteral("周杰伦"));
  EXPECT_EQ(albums[0].artistId, "ar-1");
  const auto artists = runTask(this->service().artists({}, GetDataType::normal));
  ASSERT_EQ(artists.size(), 1);
  EXPECT_EQ(artists[0].cover, std::nullopt) << "ImageTags without Primary: no cover";
  const auto genres = runTask(this->service().genres());
  ASSERT_EQ(genres.size(), 2);
  EXPECT_EQ(genres[0].name, QStringLiteral("流行"));
  const auto playlists = runTask(this->service().playlists());
  ASSERT_EQ(playlists.size(), 1);
  EXPECT_EQ(runTask(this->service().audios(MusicType::tracklist, playlists[0].id)).size(), 5);
  EXPECT_EQ(runTask(this->service().audios(MusicType::album, QString("al-1"))).size(), 10);
  EXPECT_EQ(runTask(this->service().audios(MusicType::genre, genres[1].id)).size(), 15);
  EXPECT_EQ(runTask(this->service().audios(MusicType::artist, QString("ar-1"))).size(), 30);
  EXPECT_EQ(runTask(this->service().albums("ar-1", GetDataType::parent)).size(), 3);

  // The signed request: the link as it is, the token in a header, for this server only.
  EXPECT_FALSE(this->service().signLink(*tracks[0].url)) << "no address carries the token";
  const auto request = this->service().signRequest(*tracks[0].url);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->address, *tracks[0].url);
  EXPECT_EQ(request->headers.value(QString::fromLatin1(this->server.tokenHeader())), this->server.token());
  // The address lies on another host, so there is no signed request at all, rather than one
  // without the token.
  EXPECT_FALSE(this->service().signRequest("http://127.0.0.2:1/Audio/x/stream"));
  EXPECT_TRUE(this->service().handsOut(*tracks[0].url));
}

TYPED_TEST(MediaBrowserServicesTest, SearchesFilterOnTheClientAndSomeOperationsSendNothing) {
  this->login();
  // Album and artist search: case-sensitive on the name.
  EXPECT_EQ(runTask(this->service().albums(QStringLiteral("专辑 2"), GetDataType::search)).size(), 1);
  // No term means no filter here, so the three albums come back; for tracks, below, a missing term
  // is an error.
  EXPECT_EQ(runTask(this->service().albums({}, GetDataType::search)).size(), 3);
  EXPECT_EQ(runTask(this->service().artists(QStringLiteral("周"), GetDataType::search)).size(), 1);
  EXPECT_EQ(runTask(this->service().artists(QStringLiteral("x"), GetDataType::search)).size(), 0);
  // Track search: any case, within the first 500 of the all list.
  EXPECT_EQ(runTask(this->service().audios(MusicType::search, QString("SUNNY"))).size(), 15);
  EXPECT_EQ(runTask(this->service().audios(MusicType::search, QString("晴天"))).size(), 15);
  EXPECT_TRUE(failureOf(this->service().audios(MusicType::search)).contains("needs"));

  // Cleared so that the last check covers the calls from here on: none of them may reach the
  // server.
  this->server.http().clearRequests();
  EXPECT_TRUE(runTask(this->service().audios(MusicType::recent)).isEmpty());
  // The record is built from the id alone, with the source type set and name and cover left empty.
  const Album album = runTask(this->service().album("al-9"));
  EXPECT_EQ(album.id, "al-9");
  EXPECT_EQ(album.name, std::nullopt);
  EXPECT_EQ(album.cover, std::nullopt);
  EXPECT_EQ(album.sourceType, toIndex(TypeParam::source));
  EXPECT_EQ(runTask(this->service().artist("ar-9")).sourceType, toIndex(TypeParam::source));
  EXPECT_EQ(runTask(this->service().artistCoverById("ar-9")), "assets/audio/icon_max.png");
  EXPECT_TRUE(this->server.http().requests().isEmpty());
}

TYPED_TEST(MediaBrowserServicesTest, TrackSearchFindsNothingBeyondTheFirst500) {
  // The default tracks are replaced by 600, with the match at index 550, past the 500 that a
  // search reads.
  this->server.tracks.clear();
  this->server.addGeneratedTracks(600);
  this->server.tracks[550].name = QStringLiteral("Needle");
  this->login();
  // The term differs from the name just in letter case, which the search ignores, so the empty
  // result comes from the limit.
  EXPECT_TRUE(runTask(this->service().audios(MusicType::search, QString("needle"))).isEmpty());
  // Index 5 lies within the limit. The name changes on the server after the first search, so the
  // hit also shows that the list is read afresh.
  this->server.tracks[5].name = QStringLiteral("NEEDLE in the hay");
  EXPECT_EQ(runTask(this->service().audios(MusicType::search, QString("needle"))).size(), 1);
  EXPECT_EQ(runTask(this->service().audios(MusicType::all)).size(), 500);
}

TYPED_TEST(MediaBrowserServicesTest, AnItemThatBreaksTheShapeFailsTheWholeList) {
  this->login();
  // A case replaces the answer of one endpoint: path and body go to the fixture, call starts the
  // list operation that reads it, and name labels a failure. The service is a parameter of call
  // because its type differs per kind.
  struct Case {
    const char* name;
    QString path;
    QByteArray body;
    std::function<QCoro::Task<qsizetype>(typename TypeParam::Service&)> call;
  };
  const QString items = "/Users/" + this->server.userId() + "/Items";
  // The lists have different element types; awaiting the task and returning the size gives them
  // one type that Case can hold. The task is taken by value so that it lives in the coroutine's
  // frame. The lambda captures nothing, since captures would stay in the lambda object and not in
  // that frame.
  const auto count = [](auto task) -> QCoro::Task<qsizetype> {
    const auto list = co_await std::move(task);
    co_return list.size();
  };
  // In the first case a sound item precedes the broken one: skipping the bad item would return a
  // list of 1, where a failure is wanted.
  const QList<Case> cases{
      {"genre Id a number", "/Genres", R"({"Items":[{"Id":"g","Name":"a"},{"Id":7,"Name":"b"}]})",
       [&](auto& s) { return count(s.genres()); }},
      {"genre Name a number", "/Genres", R"({"Items":[{"Id":"g","Name":5}]})", [&](auto& s) { return count(s.genres()); }},
      {"artist Name a list", "/Artists", R"({"Items":[{"Id":"a","Name":["x"]}]})",
       [&](auto& s) { return count(s.artists({}, GetDataType::normal)); }},
      {"album ArtistItems an object", "/Items",
       R"({"Items":[{"Id":"al","Name":"n","ArtistItems":{"Name":"x"}}]})",
       [&](auto& s) { return count(s.albums("ar-1", GetDataType::parent)); }},
      {"playlist without Name", items, R"({"Items":[{"Id":"p"}]})", [&](auto& s) { return count(s.playlists()); }},
      {"html", "/Artists", "<html>proxy login</html>", [&](auto& s) { return count(s.artists({}, GetDataType::normal)); }},
  };
  for (const Case& c : cases) {
    // The handler refers to an element of cases, so that list must outlive the last request to the
    // route; it is declared outside the loop for the whole test.
    this->server.http().route(c.path, [&c](const HttpFixture::Request&) {
      return c.body.startsWith('<') ? HttpFixture::Response::text(c.body, "text/html")
                                    : HttpFixture::Response::json(c.body);
    });
    EXPECT_FALSE(failureOf(c.call(this->service())).isEmpty()) << c.name;
  }
}

// With just a movie library the Emby login still succeeds. The absent music library is stored as
// an empty musicId, and the genre request sends it as it is, giving "ParentId=" with nothing
// behind it.
TEST(EmbyServiceTest, AUserWithoutMusicLogsInAndGenresAskForAnEmptyParent) {
  // Without the shared fixture the test has to choose the test settings itself and log the global
  // service out at the end.
  lumo::test::useTestSettings();
  MediaBrowserFixture server(MediaBrowserFixture::Flavour::emby);
  server.setAccount("no-music", "pw");
  server.addGeneratedTracks(2);
  server.libraries = {{"movies", "lib-movies"}};
  runTask(embyService().login(loginForm(server.url(), "no-music", "pw")));
  ASSERT_TRUE(embyService().hasClient());
  EXPECT_EQ(runTask(Database::instance().getUser(PluginType::emby, "no-music"))->refreshToken,
            R"({"userId":")" + server.userId() + R"(","musicId":""})");
  runTask(embyService().genres());
  EXPECT_EQ(server.http().requests().last().rawTarget, "/Genres?ParentId=");
  runTask(embyService().logout());
}

// The two libraries weigh differently: without playlists the login succeeds and stores an empty
// playlistId, without music it fails and leaves no client, row, setting or provider value.
TEST(JellyfinServiceTest, PlaylistsAreOptionalButMusicIsNot) {
  lumo::test::useTestSettings();
  MediaBrowserFixture server(MediaBrowserFixture::Flavour::jellyfin);
  server.setAccount("jf-a", "pw");
  server.libraries = {{"music", "lib-music"}};
  runTask(jellyfinService().login(loginForm(server.url(), "jf-a", "pw")));
  ASSERT_TRUE(jellyfinService().hasClient());
  EXPECT_EQ(runTask(Database::instance().getUser(PluginType::jellyfin, "jf-a"))->refreshToken,
            R"({"userId":")" + server.userId() + R"(","musicId":"lib-music","playlistId":""})");
  runTask(jellyfinService().logout());

  // A second user name keeps the check for a row meaningful, since the logout of jf-a leaves that
  // user's row in the database.
  server.setAccount("jf-b", "pw");
  server.libraries = {{"playlists", "lib-playlists"}};
  EXPECT_TRUE(failureOf(jellyfinService().login(loginForm(server.url(), "jf-b", "pw"))).contains("no music library"));
  EXPECT_FALSE(jellyfinService().hasClient());
  EXPECT_FALSE(runTask(Database::instance().getUser(PluginType::jellyfin, "jf-b")));
  EXPECT_EQ(sJellyfinUser().get(), QString());
  EXPECT_FALSE(jellyfinUserProvider().read());
}

}  // namespace
