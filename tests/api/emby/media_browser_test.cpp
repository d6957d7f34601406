// The Emby and Jellyfin clients against the loopback server shaped like
// theirs: the raw request lines and headers they send, how they read
// answers and the links they form.

#include "api/emby/media_browser.h"
#include "api/emby/media_browser_api.h"

#include "support/media_browser_fixture.h"
#include "support/run_task.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using lumo::test::HttpFixture;
using lumo::test::MediaBrowserFixture;
using lumo::test::runTask;

namespace {

const QString kHeader = mediabrowser::clientHeader(QStringLiteral("dev-1"), QStringLiteral("1.2.3"));

QByteArray tokenHeaderOf(MediaBrowserFixture::Flavour flavour) {
  return flavour == MediaBrowserFixture::Flavour::emby ? "X-Emby-Token" : "x-mediabrowser-token";
}

// A connection logged in to `server`.
std::shared_ptr<mediabrowser::Connection> loggedIn(MediaBrowserFixture& server) {
  auto connection = std::make_shared<mediabrowser::Connection>(server.url(), kHeader, tokenHeaderOf(server.flavour()));
  const auto session = runTask(connection->authenticate(QStringLiteral("alice"), QStringLiteral("secret")));
  connection->setToken(session.accessToken);
  return connection;
}

QString what(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  }
}

template <typename T>
QString failureOf(QCoro::Task<T> task) {
  try {
    runTask(std::move(task));
  } catch (...) {
    return what(std::current_exception());
  }
  return {};
}

TEST(MediaBrowserClientTest, TheClientHeaderHasTheExactTextWithTheDeviceTrimmed) {
  EXPECT_EQ(mediabrowser::clientHeader(QStringLiteral("  a1b2c3\n"), QStringLiteral("2.4.0")),
            QStringLiteral(R"(MediaBrowser Client="Lumo Music", Device="macOS", DeviceId="a1b2c3", Version="2.4.0")"));
}

TEST(MediaBrowserClientTest, ValuesHoldingAnEncodedCommaGoOutWithThePercentEncoded) {
  EXPECT_EQ(mediabrowser::queryText({{QStringLiteral("Fields"), QStringLiteral("A%2CB")},
                                     {QStringLiteral("Name"), QStringLiteral("周 &")}}),
            QStringLiteral("Fields=A%252CB&Name=%E5%91%A8%20%26"));
}

class MediaBrowserLoginTest : public ::testing::TestWithParam<MediaBrowserFixture::Flavour> {};

TEST_P(MediaBrowserLoginTest, LoginPostsTheNameAndPasswordThenEveryRequestCarriesTheToken) {
  MediaBrowserFixture server(GetParam());
  server.addGeneratedTracks(3);
  auto connection = loggedIn(server);
  const auto libraries = runTask(connection->libraries(server.userId()));
  ASSERT_EQ(libraries.size(), 3);
  EXPECT_EQ(libraries[0].collectionType, "music");
  EXPECT_EQ(libraries[0].id, "lib-music");

  const auto& requests = server.http().requests();
  ASSERT_EQ(requests.size(), 2);
  const HttpFixture::Request& login = requests[0];
  EXPECT_EQ(login.method, "POST");
  EXPECT_EQ(login.rawTarget, "/Users/AuthenticateByName");
  EXPECT_EQ(login.header("X-Emby-Authorization"), kHeader.toUtf8());
  EXPECT_TRUE(login.header("Content-Type").startsWith("application/json"));
  EXPECT_EQ(QJsonDocument::fromJson(login.body).object(),
            (QJsonObject{{"username", "alice"}, {"pw", "secret"}}));
  EXPECT_TRUE(login.header(tokenHeaderOf(GetParam())).isEmpty());

  const HttpFixture::Request& list = requests[1];
  EXPECT_EQ(list.rawTarget, "/Users/" + server.userId().toUtf8() + "/Items");
  EXPECT_EQ(list.header(tokenHeaderOf(GetParam())), server.token().toUtf8());
  EXPECT_EQ(list.header("X-Emby-Authorization"), kHeader.toUtf8());
  // Only the kind's own token header: never both.
  const QByteArray other = GetParam() == MediaBrowserFixture::Flavour::emby ? "x-mediabrowser-token" : "X-Emby-Token";
  EXPECT_TRUE(list.header(other).isEmpty());
}

TEST_P(MediaBrowserLoginTest, AWrongPasswordOrAnAnswerWithoutTokenFails) {
  MediaBrowserFixture server(GetParam());
  auto connection = std::make_shared<mediabrowser::Connection>(server.url(), kHeader, tokenHeaderOf(GetParam()));
  EXPECT_TRUE(failureOf(connection->authenticate("alice", "wrong")).contains("HTTP 401"));
  server.http().route("/Users/AuthenticateByName", [](const HttpFixture::Request&) {
    return HttpFixture::Response::json(R"({"User":{"Id":"u"}})");
  });
  EXPECT_TRUE(failureOf(connection->authenticate("alice", "secret")).contains("AccessToken"));
}

INSTANTIATE_TEST_SUITE_P(BothServers, MediaBrowserLoginTest,
                         ::testing::Values(MediaBrowserFixture::Flavour::emby, MediaBrowserFixture::Flavour::jellyfin));

// One row: a list method and the request target it must send ("U" stands
// for the user id).
struct Row {
  const char* method;
  std::function<QCoro::Task<QJsonArray>(MediaBrowserApi&)> call;
  QString target;
};

const mediabrowser::Dialect& dialectOf(MediaBrowserFixture::Flavour flavour) {
  return flavour == MediaBrowserFixture::Flavour::emby ? mediabrowser::embyDialect() : mediabrowser::jellyfinDialect();
}

void expectTargets(MediaBrowserFixture::Flavour flavour, const QList<Row>& rows) {
  MediaBrowserFixture server(flavour);
  server.addGeneratedTracks(6);
  MediaBrowserApi api(dialectOf(flavour), loggedIn(server), server.userId(), QStringLiteral("lib-music"));
  for (const Row& row : rows) {
    server.http().clearRequests();
    const QJsonArray items = runTask(row.call(api));
    ASSERT_EQ(server.http().requests().size(), 1) << row.method;
    const HttpFixture::Request& r = server.http().requests().first();
    EXPECT_EQ(r.method, "GET") << row.method;
    const QString expected = QString(row.target)
                                 .replace(QStringLiteral("/U/"), "/" + server.userId() + "/")
                                 .replace(QStringLiteral("UserId=U&"), "UserId=" + server.userId() + "&");
    EXPECT_EQ(QString::fromUtf8(r.rawTarget).toStdString(), expected.toStdString()) << row.method;
    EXPECT_EQ(r.header(tokenHeaderOf(flavour)), server.token().toUtf8()) << row.method;
    EXPECT_FALSE(items.isEmpty()) << row.method << ": the fixture answered what was asked";
  }
}

const QString kFields = QStringLiteral(
    "AudioInfo%252CParentId%252CPrimaryImageAspectRatio%252CBasicSyncInfo%252CAudioInfo%252CParentId%252CPrimaryImageAspectRatio%252CBasicSyncInfo");
const QString kByArtist = "/Items?ArtistIds=ar-1&SortOrder=Descending&IncludeItemTypes=MusicAlbum&Recursive=true&Fields=" +
                          kFields + "&Limit=100&StartIndex=0&CollapseBoxSetItems=false&AlbumArtistIds=ar-1";

TEST(MediaBrowserRequestsTest, EmbySendsEachListToItsExactPathAndQuery) {
  expectTargets(
      MediaBrowserFixture::Flavour::emby,
      {
          {"getAlbums", [](MediaBrowserApi& a) { return a.getAlbums(); },
           "/emby/Users/U/Items?IncludeItemTypes=MusicAlbum&SortOrder=Ascending&Recursive=true&Limit=500"},
          {"getAlbumsByArtist", [](MediaBrowserApi& a) { return a.getAlbumsByArtist("ar-1"); }, kByArtist},
          {"getGenres", [](MediaBrowserApi& a) { return a.getGenres(); }, "/Genres?ParentId=lib-music"},
          {"getArtists", [](MediaBrowserApi& a) { return a.getArtists(); }, "/Artists"},
          {"getPlaylists", [](MediaBrowserApi& a) { return a.getPlaylists(); },
           "/Users/U/Items?SortOrder=Ascending&IncludeItemTypes=Playlist&Recursive=true&Fields=PrimaryImageAspectRatio%252CSortName%252CCanDelete&StartIndex=0"},
          {"getSongsByGenre", [](MediaBrowserApi& a) { return a.getSongsByGenre("ge-1"); },
           "/Users/U/Items?GenreIds=ge-1&IncludeItemTypes=Audio&Recursive=true&Limit=500"},
          {"getPlaylistSongs", [](MediaBrowserApi& a) { return a.getPlaylistSongs("pl-1"); },
           "/emby/Users/U/Items?Fields=PrimaryImageAspectRatio&Limit=500&ParentId=pl-1"},
          {"getSongsByArtist", [](MediaBrowserApi& a) { return a.getSongsByArtist("ar-1"); },
           "/Users/U/Items?ArtistIds=ar-1&IncludeItemTypes=Audio&Recursive=true&Limit=500"},
          {"getSongsByAlbum", [](MediaBrowserApi& a) { return a.getSongsByAlbum("al-1"); },
           "/Users/U/Items?ParentId=al-1&IncludeItemTypes=Audio&Recursive=true&Limit=500"},
          {"getAllSongs", [](MediaBrowserApi& a) { return a.getAllSongs(); },
           "/emby/Users/U/Items?IncludeItemTypes=Audio&SortOrder=Ascending&Recursive=true&Limit=500"},
      });
}

TEST(MediaBrowserRequestsTest, JellyfinSendsEachListToItsExactPathAndQuery) {
  expectTargets(
      MediaBrowserFixture::Flavour::jellyfin,
      {
          {"getAlbums", [](MediaBrowserApi& a) { return a.getAlbums(); },
           "/Users/U/Items?IncludeItemTypes=MusicAlbum&SortOrder=Ascending&SortBy=DateCreated%252CSortName&Recursive=true&Limit=500"},
          {"getAlbumsByArtist", [](MediaBrowserApi& a) { return a.getAlbumsByArtist("ar-1"); },
           kByArtist + "&SortBy=PremiereDate%252CProductionYear%252CSortname"},
          {"getGenres", [](MediaBrowserApi& a) { return a.getGenres(); }, "/Genres?ParentId=lib-music"},
          {"getArtists", [](MediaBrowserApi& a) { return a.getArtists(); }, "/Artists"},
          {"getPlaylists", [](MediaBrowserApi& a) { return a.getPlaylists(); },
           "/Users/U/Items?SortBy=SortName&SortOrder=Ascending&IncludeItemTypes=Playlist&Recursive=true&Fields=PrimaryImageAspectRatio%252CSortName%252CCanDelete&StartIndex=0"},
          {"getSongsByGenre", [](MediaBrowserApi& a) { return a.getSongsByGenre("ge-1"); },
           "/Users/U/Items?GenreIds=ge-1&IncludeItemTypes=Audio&SortBy=DateCreated%252CSortName&Recursive=true&Limit=500"},
          {"getPlaylistSongs", [](MediaBrowserApi& a) { return a.getPlaylistSongs("pl-1"); },
           "/Playlists/pl-1/Items?Fields=PrimaryImageAspectRatio&EnableImageTypes=Primary%252CBackdrop%252CBanner%252CThumb&UserId=U&Limit=500"},
          {"getSongsByArtist", [](MediaBrowserApi& a) { return a.getSongsByArtist("ar-1"); },
           "/Users/U/Items?ArtistIds=ar-1&IncludeItemTypes=Audio&Recursive=true&Limit=500"},
          {"getSongsByAlbum", [](MediaBrowserApi& a) { return a.getSongsByAlbum("al-1"); },
           "/Users/U/Items?ParentId=al-1&IncludeItemTypes=Audio&SortBy=DateCreated%252CSortName&Recursive=true&Limit=500"},
          {"getAllSongs", [](MediaBrowserApi& a) { return a.getAllSongs(); },
           "/Users/U/Items?IncludeItemTypes=Audio&SortOrder=Ascending&SortBy=DateCreated%252CSortName&Recursive=true&Limit=500"},
      });
}

TEST(MediaBrowserRequestsTest, OnlyA200WithAnItemsListIsRead) {
  struct Case {
    const char* name;
    HttpFixture::Response response;
    QString failure;  // empty: the items come back
  };
  const QList<Case> cases{
      {"200", HttpFixture::Response::json(R"({"Items":[{"Id":"a","Name":"周"}],"TotalRecordCount":1})"), {}},
      {"204", HttpFixture::Response::error(204), "Failed to load songs by artist"},
      {"206", HttpFixture::Response::json(R"({"Items":[]})", 206), "Failed to load songs by artist"},
      {"404", HttpFixture::Response::error(404, "Not Found"), "HTTP 404"},
      {"500 html", HttpFixture::Response::text("<html>oops</html>", "text/html", 500), "HTTP 500"},
      {"html", HttpFixture::Response::text("<html><body>login</body></html>", "text/html"), "not JSON"},
      {"list", HttpFixture::Response::json(R"([1,2])"), "not a JSON object"},
      {"no Items", HttpFixture::Response::json(R"({"TotalRecordCount":0})"), "has no \"Items\""},
      {"Items not a list", HttpFixture::Response::json(R"({"Items":{"a":1}})"), "not a list"},
  };
  MediaBrowserFixture server(MediaBrowserFixture::Flavour::emby);
  MediaBrowserApi api(mediabrowser::embyDialect(), loggedIn(server), server.userId(), "lib-music");
  for (const Case& c : cases) {
    server.http().route("/Users/" + server.userId() + "/Items", [&c](const HttpFixture::Request&) { return c.response; });
    if (c.failure.isEmpty()) {
      const QJsonArray items = runTask(api.getSongsByArtist("ar-1"));
      ASSERT_EQ(items.size(), 1) << c.name;
      EXPECT_EQ(items[0]["Name"].toString(), "周");
    } else {
      const QString failure = failureOf(api.getSongsByArtist("ar-1"));
      EXPECT_TRUE(failure.contains(c.failure)) << c.name << ": " << failure.toStdString();
    }
  }
  EXPECT_EQ(server.http().requests().size(), 1 + cases.size()) << "one request a call, no retry";
}

TEST(MediaBrowserLinksTest, CoversTakeTheFirstImageThatTheItemHas) {
  const QString b = QStringLiteral("http://h:8096/base");
  const QJsonObject tagged{{"Id", "it"}, {"ImageTags", QJsonObject{{"Primary", "t"}}}, {"PrimaryImageItemId", "pi"}};
  const QJsonObject primaryItem{{"Id", "it"}, {"ImageTags", QJsonObject{{"Logo", "l"}}}, {"PrimaryImageItemId", "pi"}};
  const QJsonObject backdrop{{"Id", "it"}, {"ImageTags", QJsonObject{}}, {"ParentBackdropItemId", "pb"},
                             {"PrimaryImageItemId", QJsonValue::Null}};
  const QJsonObject none{{"Id", "it"}, {"ImageTags", QJsonObject{{"Thumb", "x"}}}};
  const QString form1 = b + "/emby/Items/it/Images/Primary?&maxHeight=512&maxWidth=512&quality=80";
  const QString form2 = b + "/emby/Items/pi/Images/Primary?maxHeight=512&maxWidth=512&quality=80";
  const QString form3 = b + "/emby/Items/pb/Images/Backdrop?&maxHeight=512&maxWidth=512&quality=80";
  EXPECT_EQ(mediabrowser::coverLink(b, tagged), form1);
  EXPECT_EQ(mediabrowser::coverLink(b, primaryItem), form2);
  EXPECT_EQ(mediabrowser::coverLink(b, backdrop), form3);
  EXPECT_EQ(mediabrowser::coverLink(b, none), std::nullopt);

  // An album with both a primary image item and a primary tag: Emby's
  // album cover takes the item, Jellyfin's (the item rule) the tag.
  auto connection = std::make_shared<mediabrowser::Connection>(b, kHeader, "X-Emby-Token");
  MediaBrowserApi emby(mediabrowser::embyDialect(), connection, "u 1", "m");
  MediaBrowserApi jellyfin(mediabrowser::jellyfinDialect(), connection, "u 1", "m");
  EXPECT_EQ(emby.getAlbumCoverLink(tagged), form2);
  EXPECT_EQ(emby.getCoverLink(tagged), form1);
  EXPECT_EQ(jellyfin.getCoverLink(tagged), form1);
  EXPECT_EQ(jellyfin.getAlbumCoverLink(tagged), form1);
  EXPECT_EQ(emby.getAlbumCoverLink(backdrop), form3);
  EXPECT_EQ(emby.getAlbumCoverLink(none), std::nullopt);

  // Streams carry no token.
  EXPECT_EQ(emby.getStreamLink("tr-1"), b + "/emby/Audio/tr-1/universal?UserId=u%201");
  EXPECT_EQ(jellyfin.getStreamLink("tr-1"), b + "/Audio/tr-1/stream");
  for (const QString& link : {form1, form2, form3, emby.getStreamLink("x"), jellyfin.getStreamLink("x")})
    EXPECT_TRUE(mediabrowser::isMediaBrowserLink(link)) << link.toStdString();
  EXPECT_FALSE(mediabrowser::isMediaBrowserLink("http://h/rest/stream.view?id=1"));
}

TEST(MediaBrowserLinksTest, ATokenHeaderGoesOnlyToItsOwnServer) {
  mediabrowser::Connection c("http://h:8096", kHeader, "X-Emby-Token");
  c.setToken("tok");
  EXPECT_TRUE(c.owns("http://h:8096/emby/Audio/1/universal?UserId=u"));
  EXPECT_FALSE(c.owns("http://h:80961/emby/Audio/1/universal"));
  EXPECT_FALSE(c.owns("http://other:8096/emby/Audio/1/universal"));
  EXPECT_EQ(c.headers().value("X-Emby-Token"), "tok");
}

}  // namespace
