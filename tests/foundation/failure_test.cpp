// What a failure tells the user: the cause of the HTTP client's failures,
// met on a loopback server (a refused status, nothing listening, silence,
// a broken answer), and the words for each cause in both languages.

#include "foundation/failure.h"

#include "foundation/http.h"
#include "foundation/language.h"

#include "support/http_fixture.h"
#include "support/run_task.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using lumo::test::HttpFixture;
using lumo::test::runTask;

// Starts each test with a settings file in its own temporary directory and with Chinese installed.
// The texts compared below depend on the installed language, which outlives the fixture object.
class Failure : public ::testing::Test {
 protected:
  void SetUp() override {
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    language::install(language::kChinese);
  }
  // Runs even when a test body ends early, so a test that switched to English still leaves Chinese
  // for the next one.
  void TearDown() override { language::install(language::kChinese); }

  // What a GET of `path` on the fixture fails with, as the user reads it.
  static QString reasonOfGet(const QString& url, Http::Options options = {}) {
    // A request that succeeds gives a marker text equal to none of the expected words, so the
    // caller's comparison fails instead of passing unnoticed.
    try {
      runTask(Http::get<QJsonObject>(url, options));
    } catch (const std::exception& e) {
      return failure::reason(e);
    }
    return QStringLiteral("(no failure)");
  }

  QTemporaryDir dir;
};

TEST_F(Failure, TheHttpClientsFailuresNameTheirCause) {
  HttpFixture server;
  server.route("/401", [](const HttpFixture::Request&) { return HttpFixture::Response::error(401); });
  server.route("/501", [](const HttpFixture::Request&) { return HttpFixture::Response::error(501); });
  server.route("/404", [](const HttpFixture::Request&) { return HttpFixture::Response::error(404); });
  server.route("/silent", [](const HttpFixture::Request&) {
    HttpFixture::Response r = HttpFixture::Response::json("{}");
    r.hang = true;
    return r;
  });
  // The body stops after the colon while the answer is announced as JSON, so it arrives whole but
  // cannot be parsed.
  server.route("/broken", [](const HttpFixture::Request&) { return HttpFixture::Response::json("{\"a\":"); });
  // A port nothing listens on: taken, then given back.
  quint16 closed = 0;
  {
    // Without a port argument the system picks a free one. The number has to be read while the
    // probe listens, because its destructor closes the socket at the end of this block.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closed = probe.serverPort();
  }
  Http::Options quick;
  // Only the silent row waits for this limit; the other rows are answered or refused at once.
  quick.receiveTimeoutMs = 200;
  const struct {
    QString url;
    QString chinese;
  } cases[] = {
      {server.url("/401"), QStringLiteral("用户名或密码错误 (HTTP 401)")},
      {server.url("/501"), QStringLiteral("服务器不支持此请求 (HTTP 501)")},
      {server.url("/404"), QStringLiteral("找不到该地址 (HTTP 404)")},
      {server.url("/silent"), QStringLiteral("连接超时")},
      {server.url("/broken"), QStringLiteral("服务器的回答无法读取")},
      {QStringLiteral("http://127.0.0.1:%1/").arg(closed), QStringLiteral("服务器拒绝连接")},
      {QStringLiteral("ftp://127.0.0.1/"), QStringLiteral("地址无效")},
  };
  for (const auto& c : cases) EXPECT_EQ(reasonOfGet(c.url, quick), c.chinese) << c.url.toStdString();
  server.dropConnections();
}

TEST_F(Failure, EveryCauseHasWordsInBothLanguagesAndNoneIsTheBareUnknownException) {
  const struct {
    failure::Cause cause;
    // Empty for causes without an HTTP answer, whose words then carry no "(HTTP n)" at the end.
    // Status 418 has no words of its own and shows the general text followed by its number.
    std::optional<int> status;
    QString chinese, english;
  } cases[] = {
      {failure::Cause::status, 401, QStringLiteral("用户名或密码错误 (HTTP 401)"),
       QStringLiteral("wrong user name or password (HTTP 401)")},
      {failure::Cause::status, 501, QStringLiteral("服务器不支持此请求 (HTTP 501)"),
       QStringLiteral("the server does not support this request (HTTP 501)")},
      {failure::Cause::status, 503, QStringLiteral("服务器暂时不可用 (HTTP 503)"),
       QStringLiteral("the server is unavailable for now (HTTP 503)")},
      {failure::Cause::status, 418, QStringLiteral("服务器拒绝了请求 (HTTP 418)"),
       QStringLiteral("the server refused the request (HTTP 418)")},
      {failure::Cause::offline, {}, QStringLiteral("网络不可用"), QStringLiteral("no network")},
      {failure::Cause::hostNotFound, {}, QStringLiteral("找不到服务器"), QStringLiteral("server not found")},
      {failure::Cause::refused, {}, QStringLiteral("服务器拒绝连接"), QStringLiteral("connection refused")},
      {failure::Cause::timeout, {}, QStringLiteral("连接超时"), QStringLiteral("timed out")},
      {failure::Cause::wrongCredentials, {}, QStringLiteral("用户名或密码错误"),
       QStringLiteral("wrong user name or password")},
      {failure::Cause::notLoggedIn, {}, QStringLiteral("未登录"), QStringLiteral("not logged in")},
      {failure::Cause::redirectRefused, {}, QStringLiteral("服务器把请求转给了另一个服务器，已拒绝"),
       QStringLiteral("the server passed the request on to another server: refused")},
      {failure::Cause::unknown, {}, QStringLiteral("意外错误"), QStringLiteral("unexpected error")},
  };
  for (const auto& c : cases) EXPECT_EQ(failure::reason(c.cause, c.status), c.chinese);
  // The same table is walked again after the switch. If English were not installed, the second
  // pass would compare Chinese words with the English column, so the test stops here instead.
  ASSERT_TRUE(language::install(language::kEnglish));
  for (const auto& c : cases) EXPECT_EQ(failure::reason(c.cause, c.status), c.english);

  // A whole sentence, and an exception that knows no cause.
  const std::runtime_error plain("unknown exception");
  EXPECT_EQ(failure::cannotReach(QStringLiteral("WebDAV"), Http::HttpError::answered(401, {})),
            QStringLiteral("Cannot reach WebDAV: wrong user name or password (HTTP 401)"));
  // The exception's own text, "unknown exception", is not what the user reads: a plain
  // runtime_error brings no cause, so the words for the unknown cause are used.
  EXPECT_EQ(failure::reason(plain), QStringLiteral("unexpected error"));
  language::install(language::kChinese);
  EXPECT_EQ(failure::cannotReach(QStringLiteral("WebDAV"), Http::HttpError::answered(401, {})),
            QStringLiteral("无法连接 WebDAV：用户名或密码错误 (HTTP 401)"));
  // An error told in its own words gives exactly those; the detail passed as the second argument
  // stays out of the reason.
  EXPECT_EQ(failure::reason(failure::Error::told(QStringLiteral("Cookie无效"), QStringLiteral("detail"))),
            QStringLiteral("Cookie无效"));
}

}  // namespace
