// The Aliyun drive client against a loopback HTTPS server shaped like the
// open API: the bearer header, the refusal without a token, the error
// mapping, and the one refresh and one retry of a 401.

#include "api/aliyun/aliyun_client.h"

#include "foundation/http.h"
#include "support/aliyun_quark_fixtures.h"
#include "support/run_task.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using lumo::test::AliyunFixture;
using lumo::test::HttpFixture;
using lumo::test::runTask;

namespace {

// Records what the client reports through its two callbacks: changed collects the tokens it
// announces, and askedToRefresh the refresh tokens it hands over for renewal. The client is built
// in the constructor body, when the lists its lambdas reach through this already exist, and it is
// destroyed before the fixture whose server it talks to.
class AliyunClientTest : public ::testing::Test {
 protected:
  AliyunClientTest() {
    client = std::make_unique<aliyun::AliyunpanClient>(
        fixture.server.url(), [this](const aliyun::Token& t) { changed.append(t); },
        [this](QString refresh) -> QCoro::Task<aliyun::Token> {
          askedToRefresh.append(refresh);
          aliyun::Token t;
          t.tokenType = "Bearer";
          // The fixture's own token is renewed together with the answer, so the retry carries the
          // token the fixture now holds.
          t.accessToken = fixture.accessToken = "access-renewed";
          t.refreshToken = "refresh-renewed";
          t.expiresInSeconds = 7200;
          co_return t;
        });
  }
  // Goes through setToken, which does not call the change callback, so changed starts empty in the
  // tests that count it.
  void holdToken(const QString& access, const QString& refresh) {
    aliyun::Token t;
    t.tokenType = "Bearer";
    t.accessToken = access;
    t.refreshToken = refresh;
    t.expiresInSeconds = 7200;
    client->setToken(t);
  }

  AliyunFixture fixture;
  std::unique_ptr<aliyun::AliyunpanClient> client;
  QList<aliyun::Token> changed;
  QStringList askedToRefresh;
};

TEST_F(AliyunClientTest, WithoutATokenNothingIsSent) {
  try {
    runTask(client->send(aliyun::GetDrive{}));
    // FAIL records the failure and returns without throwing, so the handler below cannot swallow
    // it.
    FAIL() << "sent without a token";
  } catch (const aliyun::AuthorizeException& e) {
    EXPECT_EQ(e.message(), "unauthorized");
  }
  // An empty request list shows that the refusal comes before any network traffic.
  EXPECT_TRUE(fixture.server.requests().isEmpty());
}

TEST_F(AliyunClientTest, GetDriveIsABodilessPostWithTheBearerToken) {
  holdToken(fixture.accessToken, fixture.refreshToken);
  const aliyun::Drive drive = runTask(client->send(aliyun::GetDrive{}));
  EXPECT_EQ(drive.name, fixture.driveName);
  EXPECT_EQ(drive.defaultDriveId, fixture.driveId);
  // ASSERT stops the test here if nothing arrived, since first() on an empty list is invalid.
  ASSERT_EQ(fixture.server.requests().size(), 1);
  const auto& r = fixture.server.requests().first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.header("authorization"), "Bearer " + fixture.accessToken.toUtf8());
  EXPECT_TRUE(r.body.isEmpty());
  EXPECT_TRUE(changed.isEmpty()) << "setting the token tells nobody";
}

TEST_F(AliyunClientTest, A401IsRefreshedOnceToldOnceAndRetriedOnce) {
  // This access token differs from the fixture's, so the first request gets the 401 that starts
  // the refresh.
  holdToken("stale", "refresh-1");
  const aliyun::Drive drive = runTask(client->send(aliyun::GetDrive{}));
  EXPECT_EQ(drive.defaultDriveId, fixture.driveId);
  EXPECT_EQ(askedToRefresh, QStringList{"refresh-1"});
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.first().accessToken, "access-renewed");
  const auto sent = fixture.server.requestsTo("/adrive/v1.0/user/getDriveInfo");
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[1].header("authorization"), "Bearer access-renewed");
  EXPECT_EQ(client->token()->accessToken, "access-renewed");
}

TEST_F(AliyunClientTest, ASecond401IsNotRetriedAgain) {
  // This route answers 401 whatever token arrives, so even the renewed one fails. The counts below
  // then pin the limit: one refresh, one announced token and two requests, with the second
  // answer's message reaching the caller.
  fixture.server.route("/adrive/v1.0/user/getDriveInfo", [](const HttpFixture::Request&) {
    return HttpFixture::Response::json(R"({"code":"AccessTokenInvalid","message":"still stale"})", 401);
  });
  holdToken("stale", "refresh-1");
  try {
    runTask(client->send(aliyun::GetDrive{}));
    FAIL() << "a second 401 succeeded";
  } catch (const aliyun::ApiException& e) {
    EXPECT_EQ(e.message(), "still stale");
  }
  EXPECT_EQ(askedToRefresh.size(), 1);
  EXPECT_EQ(changed.size(), 1);
  EXPECT_EQ(fixture.server.requestsTo("/adrive/v1.0/user/getDriveInfo").size(), 2);
}

// The error code in the body decides the type. An AlreadyExist.File code gives the file-exists
// exception, another code gives ApiException with the message or none, and an answer without a
// code, JSON or not, stays an HttpError.
TEST_F(AliyunClientTest, ErrorAnswersMapToTheApiExceptionsOrStayHttpErrors) {
  enum class Expect { alreadyExists, api, http };
  const struct {
    HttpFixture::Response answer;
    Expect expect;
    std::optional<QString> message;
  } cases[] = {
      {HttpFixture::Response::json(R"({"code":"AlreadyExist.File","message":"file exists"})", 409), Expect::alreadyExists,
       QStringLiteral("file exists")},
      {HttpFixture::Response::json(R"({"code":"NotFound.File"})", 404), Expect::api, std::nullopt},
      {HttpFixture::Response::json(R"({"message":"no code"})", 400), Expect::http, std::nullopt},
      {HttpFixture::Response::text("Bad Gateway", "text/plain", 502), Expect::http, std::nullopt},
      // A 401 without a refresh token is mapped, not refreshed.
      {HttpFixture::Response::json(R"({"code":"AccessTokenInvalid","message":"expired"})", 401), Expect::api,
       QStringLiteral("expired")},
  };
  holdToken(fixture.accessToken, QString());
  // holdToken assigns an empty string, which still counts as a value in the optional. Resetting it
  // makes the refresh token truly absent, as the last case needs.
  client->setToken([&] {
    aliyun::Token t = *client->token();
    t.refreshToken.reset();
    return t;
  }());
  for (const auto& c : cases) {
    // Each pass replaces the route, and the answer is captured by copy so the handler does not
    // depend on the loop variable.
    fixture.server.route("/adrive/v1.0/openFile/get", [answer = c.answer](const HttpFixture::Request&) { return answer; });
    aliyun::GetFile command;
    command.driveId = "d";
    command.fileId = "f";
    try {
      runTask(client->send(command));
      // ADD_FAILURE rather than FAIL, so the remaining cases still run.
      ADD_FAILURE() << "an error answer succeeded";
    } catch (const aliyun::FileAlreadyExistsException& e) {
      EXPECT_EQ(c.expect, Expect::alreadyExists);
      EXPECT_EQ(e.message(), c.message);
    } catch (const aliyun::ApiException& e) {
      EXPECT_EQ(c.expect, Expect::api);
      EXPECT_EQ(e.message(), c.message);
    } catch (const Http::HttpError& e) {
      EXPECT_EQ(c.expect, Expect::http);
      EXPECT_EQ(e.message(), "unknown exception");
    }
  }
  EXPECT_TRUE(askedToRefresh.isEmpty());
}

// Unlike setToken, updateToken reports the new token through the change callback.
TEST_F(AliyunClientTest, UpdateTokenTellsTheOwnerOnce) {
  aliyun::Token t;
  t.accessToken = "x";
  client->updateToken(t);
  EXPECT_EQ(changed.size(), 1);
}

}  // namespace
