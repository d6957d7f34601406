/*
 * Checks the text that goes out to a Subsonic server and the decoding of what comes back, without
 * any server. Credentials with fixed values make whole URLs comparable, while salts and tokens
 * made at run time are checked by their rule. Links take a two-step path: they are built without
 * credentials so that they can be stored, and signed later, provided that they belong to the same
 * server. Replies go through decodeReply, which returns the contents of the envelope or throws
 * ApiError.
 */
#include "api/subsonic/subsonic_request.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace subsonic;

namespace {
// Token and salt are plain literals and not derived from a password, so the expected URLs below
// can be written out in full.
Credentials fixed(const QString& server = QStringLiteral("http://music.lan:4533")) {
  return {server, QStringLiteral("alice"), QStringLiteral("tok"), QStringLiteral("123"), kClientName,
          QStringLiteral("0.1.0"), QStringLiteral("json")};
}
}  // namespace

TEST(SubsonicRequest, TokenIsLowerCaseMd5OfPasswordThenSalt) {
  // The worked example of the Subsonic API documentation.
  EXPECT_EQ(createToken("sesame", "c19b2d"), "26719a1196d2a940705a59634eb18eab");
  // An empty password still gives a token: md5 of the salt alone.
  EXPECT_EQ(createToken("", "abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The password's UTF-8 bytes: md5 of E5 AF 86 E7 A0 81 followed by "1".
  EXPECT_EQ(createToken(QStringLiteral("密码"), "1"), QString::fromLatin1(QCryptographicHash::hash(QByteArray("\xe5\xaf\x86\xe7\xa0\x81" "1"), QCryptographicHash::Md5).toHex()));
}

TEST(SubsonicRequest, SaltIsTheCurrentMillisecondsInDecimal) {
  // The clock is read on both sides of the call, so the salt must lie between the two readings
  // however slowly the test runs.
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  const QString salt = createSalt();
  const qint64 after = QDateTime::currentMSecsSinceEpoch();
  bool ok = false;
  const qint64 value = salt.toLongLong(&ok);
  ASSERT_TRUE(ok);
  // toLongLong would accept a zero-padded number, so padding is ruled out separately.
  EXPECT_FALSE(salt.startsWith('0'));
  EXPECT_GE(value, before);
  EXPECT_LE(value, after);
}

TEST(SubsonicRequest, UrlCarriesTheFixedParameterRunInOrder) {
  // The call's own parameters go between v and f, and the optional last argument is appended after
  // f=json, as "&count=500" shows.
  EXPECT_EQ(requestUrl(fixed(), "getAlbum", param("id", "42")),
            "http://music.lan:4533/rest/getAlbum.view?u=alice&t=tok&s=123&c=%E9%9C%B2%E9%BB%98%E9%9F%B3%E4%B9%90"
            "&v=0.1.0&id=42&f=json");
  EXPECT_EQ(requestUrl(fixed(), "getSongsByGenre", param("genre", "Rock"), "&count=500"),
            "http://music.lan:4533/rest/getSongsByGenre.view?u=alice&t=tok&s=123&c=%E9%9C%B2%E9%BB%98%E9%9F%B3%E4%B9%90"
            "&v=0.1.0&genre=Rock&f=json&count=500");
}

TEST(SubsonicRequest, ServerUrlIsUsedAsTyped) {
  // Nothing is normalised: a trailing slash leads to a double slash before "rest", and a sub-path
  // is kept.
  EXPECT_TRUE(requestUrl(fixed("http://h:1/"), "ping").startsWith("http://h:1//rest/ping.view?u="));
  EXPECT_TRUE(requestUrl(fixed("https://h/sub"), "ping").startsWith("https://h/sub/rest/ping.view?u="));
}

TEST(SubsonicRequest, ValuesArePercentEncodedSoReservedCharactersSurvive) {
  // An unescaped ampersand would start a new parameter, a hash would end the query, and a plus may
  // be read as a space. Letters, hyphen, underscore, dot and tilde stay as they are.
  const struct {
    const char* value;
    const char* encoded;
  } cases[] = {
      {"Rock & Roll", "Rock%20%26%20Roll"}, {"a+b=c", "a%2Bb%3Dc"}, {"#1", "%231"}, {"民谣", "%E6%B0%91%E8%B0%A3"},
      {"a-b_c.d~e", "a-b_c.d~e"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(param("genre", QString::fromUtf8(c.value)), QStringLiteral("&genre=") + c.encoded) << c.value;
    // Decodes the value again to show that the escaped form leads back to the original text.
    const QUrlQuery q(QStringLiteral("genre=") + c.encoded);
    EXPECT_EQ(q.queryItemValue("genre", QUrl::FullyDecoded), QString::fromUtf8(c.value));
  }
  Credentials c = fixed();
  c.username = "a&b";
  // The user name is escaped by the same rule; otherwise "a&b" would be sent as user "a" plus a
  // stray parameter "b".
  EXPECT_TRUE(requestUrl(c, "ping").contains("?u=a%26b&t="));
}

TEST(SubsonicRequest, QueryRecordsHaveTheirTextForms) {
  AlbumParams album;
  // Unset years and genre are still written, with empty values, so the form has the same six keys
  // in each case.
  EXPECT_EQ(album.toString(), "type=alphabeticalByName&size=500&offset=0&fromYear=&toYear=&genre=");
  album.type = AlbumListType::starred;
  album.genre = "R&B";
  EXPECT_EQ(album.toString(), "type=starred&size=500&offset=0&fromYear=&toYear=&genre=R%26B");
  SearchParams search;
  search.songOffset = 1000;
  EXPECT_EQ(search.toString(), "artistCount=0&artistOffset=0&albumCount=0&albumOffset=0&songCount=500&songOffset=1000");
}

TEST(SubsonicRequest, StoredLinksCarryNoSecretAndAreSignedOnlyForTheirServer) {
  const Credentials c = fixed();
  const QString stream = streamLink(c, "so 1");
  const QString cover = coverLink(c, "al-1").value();
  EXPECT_FALSE(coverLink(c, "")) << "a cover without an id has no link";
  EXPECT_EQ(stream, "http://music.lan:4533/rest/stream.view?id=so%201");
  EXPECT_EQ(cover, "http://music.lan:4533/rest/getCoverArt.view?id=al-1&size=600");
  for (const QString& link : {stream, cover}) {
    // A plain substring test is enough, because the links' own keys, id and size, end in neither
    // "t=" nor "s=".
    EXPECT_FALSE(link.contains("t=")) << link.toStdString();
    EXPECT_FALSE(link.contains("s=")) << link.toStdString();
  }
  // Signing a stored link must give exactly the URL of a direct request: the link's query, still
  // escaped, moves between v and f.
  EXPECT_EQ(signLink(c, stream), requestUrl(c, "stream", "&id=so%201"));
  EXPECT_EQ(signLink(c, cover), requestUrl(c, "getCoverArt", "&id=al-1&size=600"));

  // Links of another server, or not made by us, are never signed.
  EXPECT_FALSE(signLink(c, "http://other:4533/rest/stream.view?id=1"));
  // The server address ending in 4533 is a textual prefix of this one with port 45330, so a bare
  // prefix comparison would sign a link for another port.
  EXPECT_FALSE(signLink(c, "http://music.lan:45330/rest/stream.view?id=1"));
  // This link begins with the right server and "/rest/", but the dots lead out of that directory.
  EXPECT_FALSE(signLink(c, "http://music.lan:4533/rest/../x.view?id=1"));
  EXPECT_FALSE(signLink(c, "http://music.lan:4533/other/stream.view?id=1"));
  EXPECT_FALSE(signLink(fixed(""), "/rest/stream.view?id=1"));
}

TEST(SubsonicRequest, AClientThatKnowsThePasswordSignsEachLinkWithANewSalt) {
  const Credentials c = makeCredentials("http://music.lan:4533", "u", "pw & #");
  // Given the password, the client can compute a new token for each salt, whereas the free
  // signLink has to reuse the token stored in the credentials.
  const ServerClient client(c, QStringLiteral("pw & #"));
  const QString link = streamLink(c, "so-1");
  QSet<QString> salts;
  for (int i = 0; i < 3; ++i) {
    const QUrlQuery q(QUrl(client.signLink(link).value()));
    const QString salt = q.queryItemValue("s", QUrl::FullyDecoded);
    salts.insert(salt);
    // The token must fit the salt in the same link, so a new salt combined with an old token would
    // fail here.
    EXPECT_EQ(q.queryItemValue("t"), createToken("pw & #", salt));
    EXPECT_EQ(q.queryItemValue("id"), "so-1");
  }
  // The three calls can fall within one millisecond, so a salt that merely repeated the clock
  // reading could come out equal; all three must differ.
  EXPECT_EQ(salts.size(), 3);
  // Knowing the password does not loosen the rule: a link of another server gets no signature.
  EXPECT_FALSE(client.signLink("http://other.lan/rest/stream.view?id=1"));
}

TEST(SubsonicRequest, ServerErrorNamesCodeAndMessage) {
  EXPECT_EQ(serverError(QJsonObject{{"status", "failed"}, {"error", QJsonObject{{"code", 41}, {"message", "Token authentication not supported"}}}}),
            "error 41: Token authentication not supported");
  // An "ok" envelope yields no text at all, so the result can be tested directly for failure.
  EXPECT_FALSE(serverError(QJsonObject{{"status", "ok"}}));
}

TEST(SubsonicRequest, RepliesDecodeByCharsetAndFailClearly) {
  const QByteArray chinese = QStringLiteral(R"({"subsonic-response":{"status":"ok","name":"周杰伦"}})").toUtf8();
  // The name is read straight from the result, since decodeReply has already taken off the outer
  // "subsonic-response" object. Without a charset the body is read as UTF-8.
  EXPECT_EQ(decodeReply(chinese, "application/json").value("name").toString(), QStringLiteral("周杰伦"));
  EXPECT_EQ(decodeReply(chinese, "application/json; charset=UTF-8").value("name").toString(), QStringLiteral("周杰伦"));
  // Byte E9 is "é" in ISO-8859-1. Followed by a quote it is not valid UTF-8, so the same body
  // serves below as a failure when no charset is named.
  const QByteArray latin = QByteArray(R"({"subsonic-response":{"status":"ok","name":"Caf)") + char(0xe9) + "\"}}";
  EXPECT_EQ(decodeReply(latin, "application/json; charset=ISO-8859-1").value("name").toString(), QStringLiteral("Café"));

  // Bytes that do not fit the charset must fail as a whole, not come back as names with
  // replacement characters. The rows that reuse the Chinese body differ from the good calls above
  // in the content type alone.
  const struct {
    QByteArray body;
    QByteArray type;
    const char* why;
  } failures[] = {
      {chinese, "application/json; charset=us-ascii", "high bytes in ASCII"},
      {latin, "application/json", "Latin-1 bytes in UTF-8"},
      {"<html><body>502 Bad Gateway</body></html>", "text/html", "HTML error page"},
      {chinese, "text/plain", "wrong content type"},
      {chinese, "", "no content type"},
      {R"({"subsonic-response":{"status":"ok")", "application/json", "truncated JSON"},
      {R"({"status":"ok"})", "application/json", "no envelope"},
      {R"([1,2])", "application/json", "not an object"},
      {chinese, "application/json; charset=x-unknown-1", "unknown charset"},
  };
  for (const auto& f : failures) EXPECT_THROW(decodeReply(f.body, f.type), ApiError) << f.why;
}
