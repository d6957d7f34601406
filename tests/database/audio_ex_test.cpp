/*
 * Feeds hand-written server replies to the AudioEx converters and checks the Audio each one
 * returns, with no network and no database. JSON text goes through obj() or arr(), while WebDAV,
 * Navidrome and Subsonic take plain structs. Media servers also get a set of link functions from
 * links(), so the expected addresses are fixed strings. The tests share no state and can run in
 * any order. Hashes and addresses are compared exactly, so a change in how a converter builds
 * either of them fails here.
 */
#include "database/audio_ex.h"

#include "database/track_identity.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object, not an error. A typo in a literal therefore
// shows up as missing fields, and could let a case in MissingRequiredFieldsFail pass for the wrong
// reason.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
QJsonArray arr(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).array(); }

// Links as a signed-in client would give them: locators without the auth query.
AudioEx::MediaServerLinks links() {
  AudioEx::MediaServerLinks l;
  l.streamLink = [](const QString& id) { return QStringLiteral("http://srv/stream/") + id; };
  l.coverLink = [](const QString& id) -> std::optional<QString> { return QStringLiteral("http://srv/cover/") + id; };
  // Only the presence of ImageTags counts, not what it holds: an item with "ImageTags":{} still
  // gets a link, and one without the key gets none.
  l.itemCoverLink = [](const QJsonObject& item) -> std::optional<QString> {
    if (!item.contains(QStringLiteral("ImageTags"))) return std::nullopt;
    return QStringLiteral("http://srv/img/") + item.value(QStringLiteral("Id")).toString();
  };
  return l;
}

// Failures are reported at the lines in here, so a caller that loops over cases needs a
// SCOPED_TRACE to tell which one failed.
void expectRemoteBasics(const Audio& a, SourceType source) {
  EXPECT_EQ(a.id, -1);
  EXPECT_FALSE(a.favorite);
  EXPECT_EQ(a.sourceType, toIndex(source));
  // Checks that no category is set at all; category 0 would fail, since it is a value of its own.
  EXPECT_FALSE(a.category);
}

TEST(Converters, CloudDrivesMapTheirEntries) {
  // The conversions run while the table is being built, so one that throws ends the test before
  // any case name is traced.
  const struct {
    const char* name;
    Audio audio;
    SourceType source;
    const char* title;
    // Compared as text, so the key order of the JSON addresses counts. A QJsonObject sorts its
    // keys and would put fileName before size in the 123pan address; the expected text has size
    // first.
    const char* url;
    qint64 size;
    // Equal texts give equal hashes across sources: alist's sha1, quark's fid and 123pan's Etag
    // are all "abc" here and all become 756227931. The webdav entry has an empty eTag, so its
    // address is hashed instead.
    qint64 hash;
  } cases[] = {
      {"alist",
       AudioEx::fromAlistJson(obj(R"({"name":"a/Song.mp3","size":10,"type":4,"sign":"sg","hashInfo":"hi",
                                     "hash_info":{"sha1":"abc"},"path":"http://h/d/a/Song.mp3?sign=sg"})")),
       SourceType::alist, "Song", "http://h/d/a/Song.mp3?sign=sg", 10, 756227931},
      {"baidu", AudioEx::fromBaiduFile(obj(R"({"server_filename":"x.flac","path":"/m/x.flac","size":5,"fs_id":1})")),
       SourceType::baidu, "x", R"({"path":"/m/x.flac","file_id":1})", 5, 11601},
      {"quark", AudioEx::fromQuarkFile(obj(R"({"file_name":"Mr. Brightside","fid":"abc","size":3,"big_thumbnail":"t"})")),
       SourceType::quark, "Mr", "abc", 3, 756227931},
      {"123pan",
       AudioEx::fromPan123File(obj(R"({"FileName":"q.mp3","Size":9,"Etag":"abc"})"),
                               {{"driveId", 0}, {"etag", "abc"}, {"fileId", 77}, {"size", 9}, {"fileName", "q.mp3"},
                                {"s3KeyFlag", "k"}}),
       SourceType::pan123, "q", R"({"driveId":0,"etag":"abc","fileId":77,"size":9,"fileName":"q.mp3","s3KeyFlag":"k"})",
       9, 756227931},
      {"webdav", AudioEx::fromWebFile({QStringLiteral("d.ogg"), 4, QString()}, QStringLiteral("http://dav/m/d.ogg"),
                                      {QStringLiteral("http://dav/"), QStringLiteral("me")}),
       SourceType::webdav, "d", R"({"url":"http://dav/m/d.ogg","headers":{"url":"http://dav/","username":"me"}})", 4,
       stringHash(QStringLiteral("http://dav/m/d.ogg"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectRemoteBasics(c.audio, c.source);
    // The title is the name without what precedes a slash or follows the dot: "a/Song.mp3" becomes
    // "Song". The dot need not start a file extension, so "Mr. Brightside" becomes "Mr".
    EXPECT_EQ(c.audio.title, QString::fromUtf8(c.title));
    EXPECT_EQ(c.audio.url, QString::fromUtf8(c.url));
    EXPECT_EQ(c.audio.size, c.size);
    EXPECT_EQ(c.audio.hash, c.hash);
  }
}

TEST(Converters, AlistKeepsItsExtrasAndHashesAMissingShaAs2011) {
  // There is neither a sha1 nor a path here, so no address can stand in for the content hash.
  const Audio a = AudioEx::fromAlistJson(obj(R"({"name":"n.mp3","type":4,"sign":"s","hash_info":{}})"));
  EXPECT_EQ(a.hash, 2011);
  // These two fields carry the drive's own values: type goes to trackNumber and sign to lyrics.
  EXPECT_EQ(a.trackNumber, 4);
  EXPECT_EQ(a.lyrics, QStringLiteral("s"));
  EXPECT_FALSE(a.language);
}

// Without a content hash the link names the file: the sign changes between
// listings, so it is left out; without an eTag the address does.
TEST(Converters, CloudFilesWithoutContentHashAreKeyedByTheirAddress) {
  const Audio signedOnce = AudioEx::fromAlistJson(
      obj(R"({"name":"a b.mp3","hash_info":null,"path":"http://h/d/M/a%20b.mp3?sign=one"})"));
  const Audio signedAgain = AudioEx::fromAlistJson(obj(R"({"name":"a b.mp3","path":"http://h/d/M/a%20b.mp3?sign=two"})"));
  const Audio other = AudioEx::fromAlistJson(obj(R"({"name":"c.mp3","path":"http://h/d/M/c.mp3?sign=one"})"));
  // The address is hashed as it was sent, with %20 still encoded and everything from the question
  // mark on removed. A null hash_info and an absent one lead to the same result.
  EXPECT_EQ(signedOnce.hash, stringHash(QStringLiteral("http://h/d/M/a%20b.mp3")));
  EXPECT_EQ(signedOnce.hash, signedAgain.hash);
  EXPECT_NE(signedOnce.hash, other.hash);
  const AudioEx::WebDavConnection account{QStringLiteral("http://dav/"), QStringLiteral("u")};
  const Audio first = AudioEx::fromWebFile({QStringLiteral("a.mp3"), 1, QString()}, QStringLiteral("http://dav/a.mp3"), account);
  const Audio second = AudioEx::fromWebFile({QStringLiteral("b.mp3"), 1, QString()}, QStringLiteral("http://dav/b.mp3"), account);
  // Both files have the same size and an empty eTag, so only their addresses can tell them apart.
  EXPECT_NE(first.hash, second.hash);
  EXPECT_EQ(first.hash, stringHash(QStringLiteral("http://dav/a.mp3")));
}

TEST(Converters, WebDavStoresNoPassword) {
  const Audio a = AudioEx::fromWebFile({QStringLiteral("x.mp3"), 1, QStringLiteral("\"etag\"")},
                                       QStringLiteral("http://dav/x.mp3"), {QStringLiteral("http://dav"), QStringLiteral("u")});
  EXPECT_FALSE(a.url->contains(QStringLiteral("password")));
  // The quotes around the eTag are part of the hashed text; stripping them would change the hash.
  EXPECT_EQ(a.hash, stringHash(QStringLiteral("\"etag\"")));
}

TEST(Converters, MissingRequiredFieldsFail) {
  const auto l = links();
  // No link function is set, as when no client is signed in.
  const AudioEx::MediaServerLinks none;
  const struct {
    const char* name;
    // Held as a function so that the conversion runs inside EXPECT_THROW and not while the table
    // is built.
    std::function<void()> convert;
  } cases[] = {
      {"alist name", [] { AudioEx::fromAlistJson(obj(R"({"hash_info":{"sha1":"a"}})")); }},
      {"123pan FileName", [] { AudioEx::fromPan123File(obj(R"({"Etag":"a"})"), {}); }},
      {"quark file_name", [] { AudioEx::fromQuarkFile(obj(R"({"fid":"a"})")); }},
      {"netease album", [] { AudioEx::fromNeteJsons(arr(R"([{"id":1,"ar":[],"dt":1}])")); }},
      {"netease artists", [] { AudioEx::fromNeteJsons(arr(R"([{"id":1,"al":{},"dt":1}])")); }},
      {"netease duration", [] { AudioEx::fromNeteJsons(arr(R"([{"id":1,"al":{},"ar":[]}])")); }},
      {"emby Id", [l] { AudioEx::fromEmby(obj(R"({"RunTimeTicks":1,"AlbumArtists":[]})"), l); }},
      {"emby ticks", [l] { AudioEx::fromEmby(obj(R"({"Id":"a","AlbumArtists":[]})"), l); }},
      {"jellyfin artists", [l] { AudioEx::fromJellyfin(obj(R"({"Id":"a","RunTimeTicks":1})"), l); }},
      {"jellyfin bad date",
       [l] { AudioEx::fromJellyfin(obj(R"({"Id":"a","RunTimeTicks":1,"AlbumArtists":[],"PremiereDate":"soon"})"), l); }},
      {"emby without client", [none] { AudioEx::fromEmby(obj(R"({"Id":"a","RunTimeTicks":1,"AlbumArtists":[]})"), none); }},
      {"navidrome without client",
       [none] {
         AudioEx::ServerSong song;
         song.id = QStringLiteral("1");
         AudioEx::fromNavidrome(song, none);
       }},
  };
  // An exception of another type fails the case too: callers are to see a ConvertError, whatever
  // was missing.
  for (const auto& c : cases) EXPECT_THROW(c.convert(), ConvertError) << c.name;
}

// The first song uses album, artists and duration, the second al, ar and dt. Both have id 5, so
// what differs between their hashes comes from the other fields.
TEST(Converters, NeteaseSongsTakeEitherFieldSpelling) {
  const auto songs = AudioEx::fromNeteJsons(arr(R"([
    {"id":5,"name":"S1","album":{"name":"A","picUrl":"p"},"artists":[{"name":"x"},{"name":"y"}],"duration":123456,"mvid":9,"mark":0},
    {"id":5,"name":"S2","al":{"name":"B"},"ar":[{"name":"z"}],"dt":1999}
  ])"));
  ASSERT_EQ(songs.size(), 2);
  expectRemoteBasics(songs[0], SourceType::netease);
  EXPECT_EQ(songs[0].artist, QStringLiteral("x/y"));
  EXPECT_EQ(songs[0].album, QStringLiteral("A"));
  EXPECT_EQ(songs[0].cover, QStringLiteral("p"));
  // Milliseconds become whole seconds by cutting, not rounding: 123456 gives 123, and 1999 below
  // gives 1.
  EXPECT_EQ(songs[0].duration, 123);
  EXPECT_EQ(songs[0].url, QStringLiteral(R"({"id":5,"mvId":9,"url":"https://music.163.com/song/media/outer/url?id=5.mp3"})"));
  EXPECT_EQ(songs[0].hash, stringHash(QStringLiteral("Nete0-5")));
  EXPECT_EQ(songs[1].duration, 1);
  EXPECT_EQ(songs[1].url, QStringLiteral(R"({"id":5,"mvId":null,"url":"https://music.163.com/song/media/outer/url?id=5.mp3"})"));
  // The hashed text is "Nete", the mark, a dash and the id. A missing mark is written as "null",
  // so it stays apart from a mark of 0.
  EXPECT_EQ(songs[1].hash, stringHash(QStringLiteral("Netenull-5")));
  EXPECT_NE(songs[0].hash, songs[1].hash);
}

TEST(Converters, BilibiliPagesUseTheVideoFallbacks) {
  const AudioEx::BiliItem withBvid{QStringLiteral("up"), QStringLiteral("BV1"), 42};
  const AudioEx::BiliItem withAid{QStringLiteral("up"), QString(), 42};
  // The second page lacks first_frame and cid, so it takes the picture and the cid 99 passed for
  // the whole video.
  const auto pages = arr(R"([{"part":"p1","duration":60,"first_frame":"ff","cid":7},{"part":"p2","duration":30}])");
  const auto a = AudioEx::fromBiliJsons(withBvid, pages, 99, QStringLiteral("pic"));
  ASSERT_EQ(a.size(), 2);
  expectRemoteBasics(a[0], SourceType::bilibili);
  EXPECT_EQ(a[0].cover, QStringLiteral("ff"));
  EXPECT_EQ(a[1].cover, QStringLiteral("pic"));
  EXPECT_EQ(a[0].url, QStringLiteral(R"({"params":{"bvid":"BV1"},"cid":7})"));
  EXPECT_EQ(a[1].url, QStringLiteral(R"({"params":{"bvid":"BV1"},"cid":99})"));
  // The hash uses the video's picture even though this page's cover is its own first frame "ff".
  // The lone brace belongs to the hashed text; removing it would change the hash of every page.
  EXPECT_EQ(a[0].hash, stringHash(QStringLiteral("up-p1-60-pic}<Bilibili>7")));
  EXPECT_EQ(a[1].hash, stringHash(QStringLiteral("up-p2-30-pic}<Bilibili>99")));
  EXPECT_EQ(a[0].artist, QStringLiteral("up"));
  EXPECT_EQ(a[0].duration, 60);
  const auto b = AudioEx::fromBiliJsons(withAid, pages, 99, QStringLiteral("pic"));
  // Without a bvid the aid identifies the video; withBvid has both, and there the bvid wins.
  EXPECT_EQ(b[0].url, QStringLiteral(R"({"params":{"aid":42},"cid":7})"));
}

TEST(Converters, EmbyAndJellyfinItemsDifferOnlyInSource) {
  const auto item = obj(R"({"Id":"it1","Name":"hello","Album":"Al","AlbumId":"al1","AlbumArtist":"Art",
                            "AlbumArtists":[{"Id":"ar1"}],"IndexNumber":3,"RunTimeTicks":1234567890,
                            "PremiereDate":"2001-02-03T00:00:00.0000000Z","ImageTags":{}})");
  const Audio e = AudioEx::fromEmby(item, links());
  const Audio j = AudioEx::fromJellyfin(item, links());
  expectRemoteBasics(e, SourceType::emby);
  expectRemoteBasics(j, SourceType::jellyfin);
  for (const Audio& a : {e, j}) {
    EXPECT_EQ(a.title, QStringLiteral("hello"));
    EXPECT_EQ(a.letter, QStringLiteral("H"));
    EXPECT_EQ(a.artistId, QStringLiteral("ar1"));
    EXPECT_EQ(a.trackNumber, 3);
    // Ten million ticks make a second: 1234567890 ticks are 123.4 seconds, cut to 123.
    EXPECT_EQ(a.duration, 123);
    EXPECT_EQ(a.year->date(), QDate(2001, 2, 3));
    EXPECT_EQ(a.url, QStringLiteral("http://srv/stream/it1"));
    EXPECT_EQ(a.cover, QStringLiteral("http://srv/img/it1"));
    EXPECT_EQ(a.hash, stringHash(QStringLiteral("it1")));
  }
  // The smallest item that converts: an Id, ticks (zero is accepted) and a list of artists, which
  // may be empty. A missing PremiereDate just leaves the year unset, whereas an unreadable one
  // throws.
  const Audio bare = AudioEx::fromEmby(obj(R"({"Id":"x","RunTimeTicks":0,"AlbumArtists":[]})"), links());
  EXPECT_FALSE(bare.artistId);
  EXPECT_FALSE(bare.cover);
  EXPECT_FALSE(bare.year);
}

TEST(Converters, SubsonicFamilyCutsTitlesButKeepsTheirLetter) {
  AudioEx::ServerSong song;
  song.id = QStringLiteral("s1");
  song.title = QStringLiteral("AC/DC Live");
  song.coverArt = QStringLiteral("cv");
  song.duration = 200;
  song.bitRate = 320;
  song.samplingRate = 44100;
  song.genre = QStringLiteral("Rock");
  song.size = 1000;
  const Audio n = AudioEx::fromNavidrome(song, links());
  const Audio s = AudioEx::fromSubsonic(song, links());
  expectRemoteBasics(n, SourceType::navidrome);
  expectRemoteBasics(s, SourceType::subsonic);
  EXPECT_EQ(n.title, QStringLiteral("DC Live"));
  // The letter comes from the full title, before the cut: "AC/DC Live" gives A, although the
  // stored "DC Live" starts with D.
  EXPECT_EQ(n.letter, QStringLiteral("A"));
  EXPECT_EQ(n.cover, QStringLiteral("http://srv/cover/cv"));
  EXPECT_EQ(s.cover, QStringLiteral("http://srv/cover/cv"));
  EXPECT_EQ(n.samplerate, 44100);
  // Both converters get the same song, but only Navidrome's result carries the sample rate and the
  // genre.
  EXPECT_FALSE(s.samplerate);
  EXPECT_EQ(n.genre, QStringLiteral("Rock"));
  EXPECT_FALSE(s.genre);
  EXPECT_EQ(n.hash, stringHash(QStringLiteral("s1")));
  // Subsonic puts "subsonicsong" before the id, so the same id from the two kinds of server gives
  // different hashes.
  EXPECT_EQ(s.hash, stringHash(QStringLiteral("subsonicsongs1")));
  song.title = QStringLiteral("Vol. 2");
  song.coverArt = std::nullopt;  // a song without art
  const Audio v = AudioEx::fromSubsonic(song, links());
  EXPECT_EQ(v.title, QStringLiteral("Vol"));
  EXPECT_EQ(v.letter, QStringLiteral("V"));
  // coverLink in links() returns an address for whatever id it is given, so the missing cover
  // comes from the converter heeding the absent coverArt.
  EXPECT_FALSE(v.cover);
  EXPECT_FALSE(AudioEx::fromNavidrome(song, links()).cover);
}

}  // namespace
