/*
 * Runs NavidromeClient against a fake Subsonic server that holds songs, albums, artists and
 * playlists in memory. Most tests fill the server first, call the client through runTask, and
 * compare the parsed records or the requests the server recorded. Where a special reply is needed,
 * a handler is set for one method and wraps its payload with server.envelope, so that only the
 * payload differs from a normal answer. Together the tests separate three outcomes: a bad entry is
 * skipped, an absent record reads as an empty value, and a broken reply throws ApiError.
 */
#include "api/navidrome/navidrome_client.h"

#include "support/run_task.h"
#include "support/subsonic_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace navidrome;
using lumo::test::HttpFixture;
using lumo::test::runTask;
using lumo::test::SubsonicFixture;

namespace {

// Googletest builds a new object for each test, so songs, overrides and recorded requests do not
// carry over from one test to the next.
class NavidromeClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.setAccount("admin", "pw");
    // The timeout is set by a free function and is not part of the client, so a value left by
    // another test would still apply; each test starts by setting it again.
    subsonic::setRequestTimeout(15000);
  }
  // Returns a new client each time. Tests keep it in a local variable so that it lives as long as
  // the calls made on it.
  NavidromeClient client() { return NavidromeClient(subsonic::makeCredentials(server.url(), "admin", "pw")); }
  SubsonicFixture server{SubsonicFixture::Flavour::navidrome};
};

}  // namespace

TEST_F(NavidromeClientTest, ExactlyOneThousandSongsTakeThreePagesTheLastEmpty) {
  server.addGeneratedSongs(1000);
  auto c = client();
  const QList<Song> songs = runTask(c.getSongs());
  EXPECT_EQ(songs.size(), 1000);
  QList<int> offsets;
  for (const auto& r : server.requestsOf("search3")) offsets.append(r.query.queryItemValue("songOffset").toInt());
  // A full page of 500 means there may be more. After the second page the client cannot know that
  // 1000 was the end, so it asks at offset 1000 and stops on the empty reply.
  EXPECT_EQ(offsets, (QList<int>{0, 500, 1000}));
  EXPECT_EQ(songs[999].id, "so-999");
  EXPECT_EQ(songs[0].samplingRate, 44100);
  EXPECT_EQ(songs[0].genre, "Pop");
}

TEST_F(NavidromeClientTest, ChineseNamesWithoutCharsetReadCorrectly) {
  server.addGeneratedSongs(10);
  server.artists[0].name = QStringLiteral("陈奕迅");
  // The album carries the artist's name in a field of its own, so both records are changed; each
  // is read back through a different call.
  server.albums[0].artist = QStringLiteral("陈奕迅");
  auto c = client();
  const QList<Artist> artists = runTask(c.getArtists());
  ASSERT_EQ(artists.size(), 1);
  EXPECT_EQ(artists[0].name, QStringLiteral("陈奕迅"));
  EXPECT_EQ(runTask(c.getAlbum("al-0")).artist, QStringLiteral("陈奕迅"));
}

// The id and name in the reply are dropped too: without a "song" list the result equals a default
// Album, not one named "Named" with no songs.
TEST_F(NavidromeClientTest, AlbumWithoutSongKeyReadsAsTheEmptyAlbum) {
  server.override("getAlbum", [&](const HttpFixture::Request&) {
    return HttpFixture::Response::json(server.envelope(
        {{"album", QJsonObject{{"id", "al-9"}, {"name", "Named"}, {"songCount", 0}}}}));
  });
  auto c = client();
  EXPECT_EQ(runTask(c.getAlbum("al-9")), Album{});
}

TEST_F(NavidromeClientTest, WhatIsTrulyBrokenStillFailsTheWholeReply) {
  server.addGeneratedSongs(12);
  const struct {
    const char* why;
    const char* method;
    QJsonObject payload;
    // The calls return different list types; wrapping each in a coroutine that drops its result
    // lets one table hold them all.
    std::function<QCoro::Task<void>(NavidromeClient&)> call;
  } cases[] = {
      {"failed reply gives no genre list", "getGenres", QJsonObject{{"error", QJsonObject{{"code", 0}}}},
       [](NavidromeClient& c) -> QCoro::Task<void> { co_await c.getGenres(); }},
      {"failed reply gives no album list", "getAlbumList2", QJsonObject{{"error", QJsonObject{{"code", 10}}}},
       [](NavidromeClient& c) -> QCoro::Task<void> {
         // A named local lives in the coroutine's frame, so it is still there while the call is
         // suspended.
         const AlbumParams any;
         co_await c.getAlbumList2(any);
       }},
      {"a list payload that is not an object", "getPlaylists", QJsonObject{{"playlists", QJsonArray{1, 2}}},
       [](NavidromeClient& c) -> QCoro::Task<void> { co_await c.getPlaylists(); }},
  };
  for (const auto& tc : cases) {
    // The handler stays on the server after this iteration, so it takes its own copy of the
    // payload.
    server.override(tc.method, [&, payload = tc.payload](const HttpFixture::Request&) {
      return HttpFixture::Response::json(server.envelope(payload));
    });
    auto c = client();
    // No partial or empty list comes back: a caller must be able to tell a failure from a library
    // that has nothing in it.
    EXPECT_THROW(runTask(tc.call(c)), subsonic::ApiError) << tc.why;
  }
}

// Current Navidrome album-list entries: "name", no "title", "isDir" or
// "parent"; older answers carry "title"/"album" instead. Art may be missing.
TEST_F(NavidromeClientTest, AlbumListEntriesOfEveryShapeReadTheirName) {
  // The name is read from whichever of "name", "title" and "album" is there. A numeric id is
  // accepted and becomes text, 3 giving "3", while an entry without an id is dropped, so four
  // entries give three albums.
  const QJsonArray entries{
      QJsonObject{{"id", "a1"}, {"name", "当前"}, {"songCount", 3}, {"artist", "X"}, {"artistId", "x"}, {"coverArt", "al-a1"}},
      QJsonObject{{"id", "a2"}, {"title", "旧 & #2"}, {"album", "旧 & #2"}, {"parent", "x"}, {"isDir", true}, {"songCount", 1}},
      QJsonObject{{"id", 3}, {"album", "Only album"}},
      QJsonObject{{"name", "no id"}},  // skipped
  };
  server.override("getAlbumList2", [&](const HttpFixture::Request&) {
    return HttpFixture::Response::json(server.envelope({{"albumList2", QJsonObject{{"album", entries}}}}));
  });
  auto c = client();
  const QList<Album> albums = runTask(c.getAlbumList2({}));
  ASSERT_EQ(albums.size(), 3);
  EXPECT_EQ(albums[0].name, "当前");
  EXPECT_EQ(albums[0].coverArt, "al-a1");
  EXPECT_EQ(albums[0].songCount, 3);
  EXPECT_EQ(albums[1].name, "旧 & #2");
  // Missing cover art reads as an empty string and does not cost the entry its place.
  EXPECT_EQ(albums[1].coverArt, "");
  EXPECT_EQ(albums[2].id, "3");
  EXPECT_EQ(albums[2].name, "Only album");
}

TEST_F(NavidromeClientTest, OneMalformedSongAmongAThousandLeavesTheOthers) {
  server.addGeneratedSongs(1000);
  server.override("search3", [&](const HttpFixture::Request& r) {
    QJsonArray page;
    const int offset = r.query.queryItemValue("songOffset").toInt();
    // Serves the same pages of 500 that the client asks for; the last one, at offset 1000, runs
    // zero times.
    for (int i = offset; i < std::min<int>(offset + 500, server.songs.size()); ++i) {
      QJsonObject song = server.songJson(server.songs[i]);
      // Song 123 is on the first page, which therefore yields 499 songs from 500 entries: 499 +
      // 500 + 0 = 999.
      if (i == 123) song.remove("title");
      page.append(song);
    }
    QJsonObject result;
    // An empty page leaves the "song" key out altogether, and the client has to take that as the
    // end of the list, not as an error.
    if (!page.isEmpty()) result.insert("song", page);
    return HttpFixture::Response::json(server.envelope({{"searchResult3", result}}));
  });
  auto c = client();
  const QList<Song> songs = runTask(c.getSongs());
  EXPECT_EQ(songs.size(), 999);
  EXPECT_EQ(server.requestsOf("search3").size(), 3) << "a full page with a skipped entry still asks for the next";
}

TEST_F(NavidromeClientTest, EnvelopeWithoutNavidromeFieldsFails) {
  SubsonicFixture plain;  // a Subsonic server: no "type", no "serverVersion"
  plain.setAccount("admin", "pw");
  plain.addGeneratedSongs(3);
  // Same account as elsewhere, so the failure comes from the envelope and not from the login.
  NavidromeClient c(subsonic::makeCredentials(plain.url(), "admin", "pw"));
  EXPECT_THROW(runTask(c.getGenres()), subsonic::ApiError);
}

TEST_F(NavidromeClientTest, GenreAsksForAtMostFiveHundredSongs) {
  server.addGeneratedSongs(1200);  // 600 of them are "Rock"
  auto c = client();
  const QList<Song> rock = runTask(c.getGenre("Rock"));
  // Unlike getSongs, this call does not page: it makes one request and the other 100 "Rock" songs
  // are not fetched.
  EXPECT_EQ(rock.size(), 500);
  EXPECT_EQ(server.requestsOf("getSongsByGenre").size(), 1);
}

TEST_F(NavidromeClientTest, ListsAndRecordsReadBack) {
  server.addGeneratedSongs(30);
  server.playlists.append({"p1", QStringLiteral("深夜"), "admin", {"so-3", "so-4"}});
  auto c = client();
  const QList<Album> albums = runTask(c.getAlbumList2({}));
  // The generated library puts ten songs in an album, so 30 songs make three albums, all by the
  // one artist ar-0.
  ASSERT_EQ(albums.size(), 3);
  EXPECT_EQ(albums[0].name, "Album 0");
  EXPECT_EQ(albums[0].songCount, 10);
  const Artist artist = runTask(c.getArtist("ar-0"));
  EXPECT_EQ(artist.albums.size(), 3);
  EXPECT_EQ(artist.albumCount, 3);
  const QList<Genre> genres = runTask(c.getGenres());
  ASSERT_EQ(genres.size(), 2);
  EXPECT_EQ(genres[0].value, "Pop");
  const QList<Playlist> lists = runTask(c.getPlaylists());
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(lists[0].name, QStringLiteral("深夜"));
  const Playlist p = runTask(c.getPlaylist("p1"));
  ASSERT_EQ(p.songs.size(), 2);
  EXPECT_EQ(p.songs[1].id, "so-4");
  // An unknown id gives an empty playlist and no exception, so callers have to check for it.
  EXPECT_EQ(runTask(c.getPlaylist("missing")), Playlist{});
}
