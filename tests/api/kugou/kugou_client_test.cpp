/*
 * Drives a KuGou client against a local HTTP fixture and checks both directions: the exact queries
 * and headers it sends, and the answer or exception that each scripted reply turns into. Tests
 * that vary the reply give the route handler a reference to a local Response, so assigning that
 * variable changes what the next request gets. The KRC tests build their own encrypted lyric and
 * expect the client to undo it, while the signature tests recompute the MD5 independently. The
 * last tests cover configuration faults, the settings store and the log; the store and the log
 * sink are shared by the whole process, so those tests put them back or move them on before
 * ending.
 */
#include "api/kugou/kugou_client.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "lyrics/lyric_decode.h"

#include "support/http_fixture.h"
#include "support/run_task.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumo::test::HttpFixture;
using lumo::test::runTask;
using namespace music_api;
using Response = HttpFixture::Response;

namespace {

// The test's own values: the service's salt and KRC key never appear here.
const QByteArray kSalt = "Gk2mRxT9bLqW4zYcJ7nPdF3sHvE8aUtK";
// Config values must have a fixed shape: a mid is 32 lower-case hex digits and a dfid 24 letters
// or digits. ConfigurationsAndDeviceIds shows other shapes being reported as faults.
const QByteArray kMid = "5f0a7d2c9e41b86f3a0d5c7e2b94f160";
const QByteArray kDfid = "7PwRzK4tNqB8xYcL2mGvHs9e";
// Sixteen bytes, as the i & 15 index in krcOf needs; a shorter key would be read past its end.
const QByteArray kKrcKey = QByteArray::fromHex("0102030405060708090a0b0c0d0e0fa5");

// What the service serves: "krc1", then the zlib stream XORed with key
// byte i & 15, all in Base64.
QByteArray krcOf(const QString& text, const QByteArray& key = kKrcKey) {
  QByteArray body = qCompress(text.toUtf8()).mid(4);  // qCompress puts a 4-byte length before the zlib stream
  // XOR undoes itself, so the client recovers the stream with the same loop. The key repeats every
  // 16 bytes: byte 17 is combined with key[1]. The "krc1" tag is added afterwards and stays
  // unencrypted.
  for (qsizetype i = 0; i < body.size(); ++i) body[i] = char(body[i] ^ key[i & 15]);
  return ("krc1" + body).toBase64();
}

// The server must be declared before the client, because members are built in declaration order
// and the client's configuration asks for server.url(). Search, lyric and album hosts all point at
// this one server, so the tests tell the services apart by path alone.
struct KugouFixture {
  HttpFixture server;
  KuGou client{{server.url(), server.url(), server.url(), kSalt, kKrcKey, kMid, kDfid}, &lumo::decodeKrcText};
};

// Signatures are compared as text, so the letter case matters: 32 hex digits, all upper case.
QString md5Upper(const QByteArray& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper());
}

// Mixes Chinese text with word timings, so a round trip checks the UTF-8 decoding as well as the
// decryption and inflation.
const QString kKrcText = QStringLiteral("[id:$00000000]\n[ar:歌手]\n[0,1000]<0,500,0>你<500,500,0>好\n").repeated(8);

}  // namespace

TEST(KugouClient, SearchSongSendsKeywordPageAndPageSizeWithTheFixedHeaders) {
  KugouFixture f;
  f.server.route("/api/v3/search/song", [](const HttpFixture::Request&) {
    return Response::json(R"({"status":1,"data":{"info":[{"hash":"H1","album_id":"7"}]}})");
  });
  // Leaving page and size out gives page=1 and pagesize=4.
  const Answer answer = runTask(f.client.searchSong(QStringLiteral("周杰伦 晴天")));
  EXPECT_EQ(answer.code, 200);
  EXPECT_EQ(answer.site, MusicSite::KuGou);
  EXPECT_EQ(answer.msg, QStringLiteral("操作成功"));
  EXPECT_EQ(answer.data.toMap()["data"].toMap()["info"].toList().size(), 1);

  // An explicit nullopt for the size is not the same as leaving it out: it asks for 30 entries,
  // not 4.
  runTask(f.client.searchSong(QStringLiteral("k"), 2, std::nullopt));
  const auto requests = f.server.requests();
  ASSERT_EQ(requests.size(), 2);
  // The raw target is compared, so the encoding itself is checked: each Chinese character becomes
  // three percent-encoded UTF-8 bytes and the space becomes %20, not "+".
  EXPECT_EQ(requests[0].rawTarget,
            "/api/v3/search/song?keyword=%E5%91%A8%E6%9D%B0%E4%BC%A6%20%E6%99%B4%E5%A4%A9&page=1&pagesize=4");
  EXPECT_EQ(requests[1].rawTarget, "/api/v3/search/song?keyword=k&page=2&pagesize=30");
  for (const auto& request : requests) {
    EXPECT_EQ(request.header("user-agent"),
              "Mozilla/5.0 (Linux; Android 10; SM-G981B) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/80.0.3987.162 Mobile Safari/537.36 Edg/110.0.0.0");
    // The mid and dfid come from the configuration; the rest of the cookie is constant. The
    // comparison is on the whole header, so the order of the parts counts too.
    EXPECT_EQ(request.header("cookie"), "kg_mid=" + kMid + "; kg_dfid=" + kDfid +
                                            "; kg_dfid_collect=d41d8cd98f00b204e9800998ecf8427e; musicwo17=kugou");
  }
}

// A lyric takes two requests: the search turns a hash into candidates, and the id and accesskey of
// one candidate then address the download.
TEST(KugouClient, KrcSearchesByHashThenDownloadsTheFirstCandidate) {
  KugouFixture f;
  f.server.route("/search", [](const HttpFixture::Request&) {
    // Two candidates are offered so that the choice shows: the download below must carry 11 and
    // AK1, never 22 and AK2.
    return Response::json(R"({"status":200,"candidates":[{"id":"11","accesskey":"AK1"},{"id":"22","accesskey":"AK2"}]})");
  });
  f.server.route("/download", [](const HttpFixture::Request&) {
    return Response::json(R"({"status":200,"fmt":"krc","content":")" + krcOf(kKrcText) + R"("})");
  });
  const Answer answer = runTask(f.client.krc(QStringLiteral("ABCDEF")));
  EXPECT_EQ(answer.code, 200);
  // The answer holds only the decoded text; the status, fmt and content fields of the download
  // reply are not passed on.
  EXPECT_EQ(answer.data.toMap(), (QVariantMap{{"lyric", kKrcText}}));
  const auto requests = f.server.requests();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0].rawTarget, "/search?keyword=&ver=1&hash=ABCDEF&man=yes&client=pc&timelength=0");
  EXPECT_EQ(requests[1].rawTarget, "/download?ver=1&client=pc&id=11&accesskey=AK1&fmt=krc&charset=utf8");
}

TEST(KugouClient, KrcFailsWithoutACandidateOrAReadableLyric) {
  KugouFixture f;
  // Both handlers read these by reference at request time, so they must outlive the requests and
  // can be reassigned between cases.
  Response search, download;
  f.server.route("/search", [&](const HttpFixture::Request&) { return search; });
  f.server.route("/download", [&](const HttpFixture::Request&) { return download; });
  const Response oneCandidate = Response::json(R"({"candidates":[{"id":"11","accesskey":"AK"}]})");
  const auto content = [](const QByteArray& value) { return Response::json(R"({"content":")" + value + R"("})"); };
  // Six bytes go: the 4-byte length that qCompress adds and the 2-byte zlib header.
  QByteArray rawDeflate = qCompress(QByteArray("[0,1]<0,1,0>a")).mid(6);  // zlib header dropped
  rawDeflate.chop(4);                                                        // and its Adler-32
  // Wraps a finished body just as krcOf does but without compressing it, so that damaged streams
  // can be given a correct tag and key.
  const auto xored = [](QByteArray body) {
    for (qsizetype i = 0; i < body.size(); ++i) body[i] = char(body[i] ^ kKrcKey[i & 15]);
    return ("krc1" + body).toBase64();
  };
  // Each download case breaks a different decoding step. "krc" decodes to three bytes, fewer than
  // the four of the tag; chopped(3) removes part of the closing checksum; FF FE inflates well but
  // is not UTF-8; with the other key the first zlib byte 0x78 reads back as 0x78 ^ 0x11 ^ 0x01 =
  // 0x68, which spoils the header.
  struct Case {
    const char* name;
    Response search, download;
    // Whether the download must have been asked for. An unusable search reply has to stop the call
    // before the second request.
    bool downloads;
  } cases[] = {
      {"no candidates", Response::json(R"({"candidates":[]})"), {}, false},
      {"no candidate list", Response::json(R"({"status":404})"), {}, false},
      {"candidates not a list", Response::json(R"({"candidates":{"id":"1"}})"), {}, false},
      {"a 204 search", Response::text("", "text/plain", 204), {}, false},
      {"an unreadable search", Response::text("<html>", "text/html"), {}, false},
      {"a number id", Response::json(R"({"candidates":[{"id":11,"accesskey":"AK"}]})"), {}, false},
      {"no accesskey", Response::json(R"({"candidates":[{"id":"11"}]})"), {}, false},
      {"no content", oneCandidate, Response::json(R"({"status":404})"), true},
      {"content not text", oneCandidate, Response::json(R"({"content":12})"), true},
      {"under four bytes", oneCandidate, content(QByteArray("krc").toBase64()), true},
      {"not base64", oneCandidate, content("@@@"), true},
      {"raw deflate", oneCandidate, content(xored(rawDeflate)), true},
      {"truncated zlib", oneCandidate, content(xored(qCompress(QByteArray("[0,1]<0,1,0>a")).mid(4).chopped(3))), true},
      {"bad utf-8", oneCandidate, content(xored(qCompress(QByteArray("\xFF\xFE")).mid(4))), true},
      {"another key", oneCandidate, content(krcOf(kKrcText, QByteArray(16, '\x11'))), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    search = c.search;
    download = c.download;
    // Without this the count of downloads below would include those of earlier cases.
    f.server.clearRequests();
    EXPECT_THROW(runTask(f.client.krc("H")), KugouLyricError);
    EXPECT_EQ(f.server.requestsTo("/download").size(), c.downloads ? 1 : 0);
  }

  // An HTTP error status is reported as HttpError, so a caller can tell a failing service from a
  // song without a readable lyric.
  search = Response::error(500);
  EXPECT_THROW(runTask(f.client.krc("H")), Http::HttpError);
}

TEST(KugouClient, AlbumInfoIsSignedOverItsSortedQuery) {
  KugouFixture f;
  f.server.route("/api/v1/album/info", [](const HttpFixture::Request&) {
    return Response::json(R"({"status":1,"data":{"img400":"http://img/{size}.jpg","publish_date":"2020-01-01"}})");
  });
  const Answer answer = runTask(f.client.albumInfo(QStringLiteral("4242")));
  EXPECT_EQ(answer.data.toMap()["data"].toMap()["publish_date"], QStringLiteral("2020-01-01"));

  // A copy of the recorded request; the signature is recomputed from what was really sent, since
  // the time values cannot be predicted.
  const auto request = f.server.requests().at(0);
  auto items = request.query.queryItems(QUrl::FullyDecoded);
  QStringList names;
  for (const auto& [name, value] : items) names.append(name);
  // The query is sent in this order, which is not sorted; sorting happens only for the signature,
  // which is appended last.
  EXPECT_EQ(names, (QStringList{"type", "page", "albumid", "timelength", "srcappid", "clientver", "clienttime", "mid",
                                "uuid", "dfid", "signature"}));
  EXPECT_EQ(request.query.queryItemValue("albumid"), QStringLiteral("4242"));
  // The album request sends a bare dash here although the configuration holds a dfid.
  EXPECT_EQ(request.query.queryItemValue("dfid"), QStringLiteral("-"));
  // Thirteen digits is the length of a current Unix time in milliseconds. It also shows that this
  // request's mid is not the configured one, which has 32 characters.
  for (const char* now : {"clienttime", "mid", "uuid"})
    EXPECT_TRUE(QRegularExpression("^[0-9]{13}$").match(request.query.queryItemValue(now)).hasMatch()) << now;

  // Must come off before the sort: the signature is the last entry and does not cover itself, and
  // after sorting it would no longer be at the end.
  const QString signature = items.takeLast().second;
  std::sort(items.begin(), items.end());
  QByteArray sorted;
  // Name and value are joined by "=", but nothing separates the entries, so the text starts like
  // albumid=4242clienttime=.
  for (const auto& [name, value] : items) sorted += (name + '=' + value).toUtf8();
  // The salt stands on both sides of the sorted text. The values are signed in decoded form, not
  // percent-encoded.
  EXPECT_EQ(signature, md5Upper(kSalt + sorted + kSalt));
}

TEST(KugouClient, SignatureSortsTheEntriesByKey) {
  KugouFixture f;
  // Given out of order as b, a: sorted they give a=x and then b=2, with the number written in
  // decimal.
  EXPECT_EQ(f.client.signature({{"b", 2}, {"a", "x"}}), md5Upper(kSalt + "a=xb=2" + kSalt));
  // Code-unit order: upper case before lower case.
  EXPECT_EQ(f.client.signature({{"b", 1}, {"B", 2}}), md5Upper(kSalt + "B=2b=1" + kSalt));
}

TEST(KugouClient, RepliesBecomeTheirAnswers) {
  KugouFixture f;
  Response response;
  f.server.route("/api/v3/search/song", [&](const HttpFixture::Request&) { return response; });
  // The data given in place of a body that cannot be read as JSON, whatever its declared content
  // type.
  const QVariantMap unreadable{{"code", 500}, {"msg", QStringLiteral("酷狗对象转换异常")}};
  // An empty 200 is still a success with an empty map. Other 2xx statuses give code 500 with the
  // real status inside the data, and the body, if there is one, as msg: 206 with "part" becomes
  // code 206 and msg "part".
  struct Case {
    const char* name;
    Response response;
    int code;
    QVariant data;
  } cases[] = {
      {"a JSON map", Response::json(R"({"status":1})"), 200, QVariantMap{{"status", 1}}},
      {"JSON as text", Response::text(R"({"status":1})"), 200, QVariantMap{{"status", 1}}},
      {"a JSON list", Response::json(R"([1])"), 200, QVariantList{1}},
      {"an empty 200", Response::text("", "text/plain"), 200, QVariantMap{}},
      {"html", Response::text("<html>busy</html>", "text/html"), 500, unreadable},
      {"claims JSON, is not", Response::json("{oops"), 500, unreadable},
      {"204", Response::text("", "text/plain", 204), 500, QVariantMap{{"code", 204}, {"msg", QVariant()}}},
      {"206 with a body", Response::text("part", "text/plain", 206), 500, QVariantMap{{"code", 206}, {"msg", "part"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    response = c.response;
    const Answer answer = runTask(f.client.searchSong("x"));
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(answer.site, MusicSite::KuGou);
    // The outer msg stays the success text even when the code is 500, so a caller has to look at
    // code, not msg.
    EXPECT_EQ(answer.msg, QStringLiteral("操作成功"));
    EXPECT_EQ(answer.data, c.data);
  }

  // These statuses do not become an Answer at all; they leave the call as an exception.
  for (int status : {304, 404, 500}) {
    SCOPED_TRACE(status);
    response = Response::error(status);
    EXPECT_THROW(runTask(f.client.searchSong("x")), Http::HttpError);
  }
  // A redirect without a target is no answer (api_http_client.h).
  response = Response::text("moved", "text/plain", 302);
  response.reason = "Found";
  EXPECT_THROW(runTask(f.client.searchSong("x")), Http::HttpError);
}

TEST(KugouClient, ReplyCookiesAreRead) {
  KugouFixture f;
  Response response = Response::json(R"({"status":1})");
  // Two separate headers with one name: both must survive and keep their order, and the Path
  // attribute must not count as a cookie of its own.
  response.headers = {{"Set-Cookie", "kg_a=1; Path=/"}, {"Set-Cookie", "kg_b=2"}};
  f.server.route("/api/v3/search/song", [&](const HttpFixture::Request&) { return response; });
  const Answer answer = runTask(f.client.searchSong("x"));
  ASSERT_EQ(answer.cookie.size(), 2);
  EXPECT_EQ(answer.cookie[0].name(), "kg_a");
  EXPECT_EQ(answer.cookie[1].name(), "kg_b");
}

TEST(KugouClient, ConfigurationsAndDeviceIds) {
  // Only the device ids are given; hosts, salt and KRC key keep their defaults, and the whole must
  // already be free of faults.
  const KugouConfig defaults{.mid = newKugouMid(), .dfid = newKugouDfid()};
  EXPECT_EQ(defaults.fault(), QString());
  const lumo::KrcKey publicKey = lumo::publicKrcKey();
  EXPECT_EQ(defaults.krcKey, QByteArray(reinterpret_cast<const char*>(publicKey.data()), 16));
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(newKugouMid())).hasMatch());
  EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{24}$").match(QString::fromLatin1(newKugouDfid())).hasMatch());
  // Each call makes a new id, so an id has to be stored to stay the same between runs.
  EXPECT_NE(newKugouMid(), newKugouMid());

  struct Case {
    const char* name;
    // Changes one thing in a valid configuration. The upper-case case also appends an "A", so it
    // is malformed even if the generated mid has no letters to raise.
    std::function<void(KugouConfig&)> change;
  } cases[] = {
      {"short salt", [](KugouConfig& c) { c.salt.chop(1); }},
      {"salt with a symbol", [](KugouConfig& c) { c.salt[0] = '%'; }},
      {"KRC key of 15 bytes", [](KugouConfig& c) { c.krcKey.chop(1); }},
      {"upper-case mid", [](KugouConfig& c) { c.mid = c.mid.toUpper() + "A"; }},
      {"no mid", [](KugouConfig& c) { c.mid.clear(); }},
      {"dfid of 23", [](KugouConfig& c) { c.dfid.chop(1); }},
      {"host without scheme", [](KugouConfig& c) { c.lyricHost = "lyrics.kugou.com"; }},
      {"host with a path", [](KugouConfig& c) { c.albumHost = "https://m3ws.kugou.com/api"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case, so that a fault can come only from this one change.
    KugouConfig config = defaults;
    c.change(config);
    EXPECT_FALSE(config.fault().isEmpty());
  }
}

TEST(KugouClient, SettingsHoldTheConfigurationAndTheDeviceIdsAreMadeOnce) {
  QTemporaryDir dir;
  Shared::init(dir.filePath("settings.ini"));
  // The store is empty here, so this call falls back to the defaults and also makes the two device
  // ids and saves them.
  const KugouConfig first = kugouConfigFromSettings();
  // Holds no generated ids, which is why only hosts, salt and key are compared with it.
  const KugouConfig builtIn;
  EXPECT_EQ(first.searchHost, builtIn.searchHost);
  EXPECT_EQ(first.lyricHost, builtIn.lyricHost);
  EXPECT_EQ(first.albumHost, builtIn.albumHost);
  EXPECT_EQ(first.salt, builtIn.salt);
  EXPECT_EQ(first.krcKey, builtIn.krcKey);
  EXPECT_EQ(first.fault(), QString());
  EXPECT_EQ(Shared::getString("kugouMid", {}).toLatin1(), first.mid);
  EXPECT_EQ(kugouConfigFromSettings().mid, first.mid);
  EXPECT_EQ(kugouConfigFromSettings().dfid, first.dfid);
  // Written out first, because the QSettings below reads the file on its own and would not see
  // values still held in memory.
  Shared::sync();

  // The ids reached the file: a restart reads the same ones.
  QSettings file(dir.filePath("settings.ini"), QSettings::IniFormat);
  EXPECT_EQ(file.value("kugouMid").toString().toLatin1(), first.mid);
  EXPECT_EQ(file.value("kugouDfid").toString().toLatin1(), first.dfid);

  // Each value misses its rule narrowly, such as a salt of 31 characters instead of 32, so a loose
  // check would let it pass.
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"kugouSearchHost", "mobilecdn.kugou.com"},
      {"kugouLyricHost", "http://lyrics.kugou.com/search"},
      {"kugouAlbumHost", "https://"},
      {"kugouSalt", "NVPh5oo715z5DIWAeQlhMDsWXXQV4hw"},
      {"kugouKrcKey", "404761775e3274475136312dced26e6"},
      {"kugouKrcKey", "zz4761775e3274475136312dced26e69"},
      {"kugouMid", "5F0A7D2C9E41B86F3A0D5C7E2B94F160"},
      {"kugouDfid", "7PwRzK4tNqB8xYcL2mGvHs9-"},
      // A final line break is no part of an id: it would end up in a header.
      {"kugouSalt", "NVPh5oo715z5DIWAeQlhMDsWXXQV4hwq\n"},
      {"kugouKrcKey", "404761775e3274475136312dced26e69\n"},
      {"kugouMid", "5f0a7d2c9e41b86f3a0d5c7e2b94f160\n"},
      {"kugouDfid", "7PwRzK4tNqB8xYcL2mGvHs9e\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The store is named after the value, so cases that set the same key do not share one.
    Shared::init(dir.filePath(QStringLiteral("%1.ini").arg(c.value)));
    Shared::setString(c.key, QString::fromUtf8(c.value));
    const QString fault = kugouConfigFromSettings().fault();
    // The fault names the setting to correct but never repeats its value, which may be a key or an
    // id.
    EXPECT_TRUE(fault.contains(QLatin1String(c.key))) << fault.toStdString();
    EXPECT_FALSE(fault.contains(QString::fromUtf8(c.value)));
  }
  // Moves the shared store away from the last malformed value, which later tests in this process
  // would otherwise read.
  Shared::init(dir.filePath("last.ini"));
}

TEST(KugouClient, SaltIdsAndBodiesNeverReachTheLog) {
  KugouFixture f;
  // The sink writes into this list by reference, so the previous sink has to be back before the
  // list goes out of scope.
  QStringList lines;
  const Log::Sink previous = Log::setSink([&](Log::Level, const QString& line) { lines.append(line); });
  // Forty Base64 characters are 30 bytes: the 4-byte tag and 26 bytes of the stream.
  const QByteArray content = krcOf(kKrcText).left(40);  // cut short: it cannot be inflated
  f.server.route("/search", [](const HttpFixture::Request&) {
    return Response::json(R"({"candidates":[{"id":"11","accesskey":"AK"}]})");
  });
  f.server.route("/download", [&](const HttpFixture::Request&) {
    return Response::json(R"({"content":")" + content + R"("})");
  });
  f.server.route("/api/v1/album/info", [](const HttpFixture::Request&) {
    return Response::text("<html>BODY-MARK</html>", "text/html");
  });
  EXPECT_THROW(runTask(f.client.krc("H")), KugouLyricError);
  // An unreadable album reply is answered, not thrown, unlike an unreadable lyric. Both paths are
  // run because both have a reason to log.
  EXPECT_EQ(runTask(f.client.albumInfo("1")).data, KuGou::unreadableAnswer().data);
  Log::setSink(previous);

  const QString signature = f.server.requestsTo("/api/v1/album/info").at(0).query.queryItemValue("signature");
  // Only the first 24 characters of the content are looked for, so that a shortened excerpt in a
  // log line is found as well.
  const QStringList secrets{QString::fromLatin1(kSalt), QString::fromLatin1(kMid), QString::fromLatin1(kDfid),
                            "BODY-MARK", QString::fromLatin1(content.left(24)), signature};
  // Without any line the loop below would pass without checking anything.
  EXPECT_FALSE(lines.isEmpty());
  for (const QString& line : lines)
    for (const QString& secret : secrets) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}
