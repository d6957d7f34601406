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

class NavidromeClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.setAccount("admin", "pw");
    subsonic::setRequestTimeout(15000);
  }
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
  EXPECT_EQ(offsets, (QList<int>{0, 500, 1000}));
  EXPECT_EQ(songs[999].id, "so-999");
  EXPECT_EQ(songs[0].samplingRate, 44100);
  EXPECT_EQ(songs[0].genre, "Pop");
}

TEST_F(NavidromeClientTest, ChineseNamesWithoutCharsetReadCorrectly) {
  server.addGeneratedSongs(10);
  server.artists[0].name = QStringLiteral("陈奕迅");
  server.albums[0].artist = QStringLiteral("陈奕迅");
  auto c = client();
  const QList<Artist> artists = runTask(c.getArtists());
  ASSERT_EQ(artists.size(), 1);
  EXPECT_EQ(artists[0].name, QStringLiteral("陈奕迅"));
  EXPECT_EQ(runTask(c.getAlbum("al-0")).artist, QStringLiteral("陈奕迅"));
}

TEST_F(NavidromeClientTest, AlbumWithoutSongKeyReadsAsTheEmptyAlbum) {
  server.override("getAlbum", [&](const HttpFixture::Request&) {
    return HttpFixture::Response::json(server.envelope(
        {{"album", QJsonObject{{"id", "al-9"}, {"name", "Named"}, {"songCount", 0}}}}));
  });
  auto c = client();
  EXPECT_EQ(runTask(c.getAlbum("al-9")), Album{});
}

TEST_F(NavidromeClientTest, StrictRulesFailTheWholeReply) {
  server.addGeneratedSongs(12);
  server.playlists.append({"p1", "Mix", "admin", {"so-1"}});
  const struct {
    const char* why;
    const char* method;
    std::function<QJsonObject(const SubsonicFixture&)> payload;
    std::function<QCoro::Task<void>(NavidromeClient&)> call;
  } cases[] = {
      {"album-list entry without title", "getAlbumList2",
       [](const SubsonicFixture&) {
         return QJsonObject{{"albumList2", QJsonObject{{"album", QJsonArray{QJsonObject{{"id", "a"}, {"songCount", 1}}}}}}};
       },
       [](NavidromeClient& c) -> QCoro::Task<void> { co_await c.getAlbumList2({}); }},
      {"song without artist", "search3",
       [](const SubsonicFixture& s) {
         QJsonObject song = s.songJson(s.songs[0]);
         song.remove("artist");
         return QJsonObject{{"searchResult3", QJsonObject{{"song", QJsonArray{song}}}}};
       },
       [](NavidromeClient& c) -> QCoro::Task<void> { co_await c.getSongs(); }},
      {"integer field holding text", "getAlbum",
       [](const SubsonicFixture& s) {
         QJsonObject song = s.songJson(s.songs[0]);
         song.insert("duration", "3:00");
         return QJsonObject{{"album", QJsonObject{{"id", "al-0"}, {"name", "A"}, {"coverArt", "c"}, {"songCount", 1},
                                                  {"created", "x"}, {"duration", 1}, {"artist", "B"},
                                                  {"artistId", "b"}, {"song", QJsonArray{song}}}}};
       },
       [](NavidromeClient& c) -> QCoro::Task<void> { co_await c.getAlbum("al-0"); }},
      {"artists without index", "getArtists",
       [](const SubsonicFixture&) { return QJsonObject{{"artists", QJsonObject{{"ignoredArticles", ""}}}}; },
       [](NavidromeClient& c) -> QCoro::Task<void> { co_await c.getArtists(); }},
      {"failed reply gives no genre list", "getGenres",
       [](const SubsonicFixture&) { return QJsonObject{{"error", QJsonObject{{"code", 0}}}}; },
       [](NavidromeClient& c) -> QCoro::Task<void> { co_await c.getGenres(); }},
  };
  for (const auto& tc : cases) {
    server.override(tc.method, [&, payload = tc.payload](const HttpFixture::Request&) {
      return HttpFixture::Response::json(server.envelope(payload(server)));
    });
    auto c = client();
    EXPECT_THROW(runTask(tc.call(c)), subsonic::ApiError) << tc.why;
  }
}

TEST_F(NavidromeClientTest, EnvelopeWithoutNavidromeFieldsFails) {
  SubsonicFixture plain;  // a Subsonic server: no "type", no "serverVersion"
  plain.setAccount("admin", "pw");
  plain.addGeneratedSongs(3);
  NavidromeClient c(subsonic::makeCredentials(plain.url(), "admin", "pw"));
  EXPECT_THROW(runTask(c.getGenres()), subsonic::ApiError);
}

TEST_F(NavidromeClientTest, GenreAsksForAtMostFiveHundredSongs) {
  server.addGeneratedSongs(1200);  // 600 of them are "Rock"
  auto c = client();
  const QList<Song> rock = runTask(c.getGenre("Rock"));
  EXPECT_EQ(rock.size(), 500);
  EXPECT_EQ(server.requestsOf("getSongsByGenre").size(), 1);
}

TEST_F(NavidromeClientTest, ListsAndRecordsReadBack) {
  server.addGeneratedSongs(30);
  server.playlists.append({"p1", QStringLiteral("深夜"), "admin", {"so-3", "so-4"}});
  auto c = client();
  const QList<Album> albums = runTask(c.getAlbumList2({}));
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
  EXPECT_EQ(runTask(c.getPlaylist("missing")), Playlist{});
}
