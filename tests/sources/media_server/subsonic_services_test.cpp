// The Navidrome and Subsonic services against the loopback Subsonic server
// and a real database file: one set of behaviours, run for both kinds.

#include "sources/media_server/subsonic_family_service.h"
#include "foundation/failure.h"

#include "foundation/log.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "database/database_service.h"
#include "sources/plugin_service.h"
#include "database/track_identity.h"
#include "support/log_capture.h"
#include "support/media_server_test.h"
#include "support/run_task.h"
#include "support/subsonic_fixture.h"
#include "support/temp_home.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::HttpFixture;
using lumo::test::LogCapture;
using lumo::test::loginForm;
using lumo::test::runTask;
using lumo::test::SubsonicFixture;
using lumo::test::toldFailure;

namespace {

// These tests run one set of behaviours twice, once with the Navidrome traits and once with the
// Subsonic ones. A test shapes the loopback server's songs, playlists or answers, logs in through
// the service, and drives the returned coroutines to their end with runTask. It then compares what
// the service returned with the requests the server recorded and with three places of state: the
// settings, the user provider and the database row. Since login itself sends requests, tests that
// count requests clear the record or look at one endpoint.
template <typename Case>
using SubsonicServicesTest = lumo::test::MediaServerTest<Case>;

using Kinds = ::testing::Types<lumo::test::NavidromeCase, lumo::test::SubsonicCase>;
// The fixture is a base class that depends on the type parameter, so test bodies must reach its
// members through this->; a bare name would not be looked up there.
TYPED_TEST_SUITE(SubsonicServicesTest, Kinds);

TYPED_TEST(SubsonicServicesTest, AcceptedLoginStoresTheAccountAndFillsTheProviderButDoesNotSwitchOn) {
  this->login();
  EXPECT_TRUE(this->service().hasClient());
  EXPECT_EQ(TypeParam::user().get(), this->user);
  // Logging in and switching the source on are separate steps: the account is stored and shown,
  // but the used flag stays false until something else sets it.
  EXPECT_FALSE(TypeParam::used().get());
  const std::optional<User> shown = TypeParam::provider().read();
  ASSERT_TRUE(shown);
  EXPECT_GT(shown->id, 0);
  EXPECT_EQ(shown->type, toIndex(TypeParam::plugin));
  EXPECT_EQ(shown->serverUrl, this->server.url());
  EXPECT_EQ(shown->password, this->password);
  EXPECT_EQ(shown->musicPath, "/");
  // The row is read back from the database because the provider could hold a correct user that was
  // never written. Equal ids tie the two together.
  const auto stored = runTask(Database::instance().getUser(TypeParam::plugin, this->user));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->id, shown->id);
  EXPECT_EQ(stored->password, this->password);

  // The ping carried the salted token.
  const auto ping = this->server.requestsOf("ping");
  ASSERT_EQ(ping.size(), 1);
  // The token is the MD5 of password followed by salt, so the salt has to be fully decoded first;
  // a percent-escape left in it would change the hash.
  const QString salt = ping[0].query.queryItemValue("s", QUrl::FullyDecoded);
  EXPECT_EQ(ping[0].query.queryItemValue("t"),
            QCryptographicHash::hash((this->password + salt).toUtf8(), QCryptographicHash::Md5).toHex());

  // The password is not readable in the database files.
  for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
    // SQLite may keep a freshly written row in its write-ahead log until a checkpoint, so
    // searching the main file alone could miss a plain password. A suffix without a file is
    // skipped.
    QFile f(Database::instance().filePath() + suffix);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray raw = f.readAll();
    EXPECT_FALSE(raw.contains(this->password.toUtf8())) << suffix.toStdString();
  }
}

TYPED_TEST(SubsonicServicesTest, RefusedLoginFailsWithAWrongPasswordAndKeepsTheEarlierLogin) {
  this->login();
  // The client is kept to compare identity later: a refused login must leave the very same client
  // in place, not build an equal one.
  const auto before = this->service().client();
  const auto providerBefore = TypeParam::provider().read();
  EXPECT_EQ(toldFailure(this->service().login(loginForm(this->server.url(), this->user, "wrong"))),
            QStringLiteral("用户名或密码错误"));
  EXPECT_TRUE(this->toasts.isEmpty()) << "the login form says it";
  EXPECT_EQ(this->service().client(), before);
  EXPECT_EQ(TypeParam::user().get(), this->user);
  EXPECT_EQ(TypeParam::provider().read(), providerBefore);
}

// The code tells a wrong password, an old client and a server without token
// login apart; the token and the salt never reach the log.
TYPED_TEST(SubsonicServicesTest, RefusedLoginLogsTheServersCodeAndMessageButNoSecret) {
  // Each case pairs an error code with the message the server sends beside it. Both must show up
  // in the log, because the code is what tells the causes apart.
  const struct {
    int code;
    const char* message;
  } cases[] = {{40, "Wrong username or password"}, {20, "Client must upgrade"}, {41, "Token authentication not supported"}};
  for (const auto& c : cases) {
    this->server.override("ping", [&](const HttpFixture::Request&) {
      return HttpFixture::Response::json(
          this->server.envelope({{"error", QJsonObject{{"code", c.code}, {"message", c.message}}}}, false));
    });
    // A new capture for each case keeps an earlier case's lines from satisfying this one's check.
    LogCapture log;
    EXPECT_FALSE(toldFailure(this->service().login(loginForm(this->server.url(), this->user, this->password))).isEmpty());
    EXPECT_FALSE(this->service().hasClient());
    const QString all = log.all();
    EXPECT_TRUE(all.contains(QStringLiteral("error %1: %2").arg(c.code).arg(QLatin1String(c.message)))) << all.toStdString();
    // The server keeps the pings of the earlier cases too, so the last one is the ping whose token
    // and salt belong to this log.
    const auto ping = this->server.requestsOf("ping").last();
    EXPECT_FALSE(all.contains(ping.query.queryItemValue("t"))) << all.toStdString();
    // The salt is searched for together with its parameter name, so that the same characters
    // elsewhere in the log do not count as a leak.
    EXPECT_FALSE(all.contains("s=" + ping.query.queryItemValue("s"))) << all.toStdString();
  }
}

TYPED_TEST(SubsonicServicesTest, TwoLoginsOfOneServiceRunOneAfterTheOther) {
  SubsonicFixture second{TypeParam::flavour};
  const QString other = this->user + QStringLiteral("-二");
  second.setAccount(other, this->password);
  QStringList userWhenSecondWasAsked;
  // The handler samples the stored user at the moment the second server is asked. If the logins
  // overlapped, the first user would not be stored yet and the sample would differ. Comparing with
  // a list of one name also proves that the second server got exactly one request.
  QObject::connect(&second.http(), &HttpFixture::requestReceived, &second.http(),
                   [&] { userWhenSecondWasAsked << TypeParam::user().get(); });

  // QCoro tasks start running when they are created, so both logins are under way before the first
  // runTask; awaiting them in turn does not by itself put them in order.
  auto first = this->service().login(loginForm(this->server.url(), this->user, this->password));
  auto then = this->service().login(loginForm(second.url(), other, this->password));
  runTask(std::move(first));
  runTask(std::move(then));

  EXPECT_EQ(userWhenSecondWasAsked, QStringList{this->user}) << "the second login began after the first had ended";
  EXPECT_EQ(TypeParam::user().get(), other);
  EXPECT_EQ(TypeParam::provider().read()->username, other);
  EXPECT_EQ(this->service().client()->credentials().serverUrl, second.url());
  // The later login replaces the current user and client, but both accounts keep their database
  // rows.
  EXPECT_TRUE(runTask(Database::instance().getUser(TypeParam::plugin, this->user)));
  EXPECT_TRUE(runTask(Database::instance().getUser(TypeParam::plugin, other)));
}

TYPED_TEST(SubsonicServicesTest, ASongWithoutArtAndAPlaylistWithoutChangedStillList) {
  this->server.songs[0].coverArt.clear();
  this->server.playlists.append({"p1", QStringLiteral("无图"), this->user, {"so-0", "so-1"}});
  this->login();
  const QList<Audio> all = runTask(this->service().audios(MusicType::all));
  ASSERT_EQ(all.size(), 30);
  EXPECT_FALSE(all[0].cover) << "no cover id, no link";
  EXPECT_TRUE(all[1].cover);
  // The search text is lower case and the titles are not: "song 000" matches Song 0000 to Song
  // 0009, which makes ten, the song without art among them.
  const auto found = runTask(this->service().audios(MusicType::search, QStringLiteral("song 000")));
  EXPECT_EQ(found.size(), 10);
  EXPECT_EQ(runTask(this->service().playlists()).size(), 1);
  EXPECT_EQ(runTask(this->service().audios(MusicType::tracklist, QStringLiteral("p1"))).size(), 2);
}

TYPED_TEST(SubsonicServicesTest, LoginWhoseTransportFailsChangesNothingAndSaysWhyOnce) {
  this->login();
  const auto before = this->service().client();
  // The override replaces the ping answer after a good login, so the failure meets a service that
  // has a client, a user and a provider to lose.
  this->server.override("ping", [](const HttpFixture::Request&) {
    return HttpFixture::Response::error(502, "<html>Bad Gateway</html>");
  });
  EXPECT_EQ(toldFailure(this->service().login(loginForm(this->server.url(), "someone-else", this->password))),
            QStringLiteral("服务器暂时不可用 (HTTP 502)"));
  // Nothing listens on this port, so the connection itself is refused. That must read differently
  // from the HTTP 502 above, where a server did answer.
  EXPECT_EQ(toldFailure(this->service().login(loginForm("http://127.0.0.1:1", "someone-else", this->password))),
            QStringLiteral("服务器拒绝连接"));
  EXPECT_TRUE(this->toasts.isEmpty()) << "the login form says it";
  EXPECT_EQ(this->service().client(), before);
  EXPECT_EQ(TypeParam::user().get(), this->user);
  // The account is written after the server has accepted it; a transport failure must not leave a
  // row for the new name.
  EXPECT_FALSE(runTask(Database::instance().getUser(TypeParam::plugin, "someone-else")));
}

TYPED_TEST(SubsonicServicesTest, ReloginAtAnotherAddressStoresThatAddressAndKeepsTheRow) {
  this->login();
  const qint64 id = TypeParam::provider().read()->id;
  runTask(this->service().logout());
  EXPECT_TRUE(runTask(Database::instance().getUser(TypeParam::plugin, this->user))) << "logout keeps the row";

  SubsonicFixture moved{TypeParam::flavour};
  // The same user name on another server with another password: the row is found by plugin and
  // name, so this login updates it instead of adding a second one.
  moved.setAccount(this->user, "new password");
  runTask(this->service().login(loginForm(moved.url(), this->user, "new password")));
  const auto stored = runTask(Database::instance().getUser(TypeParam::plugin, this->user));
  ASSERT_TRUE(stored);
  // The id must survive the move, or whatever refers to the account by its row id would lose it.
  EXPECT_EQ(stored->id, id);
  EXPECT_EQ(stored->serverUrl, moved.url());
  EXPECT_EQ(stored->password, "new password");
  EXPECT_EQ(stored->musicPath, "/");
  EXPECT_EQ(TypeParam::provider().read()->serverUrl, moved.url());
}

TYPED_TEST(SubsonicServicesTest, LogoutDropsClientSettingsAndProvider) {
  this->login();
  // Login leaves this flag false, so it is set by hand; otherwise the check after logout would
  // pass without logout doing anything.
  TypeParam::used().set(true);
  runTask(this->service().logout());
  EXPECT_FALSE(this->service().hasClient());
  EXPECT_EQ(TypeParam::user().get(), "");
  EXPECT_FALSE(TypeParam::used().get());
  EXPECT_FALSE(TypeParam::provider().read());
  // Without a client a listing fails with an error instead of returning an empty list, which would
  // look like an empty library.
  EXPECT_THROW(runTask(this->service().genres()), SourceError);
}

TYPED_TEST(SubsonicServicesTest, RestoreAtStartMakesTheClientWithoutARequest) {
  this->login();
  // A restart loses what is in memory but keeps the settings and the database. Emptying the
  // provider and making a new service object imitates that, and clearing the requests removes the
  // login's own ping from the count.
  TypeParam::provider().set(std::nullopt);
  this->server.http().clearRequests();

  typename TypeParam::Service fresh;  // as after a restart
  runTask(fresh.sourceInit());
  EXPECT_TRUE(fresh.hasClient());
  EXPECT_TRUE(this->server.http().requests().isEmpty());
  // The two start steps have separate results: sourceInit builds the client, while the provider
  // stays empty until pluginInit has run.
  EXPECT_FALSE(TypeParam::provider().read());
  runTask(fresh.pluginInit());
  ASSERT_TRUE(TypeParam::provider().read());
  EXPECT_EQ(TypeParam::provider().read()->username, this->user);
  EXPECT_TRUE(this->server.http().requests().isEmpty());

  // The restored client works: its token comes from the stored password.
  EXPECT_EQ(runTask(fresh.genres()).size(), 2);

  // After logout nothing is restored.
  runTask(this->service().logout());
  // The logout went through another service object, so this one can learn of it only from the
  // stored settings: with the user name cleared there is nothing to restore, although the row
  // still exists.
  typename TypeParam::Service later;
  runTask(later.sourceInit());
  runTask(later.pluginInit());
  EXPECT_FALSE(later.hasClient());
  EXPECT_FALSE(TypeParam::provider().read());
}

TYPED_TEST(SubsonicServicesTest, AllTracksArePagedAndConvertedWithoutSecretsInStoredLinks) {
  // The fixture starts with 30 songs, and 1204 more make 1234.
  this->server.addGeneratedSongs(1204);  // 1234 in all
  this->login();
  const QList<Audio> tracks = runTask(this->service().audios(MusicType::all));
  ASSERT_EQ(tracks.size(), 1234);
  // The tracks arrive in three answers that the service has to join, so the loop below also covers
  // the seams between pages, where a track could be lost, doubled or moved.
  EXPECT_EQ(this->server.requestsOf("search3").size(), 3);
  const Audio& first = tracks.first();
  EXPECT_EQ(first.title, "Song 0000");
  EXPECT_EQ(first.letter, "S");
  EXPECT_EQ(first.sourceType, toIndex(TypeParam::source));
  EXPECT_EQ(first.hash, TypeParam::hashOf("so-0"));
  EXPECT_EQ(first.url, this->server.url() + "/rest/stream.view?id=so-0");
  // Every page, every part of the conversion, in the server's order.
  for (qsizetype i = 0; i < tracks.size(); ++i) {
    // The title number is padded to four digits and the id is not: index 7 is "Song 0007" with the
    // id so-7.
    ASSERT_EQ(tracks[i].title, QStringLiteral("Song %1").arg(i, 4, 10, QLatin1Char('0'))) << i;
    ASSERT_EQ(tracks[i].hash, TypeParam::hashOf(QStringLiteral("so-%1").arg(i))) << i;
  }
  // A search over the whole list keeps that order too: songs 1200 to 1233.
  const QList<Audio> found = runTask(this->service().audios(MusicType::search, QStringLiteral("NG 12")));
  // "NG 12" needs the digits right after the space, so it finds Song 1200 to Song 1233, 34 in all,
  // but not Song 0012.
  ASSERT_EQ(found.size(), 34);
  for (qsizetype i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].title, QStringLiteral("Song %1").arg(1200 + i)) << i;
  for (const Audio& a : {tracks.first(), tracks.last()}) {
    for (const auto& link : {a.url.value_or(""), a.cover.value_or("")}) {
      // These are plain substring checks for the token, salt and user parameters. They fit links
      // whose parameters are id and size; a new parameter whose name ends in t, s or u, such as
      // "format=", would trip them without any secret being there.
      EXPECT_FALSE(link.contains("t=")) << link.toStdString();
      EXPECT_FALSE(link.contains("s=")) << link.toStdString();
      EXPECT_FALSE(link.contains("u=")) << link.toStdString();
    }
  }
}

TYPED_TEST(SubsonicServicesTest, PlayAndImageLinksAreSignedByTheLiveClientOnly) {
  this->login();
  const QList<Audio> tracks = runTask(this->service().audios(MusicType::album, QStringLiteral("al-1")));
  ASSERT_EQ(tracks.size(), 10);
  ASSERT_TRUE(tracks[0].url);
  ASSERT_TRUE(tracks[0].cover);
  // Stored links carry no credentials; signedLink takes the source type and adds them at the time
  // of use, so a link stays usable after the password changes.
  const auto stream = source_service::signedLink(tracks[0].sourceType, *tracks[0].url);
  const auto cover = source_service::signedLink(tracks[0].sourceType, *tracks[0].cover);
  ASSERT_TRUE(stream);
  ASSERT_TRUE(cover);

  // The server accepts the signed links.
  QNetworkAccessManager net;
  for (const QString& url : {*stream, *cover}) {
    std::unique_ptr<QNetworkReply> reply(net.get(QNetworkRequest(QUrl(url))));
    // The spy is connected before the event loop runs again, so the finished signal cannot be
    // missed.
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // Subsonic servers report a refused token inside a JSON body with HTTP status 200, so the
    // status alone does not prove acceptance; the content type has to be that of media.
    EXPECT_FALSE(reply->header(QNetworkRequest::ContentTypeHeader).toString().contains("json")) << url.toStdString();
  }

  // A link of another server is not signed; nothing is signed after logout.
  Audio foreign = tracks[0];
  // Path and id stay those of a real track and just the server differs. Signing it would send this
  // account's token to a foreign host.
  foreign.url = "http://192.0.2.1/rest/stream.view?id=so-10";
  EXPECT_FALSE(source_service::signedLink(foreign.sourceType, *foreign.url));
  runTask(this->service().logout());
  EXPECT_FALSE(source_service::signedLink(tracks[0].sourceType, *tracks[0].url));
}

TYPED_TEST(SubsonicServicesTest, SearchesWithoutARequestWhereTheServerHasNone) {
  this->login();
  // The login's ping is dropped here, so the final check sees requests made by the listings alone.
  // These kinds answer with an empty list and do not throw.
  this->server.http().clearRequests();
  EXPECT_TRUE(runTask(this->service().albums("Album", GetDataType::search)).isEmpty());
  EXPECT_TRUE(runTask(this->service().albums("", GetDataType::search)).isEmpty());
  EXPECT_TRUE(runTask(this->service().artists("Artist", GetDataType::search)).isEmpty());
  EXPECT_TRUE(runTask(this->service().audios(MusicType::recent)).isEmpty());
  EXPECT_TRUE(runTask(this->service().audios(MusicType::favorite, "x")).isEmpty());
  EXPECT_TRUE(this->server.http().requests().isEmpty());
}

TYPED_TEST(SubsonicServicesTest, TrackSearchIgnoresCaseAndLetterFilterIsExact) {
  this->server.songs[3].title = QStringLiteral("apple Pie");
  this->server.songs[4].title = QStringLiteral("Crab APPLE");
  this->server.songs[5].title = QStringLiteral("爱情");
  this->login();
  const QList<Audio> found = runTask(this->service().audios(MusicType::search, QStringLiteral("Apple")));
  ASSERT_EQ(found.size(), 2);
  EXPECT_EQ(found[0].title, "apple Pie");

  // Of the 30 titles three are renamed, which leaves 27 under S. 爱情 is filed under A by its
  // reading. The filter compares exactly, so "s" finds nothing, and an empty letter also finds
  // nothing, unlike a call without a letter, which returns all 30.
  const struct {
    const char* letter;
    int count;
  } cases[] = {{"A", 2}, {"C", 1}, {"S", 27}, {"s", 0}, {"", 0}};  // 爱情 is "A" too
  for (const auto& c : cases) {
    const auto tracks = runTask(this->service().audios(MusicType::all, std::nullopt, QString::fromLatin1(c.letter)));
    EXPECT_EQ(tracks.size(), c.count) << c.letter;
  }
  EXPECT_EQ(runTask(this->service().audios(MusicType::all)).size(), 30);
}

TYPED_TEST(SubsonicServicesTest, ArtistPagesFetchEveryAlbumAtOnceInTheArtistsOrder) {
  this->login();
  this->server.http().clearRequests();
  const QList<Album> albums = runTask(this->service().albums("ar-0", GetDataType::parent));
  ASSERT_EQ(albums.size(), 3);
  EXPECT_EQ(albums[2].id, "al-2");
  EXPECT_EQ(albums[0].songCount, 10);
  EXPECT_EQ(albums[0].sourceType, toIndex(TypeParam::source));
  EXPECT_EQ(this->server.requestsOf("getArtist").size(), 1);
  // One getArtist names the albums, then one getAlbum goes out for each of the three.
  EXPECT_EQ(this->server.requestsOf("getAlbum").size(), 3);

  const QList<Audio> tracks = runTask(this->service().audios(MusicType::artist, QStringLiteral("ar-0")));
  // Three albums of ten tracks. The answers may arrive in any order, so the first and last track
  // show that the result follows the artist's album order and not the order of arrival.
  ASSERT_EQ(tracks.size(), 30);
  EXPECT_EQ(tracks[0].albumId, "al-0");
  EXPECT_EQ(tracks[29].albumId, "al-2");

  const Artist artist = runTask(this->service().artist("ar-0"));
  EXPECT_EQ(artist.name, "Artist 0");
  EXPECT_EQ(artist.albumCount, 3);
  const Album album = runTask(this->service().album("al-1"));
  EXPECT_EQ(album.id, "al-1");
  EXPECT_EQ(album.name, "Album 1");
  EXPECT_EQ(album.cover, this->server.url() + "/rest/getCoverArt.view?id=al-1&size=600");

  const QString cover = runTask(this->service().artistCoverById("ar-0"));
  // Any album of the artist may supply the cover, so the check stops at the prefix that the album
  // ids share.
  EXPECT_TRUE(cover.startsWith(this->server.url() + "/rest/getCoverArt.view?id=al-")) << cover.toStdString();

  // An artist with nothing to take a cover from must end in an error, not in an empty link.
  this->server.artists.append({"ar-empty", "Nobody", "", {}});
  EXPECT_THROW(runTask(this->service().artistCoverById("ar-empty")), SourceError);
}

TYPED_TEST(SubsonicServicesTest, LibraryListsCarryTheirSourceType) {
  this->server.playlists.append({"p1", QStringLiteral("夜跑"), this->user, {"so-1", "so-2"}});
  // This adds a third genre to the fixture's two. Its ampersand has to be escaped in the request,
  // or the server would read the genre as "R".
  this->server.songs[0].genre = QStringLiteral("R&B");
  this->login();
  const auto albums = runTask(this->service().albums("", GetDataType::normal));
  EXPECT_EQ(albums.size(), 3);
  const auto q = this->server.requestsOf("getAlbumList2").last().query;
  EXPECT_EQ(q.queryItemValue("type"), "alphabeticalByName");
  EXPECT_EQ(q.queryItemValue("size"), "500");

  const auto artists = runTask(this->service().artists("", GetDataType::normal));
  ASSERT_EQ(artists.size(), 1);
  EXPECT_EQ(artists[0].sourceType, toIndex(TypeParam::source));

  const auto genres = runTask(this->service().genres());
  ASSERT_EQ(genres.size(), 3);
  for (const Genre& g : genres) {
    // Subsonic genres have no id of their own, so the name takes its place and is what a genre
    // listing is asked with.
    EXPECT_EQ(g.id, g.name);
    EXPECT_EQ(g.sourceType, toIndex(TypeParam::source));
  }
  const auto rnb = runTask(this->service().audios(MusicType::genre, QStringLiteral("R&B")));
  ASSERT_EQ(rnb.size(), 1);
  EXPECT_EQ(rnb[0].hash, TypeParam::hashOf("so-0"));

  const auto lists = runTask(this->service().playlists());
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(lists[0].name, QStringLiteral("夜跑"));
  EXPECT_TRUE(lists[0].cover.isEmpty()) << "a playlist without art has no cover link";
  EXPECT_EQ(runTask(this->service().audios(MusicType::tracklist, QStringLiteral("p1"))).size(), 2);
}

TYPED_TEST(SubsonicServicesTest, ListKindsThatNeedDataFailWithoutIt) {
  this->login();
  // Each of these kinds needs an id, a genre name or a search text. A missing one is an error, so
  // a caller's mistake does not pass for an empty result.
  for (MusicType t : {MusicType::album, MusicType::artist, MusicType::tracklist, MusicType::genre, MusicType::search})
    EXPECT_THROW(runTask(this->service().audios(t)), SourceError) << toString(t).toStdString();
}

TYPED_TEST(SubsonicServicesTest, FailingServerFailsTheOperationAndTheLogHoldsNoSecret) {
  // The capture starts before the login, so the log searched below includes whatever the ping with
  // its token and salt caused to be written.
  LogCapture log;
  this->login();
  // The third fault never answers; the short limit lets that request fail soon instead of holding
  // up the run.
  subsonic::setRequestTimeout(300);
  // Three ways to fail: an HTTP error with an HTML body, a success status whose JSON breaks off in
  // the middle, and a request left hanging.
  const HttpFixture::Response faults[] = {
      HttpFixture::Response::error(500, "<html><body>Internal Server Error</body></html>"),
      HttpFixture::Response::json(R"({"subsonic-response":{"status":"ok","version":"1)"),
      [] {
        HttpFixture::Response r;
        r.hang = true;
        return r;
      }(),
  };
  for (const auto& fault : faults) {
    // The fault is captured by value because the handler stays installed beyond this pass of the
    // loop.
    this->server.override("search3", [fault](const HttpFixture::Request&) { return fault; });
    EXPECT_THROW(runTask(this->service().audios(MusicType::all)), std::exception);
  }
  const QString text = log.all();
  // This shows that the failures did reach the capture. Without it the three checks for secrets
  // would also pass on an empty log.
  EXPECT_TRUE(text.contains("audios failed")) << text.toStdString();
  const QString salt = this->server.requestsOf("ping").last().query.queryItemValue("s");
  const QString token = this->server.requestsOf("ping").last().query.queryItemValue("t");
  EXPECT_FALSE(text.contains(token)) << text.toStdString();
  EXPECT_FALSE(text.contains(salt)) << text.toStdString();
  EXPECT_FALSE(text.contains(this->password)) << text.toStdString();
  // The service goes on once the server answers again.
  this->server.override("search3", nullptr);
}

TYPED_TEST(SubsonicServicesTest, LogoutWhileAListingWaitsFailsThatListing) {
  this->login();
  this->server.override("getGenres", [&](const HttpFixture::Request&) {
    auto r = HttpFixture::Response::json(this->server.envelope(
        {{"genres", QJsonObject{{"genre", QJsonArray{QJsonObject{{"value", "Pop"}, {"songCount", 1}, {"albumCount", 1}}}}}}}));
    // The delay keeps the answer back long enough for the logout to come first. The answer itself
    // is valid, so a failure can come only from the logout.
    r.delayMs = 100;
    return r;
  });
  auto pending = this->service().genres();
  // The request reaches the server through the event loop, which does not run between these two
  // lines, so the spy is in place in time. Waiting for it makes sure the listing is really out
  // when the logout begins.
  QSignalSpy arrived(&this->server.http(), &HttpFixture::requestReceived);
  ASSERT_TRUE(arrived.wait(5000));
  runTask(this->service().logout());
  EXPECT_THROW(runTask(std::move(pending)), SourceError);
}

}  // namespace
