// The Subsonic service against a real server: Debian's supysonic over a
// folder of ffmpeg-made tracks, behind the token shim (see supysonic_peer.h).

#include "sources/media_server/subsonic_family_service.h"

#include "foundation/storage.h"
#include "platform/key_store.h"
#include "support/run_task.h"
#include "support/supysonic_peer.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::runTask;
using lumo::test::SupysonicPeer;

namespace {

// These tests check the Subsonic service against a real server process, so that they do not merely
// confirm the fixture's idea of the protocol. The peer is started once for the suite and shared
// through static members; the first test that runs logs in, and later ones reuse that client. Each
// test then lists something through the service and compares it with what the peer says it holds.
// Where the peer is not available the tests are skipped, and where it fails to start they fail
// with its error.
class SupysonicTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so that the folder with the settings file outlives this function; a local one would
    // be deleted before the first test ran.
    static QTemporaryDir settings;
    Shared::init(settings.filePath(QStringLiteral("settings.ini")));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    // The peer stays null in this case. SetUp checks availability before it touches the pointer,
    // and that order must be kept.
    if (!SupysonicPeer::available()) return;
    peer = new SupysonicPeer;
    // The result is kept instead of asserted here, so that SetUp can report the peer's error in
    // each test.
    started = peer->start();
  }
  static void TearDownTestSuite() {
    // The logout comes while the peer still exists. It also runs when the tests were skipped, so
    // it has to cope with having no login; deleting the null peer is harmless.
    runTask(subsonicService().logout());
    delete peer;
    peer = nullptr;
  }
  void SetUp() override {
    if (!SupysonicPeer::available()) GTEST_SKIP() << SupysonicPeer::missingMessage().toStdString();
    ASSERT_TRUE(started) << peer->error().toStdString();
    // Logging in here and not in a test lets a single test be run by itself. The condition keeps
    // later tests from logging in again.
    if (!subsonicService().hasClient())
      runTask(subsonicService().login({{QStringLiteral("url"), peer->url()},
                                       {QStringLiteral("username"), peer->username()},
                                       {QStringLiteral("password"), peer->password()}}));
    ASSERT_TRUE(subsonicService().hasClient());
  }

  static QList<Audio> all() { return runTask(subsonicService().audios(MusicType::all)); }
  // Sorted, so that comparisons do not depend on the server's order. A track without a title
  // counts as an empty string and still shows up in the comparison.
  static QStringList titles(const QList<Audio>& tracks) {
    QStringList out;
    for (const Audio& a : tracks) out << a.title.value_or(QString());
    out.sort();
    return out;
  }

  static inline SupysonicPeer* peer = nullptr;
  static inline bool started = false;
};

TEST_F(SupysonicTest, LoginStoresTheAccountAndEveryRequestCarriesAValidToken) {
  EXPECT_EQ(sSubsonicUser().get(), peer->username());
  ASSERT_TRUE(subsonicUserProvider().read());
  all();
  const QStringList journal = peer->journal();
  // An empty journal would make the loop below pass without checking anything.
  ASSERT_FALSE(journal.isEmpty());
  // The spaces on both sides make this match the whole field and not the beginning of a longer
  // value.
  for (const QString& line : journal) EXPECT_TRUE(line.contains(QStringLiteral(" token=ok "))) << line.toStdString();
  EXPECT_TRUE(journal.filter(QStringLiteral("/rest/ping.view")).first().contains(QStringLiteral("v=1.0.0")))
      << "the application's own version, one real servers accept";
}

TEST_F(SupysonicTest, EveryTrackAppearsOnceWithItsTagsTheUntaggedAndArtlessIncluded) {
  const QList<Audio> tracks = all();
  ASSERT_EQ(tracks.size(), peer->tracks().size());
  for (const SupysonicPeer::Track& t : peer->tracks()) {
    // For a track without a title tag the file name is expected. The search below also accepts a
    // title that merely starts with "untagged", so a server that drops the extension passes as
    // well.
    const QString expected = t.title.isEmpty() ? QFileInfo(t.file).fileName() : t.title;
    const auto it = std::find_if(tracks.begin(), tracks.end(), [&](const Audio& a) {
      return a.title == expected || (t.title.isEmpty() && a.title.value_or(QString()).startsWith(QStringLiteral("untagged")));
    });
    ASSERT_NE(it, tracks.end()) << expected.toStdString();
    if (!t.title.isEmpty()) {
      EXPECT_EQ(it->artist, t.artist);
      EXPECT_EQ(it->album, t.album);
    }
    EXPECT_TRUE(it->url && !it->url->contains(QStringLiteral("t="))) << "stored links carry no token";
    if (!t.art) {
      EXPECT_FALSE(it->cover) << expected.toStdString() << ": no art, no cover link";
    }
  }
  // Equal hashes would collapse in the set and make it smaller than the list. Tracks without a
  // hash count as 0, so two of those would be noticed too.
  QSet<qint64> hashes;
  for (const Audio& a : tracks) hashes.insert(a.hash.value_or(0));
  EXPECT_EQ(hashes.size(), tracks.size());
}

TEST_F(SupysonicTest, AlbumsArtistsAndTheirPagesList) {
  const QList<Album> albums = runTask(subsonicService().albums(QString(), GetDataType::normal));
  QStringList names;
  for (const Album& a : albums) names << a.name.value_or(QString());
  // The name carries a "#", which would begin the fragment of an address if it were not escaped.
  EXPECT_TRUE(names.contains(QStringLiteral("叶惠美 #1"))) << names.join(", ").toStdString();
  EXPECT_TRUE(names.contains(QStringLiteral("Hits & Misses")));

  // The server assigns the ids, so the album is found by name and its id is used for the calls
  // that follow.
  const auto album = std::find_if(albums.begin(), albums.end(), [](const Album& a) { return a.name == QStringLiteral("叶惠美 #1"); });
  ASSERT_NE(album, albums.end());
  EXPECT_EQ(runTask(subsonicService().album(album->id)).name, album->name);
  // titles() sorts its result, so the expected names have to be written in sorted order as well.
  EXPECT_EQ(titles(runTask(subsonicService().audios(MusicType::album, album->id))),
            (QStringList{QStringLiteral("无图之歌"), QStringLiteral("晴天 & 雨天")}));

  const QList<Artist> artists = runTask(subsonicService().artists(QString(), GetDataType::normal));
  const auto acdc = std::find_if(artists.begin(), artists.end(), [](const Artist& a) { return a.name == QStringLiteral("AC & DC"); });
  ASSERT_NE(acdc, artists.end());
  EXPECT_EQ(runTask(subsonicService().artist(acdc->id)).name, QStringLiteral("AC & DC"));
  const QList<Album> ofArtist = runTask(subsonicService().albums(acdc->id, GetDataType::parent));
  ASSERT_EQ(ofArtist.size(), 1);
  EXPECT_EQ(ofArtist[0].name, QStringLiteral("Hits & Misses"));
  EXPECT_EQ(titles(runTask(subsonicService().audios(MusicType::artist, acdc->id))), QStringList{QStringLiteral("Rock & Roll #9")});
}

TEST_F(SupysonicTest, GenresAndAGenresSongsWithAnAmpersand) {
  QStringList names;
  for (const Genre& g : runTask(subsonicService().genres())) names << g.name;
  EXPECT_TRUE(names.contains(QStringLiteral("流行"))) << names.join(", ").toStdString();
  EXPECT_TRUE(names.contains(QStringLiteral("Rock & Roll")));
  // A genre is asked for by name. Unescaped, the ampersand would cut the parameter off after "Rock
  // ", and the song would not be found.
  EXPECT_EQ(titles(runTask(subsonicService().audios(MusicType::genre, QStringLiteral("Rock & Roll")))),
            QStringList{QStringLiteral("Rock & Roll #9")});
  EXPECT_EQ(runTask(subsonicService().audios(MusicType::genre, QStringLiteral("流行"))).size(), 2);
}

TEST_F(SupysonicTest, PlaylistsAndTheirTracks) {
  const QList<Playlist> lists = runTask(subsonicService().playlists());
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(lists[0].name, peer->playlistName());
  QStringList expected = peer->playlistTitles();
  // Both sides are sorted, so this compares which tracks the playlist holds and not their order.
  expected.sort();
  EXPECT_EQ(titles(runTask(subsonicService().audios(MusicType::tracklist, lists[0].id))), expected);
}

}  // namespace
