/*
 * Checks how a track's source type, stored text and hash become an address the player can open,
 * with optional request headers and a video address. A test fills a seam with a fake, often
 * wrapped in the real link class of that drive, runs the resolve coroutine to its end with
 * runTask, and compares the result as well as what the fake recorded. Seams and fake answers
 * therefore have to be in place before resolve is called. Tests whose links are probed use a
 * loopback HTTP server, whose request log shows which credentials were sent where. Some tests need
 * a seam to be empty at their start, so nothing filled by one test may remain for the next.
 */
#include "playback/play_sources.h"

#include "playback/audio_player.h"
#include "api/baidu/baidu_answers.h"
#include "api/pan123/pan123_answers.h"
#include "database/enums.h"
#include "sources/cloud/aliyun_links.h"
#include "sources/cloud/baidu_links.h"
#include "sources/cloud/pan123_links.h"
#include "sources/cloud/quark_links.h"
#include "sources/cloud/webdav_links.h"
#include "sources/cloud/alist_service.h"
#include "sources/source_service.h"

#include "library/audio_files.h"
#include "support/filled_seams.h"
#include "support/http_fixture.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace play_sources;
using lumo::test::HttpFixture;
using lumo::test::runTask;
using lumo::test::waitUntil;

namespace {

// Plain integers, because resolve takes an index and not the enum; that also lets tests pass
// values such as 99 and -1 that name no type.
constexpr int kLocal = toIndex(SourceType::local), kBilibili = toIndex(SourceType::bilibili),
              kNetease = toIndex(SourceType::netease), kAlist = toIndex(SourceType::alist),
              kWebdav = toIndex(SourceType::webdav), kBaidu = toIndex(SourceType::baidu),
              kAliyun = toIndex(SourceType::aliyun), kPan123 = toIndex(SourceType::pan123),
              kQuark = toIndex(SourceType::quark), kJellyfin = toIndex(SourceType::jellyfin),
              kNavidrome = toIndex(SourceType::navidrome), kEmby = toIndex(SourceType::emby),
              kSubsonic = toIndex(SourceType::subsonic);

// Stands in for the Baidu client below the real BaiduLinks. It counts token checks and keeps the
// path and query of the last request, so a second call overwrites what the first one left.
struct FakeBaidu : source::BaiduNetdisk {
  QString token = QStringLiteral("fresh-token");
  int checks = 0;
  QString path;
  QUrlQuery query;
  // The dlink already has a query, so the access token has to be joined to it with "&"; a second
  // "?" would break the address.
  QByteArray answer = R"({"list":[{"dlink":"https://d.pcs.baidu.com/file/abc?fid=7"}]})";
  QCoro::Task<QString> checkToken() override {
    ++checks;
    co_return QString(token);  // QCoro moves from what it returns: hand it a copy
  }
  QCoro::Task<QByteArray> get(QString p, QUrlQuery q) override {
    path = p;
    query = q;
    // The Baidu test resolves twice from this one member, so the first call must leave it intact.
    co_return QByteArray(answer);
  }  QMap<QString, QString> headers() const override { return {{QStringLiteral("User-Agent"), QStringLiteral("pan.baidu.com")}}; }
};

// Keeps the arguments of the last link request. The expiry starts at 0, so a 900 found here can
// only have come from the caller.
struct FakeAliyun : source::AliyunDrive {
  int checks = 0;
  QString drive, file;
  int expiry = 0;
  QCoro::Task<> checkToken() override {
    ++checks;
    co_return;
  }
  QCoro::Task<QString> getDownloadUrl(QString d, QString f, int e) override {
    drive = d;
    file = f;
    expiry = e;
    co_return QStringLiteral("https://ali.example/dl");
  }
};

// Records the posted path and body. The answer is empty until a test sets it, and an empty answer
// holds no link, so a test that expects an address has to fill it before resolving.
struct FakePan123 : source::Pan123Drive {
  int checks = 0;
  QString path;
  QByteArray body;
  QByteArray answer;
  QCoro::Task<> checkToken() override {
    ++checks;
    co_return;
  }
  QCoro::Task<QByteArray> post(QString p, QByteArray b) override {
    path = p;
    body = b;
    co_return QByteArray(answer);
  }
};

// Builds its reply from link at the time of the call: a "data" array with one object that holds
// the download_url. Set link before resolving, or the reply carries an empty address.
struct FakeQuark : source::QuarkDrive {
  QString path;
  QByteArray body;
  QString link;  // the download link the drive answers
  QCoro::Task<QByteArray> post(QString p, QByteArray b) override {
    path = p;
    body = b;
    co_return QJsonDocument(QJsonObject{{"data", QJsonArray{QJsonObject{{"download_url", link}}}}}).toJson();
  }
  QMap<QString, QString> headers() const override {
    return {{QStringLiteral("Cookie"), QStringLiteral("kps=1; sign=2")}, {QStringLiteral("Referer"), QStringLiteral("https://pan.quark.cn")}};
  }
};

// Only notes the song id and hash it is handed, without suspending, so both can be read as soon as
// resolve has finished.
struct FakeNetease : source::NeteaseItems {
  qint64 id = 0;
  QString hash;
  QCoro::Task<> checkNeteItem(qint64 songId, QString h) override {
    id = songId;
    hash = h;
    co_return;
  }
};

// Without an account it plays the part of a user who is not logged in. The digest flag decides
// whether the credentials are expected in a header or in the address.
struct FakeWebDav : source::WebDavAccounts {
  std::optional<source::Account> account;
  bool digest = false;
  std::optional<source::Account> webdavAccount() const override { return account; }
  QCoro::Task<bool> asksForDigest() const override { co_return digest; }
};

struct FakeBilibili : source::BilibiliMedia {
  QCoro::Task<source::MediaSource> getMediaSource(QString) override {
    // The order of the fields matters: audio address first, then the video address, then the
    // headers. The two hosts differ in their first letter, so swapped fields would show.
    co_return source::MediaSource{QStringLiteral("https://a.bilivideo.com/x.m4s"), QStringLiteral("https://v.bilivideo.com/x.m4s"),
                                  QMap<QString, QString>{{QStringLiteral("Referer"), QStringLiteral("https://www.bilibili.com")}}};
  }
  QCoro::Task<QString> download(QString, QString) override { co_return QString(); }
};

// Records what it was asked and answers with its own name.
struct RecordingResolver : source::LinkResolver {
  explicit RecordingResolver(QString name) : name(std::move(name)) {}
  QString name;
  QList<source::StoredTrack> asked;
  QCoro::Task<source::MediaSource> resolve(source::StoredTrack track) override {
    asked.append(track);
    co_return source::MediaSource{QStringLiteral("https://%1.example/a.mp3").arg(name), std::nullopt, std::nullopt};
  }
};

// Marks a locator as signed by appending to it, so a signed address can be told from the stored
// one. The stored locators here already have a query, hence the "&".
struct FakeMediaServers : source::MediaServerStreams {
  QList<QPair<int, QString>> asked;
  QCoro::Task<source::MediaSource> stream(int type, QString locator) override {
    asked.append({type, locator});
    co_return source::MediaSource{locator + QStringLiteral("&t=signed"), std::nullopt, std::nullopt};
  }
};

// Shared ground of the tests: a loopback server and the holder of the filled seams. Members are
// destroyed in reverse order, so seams goes before home.
class PlaySourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Addresses that carry credentials are probed for redirects: every
    // server of these tests is a loopback one.
    home.route("/remote/music/a.mp3", [](const auto&) { return HttpFixture::Response::bytes("ID3", "audio/mpeg"); });
  }
  // Returns the fake that WebDavLinks also holds, so a test can still change it, for example
  // switch on digest, after the seam has been filled.
  std::shared_ptr<FakeWebDav> loggedInWebDav() {
    auto dav = std::make_shared<FakeWebDav>();
    // The account's address is a folder of the loopback server, and the tracks lie below it. The
    // non-ASCII name and the colon and blank in the password are there to catch wrong encoding in
    // the header and in the user info.
    dav->account = source::Account{home.url("/remote"), QStringLiteral("张三"), QStringLiteral("p:w d")};
    seams.fill(source::linkResolverOf(SourceType::webdav), std::make_shared<source::WebDavLinks>(dav));
    return dav;
  }
  HttpFixture home;
  lumo::test::FilledSeams seams;
  // Skips the six characters of "Basic " and decodes the rest as UTF-8. A value shorter than that
  // gives an empty string, so the comparison fails and nothing is read out of bounds.
  static QString decodeBasic(const QString& value) {
    return QString::fromUtf8(QByteArray::fromBase64(value.mid(6).toLatin1()));
  }
};

TEST_F(PlaySourcesTest, WebDavTrackGetsExactlyOneBasicHeaderBuiltFromTheAccount) {
  loggedInWebDav();
  const QString address = home.url("/remote/music/a.mp3");
  // The stored row names only the address; the credentials can come from nowhere but the logged-in
  // account.
  const auto r = runTask(resolve(kWebdav, QStringLiteral(R"({"url":"%1"})").arg(address), 1));
  EXPECT_EQ(r.address, address);
  ASSERT_TRUE(r.headers.has_value());
  ASSERT_EQ(r.headers->size(), 1);
  const QString value = r.headers->value(QStringLiteral("Authorization"));
  EXPECT_TRUE(value.startsWith(QStringLiteral("Basic ")));
  // Only the first colon separates name from password, so the one inside "p:w d" stays as it is in
  // a Basic header.
  EXPECT_EQ(decodeBasic(value), QStringLiteral("张三:p:w d"));
}

// A Digest answer holds for one request: the engine is given the account
// as the address's user info, every delimiter of it percent-encoded, and
// answers the server's challenges itself; no header is made in advance.
TEST_F(PlaySourcesTest, WebDavTrackOfADigestServerCarriesTheAccountAsUserInfoAndNoHeader) {
  // Set after the seam was filled, yet still in time, as the flag is read when asksForDigest is
  // called.
  loggedInWebDav()->digest = true;
  const QString address = home.url("/remote/music/a.mp3");
  const auto r = runTask(resolve(kWebdav, QStringLiteral(R"({"url":"%1"})").arg(address), 1));
  // Accepts both a missing header map and an empty one; only an actual header would be wrong.
  EXPECT_FALSE(r.headers.has_value() && !r.headers->isEmpty());
  // Strict parsing, since the tolerant mode would repair a badly encoded address and hide the
  // mistake this test looks for.
  const QUrl url(r.address, QUrl::StrictMode);
  ASSERT_TRUE(url.isValid()) << r.address.toStdString();
  EXPECT_EQ(url.userName(QUrl::FullyDecoded), QStringLiteral("张三"));
  EXPECT_EQ(url.password(QUrl::FullyDecoded), QStringLiteral("p:w d"));
  // With the user info taken off, the stored address has to come back unchanged, so nothing but
  // the account may have been added.
  EXPECT_EQ(url.adjusted(QUrl::RemoveUserInfo).toString(), address);
  // One ":" between name and password, no "@" but the one before the host.
  const QString userInfo = r.address.section(QStringLiteral("//"), 1).section(QLatin1Char('@'), 0, 0);
  // The text between "//" and the first "@" is examined still encoded. The password "p:w d" has to
  // appear as p%3Aw%20d, which leaves the separator as the only colon; a raw one would give a
  // count of 2.
  EXPECT_EQ(userInfo.count(QLatin1Char(':')), 1) << userInfo.toStdString();
  EXPECT_EQ(r.address.count(QLatin1Char('@')), 1);
  EXPECT_FALSE(userInfo.contains(QLatin1Char(' ')));
}

// Covers rows that have their own login in a "headers" object along with the server it belongs to.
// These must play even when no account is logged in.
TEST_F(PlaySourcesTest, WebDavRowThatStillCarriesCredentialsPlaysWithThem) {
  const QString stored =
      QStringLiteral(R"({"url":"%1","headers":{"url":"%2","username":"u","password":"pw"}})")
          .arg(home.url("/remote/music/a.mp3"), home.url());
  // This fake has no account, so the "u:pw" checked below can only have come from the row.
  seams.fill(source::linkResolverOf(SourceType::webdav), std::make_shared<source::WebDavLinks>(std::make_shared<FakeWebDav>()));
  const auto r = runTask(resolve(kWebdav, stored, 1));
  EXPECT_EQ(decodeBasic(r.headers->value(QStringLiteral("Authorization"))), QStringLiteral("u:pw"));
}

// The account belongs to one server, and a row pointing elsewhere has to fail with SourceError; it
// must not be played with those credentials.
TEST_F(PlaySourcesTest, WebDavCredentialsNeverGoToAnotherServer) {
  auto dav = std::make_shared<FakeWebDav>();
  dav->account = source::Account{QStringLiteral("https://dav.example"), QStringLiteral("u"), QStringLiteral("pw")};
  seams.fill(source::linkResolverOf(SourceType::webdav), std::make_shared<source::WebDavLinks>(dav));
  EXPECT_THROW(runTask(resolve(kWebdav, QStringLiteral(R"({"url":"https://evil.example/a.mp3"})"), 1)), SourceError);
  // The host is the same here but the scheme is http where the account says https, which counts as
  // another server: the password would otherwise travel unencrypted.
  EXPECT_THROW(runTask(resolve(kWebdav, QStringLiteral(R"({"url":"http://dav.example/a.mp3"})"), 1)), SourceError);
}

TEST_F(PlaySourcesTest, BaiduTrackGetsAFreshLinkWithTheRenewedToken) {
  auto baidu = std::make_shared<FakeBaidu>();
  seams.fill(source::linkResolverOf(SourceType::baidu), std::make_shared<source::BaiduLinks>(baidu));
  // The file_id is larger than 32 bits can hold, whose limit is 4294967295. It has to reach the
  // query with all its digits, neither cut off nor written with an exponent.
  const auto r = runTask(resolve(kBaidu, QStringLiteral(R"({"path":"/music/a.mp3","file_id":912345678901})"), 1));
  EXPECT_EQ(baidu->checks, 1);
  EXPECT_EQ(baidu->path, QStringLiteral("/rest/2.0/xpan/multimedia"));
  EXPECT_EQ(baidu->query.queryItemValue(QStringLiteral("method")), QStringLiteral("filemetas"));
  // The ids are sent as a JSON array in text form, even when there is just one.
  EXPECT_EQ(baidu->query.queryItemValue(QStringLiteral("fsids")), QStringLiteral("[912345678901]"));
  EXPECT_EQ(baidu->query.queryItemValue(QStringLiteral("access_token")), QStringLiteral("fresh-token"));
  EXPECT_EQ(baidu->query.queryItemValue(QStringLiteral("dlink")), QStringLiteral("1"));
  // The token follows the dlink's own "fid=7" after an "&", and it is the one that checkToken
  // returned for this call.
  EXPECT_EQ(r.address, QStringLiteral("https://d.pcs.baidu.com/file/abc?fid=7&access_token=fresh-token"));
  // The link is refused to any User-Agent but the client's own.
  ASSERT_TRUE(r.headers.has_value());
  EXPECT_EQ(*r.headers, (QMap<QString, QString>{{QStringLiteral("User-Agent"), QStringLiteral("pan.baidu.com")}}));
  // Every call asks again: nothing is cached.
  runTask(resolve(kBaidu, QStringLiteral(R"({"path":"/music/a.mp3","file_id":1})"), 1));
  EXPECT_EQ(baidu->checks, 2);
}

TEST_F(PlaySourcesTest, AliyunTrackAsksForALinkValidFor900Seconds) {
  auto aliyun = std::make_shared<FakeAliyun>();
  seams.fill(source::linkResolverOf(SourceType::aliyun), std::make_shared<source::AliyunLinks>(aliyun));
  const auto r = runTask(resolve(kAliyun, QStringLiteral(R"({"drive_id":"d1","file_id":"f1"})"), 1));
  EXPECT_EQ(aliyun->checks, 1);
  EXPECT_EQ(aliyun->drive, QStringLiteral("d1"));
  EXPECT_EQ(aliyun->file, QStringLiteral("f1"));
  // The lifetime is chosen by AliyunLinks, as the stored row has only the two ids. Fifteen minutes
  // is 900 seconds.
  EXPECT_EQ(aliyun->expiry, 900);
  EXPECT_EQ(r.address, QStringLiteral("https://ali.example/dl"));
}

// Calls the address decoder directly, without a seam or a fake, as it depends on nothing but the
// link text.
TEST_F(PlaySourcesTest, Pan123LinkCarriesTheRealAddressInItsParams) {
  // The inner address has its own "?", "&", "=" and "+" and a non-ASCII name. Base64 hides them
  // from the outer query, so params must be cut out before it is decoded, and the result read as
  // UTF-8.
  const QByteArray real = "https://real.123pan.example/file?name=歌.mp3&sign=a+b/c";
  const QString standard = QString::fromLatin1(real.toBase64());
  // This form also drops the "=" padding, so decoding may not insist on a length that is a
  // multiple of four.
  const QString urlSafe =
      QString::fromLatin1(real.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  // The standard alphabet's "+", "/" and "=" travel percent-encoded in a query.
  const QString standardInQuery = QString::fromLatin1(QUrl::toPercentEncoding(standard));
  struct Case {
    const char* name;
    QString link;
    QString expected;  // empty: the link is refused
  };
  // The first five cases vary the alphabet, the position of params and what follows it, and all
  // give the same address. The last five must be refused: params missing, empty, not Base64, or
  // decoding to something other than a web address. "aGVsbG8=" is valid Base64, for instance, but
  // yields only "hello".
  const std::vector<Case> cases = {
      {"standard alphabet, one parameter after it",
       QStringLiteral("https://web.123pan.com/down?params=%1&is_s3=0").arg(standardInQuery), QString::fromUtf8(real)},
      {"url-safe alphabet, one parameter after it",
       QStringLiteral("https://web.123pan.com/down?params=%1&x=1").arg(urlSafe), QString::fromUtf8(real)},
      {"two parameters after it", QStringLiteral("https://web.123pan.com/down?params=%1&is_s3=0&auth=k").arg(urlSafe),
       QString::fromUtf8(real)},
      {"nothing after it", QStringLiteral("https://web.123pan.com/down?params=%1").arg(urlSafe), QString::fromUtf8(real)},
      {"params not first", QStringLiteral("https://web.123pan.com/down?a=1&params=%1").arg(urlSafe), QString::fromUtf8(real)},
      {"no params part", QStringLiteral("https://x/?p=1"), QString()},
      {"params empty", QStringLiteral("https://x/?params=&p=1"), QString()},
      {"params no Base64", QStringLiteral("https://x/?params=%%%&p=1"), QString()},
      {"params decodes to no web address",
       QStringLiteral("https://x/?params=%1").arg(QString::fromLatin1(QByteArray("file:///etc/passwd").toBase64())),
       QString()},
      {"params decodes to plain text",
       QStringLiteral("https://x/?params=%1").arg(QString::fromLatin1(QByteArray("hello").toBase64())), QString()},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message; the checks below share their lines among all cases.
    SCOPED_TRACE(c.name);
    if (c.expected.isEmpty())
      EXPECT_THROW(pan123::realAddressOf(c.link), pan123::Pan123Error);
    else
      EXPECT_EQ(pan123::realAddressOf(c.link), c.expected);
  }
}

TEST_F(PlaySourcesTest, Pan123TrackPostsTheStoredEntryAndPlaysWithoutHeaders) {
  auto pan = std::make_shared<FakePan123>();
  // The real address has 26 bytes, so its Base64 form ends in one "=", which stands unescaped in
  // the query here. The value of params has to run up to the next "&" and must not stop at that
  // sign.
  pan->answer = QByteArray(R"({"data":{"DownloadUrl":"https://web.example/d?params=)") +
                QByteArray("https://real.example/a.mp3").toBase64() + "&is_s3=1\"}}";
  seams.fill(source::linkResolverOf(SourceType::pan123), std::make_shared<source::Pan123Links>(pan));
  const QString stored = QStringLiteral(R"({"FileId":5,"FileName":"a.mp3","Etag":"e"})");
  const auto r = runTask(resolve(kPan123, stored, 1));
  EXPECT_EQ(pan->checks, 1);
  EXPECT_EQ(pan->path, QStringLiteral("/a/api/file/download_info"));
  // Compared byte for byte: the stored entry is posted as it is. Parsing it and writing it again
  // through QJsonDocument would sort the keys and put Etag first.
  EXPECT_EQ(pan->body, stored.toUtf8());
  EXPECT_EQ(r.address, QStringLiteral("https://real.example/a.mp3"));
  EXPECT_FALSE(r.headers.has_value());
}

TEST_F(PlaySourcesTest, QuarkTrackPlaysWithTheClientsHeaders) {
  auto quark = std::make_shared<FakeQuark>();
  // A loopback address, so that a probe of the link stays on this machine and is recorded by home.
  quark->link = home.url("/remote/music/a.mp3");
  seams.fill(source::linkResolverOf(SourceType::quark), std::make_shared<source::QuarkLinks>(quark));
  // Quark rows store the bare file id and not a JSON object; it must arrive as the first entry of
  // the "fids" array.
  const auto r = runTask(resolve(kQuark, QStringLiteral("fid-42"), 1));
  EXPECT_EQ(quark->path, QStringLiteral("/1/clouddrive/file/download?fr=pc&pr=ucpro"));
  EXPECT_EQ(QJsonDocument::fromJson(quark->body).object().value(QStringLiteral("fids")).toArray().first().toString(),
            QStringLiteral("fid-42"));
  EXPECT_EQ(r.address, quark->link);
  ASSERT_TRUE(r.headers.has_value());
  // A plain-http link outside the drive's domains gets no Cookie or Referer
  // (the https drive-domain case: quark_service_test).
  EXPECT_FALSE(r.headers->contains(QStringLiteral("Cookie")));
  EXPECT_FALSE(r.headers->contains(QStringLiteral("Referer")));
  // The headers must be kept back from a probe as well as from the player. No request at all is
  // also accepted, because the test does not demand that this link be probed.
  EXPECT_TRUE(home.requests().isEmpty() || home.requests().last().header("cookie").isEmpty());
}

TEST_F(PlaySourcesTest, NeteaseTrackStartsItsLyricCheckAndPlaysTheStoredLink) {
  auto netease = std::make_shared<FakeNetease>();
  seams.fill(source::playbackClients().netease, netease);
  // A null mvId must not make the row fail. The hash goes in as the number 777 and reaches the
  // lyric check as text.
  const auto r = runTask(resolve(kNetease, QStringLiteral(R"({"id":186016,"mvId":null,"url":"https://music.163.com/song/media/outer/url?id=186016"})"), 777));
  EXPECT_EQ(r.address, QStringLiteral("https://music.163.com/song/media/outer/url?id=186016"));
  EXPECT_EQ(netease->id, 186016);
  EXPECT_EQ(netease->hash, QStringLiteral("777"));
  // Here the id is a JSON string instead of a number, and the row has to be refused.
  EXPECT_THROW(runTask(resolve(kNetease, QStringLiteral(R"({"id":"186016","url":"x"})"), 1)), SourceError);
}

// The fake ignores the text it is given, so this test is about the way back: both addresses and
// the Referer must come through as the client supplied them.
TEST_F(PlaySourcesTest, BilibiliTrackTakesTheMediaSourceUnchanged) {
  seams.fill(source::playbackClients().bilibili, std::make_shared<FakeBilibili>());
  const auto r = runTask(resolve(kBilibili, QStringLiteral(R"({"params":{"bvid":"BV1"},"cid":2})"), 1));
  EXPECT_EQ(r.address, QStringLiteral("https://a.bilivideo.com/x.m4s"));
  EXPECT_EQ(r.videoAddress, QStringLiteral("https://v.bilivideo.com/x.m4s"));
  EXPECT_EQ(r.headers->value(QStringLiteral("Referer")), QStringLiteral("https://www.bilibili.com"));
}

TEST_F(PlaySourcesTest, AlistAndLocalLinksPlayAsStoredWithoutRequests) {
  seams.fill(source::linkResolverOf(SourceType::alist), alistService().links());
  // A witness: it would count a token check if one of these tracks were sent to the wrong
  // resolver.
  auto baidu = std::make_shared<FakeBaidu>();
  seams.fill(source::linkResolverOf(SourceType::baidu), std::make_shared<source::BaiduLinks>(baidu));
  // For these two types the stored text is itself the address, not JSON, and comes back with
  // neither headers nor a video address.
  for (int type : {kLocal, kAlist}) {
    SCOPED_TRACE(type);
    const auto r = runTask(resolve(type, QStringLiteral("https://server.example/stream/1"), 1));
    EXPECT_EQ(r.address, QStringLiteral("https://server.example/stream/1"));
    EXPECT_FALSE(r.headers.has_value());
    EXPECT_FALSE(r.videoAddress.has_value());
  }
  EXPECT_EQ(baidu->checks, 0);
}

TEST_F(PlaySourcesTest, MediaServerLinksAreSignedAtPlayTimeAndNeverPlayedUnsigned) {
  const QString stored = QStringLiteral("https://server.example/rest/stream.view?id=1");
  // Has to run before the seam is filled below. With nobody to sign the link, resolve must fail;
  // handing out the stored address would play it unsigned.
  for (int type : {kJellyfin, kNavidrome, kEmby, kSubsonic})
    EXPECT_THROW(runTask(resolve(type, stored, 1)), SourceError) << "no signer installed: " << type;

  auto servers = std::make_shared<FakeMediaServers>();
  seams.fill(source::playbackClients().mediaServers, servers);
  for (int type : {kJellyfin, kNavidrome, kEmby, kSubsonic}) {
    const auto r = runTask(resolve(type, stored, 1));
    EXPECT_EQ(r.address, stored + QStringLiteral("&t=signed"));
    EXPECT_FALSE(r.headers.has_value());
  }
  // One entry for each type of the second loop. The refused calls of the first loop are not among
  // them, as this object was not yet installed then.
  ASSERT_EQ(servers->asked.size(), 4);
  // Index 1 is the second type of the loop. The signer gets the type along with the stored, still
  // unsigned locator.
  EXPECT_EQ(servers->asked[1], qMakePair(kNavidrome, stored));
}

// A WebDAV account whose download address redirects: the player must reach
// the target of another origin without credentials. (The Quark cookie goes
// to https hosts of the drive's domains only: quark_service_test.)
TEST_F(PlaySourcesTest, CredentialsStayBehindWhenADownloadRedirectsToAnotherOrigin) {
  QTemporaryDir dir;
  // A real, decodable tone is needed because the player has to load it; the few bytes that SetUp
  // serves would not do.
  ASSERT_TRUE(lumo::test::makeSine(dir.filePath("tone.mp3"), 1.0));
  const QByteArray tone = lumo::test::readAll(dir.filePath("tone.mp3"));
  // A second server on the same machine has a port of its own, and a different port makes a
  // different origin.
  HttpFixture cdn;
  cdn.route("/cdn/a.mp3", [tone](const auto&) { return HttpFixture::Response::bytes(tone, "audio/mpeg"); });
  // The route keeps a reference to cdn, which ends with this test body, while home lives on in the
  // fixture. The route must not be requested after that.
  home.route("/remote/music/moved.mp3", [&cdn](const auto&) { return HttpFixture::Response::redirect(cdn.url("/cdn/a.mp3")); });
  loggedInWebDav();

  // Declared after cdn and therefore destroyed before it, so the player never outlives the server
  // it reads from.
  lumo::AudioPlayer player(lumo::AudioPlayer::Config{QStringLiteral("null")});
  ASSERT_TRUE(player.isValid());
  // The credential is the name of the request header that the first hop has to carry, which proves
  // that the login was used at all before it was dropped.
  struct Case {
    int type;
    QString stored;
    const char* credential;
  };
  const Case cases[] = {
      {kWebdav, QStringLiteral(R"({"url":"%1"})").arg(home.url("/remote/music/moved.mp3")), "authorization"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.credential);
    // Empties both logs so that index 0 below is the first hop of this case and not a request left
    // from an earlier one.
    home.clearRequests();
    cdn.clearRequests();
    const auto r = runTask(resolve(c.type, c.stored, 1));
    // The redirect is followed while resolving, so the player is given the final address and never
    // the one that needs the login.
    EXPECT_EQ(r.address, cdn.url("/cdn/a.mp3"));
    ASSERT_TRUE(r.headers.has_value());
    EXPECT_FALSE(r.headers->contains(QStringLiteral("Authorization")));
    EXPECT_FALSE(r.headers->contains(QStringLiteral("Cookie")));
    // Fatal on purpose, as the next line reads the first element.
    ASSERT_FALSE(home.requests().isEmpty());
    EXPECT_FALSE(home.requests()[0].header(c.credential).isEmpty()) << "the first hop is the credentials' own server";

    player.setSource(r.address, *r.headers);
    // Loading runs in the background. Once the player is ready it has read the tone, so the log of
    // cdn also covers the player's own requests.
    ASSERT_TRUE(waitUntil([&] { return player.processingState() == lumo::ProcessingState::ready; }, 20000));
    for (const auto& request : cdn.requests()) {
      EXPECT_TRUE(request.header("authorization").isEmpty());
      EXPECT_TRUE(request.header("cookie").isEmpty());
    }
    player.stop();
  }
}

TEST_F(PlaySourcesTest, ASameOriginRedirectKeepsTheCredentials) {
  // The redirect names only a path, so the expected target is that path on the same server.
  home.route("/remote/music/moved.mp3", [](const auto&) { return HttpFixture::Response::redirect("/remote/music/a.mp3"); });
  loggedInWebDav();
  const auto r = runTask(resolve(kWebdav, QStringLiteral(R"({"url":"%1"})").arg(home.url("/remote/music/moved.mp3")), 1));
  EXPECT_EQ(r.address, home.url("/remote/music/a.mp3"));
  EXPECT_EQ(decodeBasic(r.headers->value(QStringLiteral("Authorization"))), QStringLiteral("张三:p:w d"));
  // Nothing plays in this test, so the single request is the one made while resolving; it must
  // still carry the login after the hop.
  ASSERT_EQ(home.requestsTo("/remote/music/a.mp3").size(), 1);
  EXPECT_FALSE(home.requestsTo("/remote/music/a.mp3")[0].header("authorization").isEmpty());
}

TEST_F(PlaySourcesTest, BrokenStoredTextOrMissingLoginFails) {
  struct Case {
    int type;
    const char* url;
  };
  // The clients behind these resolvers work, so the Baidu, Aliyun and Pan123 cases fail because of
  // the stored text. The WebDAV fake has no account either, and Quark and Bilibili get no seam at
  // all.
  seams.fill(source::linkResolverOf(SourceType::baidu), std::make_shared<source::BaiduLinks>(std::make_shared<FakeBaidu>()));
  seams.fill(source::linkResolverOf(SourceType::aliyun), std::make_shared<source::AliyunLinks>(std::make_shared<FakeAliyun>()));
  seams.fill(source::linkResolverOf(SourceType::pan123), std::make_shared<source::Pan123Links>(std::make_shared<FakePan123>()));
  seams.fill(source::linkResolverOf(SourceType::webdav), std::make_shared<source::WebDavLinks>(std::make_shared<FakeWebDav>()));
  // Among them are text that is no JSON, rows without a file_id, an address that is a number, an
  // array where an object is expected, and an index that names no type.
  const std::vector<Case> cases = {
      {kBaidu, "not json"},        {kBaidu, R"({"path":"/a"})"}, {kAliyun, R"({"drive_id":"d"})"},
      {kWebdav, R"({"url":1})"},   {kWebdav, "[]"},              {kQuark, "fid"},
      {kPan123, "{}"},             {kBilibili, "{}"},            {99, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The exception type is left open, since the failures come from different layers with their
    // own error classes.
    EXPECT_ANY_THROW(runTask(resolve(c.type, QString::fromUtf8(c.url), 1)));
  }
}

TEST_F(PlaySourcesTest, ABaiduAnswerWithoutALinkFails) {
  auto baidu = std::make_shared<FakeBaidu>();
  // The reply reports errno 0, so success alone must not be trusted: the empty list has to lead to
  // a BaiduError.
  baidu->answer = R"({"errno":0,"list":[]})";
  seams.fill(source::linkResolverOf(SourceType::baidu), std::make_shared<source::BaiduLinks>(baidu));
  EXPECT_THROW(runTask(resolve(kBaidu, QStringLiteral(R"({"path":"/a","file_id":1})"), 1)), baidu::BaiduError);
}

// The player asks the resolver registered for the track's type, and only
// that one; a type nobody registered, or an index that names no type, fails
// with a message that says which.
TEST_F(PlaySourcesTest, ATrackIsResolvedByTheResolverRegisteredForItsType) {
  auto baidu = std::make_shared<RecordingResolver>(QStringLiteral("baidu"));
  auto quark = std::make_shared<RecordingResolver>(QStringLiteral("quark"));
  seams.fill(source::linkResolverOf(SourceType::baidu), baidu);
  seams.fill(source::linkResolverOf(SourceType::quark), quark);

  EXPECT_EQ(runTask(resolve(kQuark, QStringLiteral("fid-1"), 42)).address, QStringLiteral("https://quark.example/a.mp3"));
  // "{}" would fail in the real BaiduLinks, but RecordingResolver does not look at the text, so
  // only the choice of resolver is tested.
  EXPECT_EQ(runTask(resolve(kBaidu, QStringLiteral("{}"), 7)).address, QStringLiteral("https://baidu.example/a.mp3"));
  ASSERT_EQ(quark->asked.size(), 1);
  ASSERT_EQ(baidu->asked.size(), 1);
  EXPECT_EQ(quark->asked[0].type, SourceType::quark);
  EXPECT_EQ(quark->asked[0].url, QStringLiteral("fid-1"));
  EXPECT_EQ(quark->asked[0].hash, 42);
  EXPECT_EQ(baidu->asked[0].type, SourceType::baidu);

  // Turns the failure into text that can be compared. If resolve succeeds, the result is "no
  // failure", which matches none of the expected messages; an exception of another type leaves the
  // lambda and fails the test.
  const auto messageOf = [](int type) {
    try {
      runTask(resolve(type, QStringLiteral("x"), 1));
    } catch (const SourceError& e) {
      return e.message();
    }
    return QStringLiteral("no failure");
  };
  // Pan123 is a known type whose seam was not filled in this test, so its message differs from
  // that of an unknown index.
  EXPECT_EQ(messageOf(kPan123), QStringLiteral("no link resolver is registered for SourceType.pan123"));
  EXPECT_EQ(messageOf(99), QStringLiteral("unknown source type 99"));
  EXPECT_EQ(messageOf(-1), QStringLiteral("unknown source type -1"));
  // Still the two calls from above: none of the three failing ones was passed on to a registered
  // resolver.
  EXPECT_EQ(quark->asked.size() + baidu->asked.size(), 2u);
}

}  // namespace
