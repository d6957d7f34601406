#include "api/online/answer.h"
#include "api/online/api_http_client.h"
#include "api/online/ordered_json.h"

#include "support/http_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using lumo::test::HttpFixture;
using lumo::test::runTask;
using namespace music_api;
using Response = HttpFixture::Response;

namespace {

bool fails(QCoro::Task<Reply>&& task) {
  try {
    runTask(std::move(task));
  } catch (const Http::HttpError&) {
    return true;
  }
  return false;
}

}  // namespace

TEST(ApiHttpClient, ValidStatusesAre2xxAnd302AndGetFollowsRedirects) {
  HttpFixture server;
  server.fallback([&](const HttpFixture::Request& r) {
    const int status = r.path.mid(1).toInt();
    if (status == 301) return Response::redirect(server.url("/200"), 301);
    if (status == 302) return Response::redirect(server.url("/201"));
    if (r.path.startsWith(QLatin1String("/nowhere/"))) return Response::text("", "text/plain", r.path.mid(9).toInt());
    return Response::text("body", "text/plain", status);
  });
  struct Row {
    const char* method;
    int status;
    int finalStatus;  // 0: the call fails
  } rows[] = {
      {"GET", 200, 200}, {"GET", 204, 204}, {"GET", 301, 200}, {"GET", 302, 201}, {"GET", 304, 0},
      {"GET", 404, 0},   {"POST", 200, 200}, {"POST", 302, 302}, {"POST", 404, 0}, {"POST", 500, 0},
  };
  auto& client = ApiHttpClient::instance();
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " " + std::to_string(row.status));
    const QString url = server.url(QStringLiteral("/%1").arg(row.status));
    auto call = [&] {
      return QByteArray(row.method) == "GET" ? client.get(url, {}) : client.post(url, QByteArray("x"), {});
    };
    if (row.finalStatus == 0) {
      EXPECT_TRUE(fails(call()));
    } else {
      EXPECT_EQ(runTask(call()).status, row.finalStatus);
    }
  }
  EXPECT_EQ(server.requestsTo("/201").size(), 1);  // the POST's 302 was handed back, not followed

  // A redirect with no Location is no valid answer, for either method.
  for (const int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    const QString url = server.url(QStringLiteral("/nowhere/%1").arg(status));
    EXPECT_TRUE(fails(client.get(url, {})));
    EXPECT_TRUE(fails(client.post(url, QByteArray("x"), {})));
  }
}

TEST(ApiHttpClient, GetStopsAfterFiveRedirects) {
  HttpFixture server;
  server.fallback([&](const HttpFixture::Request& r) {
    return Response::redirect(server.url(QStringLiteral("/%1").arg(r.path.mid(1).toInt() + 1)));
  });
  EXPECT_TRUE(fails(ApiHttpClient::instance().get(server.url("/0"), {})));
  EXPECT_EQ(server.requests().size(), ApiHttpClient::kMaxRedirects + 1);
}

TEST(ApiHttpClient, RedirectToAnotherHostDropsCredentials) {
  HttpFixture other, server;
  other.route("/landing", [](const HttpFixture::Request&) { return Response::json("{}"); });
  server.route("/same", [&](const HttpFixture::Request&) { return Response::redirect(server.url("/next")); });
  server.route("/next", [&](const HttpFixture::Request&) { return Response::redirect(other.url("/landing")); });
  const Headers headers{{"Cookie", "os=pc"}, {"Referer", "r"}};
  runTask(ApiHttpClient::instance().get(server.url("/same"), headers));
  EXPECT_EQ(server.requestsTo("/next").at(0).header("cookie"), "os=pc");
  const auto landed = other.requestsTo("/landing").at(0);
  EXPECT_TRUE(landed.header("cookie").isEmpty());
  EXPECT_EQ(landed.header("referer"), "r");
}

TEST(ApiHttpClient, HeadersDoNotRideOnLaterCallsAndNoCookieIsKept) {
  HttpFixture server;
  server.fallback([](const HttpFixture::Request&) {
    Response r = Response::json(R"({"a":1})");
    r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("sid=1; Path=/")));
    r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("b=2")));
    return r;
  });
  const Reply first = runTask(ApiHttpClient::instance().get(server.url("/a"), {{"X-One", "1"}}));
  EXPECT_EQ(first.headerValues("set-cookie"), (QList<QByteArray>{"sid=1; Path=/", "b=2"}));
  EXPECT_EQ(first.data.toMap().value("a").toInt(), 1);  // JSON arrives decoded
  runTask(ApiHttpClient::instance().get(server.url("/b"), {}));
  const auto second = server.requestsTo("/b").at(0);
  EXPECT_TRUE(second.header("x-one").isEmpty());
  EXPECT_TRUE(second.header("cookie").isEmpty());
}

TEST(ApiHttpClient, TokenOfOneHostGoesOnlyToThatHost) {
  // Runs last in this file on purpose: saved tokens live as long as the process.
  HttpFixture tokenHost(nullptr), plainHost(nullptr);
  tokenHost.route("/login", [](const HttpFixture::Request&) {
    Response r = Response::json("{}");
    r.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("first")));
    r.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("second")));
    return r;
  });
  tokenHost.fallback([](const HttpFixture::Request&) { return Response::json("{}"); });
  plainHost.fallback([](const HttpFixture::Request&) { return Response::json("{}"); });
  auto& client = ApiHttpClient::instance();
  runTask(client.get(tokenHost.url("/login"), {}));
  runTask(client.get(tokenHost.url("/after"), {}));
  runTask(client.get(plainHost.url("/other"), {{"Authorization", "mine"}}));
  // Both fixtures listen on 127.0.0.1: the token's host is that address, so
  // the other fixture, on another port of the same host, receives it too.
  EXPECT_EQ(tokenHost.requestsTo("/after").at(0).header("authorization"), "first");
  EXPECT_EQ(plainHost.requestsTo("/other").at(0).header("authorization"), "first");

  TokenInterceptor interceptor;
  interceptor.saveToken("a.example", {{"authorization", "t"}});
  Headers toA{{"Authorization", "stale"}}, toB{{"Authorization", "stale"}};
  interceptor.onRequest("a.example", toA);
  interceptor.onRequest("b.example", toB);
  EXPECT_EQ(toA, (Headers{{"Authorization", "t"}}));
  EXPECT_TRUE(toB.isEmpty());
}

TEST(Answer, CopyKeepsSiteAndMessage) {
  const Answer base{200, MusicSite::QQ, QVariantMap{{"k", 1}}, QStringLiteral("操作成功"), {QNetworkCookie("a", "b")}};
  EXPECT_EQ(base.copy(), base);
  const Answer changed = base.copy({.code = 400});
  EXPECT_EQ(changed.code, 400);
  EXPECT_EQ(changed.site, base.site);
  EXPECT_EQ(changed.msg, base.msg);
  EXPECT_EQ(changed.data, base.data);
  EXPECT_EQ(changed.cookie, base.cookie);
  EXPECT_EQ(toString(MusicSite::KuGou), QStringLiteral("MusicSite.KuGou"));
}

TEST(Answer, TextFormHasCodeMsgDataInOrder) {
  const Answer answer{500, MusicSite::QQ, QVariantMap{{"msg", "server error"}, {"code", 500}}, QStringLiteral("服务异常"), {}};
  // The data map is the service's JSON: its keys come sorted.
  EXPECT_EQ(answer.toString(), QStringLiteral(R"({"code":500,"msg":"服务异常","data":{"code":500,"msg":"server error"}})"));
  EXPECT_EQ(answer.toJsonText(),
            QStringLiteral(R"({"code":500,"msg":"服务异常","data":{"code":500,"msg":"server error"},"cookie":[]})"));
}

TEST(OrderedJson, KeepsKeyOrderInNestedObjects) {
  const OrderedObject params{{"id", 7}, {"lv", -1}};
  const OrderedObject doc{{"z", "周/杰伦"}, {"params", nested(params)}, {"a", QVariantList{1, "x"}}, {"n", QVariant()}};
  EXPECT_EQ(orderedJsonText(doc), QStringLiteral(R"({"z":"周/杰伦","params":{"id":7,"lv":-1},"a":[1,"x"],"n":null})"));
}
