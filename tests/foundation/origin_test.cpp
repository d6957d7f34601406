#include "foundation/origin.h"

#include "support/http_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using lumo::test::HttpFixture;
using lumo::test::runTask;

namespace {

TEST(Origin, CredentialsGoOnlyToTheirOriginOrItsHttpsUpgrade) {
  struct Case {
    const char* from;
    const char* to;
    bool keeps;
  };
  const Case cases[] = {
      {"http://a.example/x", "http://a.example/y?z=1", true},
      {"http://a.example/x", "http://A.EXAMPLE:80/y", true},        // default port written out
      {"https://a.example/x", "https://a.example:443/y", true},
      {"http://a.example/x", "https://a.example/x", true},          // same host, moved to https
      {"http://a.example:4040/x", "https://a.example:4443/x", true},
      {"https://a.example/x", "http://a.example/x", false},         // never back to http
      {"http://a.example/x", "http://b.example/x", false},          // another host
      {"http://a.example/x", "http://a.example:8080/x", false},     // another port
      {"http://a.example/x", "http://sub.a.example/x", false},
      {"http://a.example/x", "ftp://a.example/x", false},
      {"http://a.example/x", "file:///etc/passwd", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(origin::keepsCredentials(QUrl(c.from), QUrl(c.to)), c.keeps) << c.from << " -> " << c.to;
}

TEST(Origin, CredentialHeadersAreKnownByNameInAnyCase) {
  const QMap<QString, QString> headers{{"Authorization", "Basic x"}, {"cookie", "a=1"}, {"X-Emby-Token", "t"},
                                       {"Referer", "https://r.example/"}, {"User-Agent", "ua"}};
  EXPECT_TRUE(origin::carriesCredentials(headers));
  EXPECT_EQ(origin::withoutCredentials(headers).keys(), (QStringList{"Referer", "User-Agent"}));
  EXPECT_FALSE(origin::carriesCredentials(origin::withoutCredentials(headers)));
}

class Redirects : public ::testing::Test {
 protected:
  static HttpFixture::Response audio() { return HttpFixture::Response::bytes(QByteArray(64, 'a'), "audio/mpeg"); }

  const QMap<QString, QString> headers{{"Authorization", "Basic c2VjcmV0"}, {"Cookie", "sid=42"}, {"Referer", "https://r.example/"}};
  HttpFixture home;
  HttpFixture other;
};

TEST_F(Redirects, AHopToAnotherOriginLeavesTheCredentialsBehindForTheRestOfTheChain) {
  home.route("/song", [this](const auto&) { return HttpFixture::Response::redirect(other.url("/cdn/song")); });
  // The other server sends the chain back home: still without credentials.
  other.route("/cdn/song", [this](const auto&) { return HttpFixture::Response::redirect(home.url("/final")); });
  home.route("/final", [](const auto&) { return audio(); });

  const origin::Landing landing = runTask(origin::settleRedirects(home.url("/song"), headers));
  EXPECT_EQ(landing.address, home.url("/final"));
  EXPECT_EQ(landing.headers, (QMap<QString, QString>{{"Referer", "https://r.example/"}}));

  ASSERT_EQ(home.requestsTo("/song").size(), 1);
  EXPECT_EQ(home.requestsTo("/song")[0].header("authorization"), "Basic c2VjcmV0");
  EXPECT_EQ(home.requestsTo("/song")[0].header("cookie"), "sid=42");
  for (const auto& r : other.requests() + home.requestsTo("/final")) {
    EXPECT_TRUE(r.header("authorization").isEmpty()) << r.path.toStdString();
    EXPECT_TRUE(r.header("cookie").isEmpty()) << r.path.toStdString();
    EXPECT_EQ(r.header("referer"), "https://r.example/");
  }
}

TEST_F(Redirects, SameOriginHopsKeepTheCredentials) {
  home.route("/song", [](const auto&) { return HttpFixture::Response::redirect("/moved/song"); });  // relative Location
  home.route("/moved/song", [](const auto&) { return audio(); });
  const origin::Landing landing = runTask(origin::settleRedirects(home.url("/song"), headers));
  EXPECT_EQ(landing.address, home.url("/moved/song"));
  EXPECT_EQ(landing.headers, headers);
  ASSERT_EQ(home.requestsTo("/moved/song").size(), 1);
  EXPECT_EQ(home.requestsTo("/moved/song")[0].header("authorization"), "Basic c2VjcmV0");
}

TEST_F(Redirects, AMoveFromHttpsBackToHttpOnTheSameHostDropsTheCredentials) {
  HttpFixture secure(nullptr, HttpFixture::Scheme::https);
  secure.route("/song", [this](const auto&) { return HttpFixture::Response::redirect(home.url("/plain")); });
  home.route("/plain", [](const auto&) { return audio(); });
  const origin::Landing landing = runTask(origin::settleRedirects(secure.url("/song"), headers));
  EXPECT_EQ(landing.address, home.url("/plain"));
  EXPECT_FALSE(origin::carriesCredentials(landing.headers));
  ASSERT_EQ(secure.requests().size(), 1);
  EXPECT_EQ(secure.requests()[0].header("authorization"), "Basic c2VjcmV0");
  ASSERT_EQ(home.requestsTo("/plain").size(), 1);
  EXPECT_TRUE(home.requestsTo("/plain")[0].header("authorization").isEmpty());
  EXPECT_TRUE(home.requestsTo("/plain")[0].header("cookie").isEmpty());
}

TEST_F(Redirects, AnAddressThatDoesNotRedirectIsKeptAsWritten) {
  home.route("/a b/song", [](const auto&) { return audio(); });
  const QString address = home.url("/a%20b/song?x=%E4%B8%AD");
  const origin::Landing landing = runTask(origin::settleRedirects(address, headers));
  EXPECT_EQ(landing.address, address);
  EXPECT_EQ(landing.headers, headers);
}

TEST_F(Redirects, AnUnreachableHopEndsTheWalkThere) {
  home.route("/song", [](const auto&) { return HttpFixture::Response::redirect("http://127.0.0.1:1/gone"); });
  const origin::Landing landing = runTask(origin::settleRedirects(home.url("/song"), headers));
  EXPECT_EQ(landing.address, "http://127.0.0.1:1/gone");
  EXPECT_FALSE(origin::carriesCredentials(landing.headers));
}

}  // namespace
