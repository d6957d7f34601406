/*
 * Runs SubSonicClient against a local HTTP fixture that plays the Subsonic server. A test fills
 * the fixture's songs, albums and playlists or overrides one endpoint with a handmade reply, then
 * drives a client call through runTask, which hands back the result or lets ApiError out. Checks
 * look at both ends: the records the client returns and the requests the fixture recorded. The
 * request timeout and the song page cap are set through free functions, not on a client, so a
 * value set in one test stays in force for later ones in the same process until it is set again.
 */
#include "api/subsonic/subsonic_client.h"

#include "support/run_task.h"
#include "support/subsonic_fixture.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace subsonic;
using lumo::test::HttpFixture;
using lumo::test::runTask;
using lumo::test::SubsonicFixture;

namespace {

// The account has a non-ASCII name and a password with an ampersand and a space, so tests that use
// it also exercise the encoding of credentials.
class SubsonicClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.setAccount(QStringLiteral("爱丽丝"), QStringLiteral("p&ss word"));
    // Put back before each test because BrokenAnswersFailAtTheClientBoundary lowers it to 300 ms.
    setRequestTimeout(15000);
  }
  // The default password matches the account from SetUp; passing another one gives a client whose
  // credentials the server refuses.
  SubSonicClient client(const QString& password = QStringLiteral("p&ss word")) {
    return SubSonicClient(makeCredentials(server.url(), QStringLiteral("爱丽丝"), password));
  }
  SubsonicFixture server;
};

// Computed here with Qt rather than with createToken, so a mistake in the token code cannot cancel
// itself out in the comparison.
QString md5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

}  // namespace

TEST_F(SubsonicClientTest, EveryRequestAuthenticatesWithSaltedTokenAndNamesTheClient) {
  server.addGeneratedSongs(3);
  auto c = client();
  runTask(c.ping());
  runTask(c.getGenres());
  // Fatal on mismatch, since entries 0 and 1 are indexed at the end of the test.
  ASSERT_EQ(server.http().requests().size(), 2);
  QString salt;
  for (const HttpFixture::Request& r : server.http().requests()) {
    const auto q = [&](const char* k) { return r.query.queryItemValue(k, QUrl::FullyDecoded); };
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(q("u"), QStringLiteral("爱丽丝"));
    // The expected token is rebuilt from the salt that this same request sent, so the test needs
    // no knowledge of the salt's value. The order matters: password first, then salt.
    EXPECT_EQ(q("t"), md5(QStringLiteral("p&ss word") + q("s")));
    EXPECT_EQ(q("c"), QStringLiteral("露默音乐"));
    EXPECT_FALSE(q("v").isEmpty());
    EXPECT_EQ(q("f"), "json");
    // The first request passes because no salt has been seen yet; the second must repeat the salt
    // of the first.
    EXPECT_TRUE(salt.isEmpty() || salt == q("s")) << "one salt for the client's life";
    salt = q("s");
  }
  EXPECT_EQ(server.http().requests()[0].path, "/rest/ping.view");
  EXPECT_EQ(server.http().requests()[1].path, "/rest/getGenres.view");
}

TEST_F(SubsonicClientTest, PingRefusalIsAnAnswerNotAFailure) {
  auto c = client(QStringLiteral("wrong"));
  // ping returns the envelope even when its status is "failed", so a caller can read the error
  // code. getGenres, by contrast, throws ApiError on a failed reply.
  const QJsonObject env = runTask(c.ping());
  EXPECT_EQ(env.value("status").toString(), "failed");
  EXPECT_EQ(env.value("error").toObject().value("code").toInt(), 40);
}

TEST_F(SubsonicClientTest, AllSongsArePagedFiveHundredAtATimeUntilAShortPage) {
  const struct {
    int library;
    // The offsets each library size must lead to. With 1234 songs the third page holds 234 and
    // ends the list. With exactly 1000 the second page is still full, so a third, empty page at
    // offset 1000 is needed to learn that the list is over. With 0 or 499 the first page is
    // already short.
    QList<int> offsets;
  } cases[] = {{1234, {0, 500, 1000}}, {1000, {0, 500, 1000}}, {0, {0}}, {499, {0}}};
  for (const auto& c : cases) {
    // A fixture of its own for each case keeps songs and recorded requests from adding up across
    // cases.
    SubsonicFixture fresh;
    fresh.setAccount("u", "p");
    fresh.addGeneratedSongs(c.library);
    SubSonicClient sc(makeCredentials(fresh.url(), "u", "p"));
    const QList<Song> songs = runTask(sc.getSongs());
    ASSERT_EQ(songs.size(), c.library);
    if (c.library) {
      EXPECT_EQ(songs.first().id, "so-0");
      EXPECT_EQ(songs.last().id, QStringLiteral("so-%1").arg(c.library - 1));
    }
    QList<int> offsets;
    for (const auto& r : fresh.requestsOf("search3")) {
      EXPECT_EQ(r.query.queryItemValue("songCount"), "500");
      EXPECT_EQ(r.query.queryItemValue("artistCount"), "0");
      EXPECT_EQ(r.query.queryItemValue("albumCount"), "0");
      // Checks just that the key is sent, whatever its value.
      EXPECT_TRUE(r.query.hasQueryItem("query"));
      offsets.append(r.query.queryItemValue("songOffset").toInt());
    }
    EXPECT_EQ(offsets, c.offsets) << c.library;
  }
}

TEST_F(SubsonicClientTest, MissingOptionalSongFieldsTakeDefaultsInListsAndPlaylists) {
  SubsonicFixture::Song bare;
  bare.id = "x1";
  bare.title = "无名";
  server.songs.append(bare);
  // The playlist refers to the bare song by id, so the same incomplete entry is read once through
  // search3 and once through the playlist.
  server.playlists.append({"p1", "Mix", "alice", {"x1"}});
  auto c = client();
  const QList<Song> songs = runTask(c.getSongs());
  ASSERT_EQ(songs.size(), 1);
  EXPECT_EQ(songs[0].title, QStringLiteral("无名"));
  // Missing fields do not all read alike: album and artist names get a placeholder, the album id
  // becomes an empty string, and the cover id stays unset.
  EXPECT_EQ(songs[0].album, "[Unknown Album]");
  EXPECT_EQ(songs[0].artist, "[Unknown Artist]");
  EXPECT_EQ(songs[0].albumId, "");
  EXPECT_FALSE(songs[0].coverArt) << "a song without art has no cover id";
  const Playlist playlist = runTask(c.getPlaylist("p1"));
  ASSERT_EQ(playlist.songs.size(), 1);
  EXPECT_EQ(playlist.songs[0].artist, "[Unknown Artist]");
  EXPECT_EQ(playlist.coverArt, "") << "real servers send no playlist art, nor \"changed\"";
}

// One song entry, with one key taken away or given another JSON type.
TEST_F(SubsonicClientTest, SongEntriesTakeMissingOrOddlyTypedOptionalFieldsAsAbsent) {
  server.addGeneratedSongs(1);
  // A complete entry as the fixture writes it. Each case works on a copy with one key changed, so
  // the outcome can be put down to that key.
  const QJsonObject full = server.songJson(server.songs[0]);
  const QJsonValue missing;  // undefined: the key is taken away
  // Numbers and numeric strings convert both ways: 42 reads as "42" and "181" as 181, while "3:01"
  // is no number and leaves the duration unset. Rows that check just the size require that an odd
  // value does not cost the whole entry. Title is stricter: an array there drops the song from the
  // list.
  const struct {
    const char* key;
    QJsonValue value;
    std::function<void(const QList<Song>&)> check;
  } cases[] = {
      {"coverArt", missing, [](const auto& s) { EXPECT_FALSE(s.at(0).coverArt); }},
      {"coverArt", QJsonObject{}, [](const auto& s) { EXPECT_FALSE(s.at(0).coverArt); }},
      {"coverArt", 42, [](const auto& s) { EXPECT_EQ(s.at(0).coverArt, "42"); }},
      {"duration", missing, [](const auto& s) { EXPECT_FALSE(s.at(0).duration); }},
      {"duration", "181", [](const auto& s) { EXPECT_EQ(s.at(0).duration, 181); }},
      {"duration", "3:01", [](const auto& s) { EXPECT_FALSE(s.at(0).duration); }},
      {"year", "MMXX", [](const auto& s) { EXPECT_EQ(s.size(), 1); }},
      {"genre", QJsonArray{"a"}, [](const auto& s) { EXPECT_EQ(s.size(), 1); }},
      {"bitRate", true, [](const auto& s) { EXPECT_EQ(s.at(0).bitRate, 0); }},
      {"album", missing, [](const auto& s) { EXPECT_EQ(s.at(0).album, "[Unknown Album]"); }},
      {"parent", missing, [](const auto& s) { EXPECT_EQ(s.size(), 1); }},
      {"created", missing, [](const auto& s) { EXPECT_EQ(s.size(), 1); }},
      {"suffix", missing, [](const auto& s) { EXPECT_EQ(s.size(), 1); }},
      {"path", 7, [](const auto& s) { EXPECT_EQ(s.at(0).path, "7"); }},
      {"id", 123, [](const auto& s) { EXPECT_EQ(s.at(0).id, "123"); }},
      {"id", missing, [](const auto& s) { EXPECT_TRUE(s.isEmpty()); }},
      {"title", missing, [](const auto& s) { EXPECT_TRUE(s.isEmpty()); }},
      {"title", QJsonArray{}, [](const auto& s) { EXPECT_TRUE(s.isEmpty()); }},
  };
  for (const auto& tc : cases) {
    QJsonObject song = full;
    if (tc.value.isUndefined()) {
      song.remove(QLatin1String(tc.key));
    } else {
      song.insert(QLatin1String(tc.key), tc.value);
    }
    // The reply ignores the requested offset, which does no harm here: one entry is a short page,
    // so the client asks once. The song is captured by value, and the next case replaces this
    // handler.
    server.override("search3", [&, song](const HttpFixture::Request&) {
      return HttpFixture::Response::json(server.envelope({{"searchResult3", QJsonObject{{"song", QJsonArray{song}}}}}));
    });
    auto c = client();
    // The checks run inside lambdas shared by one loop, so without the trace a failure would not
    // tell which key it concerns.
    SCOPED_TRACE(tc.key);
    const QList<Song> songs = runTask(c.getSongs());
    tc.check(songs);
  }
}

TEST_F(SubsonicClientTest, OneMalformedEntryAmongAThousandLeavesNineHundredAndNinetyNine) {
  server.addGeneratedSongs(1000);
  server.override("search3", [&](const HttpFixture::Request& r) {
    QJsonArray page;
    const int offset = r.query.queryItemValue("songOffset").toInt();
    // Offset 500 gives entries 500 to 999 with a plain string in place of number 700; at offset
    // 1000 the loop does not run and the page stays empty.
    for (int i = offset; i < std::min<int>(offset + 500, server.songs.size()); ++i)
      page.append(i == 700 ? QJsonValue("not a song") : QJsonValue(server.songJson(server.songs[i])));
    QJsonObject result;
    // An empty page leaves the "song" key out altogether, and the client has to take that as the
    // end of the list.
    if (!page.isEmpty()) result.insert("song", page);
    return HttpFixture::Response::json(server.envelope({{"searchResult3", result}}));
  });
  auto c = client();
  EXPECT_EQ(runTask(c.getSongs()).size(), 999);
  // The second page has 500 entries of which 499 are readable. A client that judged the page by
  // its readable songs would take it for a short one and stop after two requests; the third
  // request shows that it counts the entries received.
  EXPECT_EQ(server.requestsOf("search3").size(), 3);
}

TEST_F(SubsonicClientTest, SingleRecordsReadEmptyWhenThePayloadIsMissingListsFail) {
  server.addGeneratedSongs(10);
  auto c = client();
  // An id the server does not know gives a default-constructed record, so callers must compare
  // with an empty record rather than wait for an exception.
  EXPECT_EQ(runTask(c.getAlbum("nope")), Album{});
  EXPECT_EQ(runTask(c.getArtist("nope")), Artist{});
  EXPECT_EQ(runTask(c.getPlaylist("nope")), Playlist{});

  // An empty library: the server leaves the index out.
  server.override("getArtists", [&](const HttpFixture::Request&) {
    return HttpFixture::Response::json(server.envelope({{"artists", QJsonObject{{"ignoredArticles", "The"}}}}));
  });
  // The "artists" object is there and just its index is missing, which reads as an empty list.
  EXPECT_TRUE(runTask(c.getArtists()).isEmpty());
  server.override("getGenres", [&](const HttpFixture::Request&) { return HttpFixture::Response::json(server.envelope({})); });
  // Here the whole "genres" object is missing, and that counts as a broken reply, not as an empty
  // list.
  EXPECT_THROW(runTask(c.getGenres()), ApiError);
}

TEST_F(SubsonicClientTest, ArtistWithoutNameReadsAsUnknown) {
  server.override("getArtist", [&](const HttpFixture::Request&) {
    return HttpFixture::Response::json(server.envelope({{"artist", QJsonObject{{"id", "a1"}, {"albumCount", 0}}}}));
  });
  auto c = client();
  const Artist a = runTask(c.getArtist("a1"));
  // The id is kept although the name is missing; the placeholder replaces the name alone.
  EXPECT_EQ(a.id, "a1");
  EXPECT_EQ(a.name, "[Unknown Artist]");
}

TEST_F(SubsonicClientTest, LibraryReadsBackWithNonAsciiNames) {
  // Thirty songs come out as one artist with three albums of ten songs each, which the sizes below
  // rely on.
  server.addGeneratedSongs(30);
  // Names are changed after generation while the ids stay, so lookups by "ar-0", "al-0" and "so-0"
  // still find these records.
  server.artists[0].name = QStringLiteral("周杰伦");
  server.albums[0].name = QStringLiteral("叶惠美");
  server.songs[0].title = QStringLiteral("晴天");
  server.songs[0].genre = QStringLiteral("R&B / 流行");
  server.playlists.append({"p1", QStringLiteral("我的最爱"), "alice", {"so-0", "so-11"}});
  auto c = client();

  const QList<Artist> artists = runTask(c.getArtists());
  ASSERT_EQ(artists.size(), 1);
  EXPECT_EQ(artists[0].name, QStringLiteral("周杰伦"));
  const Artist artist = runTask(c.getArtist("ar-0"));
  ASSERT_EQ(artist.albums.size(), 3);
  EXPECT_EQ(artist.albums[0].name, QStringLiteral("叶惠美"));
  const Album album = runTask(c.getAlbum("al-0"));
  ASSERT_EQ(album.songs.size(), 10);
  EXPECT_EQ(album.songs[0].title, QStringLiteral("晴天"));
  EXPECT_EQ(album.songCount, 10);

  // The genre holds an ampersand, a slash and spaces, so it matches song 0 only if it reaches the
  // server whole. Cut at the ampersand it would arrive as "R".
  const QList<Song> rnb = runTask(c.getGenre(QStringLiteral("R&B / 流行")));
  ASSERT_EQ(rnb.size(), 1);
  EXPECT_EQ(rnb[0].id, "so-0");
  EXPECT_EQ(server.requestsOf("getSongsByGenre").last().query.queryItemValue("count"), "500");

  const QList<Playlist> lists = runTask(c.getPlaylists());
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(lists[0].name, QStringLiteral("我的最爱"));
  // The overview of playlists comes without songs; getPlaylist has to be called for the entries.
  EXPECT_TRUE(lists[0].songs.isEmpty());
  EXPECT_EQ(runTask(c.getPlaylist("p1")).songs.size(), 2);

  // Empty braces mean default album parameters; the query checked below shows what those defaults
  // put on the wire.
  const QList<Album> albums = runTask(c.getAlbumList2({}));
  EXPECT_EQ(albums.size(), 3);
  const QUrlQuery q = server.requestsOf("getAlbumList2").last().query;
  EXPECT_EQ(q.queryItemValue("type"), "alphabeticalByName");
  EXPECT_EQ(q.queryItemValue("size"), "500");
  EXPECT_EQ(q.queryItemValue("offset"), "0");
}

TEST_F(SubsonicClientTest, EmptyListsLeftOutReadAsEmpty) {
  auto c = client();
  EXPECT_TRUE(runTask(c.getSongs()).isEmpty());
  EXPECT_TRUE(runTask(c.getGenre("Jazz")).isEmpty());
}

TEST_F(SubsonicClientTest, BrokenAnswersFailAtTheClientBoundary) {
  server.addGeneratedSongs(5);
  // Lets the hanging reply fail after 300 ms instead of the 15 seconds from SetUp.
  setRequestTimeout(300);
  // Each row must end in ApiError, whether the fault lies in the transport, the content type, the
  // JSON or the payload. The "wrong content type" row carries a well-formed reply with status
  // "ok", so its type alone must cause the refusal.
  const struct {
    const char* why;
    HttpFixture::Response response;
  } cases[] = {
      {"HTML error page", HttpFixture::Response::error(500, "<html><h1>Internal Server Error</h1></html>")},
      {"empty 500", HttpFixture::Response::text("", "application/json", 500)},
      {"wrong content type", HttpFixture::Response::text(R"({"subsonic-response":{"status":"ok","genres":{}}})")},
      {"malformed JSON", HttpFixture::Response::json(R"({"subsonic-response":{"status":"ok",)")},
      {"payload of the wrong type", HttpFixture::Response::json(R"({"subsonic-response":{"status":"ok","genres":[7]}})")},
      {"failed reply", HttpFixture::Response::json(R"({"subsonic-response":{"status":"failed","error":{"code":70,"message":"gone"}}})")},
      {"truncated body", [] {
         // The body is complete JSON before the cut at 20, so the failure comes from the
         // truncation and not from the content.
         auto r = HttpFixture::Response::json(R"({"subsonic-response":{"status":"ok","genres":{"genre":[]}}})");
         r.truncateAt = 20;
         return r;
       }()},
      {"slow server", [] {
         HttpFixture::Response r;
         r.hang = true;
         return r;
       }()},
  };
  for (const auto& c : cases) {
    server.override("getGenres", [r = c.response](const HttpFixture::Request&) { return r; });
    auto sc = client();
    EXPECT_THROW(runTask(sc.getGenres()), ApiError) << c.why;
  }
}

TEST_F(SubsonicClientTest, ErrorStatusWithAnEnvelopeIsReadLikeASuccess) {
  server.override("ping", [&](const HttpFixture::Request&) {
    // The false argument makes the envelope's status "failed", and 401 is the HTTP status. Because
    // the body is a proper JSON envelope, ping reads it in spite of the error status, unlike the
    // HTML page sent with a 500 above.
    return HttpFixture::Response::json(server.envelope({{"error", QJsonObject{{"code", 40}}}}, false), 401);
  });
  auto c = client();
  EXPECT_EQ(runTask(c.ping()).value("status").toString(), "failed");
}

TEST_F(SubsonicClientTest, RedirectToAnotherOriginIsNotFollowed) {
  // The second server knows the same account, so it could answer a followed redirect normally. Its
  // empty request log therefore shows that nothing was sent there.
  SubsonicFixture elsewhere;
  elsewhere.setAccount(QStringLiteral("爱丽丝"), QStringLiteral("p&ss word"));
  server.override("getGenres", [&](const HttpFixture::Request& r) {
    HttpFixture::Response moved = HttpFixture::Response::text("", "text/plain", 302);
    // The raw target keeps path and query, so following this redirect would carry the token to the
    // other origin.
    moved.headers.append({"Location", elsewhere.url().toLatin1() +
                                          r.rawTarget});
    return moved;
  });
  auto c = client();
  EXPECT_THROW(runTask(c.getGenres()), ApiError);
  EXPECT_TRUE(elsewhere.http().requests().isEmpty());
}

// The query carries the token: a move to https on the same host is followed,
// a move back from https to http is not.
TEST_F(SubsonicClientTest, ASameHostRedirectToHttpsIsFollowedAndBackToHttpIsNot) {
  HttpFixture secure(nullptr, HttpFixture::Scheme::https);
  secure.route("/rest/ping.view", [&](const HttpFixture::Request&) { return HttpFixture::Response::json(server.envelope({})); });
  // Builds a handler that sends the request on to the same path and query under another base. The
  // base is captured by value because the handler is called after movedTo has returned.
  const auto movedTo = [](const QString& base) {
    return [base](const HttpFixture::Request& r) {
      return HttpFixture::Response::redirect(base + QString::fromLatin1(r.rawTarget), 301);
    };
  };
  server.override("ping", movedTo(secure.url()));
  auto c = client();
  EXPECT_EQ(runTask(c.ping()).value("status").toString(), "ok");
  ASSERT_EQ(secure.requests().size(), 1);
  // The redirected request must still carry its token.
  EXPECT_FALSE(secure.requests()[0].query.queryItemValue("t").isEmpty());

  secure.route("/rest/getGenres.view", movedTo(server.url()));
  SubSonicClient overTls(makeCredentials(secure.url(), QStringLiteral("爱丽丝"), QStringLiteral("p&ss word")));
  // Drops the ping recorded in the first half; otherwise the check for an empty log would fail on
  // it.
  server.http().clearRequests();
  EXPECT_THROW(runTask(overTls.getGenres()), ApiError);
  EXPECT_TRUE(server.http().requests().isEmpty());
}

TEST_F(SubsonicClientTest, UnreachableServerFails) {
  SubSonicClient c(makeCredentials("http://127.0.0.1:1", "u", "p"));
  // ping returns refusals as data, but with no reply at all there is no envelope to return, so it
  // throws like the other calls.
  EXPECT_THROW(runTask(c.ping()), ApiError);
}

TEST_F(SubsonicClientTest, TextFormNamesNoSecret) {
  auto c = client();
  // Exact equality pins the form to server, user, client name and app version, leaving no room for
  // password, token or salt.
  EXPECT_EQ(c.toString(), server.url() + QStringLiteral("~爱丽丝~露默音乐~") + appVersion());
}

// A server that never ends the song list: one that ignores the offset
// (every page begins with the same song), one that makes fresh full pages
// for ever (the page cap ends it), and a sign-out in the middle (the list
// ends before its next page).
TEST_F(SubsonicClientTest, AllSongsOfAServerThatNeverEndsStopWithTheReason) {
  setMaxSongPages(4);
  // Builds a page of 500 songs numbered from `first`. The page is always full, so the client never
  // meets the short page that normally ends the list.
  const auto pageOf = [this](int first) {
    QJsonArray songs;
    for (int i = 0; i < 500; ++i) {
      SubsonicFixture::Song s;
      s.id = QStringLiteral("s%1").arg(first + i);
      s.title = s.id;
      songs.append(server.songJson(s));
    }
    return HttpFixture::Response::json(server.envelope({{"searchResult3", QJsonObject{{"song", songs}}}}));
  };
  struct Case {
    const char* name;
    bool fresh;
    const char* reason;
  } cases[] = {{"ignores songOffset", false, "ignores songOffset"}, {"fresh pages", true, "more than 4 pages"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.http().clearRequests();
    // With fresh pages, offset 500 gives s500 to s999; otherwise each request gets s0 to s499
    // again.
    server.override(QStringLiteral("search3"), [&, fresh = c.fresh](const HttpFixture::Request& r) {
      return pageOf(fresh ? r.query.queryItemValue("songOffset").toInt() : 0);
    });
    SubSonicClient sc = client();
    QString failure;
    // Caught by hand because the message matters too. If nothing is thrown, the text stays empty
    // and the check on the reason fails.
    try {
      runTask(sc.getSongs());
    } catch (const ApiError& e) {
      failure = e.message();
    }
    EXPECT_TRUE(failure.contains(QLatin1String(c.reason))) << failure.toStdString();
    // An upper bound, since a server that repeats itself may be found out before the cap of 4 is
    // reached.
    EXPECT_LE(server.requestsOf("search3").size(), 4);
  }

  // Raised far out of reach, so that the sign-out and not the page cap ends the list.
  setMaxSongPages(100000);
  server.http().clearRequests();
  auto sc = std::make_shared<SubSonicClient>(makeCredentials(server.url(), QStringLiteral("爱丽丝"), QStringLiteral("p&ss word")));
  // The fixture records a request before it calls the handler, so the count includes the one being
  // answered. At three, with offset 1000, the client is closed while its getSongs call is still
  // waiting for this page.
  server.override(QStringLiteral("search3"), [&](const HttpFixture::Request& r) {
    // Signed out while the third page is on its way.
    if (server.requestsOf("search3").size() == 3) sc->close();
    return pageOf(r.query.queryItemValue("songOffset").toInt());
  });
  QString failure;
  try {
    runTask(sc->getSongs());
  } catch (const ApiError& e) {
    failure = e.message();
  }
  EXPECT_TRUE(failure.contains(QLatin1String("signed out"))) << failure.toStdString();
  // The third page is still answered, but no fourth request may follow it.
  EXPECT_EQ(server.requestsOf("search3").size(), 3);
  // SetUp does not touch this cap, so later tests in the same process run with the value set here.
  setMaxSongPages(2000);
}
