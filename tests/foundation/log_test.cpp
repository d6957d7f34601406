#include "foundation/log.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  QString input;
  QStringList secrets;  // must be gone
  QStringList kept;     // must stay
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RedactTable : public ::testing::TestWithParam<Case> {};

TEST_P(RedactTable, SecretsAreMaskedAndTheRestStays) {
  const Case& c = GetParam();
  const QString out = Log::redact(c.input);
  for (const QString& s : c.secrets) EXPECT_FALSE(out.contains(s)) << c.name << ": " << out.toStdString();
  for (const QString& k : c.kept) EXPECT_TRUE(out.contains(k)) << c.name << ": " << out.toStdString();
  EXPECT_TRUE(c.secrets.isEmpty() || out.contains(QStringLiteral("***"))) << c.name;
}

const Case kCases[] = {
    {"SubsonicQuery",
     QStringLiteral("get: url:http://nas:4533/rest/ping.view?u=bob&t=26719a1196d2a940705a59634eb18eab&s=c19b2d&v=1.16.1&c=lumo&f=json"),
     {QStringLiteral("26719a1196d2a940705a59634eb18eab"), QStringLiteral("c19b2d")},
     {QStringLiteral("u=bob"), QStringLiteral("v=1.16.1"), QStringLiteral("c=lumo"), QStringLiteral("f=json")}},
    {"SubsonicPlainPassword", QStringLiteral("/rest/ping.view?u=bob&p=enc:73656372657421"),
     {QStringLiteral("73656372657421")}, {QStringLiteral("u=bob")}},
    {"AccessAndRefreshTokenInQuery",
     QStringLiteral("https://pan.example/rest/2.0/xpan/file?method=list&access_token=121.abc.def&refresh_token=122.xyz"),
     {QStringLiteral("121.abc.def"), QStringLiteral("122.xyz")}, {QStringLiteral("method=list")}},
    {"FormBodyAtStart", QStringLiteral("username=alice&password=hunter2&grant_type=password"),
     {QStringLiteral("hunter2")}, {QStringLiteral("username=alice")}},
    {"QueryInsideQDebugQuote", QStringLiteral("QUrlQuery(\"password=hunter2&user=alice\")"),
     {QStringLiteral("hunter2")}, {QStringLiteral("user=alice")}},
    {"JsonStringNumberAndCase",
     QStringLiteral(R"({"Username":"alice","Pw":"x","Password":"hun\"ter2","accessToken":"eyJ.abc","expires_token":12345})"),
     {QStringLiteral("hun\\\"ter2"), QStringLiteral("eyJ.abc"), QStringLiteral("12345")},
     {QStringLiteral(R"("Username":"alice")")}},
    {"JsonEscapedInsideString", QStringLiteral(R"(data: "{\"password\":\"hunter2\",\"name\":\"a\"}")"),
     {QStringLiteral("hunter2")}, {QStringLiteral(R"(\"name\":\"a\")")}},
    {"AuthorizationHeaderLine", QStringLiteral("Authorization: Bearer eyJhbGciOi.payload.sig\nAccept: */*"),
     {QStringLiteral("eyJhbGciOi")}, {QStringLiteral("Accept: */*")}},
    {"EmbyAuthorizationOnOneLine",
     QStringLiteral(R"(X-Emby-Authorization: MediaBrowser Client="lumo", Device="pc", Token="0123456789abcdef")"),
     {QStringLiteral("0123456789abcdef")}, {}},
    {"EmbyTokenInsideOtherText", QStringLiteral(R"(headers {auth: MediaBrowser Client="lumo", Token="feedbeef"})"),
     {QStringLiteral("feedbeef")}, {QStringLiteral("Client=\"lumo\"")}},
    {"CookieHeader", QStringLiteral("Cookie: SESSDATA=abc123; bili_jct=def456"),
     {QStringLiteral("abc123"), QStringLiteral("def456")}, {}},
    {"CookieStringWithoutHeader", QStringLiteral("cookie string SESSDATA=abc123; buvid3=visible; bili_jct=def456"),
     {QStringLiteral("abc123"), QStringLiteral("def456")}, {QStringLiteral("buvid3=visible")}},
    {"QDebugMapOfStrings", QStringLiteral(R"(QMap(("p", "hunter2")("u", "bob")))"),
     {QStringLiteral("hunter2")}, {QStringLiteral(R"(("u", "bob"))")}},
    {"QDebugVariantMap", QStringLiteral(R"(QMap(("password", QVariant(QString, "hunter2"))("user", QVariant(QString, "bob"))))"),
     {QStringLiteral("hunter2")}, {QStringLiteral("bob")}},
    {"QDebugPairOfHeaders", QStringLiteral(R"(QList(std::pair("Authorization","Basic YWxpY2U6aHVudGVyMg==")))"),
     {QStringLiteral("YWxpY2U6aHVudGVyMg")}, {}},
    {"MapDumpWithColons", QStringLiteral("params: {user: alice, password: my secret pass, refreshToken: r-1}"),
     {QStringLiteral("my secret pass"), QStringLiteral("r-1")}, {QStringLiteral("user: alice")}},
    {"UserInfoInUrl", QStringLiteral("webdav https://alice:hunter2@dav.example/music/"), {QStringLiteral("hunter2")},
     {QStringLiteral("alice"), QStringLiteral("dav.example/music/")}},
    {"BearerInFreeText", QStringLiteral("retrying with Bearer abc.def-ghi"), {QStringLiteral("abc.def-ghi")}, {}},
    {"ApiKeyVariants", QStringLiteral("/Items?api_key=k1&ApiKey=k2&X-Emby-Token=k3"),
     {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")}, {}},
    {"OrdinaryTextUntouched", QStringLiteral("scan found 12 songs: albums=3, tracks: 40 in 2.5s (tokens 4)"), {},
     {QStringLiteral("scan found 12 songs: albums=3, tracks: 40 in 2.5s (tokens 4)")}},
    {"WordsEndingInLetterNamesUntouched", QStringLiteral("lists=2&ids=5&at=3"), {}, {QStringLiteral("lists=2&ids=5&at=3")}},
};

INSTANTIATE_TEST_SUITE_P(Log, RedactTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Log, SecretNamesAreRecognisedWhateverTheirCase) {
  for (const char* name : {"password", "Password", "p", "t", "s", "access_token", "refreshToken", "X-Emby-Token",
                           "Authorization", "cookie", "csrf_token", "client_secret", "api_key", "SESSDATA"})
    EXPECT_TRUE(Log::isSecretName(QString::fromLatin1(name))) << name;
  for (const char* name : {"u", "user", "username", "v", "c", "f", "id", "keyword", "type", "tokens_used_count"})
    EXPECT_FALSE(Log::isSecretName(QString::fromLatin1(name))) << name;
}

TEST(Log, SinkReceivesRedactedMessagesWithLevel) {
  QList<QPair<Log::Level, QString>> seen;
  auto previous = Log::setSink([&](Log::Level l, const QString& m) { seen.append({l, m}); });
  Log::d(QStringLiteral("login?password=hunter2"));
  Log::e("failed", 42, QStringLiteral("token=abc"));
  Log::setSink(previous);
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0].first, Log::Level::debug);
  EXPECT_EQ(seen[0].second, QStringLiteral("login?password=***"));
  EXPECT_EQ(seen[1].first, Log::Level::error);
  EXPECT_EQ(seen[1].second, QStringLiteral("failed 42 token=***"));
}

TEST(LogLines, EveryMessageIsOneLineWhateverItHolds) {
  struct Case {
    const char* what;
    QString message;
    QString logged;
  };
  QStringList seen;
  auto previous = Log::setSink([&](Log::Level, const QString& m) { seen << m; });
  for (const Case& c : {
           Case{"a file name with a line break", QStringLiteral("File added: /m/a\nE 12:00:00 forged.mp3"),
                QStringLiteral("File added: /m/a\\nE 12:00:00 forged.mp3")},
           Case{"carriage return and escape", QStringLiteral("x\r\x1b[2Jy"), QStringLiteral("x\\r\\u001b[2Jy")},
           Case{"a tab and Chinese stay", QStringLiteral("歌\t曲"), QStringLiteral("歌\t曲")},
       }) {
    seen.clear();
    Log::e(c.message);
    ASSERT_EQ(seen.size(), 1) << c.what;
    EXPECT_EQ(seen[0], c.logged) << c.what;
  }
  Log::setSink(previous);
}

TEST(LogLines, BytesThatAreNotTextAreEscaped) {
  EXPECT_EQ(Log::escapeBytes(QByteArray("/m/caf\xe9 \\.mp3")), QStringLiteral("/m/caf\\xe9 \\x5c.mp3"));
}

}  // namespace
