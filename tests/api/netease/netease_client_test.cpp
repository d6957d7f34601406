/*
 * Checks the Netease client from the service's side: the fixture records each encrypted form, and
 * the helpers here decrypt it so that tests can compare the exact JSON the client meant to send.
 * Searches use the weapi form, two AES layers plus an RSA-wrapped random key; lyrics use the
 * linuxapi form, one AES layer with a fixed key. The configuration carries key material made for
 * the tests, and the random source is passed in with a seed, so a run can be repeated. The reply
 * tests show that failures come back as an answer with code 502, not as exceptions. The remaining
 * tests cover the cipher functions, the settings and the log, and restore the sink, store and
 * proxy that the process shares.
 */
#include "api/netease/netease_client.h"
#include "foundation/log.h"
#include "foundation/storage.h"

#include "support/http_fixture.h"
#include "support/loopback_only.h"
#include "support/run_task.h"

#include <QJsonDocument>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using lumo::test::HttpFixture;
using lumo::test::runTask;
using namespace music_api;
using Response = HttpFixture::Response;

namespace {

// The test's own cipher material: the service's values never appear here.
const QByteArray kPresetKey = "Hs3Lk9TzqR5mBv2N";
const QByteArray kIv = "7391846250917364";
// All three values are 16 bytes, the AES-128 key and block size. Symbols are allowed here: the
// configuration test accepts this key, so it is the length that counts.
const QByteArray kLinuxKey = "Tm@7k!Xw;Pz$4vR)";

// An RSA pair made by the test; exponent 3 makes the cube of a 16-byte
// message smaller than the modulus by 80 bytes, so the encrypted key
// begins with zero bytes.
struct RsaPair {
  // Shared with EVP_PKEY_free as its deleter, so copies of the pair use one key and the last copy
  // frees it.
  std::shared_ptr<EVP_PKEY> key;
  QByteArray publicPem;

  // The default of 1024 bits gives a 128-byte modulus, hence the 256 hex digits of encSecKey
  // expected below.
  static RsaPair make(unsigned long exponent, int bits = 1024) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits);
    BIGNUM* e = BN_new();
    BN_set_word(e, exponent);
    // The set1 form leaves ownership of e with the caller, so it is freed separately below.
    EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_keygen(ctx, &key);
    BN_free(e);
    EVP_PKEY_CTX_free(ctx);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    // data points into the BIO's own memory; the QByteArray built next copies it, which has to
    // happen before BIO_free.
    const long size = BIO_get_mem_data(bio, &data);
    RsaPair pair{std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free), QByteArray(data, size)};
    BIO_free(bio);
    return pair;
  }

  // Uses the private key without padding, so the result has the full length of the modulus with
  // the message at its end and zero bytes in front. Callers strip or compare those zeros
  // themselves. A failure gives an empty array.
  QByteArray rawDecrypt(const QByteArray& cipher) const {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING);
    QByteArray out(EVP_PKEY_get_size(key.get()), '\0');
    size_t size = out.size();
    const bool ok = EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &size,
                                     reinterpret_cast<const unsigned char*>(cipher.constData()), cipher.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok ? out.left(static_cast<qsizetype>(size)) : QByteArray();
  }
};

// Made once, on first use, and kept for the run, so that the tests do not each pay for generating
// a key.
const RsaPair& testPair() {
  static const RsaPair pair = RsaPair::make(65537);
  return pair;
}

// An empty iv stands for a mode that takes none, as ECB does. The EVP_CIPHER picks the mode, and
// the key must have the length that cipher expects.
QByteArray aesDecrypt(const QByteArray& cipher, const EVP_CIPHER* kind, const QByteArray& key, const QByteArray& iv) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, kind, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                     iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData()));
  // One spare block, because EVP_DecryptUpdate may write up to a block more than its input length.
  QByteArray out(cipher.size() + 16, '\0');
  int n = 0, last = 0;
  bool ok = EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                              reinterpret_cast<const unsigned char*>(cipher.constData()), cipher.size()) == 1;
  // The final call checks and removes the block padding, so a wrong key usually fails here.
  ok = ok && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &last) == 1;
  EVP_CIPHER_CTX_free(ctx);
  // Returns a visible marker on failure, so that a failed comparison shows that decryption went
  // wrong and not that the text was empty.
  return ok ? out.left(n + last) : QByteArray("<undecryptable>");
}

// Positional initialisation: the order must follow the fields of NeteaseConfig, host first and the
// public key last.
NeteaseConfig testConfig(const QString& host, const RsaPair& pair = testPair()) {
  return {host, kPresetKey, kIv, kLinuxKey, pair.publicPem};
}

// What the service reads out of a request; the fixture's handlers and the
// tests read through it.
struct Decoded {
  QStringList fields;  // the form's names, in order
  QString secretKey;   // weapi: the random key, turned back
  QByteArray plain;    // the JSON text before encryption
};

QUrlQuery formOf(const HttpFixture::Request& request) {
  // Forms are fully percent-encoded; "+" is never a space here.
  return QUrlQuery(QString::fromLatin1(request.body));
}

// Undoes the encryption from the outside in. RSA gives the random key, which opens the outer AES
// layer; that yields Base64 text, and the preset key opens it to the JSON. The pair must be the
// one whose public half the client was given.
Decoded decodeWeApi(const HttpFixture::Request& request, const RsaPair& pair = testPair()) {
  const QUrlQuery form = formOf(request);
  Decoded d;
  for (const auto& [name, value] : form.queryItems(QUrl::FullyDecoded)) d.fields.append(name);
  const QByteArray encSecKey = form.queryItemValue("encSecKey", QUrl::FullyDecoded).toLatin1();
  // For a 1024-bit pair this is 128 bytes, 112 zeros and then the 16 key characters. The zeros
  // must go before the text is turned round, or they would end up behind the key.
  QByteArray reversedKey = pair.rawDecrypt(QByteArray::fromHex(encSecKey));
  while (reversedKey.startsWith('\0')) reversedKey.remove(0, 1);
  d.secretKey = QString::fromLatin1(reversedKey);
  // The client encrypts the key back to front, so it has to be turned round before it can open
  // params.
  std::reverse(d.secretKey.begin(), d.secretKey.end());
  const QByteArray params = QByteArray::fromBase64(form.queryItemValue("params", QUrl::FullyDecoded).toLatin1());
  // Both layers use the same IV; only their keys differ.
  const QByteArray inner = aesDecrypt(params, EVP_aes_128_cbc(), d.secretKey.toLatin1(), kIv);
  d.plain = aesDecrypt(QByteArray::fromBase64(inner), EVP_aes_128_cbc(), kPresetKey, kIv);
  return d;
}

// A single layer written as hex, in ECB mode and so without an IV. fromHex accepts either letter
// case, which is why the case is tested separately.
Decoded decodeLinuxApi(const HttpFixture::Request& request) {
  const QUrlQuery form = formOf(request);
  Decoded d;
  for (const auto& [name, value] : form.queryItems(QUrl::FullyDecoded)) d.fields.append(name);
  const QByteArray eparams = form.queryItemValue("eparams", QUrl::FullyDecoded).toLatin1();
  d.plain = aesDecrypt(QByteArray::fromHex(eparams), EVP_aes_128_ecb(), kLinuxKey, {});
  return d;
}

// The star matches an empty text as well, so these only judge the characters; presence and length
// need their own checks.
bool isLowerHex(const QByteArray& text) { return QRegularExpression("^[0-9a-f]*$").match(QString::fromLatin1(text)).hasMatch(); }
bool isUpperHex(const QByteArray& text) { return QRegularExpression("^[0-9A-F]*$").match(QString::fromLatin1(text)).hasMatch(); }

// The engine is held by shared pointer, so copies of the returned function continue one sequence
// instead of each starting it again. The values are spread evenly from 0 up to 1.
UnitRandom seeded(unsigned seed) {
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

// The server comes first because the client's configuration needs its URL. The fixed seed makes
// the secret keys and user agents the same in each run.
struct NeteaseFixture {
  HttpFixture server;
  Netease client{testConfig(server.url()), seeded(7)};
};

}  // namespace

TEST(NeteaseClient, SearchPostsTheWeapiFormOfTheQuery) {
  NeteaseFixture f;
  f.server.route("/weapi/search/get", [](const HttpFixture::Request&) {
    return Response::json(R"({"code":200,"result":{"songs":[{"id":1}]}})");
  });
  const Answer answer = runTask(f.client.search(QStringLiteral("abc")));
  EXPECT_EQ(answer.code, 200);
  EXPECT_EQ(answer.site, MusicSite::Netease);
  EXPECT_EQ(answer.msg, QStringLiteral("操作成功"));
  EXPECT_EQ(answer.data.toMap()["result"].toMap()["songs"].toList().size(), 1);

  const auto request = f.server.requestsTo("/weapi/search/get").at(0);
  EXPECT_EQ(request.method, "POST");
  const Decoded d = decodeWeApi(request);
  EXPECT_EQ(d.fields, (QStringList{"params", "encSecKey"}));
  // The text is compared, not a parsed object, so the order of the keys is checked along with the
  // values. Without further arguments a search has type 1, limit 4 and offset 0.
  EXPECT_EQ(d.plain, R"({"s":"abc","type":1,"limit":4,"offset":0,"csrf_token":""})");
  EXPECT_EQ(d.secretKey.size(), 16);
  EXPECT_TRUE(QRegularExpression("^[a-zA-Z0-9]{16}$").match(d.secretKey).hasMatch());
  const QByteArray encSecKey = formOf(request).queryItemValue("encSecKey").toLatin1();
  EXPECT_EQ(encSecKey.size(), 256);
  // This form writes hex in lower case, while the linuxapi form uses upper case.
  EXPECT_TRUE(isLowerHex(encSecKey));

  EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.header("referer"), f.server.url().toUtf8());
  EXPECT_EQ(request.header("cookie"), "");
  const QString ua = QString::fromLatin1(request.header("user-agent"));
  bool known = false;
  // The user agent is picked at random, so any of the 13 known texts will do.
  for (int i = 0; i <= 12; ++i) known = known || ua == userAgentAt(i);
  EXPECT_TRUE(known) << ua.toStdString();
}

TEST(NeteaseClient, NonAsciiKeywordsAreWrittenAsTheyAre) {
  NeteaseFixture f;
  f.server.route("/weapi/search/get", [](const HttpFixture::Request&) { return Response::json(R"({"code":200})"); });
  runTask(f.client.search(QStringLiteral("周杰伦 a/b+c&d")));
  EXPECT_EQ(QString::fromUtf8(decodeWeApi(f.server.requests().at(0)).plain),
            QStringLiteral(R"({"s":"周杰伦 a/b+c&d","type":1,"limit":4,"offset":0,"csrf_token":""})"));
}

TEST(NeteaseClient, PagesBecomeLimitAndOffset) {
  NeteaseFixture f;
  f.server.route("/weapi/search/get", [](const HttpFixture::Request&) { return Response::json(R"({"code":200})"); });
  // The offset is (page - 1) * size: page 3 with the size absent gives (3 - 1) * 20 = 40, and page
  // 2 of 30 gives 30. An absent page counts as the first and an absent type as 1. An explicit
  // nullopt size means 20, whereas leaving the argument out means 4.
  struct Case {
    std::optional<int> type, page, size;
    const char* plain;
  } cases[] = {
      {std::nullopt, 3, std::nullopt, R"({"s":"k","type":1,"limit":20,"offset":40,"csrf_token":""})"},
      {std::nullopt, std::nullopt, std::nullopt, R"({"s":"k","type":1,"limit":20,"offset":0,"csrf_token":""})"},
      {1000, 2, 30, R"({"s":"k","type":1000,"limit":30,"offset":30,"csrf_token":""})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    f.server.clearRequests();
    runTask(f.client.search(QStringLiteral("k"), c.type, c.page, c.size));
    EXPECT_EQ(decodeWeApi(f.server.requests().at(0)).plain, QByteArray(c.plain));
  }
}

TEST(NeteaseClient, LyricPostsTheLinuxapiFormThroughTheForwardPath) {
  NeteaseFixture f;
  f.server.route("/api/linux/forward", [](const HttpFixture::Request&) {
    return Response::json(R"({"code":200,"lrc":{"lyric":"[00:01.00]你好"},"tlyric":{"lyric":""}})");
  });
  const Answer answer = runTask(f.client.lyric(QStringLiteral("123")));
  EXPECT_EQ(answer.code, 200);
  EXPECT_EQ(answer.data.toMap()["lrc"].toMap()["lyric"].toString(), QStringLiteral("[00:01.00]你好"));

  // One request only, and to the forward path; the address of the lyric service appears nowhere
  // but inside the encrypted body.
  ASSERT_EQ(f.server.requests().size(), 1);
  const auto request = f.server.requests().at(0);
  EXPECT_EQ(request.path, QStringLiteral("/api/linux/forward"));
  const QByteArray eparams = formOf(request).queryItemValue("eparams").toLatin1();
  // An AES block is 16 bytes, or 32 hex digits, so a padded cipher text is a multiple of 32 digits
  // long.
  EXPECT_EQ(eparams.size() % 32, 0);
  EXPECT_TRUE(isUpperHex(eparams));
  const Decoded d = decodeLinuxApi(request);
  EXPECT_EQ(d.fields, QStringList{"eparams"});
  // The id is sent as a JSON string, and the inner url is absolute, with the configured host in
  // front.
  EXPECT_EQ(QString::fromUtf8(d.plain),
            QStringLiteral(R"({"params":{"id":"123","lv":-1,"kv":-1,"tv":-1},"url":"%1","method":"POST"})")
                .arg(f.server.url("/api/song/lyric")));
  EXPECT_EQ(request.header("cookie"), "os=pc");
  // Lyric requests use one fixed user agent, not a random pick as searches do.
  EXPECT_EQ(QString::fromLatin1(request.header("user-agent")), neteaseLinuxUserAgent());
  EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
}

TEST(NeteaseClient, RepliesBecomeAnswerCodesAndFailuresTheCode502Answer) {
  NeteaseFixture f;
  Response response;
  f.server.route("/weapi/search/get", [&](const HttpFixture::Request&) { return response; });
  // The code comes from the body, not from the HTTP status: a 201 with 250 gives 250. Codes 100
  // and 800 are turned into 400, and a code sent as text is read as a number. A failing status
  // wins over the body, though: a 500 whose body says 200 still gives 502.
  struct Case {
    const char* name;
    Response response;
    int code;
  } cases[] = {
      {"200", Response::json(R"({"code":200,"result":{}})"), 200},
      {"800 is out of range", Response::json(R"({"code":800})"), 400},
      {"100 is out of range", Response::json(R"({"code":100})"), 400},
      {"a text code", Response::json(R"({"code":"301"})"), 301},
      {"the status plays no part", Response::json(R"({"code":250})", 201), 250},
      {"JSON sent as text", Response::text(R"({"code":200})"), 200},
      {"no code", Response::json(R"({"result":{}})"), 502},
      {"a code that is no number", Response::json(R"({"code":"ok"})"), 502},
      {"a null code", Response::json(R"({"code":null})"), 502},
      {"a list", Response::json(R"([{"code":200}])"), 502},
      {"html", Response::text("<html>busy</html>", "text/html"), 502},
      {"claims JSON, is not", Response::json("{oops"), 502},
      {"204", Response::text("", "text/plain", 204), 502},
      {"302 to a POST", Response::redirect("/elsewhere"), 502},
      {"404", Response::error(404, "gone"), 502},
      {"500", Response::error(500, R"({"code":200})"), 502},
      {"cut off", [] {
         Response r = Response::json(R"({"code":200,"result":{"songs":[]}})");
         r.truncateAt = 8;
         return r;
       }(), 502},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    response = c.response;
    const Answer answer = runTask(f.client.search("x"));
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(answer.site, MusicSite::Netease);
    EXPECT_EQ(answer.msg, QStringLiteral("操作成功"));
    // A failure has the same shape as an answer: data is a map with its own code and a non-empty
    // msg. The outer msg keeps the success text, so it cannot be used to detect a failure.
    if (c.code == 502) {
      EXPECT_EQ(answer.data.toMap()["code"], 502);
      EXPECT_FALSE(answer.data.toMap()["msg"].toString().isEmpty());
      EXPECT_TRUE(answer.cookie.isEmpty());
    }
  }
}

TEST(NeteaseClient, AnUnreachableHostGivesTheCode502Answer) {
  quint16 closedPort = 0;
  {
    // The fixture lives only in this block. Its port was free to listen on a moment ago and is
    // closed again afterwards, so a connection to it should be refused at once.
    HttpFixture gone;
    closedPort = gone.port();
  }
  Netease client(testConfig(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), seeded(1));
  const Answer lyric = runTask(client.lyric("1"));
  EXPECT_EQ(lyric.code, 502);
  EXPECT_EQ(lyric.data.toMap()["code"], 502);
}

TEST(NeteaseClient, ReplyCookiesComeInReplyOrder) {
  NeteaseFixture f;
  Response response = Response::json(R"({"code":200})");
  f.server.route("/weapi/search/get", [&](const HttpFixture::Request&) { return response; });
  // Without Set-Cookie headers the list is empty. The handler reads response by reference, so the
  // headers set below reach the second search only.
  EXPECT_TRUE(runTask(f.client.search("x")).cookie.isEmpty());

  response.headers = {{"Set-Cookie", "NMTID=abc; Path=/"}, {"Set-Cookie", "__csrf=def; HttpOnly"}};
  const Answer answer = runTask(f.client.search("x"));
  ASSERT_EQ(answer.cookie.size(), 2);
  EXPECT_EQ(answer.cookie[0].name(), "NMTID");
  EXPECT_EQ(answer.cookie[1].name(), "__csrf");
  // The value ends at the semicolon; HttpOnly is an attribute and not part of it.
  EXPECT_EQ(answer.cookie[1].value(), "def");
}

TEST(NeteaseClient, EncSecKeyKeepsTheLeadingZeroBytesOfTheRsaResult) {
  // Generated here because the shared pair uses exponent 65537, whose results have no such run of
  // zeros.
  const RsaPair small = RsaPair::make(3);
  const NeteaseKeys keys{kPresetKey, kIv, kLinuxKey, small.publicPem};
  const auto form = weApi({{"s", "abc"}}, keys, seeded(3));
  ASSERT_TRUE(form);
  // Written without its leading zeros the number would have at most 96 digits, and a reader that
  // expects 256 would fail.
  ASSERT_EQ(form->encSecKey.size(), 256);
  EXPECT_TRUE(form->encSecKey.startsWith(QString(160, u'0')));  // m³ < 2^384: 80 zero bytes in front
  EXPECT_TRUE(isLowerHex(form->encSecKey.toLatin1()));

  HttpFixture server;
  server.route("/weapi/search/get", [](const HttpFixture::Request&) { return Response::json(R"({"code":200})"); });
  Netease client(testConfig(server.url(), small), seeded(3));
  runTask(client.search("abc"));
  // The form has to be opened with the same small pair; testPair would not recover the key.
  const Decoded d = decodeWeApi(server.requests().at(0), small);
  EXPECT_EQ(d.plain, R"({"s":"abc","type":1,"limit":4,"offset":0,"csrf_token":""})");
}

TEST(NeteaseClient, RsaEncryptIsTextbookRsaOfTheBytes) {
  const QByteArray cipher = rsaEncrypt(QStringLiteral("0123456789abcdef"), testPair().publicPem);
  ASSERT_EQ(cipher.size(), 128);
  // The message is 16 bytes, so 128 - 16 = 112 zero bytes stand in front. Random padding would
  // show up here in their place.
  EXPECT_EQ(testPair().rawDecrypt(cipher), QByteArray(112, '\0') + "0123456789abcdef");
  // A key that cannot be read gives an empty result, which a caller must check for before using
  // it.
  EXPECT_TRUE(rsaEncrypt(QStringLiteral("x"), "not a key").isEmpty());
}

TEST(NeteaseClient, UserAgentPicksStayInTheirRanges) {
  // Both ends are inclusive. Index 7 belongs to neither "mobile" nor "pc" and is reached only
  // through the full range, which also serves unknown kinds such as "tablet".
  struct Case {
    const char* ua;
    int low, high;
  } cases[] = {{"mobile", 0, 6}, {"pc", 8, 12}, {"", 0, 12}, {"tablet", 0, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ua);
    EXPECT_EQ(userAgentIndex(c.ua, [] { return 0.0; }), c.low);
    // The largest double below 1: it must still give the last index and not one past it.
    EXPECT_EQ(userAgentIndex(c.ua, [] { return std::nextafter(1.0, 0.0); }), c.high);
    const UnitRandom random = seeded(42);
    QSet<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(userAgentIndex(c.ua, random));
    // With every index drawn at least once, this count and the two bounds below prove that the set
    // is exactly the range. For "pc" that is 12 - 8 + 1 = 5.
    EXPECT_EQ(seen.size(), c.high - c.low + 1);
    EXPECT_GE(*std::min_element(seen.begin(), seen.end()), c.low);
    EXPECT_LE(*std::max_element(seen.begin(), seen.end()), c.high);
  }
  // Two entries hold the same text, so a text does not tell which index was drawn; the sets above
  // collect indices for that reason.
  EXPECT_EQ(userAgentAt(0), userAgentAt(1));
}

TEST(NeteaseClient, SecretKeysDrawFromTheWholeAlphabet) {
  const UnitRandom random = seeded(9);
  QSet<QChar> seen;
  // 200 keys of 16 characters are 3200 draws from 62 characters, enough to expect each one to turn
  // up.
  for (int i = 0; i < 200; ++i) {
    const QString key = createdSecretKey(random);
    ASSERT_EQ(key.size(), 16);
    for (QChar ch : key) seen.insert(ch);
  }
  EXPECT_EQ(seen.size(), 62);
  EXPECT_EQ(createdSecretKey([] { return 0.0; }), QString(16, u'a'));
  // The lowest draw gives "a" and the highest "9", the two ends of the alphabet; a draw just under
  // 1 must not run past it.
  EXPECT_EQ(createdSecretKey([] { return std::nextafter(1.0, 0.0); }), QString(16, u'9'));
}

TEST(NeteaseClient, MalformedConfigurationsSayWhy) {
  EXPECT_EQ(NeteaseConfig{}.fault(), QString());
  EXPECT_EQ(testConfig("http://127.0.0.1:1").fault(), QString());
  // A well-formed key of the wrong size: it parses, so only a check of its bit length can turn it
  // down.
  const RsaPair big = RsaPair::make(65537, 2048);
  struct Case {
    const char* name;
    std::function<void(NeteaseConfig&)> change;
  } cases[] = {
      {"short preset key", [](NeteaseConfig& c) { c.presetKey = "short"; }},
      {"long IV", [](NeteaseConfig& c) { c.iv += "x"; }},
      {"empty linux key", [](NeteaseConfig& c) { c.linuxKey.clear(); }},
      {"not PEM", [](NeteaseConfig& c) { c.rsaPublicKeyPem = "MIGfMA0G"; }},
      {"2048-bit key", [&](NeteaseConfig& c) { c.rsaPublicKeyPem = big.publicPem; }},
      {"host without scheme", [](NeteaseConfig& c) { c.webHost = "music.163.com"; }},
      {"host with a path", [](NeteaseConfig& c) { c.webHost = "https://music.163.com/x"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the defaults, which have no fault, so whatever is reported comes from the one
    // change.
    NeteaseConfig config;
    c.change(config);
    const QString fault = config.fault();
    EXPECT_FALSE(fault.isEmpty());
    EXPECT_FALSE(fault.contains("0CoJUm6Qyw8W8jud"));
  }
}

// A configuration with the built-in key is usable without reading the key
// (start-up checks it before the first frame, where libcrypto would cost
// the window's thread): this is what makes that shortcut true.
TEST(NeteaseClient, TheBuiltInKeyIsA1024BitRsaPublicKey) {
  EXPECT_EQ(rsaKeyFault(NeteaseConfig::defaultRsaPublicKeyPem()), QString());
}

TEST(NeteaseClient, SettingsHoldTheConfigurationAndAMalformedValueIsNamed) {
  QTemporaryDir dir;
  Shared::init(dir.filePath("settings.ini"));
  const NeteaseConfig fromDefaults = neteaseConfigFromSettings();
  const NeteaseConfig builtIn;
  EXPECT_EQ(fromDefaults.webHost, builtIn.webHost);
  EXPECT_EQ(fromDefaults.presetKey, builtIn.presetKey);
  EXPECT_EQ(fromDefaults.iv, builtIn.iv);
  EXPECT_EQ(fromDefaults.linuxKey, builtIn.linuxKey);
  EXPECT_EQ(fromDefaults.rsaPublicKeyPem, builtIn.rsaPublicKeyPem);
  EXPECT_EQ(fromDefaults.fault(), QString());

  Shared::setString("neteaseHost", "http://127.0.0.1:8080/");
  Shared::setString("neteaseWeapiKey", QString::fromLatin1(kPresetKey));
  Shared::setString("neteaseRsaKey", QString::fromLatin1(testPair().publicPem));  // a whole PEM block
  const NeteaseConfig set = neteaseConfigFromSettings();
  // The trailing slash is removed on reading, so that a path can be appended without doubling it.
  EXPECT_EQ(set.webHost, QStringLiteral("http://127.0.0.1:8080"));
  EXPECT_EQ(set.presetKey, kPresetKey);
  EXPECT_EQ(set.fault(), QString());

  // The short key has 15 characters and the long IV 17, one off on either side. The Chinese key
  // shows that bytes are counted and not characters.
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"neteaseHost", "ftp://music.163.com"},
      {"neteaseHost", "https://music.163.com/path"},
      {"neteaseWeapiKey", "0CoJUm6Qyw8W8ju"},
      {"neteaseWeapiIv", "01020304050607080"},
      {"neteaseLinuxapiKey", "密钥密钥密钥密钥"},  // 16 characters, 48 bytes
      {"neteaseRsaKey", "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The store is named after the setting. The two neteaseHost cases share one, where the second
    // value replaces the first.
    Shared::init(dir.filePath(QStringLiteral("%1.ini").arg(c.key)));
    Shared::setString(c.key, QString::fromUtf8(c.value));
    const QString fault = neteaseConfigFromSettings().fault();
    EXPECT_TRUE(fault.contains(QLatin1String(c.key))) << fault.toStdString();
    // The message may be shown or logged, so it names the setting without quoting what was in it.
    EXPECT_FALSE(fault.contains(QString::fromUtf8(c.value)));
  }
  // Leaves the shared store without a malformed value for the tests that run after this one.
  Shared::init(dir.filePath("last.ini"));
}

TEST(NeteaseClient, KeysBodiesAndEncryptedFormsNeverReachTheLog) {
  NeteaseFixture f;
  QStringList lines;
  // Collects each logged line by reference; the former sink goes back before the checks, while the
  // list still exists.
  const Log::Sink previous = Log::setSink([&](Log::Level, const QString& line) { lines.append(line); });
  f.server.route("/weapi/search/get", [](const HttpFixture::Request&) {
    return Response::text("<html>BODY-MARK</html>", "text/html");
  });
  f.server.route("/api/linux/forward", [](const HttpFixture::Request&) { return Response::error(500, "BODY-MARK"); });
  // Two kinds of failure are provoked, an unreadable body and an HTTP error, since those are the
  // moments when a log line might quote a reply or a form.
  EXPECT_EQ(runTask(f.client.search("KEYWORD-MARK")).code, 502);
  EXPECT_EQ(runTask(f.client.lyric("77")).code, 502);
  Log::setSink(previous);

  ASSERT_EQ(f.server.requests().size(), 2);
  const QUrlQuery weapi = formOf(f.server.requests()[0]);
  // The encrypted fields are looked for by their first characters only, so that a log line holding
  // a shortened copy is caught too.
  const QStringList secrets{QString::fromLatin1(kPresetKey), QString::fromLatin1(kIv), QString::fromLatin1(kLinuxKey),
                            "BODY-MARK", "KEYWORD-MARK", weapi.queryItemValue("encSecKey").left(32),
                            weapi.queryItemValue("params", QUrl::FullyDecoded).left(24),
                            formOf(f.server.requests()[1]).queryItemValue("eparams").left(32)};
  // Guards the loop below, which would pass on an empty list.
  EXPECT_FALSE(lines.isEmpty());
  for (const QString& line : lines)
    for (const QString& secret : secrets) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST(NeteaseClient, TheApiRewriteTouchesThePathOnly) {
  // A host whose name holds "api", reached through the fixture as an HTTP
  // proxy: the name resolves nowhere, so the request still ends on 127.0.0.1.
  HttpFixture proxy;
  proxy.fallback([](const HttpFixture::Request&) { return Response::json(R"({"code":200})"); });
  // The proxy applies to the whole process, not just to this client, so it has to be replaced
  // again before the test ends.
  QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port()));
  Netease client(testConfig(QStringLiteral("http://musicapi.test")), seeded(5));
  EXPECT_EQ(runTask(client.search("x")).code, 200);
  EXPECT_EQ(runTask(client.lyric("9")).code, 200);
  // Setting a proxy dropped the test main's guard (loopback_only.h): back to it.
  lumo::test::LoopbackOnly::install();

  ASSERT_EQ(proxy.requests().size(), 2);
  // A proxied request carries the full URL, so host and path can both be checked here. Replacing
  // "api" throughout the URL would have changed musicapi.test as well.
  EXPECT_EQ(proxy.requests()[0].rawTarget, "http://musicapi.test/weapi/search/get");
  EXPECT_EQ(proxy.requests()[0].header("referer"), "http://musicapi.test");
  EXPECT_EQ(proxy.requests()[1].rawTarget, "http://musicapi.test/api/linux/forward");
  // The inner url keeps its /api/ path; only the outer request goes to the forward address.
  EXPECT_EQ(decodeLinuxApi(proxy.requests()[1]).plain,
            R"({"params":{"id":"9","lv":-1,"kv":-1,"tv":-1},"url":"http://musicapi.test/api/song/lyric","method":"POST"})");
}
