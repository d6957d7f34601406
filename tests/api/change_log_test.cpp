// The change log: which answers give entries, what is asked and of whom.

#include "api/change_log.h"

#include "foundation/http.h"
#include "foundation/storage.h"

#include "support/http_fixture.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using change_log::Entry;
using lumo::test::HttpFixture;
using lumo::test::waitUntil;

TEST(ChangeLogParse, AnswersThatAreNotAChangeLogGiveNothing) {
  const char* bodies[] = {"<html><body>change log</body></html>",
                          R"({"data": [{"version": "1.0", "title": "t", "con)",
                          R"([{"version": "1.0"}])",
                          R"({"items": []})",
                          R"({"data": {"version": "1.0"}})",
                          R"("text")",
                          ""};
  for (const char* body : bodies) EXPECT_FALSE(change_log::parse(body).has_value()) << body;
}

TEST(ChangeLogParse, KeepsFileOrderAndSkipsEntriesWithoutFourStrings) {
  const auto entries = change_log::parse(R"({"data": [
      {"version": "2.0", "title": "新版", "content": "<b>not bold</b>", "date": "2026-12-11", "extra": 1},
      {"version": 2.1, "title": "t", "content": "c", "date": "d"},
      {"version": "1.9", "title": "t", "content": "c"},
      "not an object",
      {"version": "1.0", "title": "首版", "content": "c", "date": "2026-01-02"}]})");
  ASSERT_TRUE(entries);
  EXPECT_EQ(*entries, (QList<Entry>{{"2.0", "新版", "<b>not bold</b>", "2026-12-11"}, {"1.0", "首版", "c", "2026-01-02"}}));
  EXPECT_EQ(change_log::parse(R"({"data": []})"), QList<Entry>{});
}

TEST(ChangeLogParse, TenThousandEntriesAreRead) {
  QByteArray body = R"({"data": [)";
  for (int i = 0; i < 10000; ++i) {
    if (i) body += ',';
    body += QStringLiteral(R"({"version":"%1","title":"t","content":"c","date":"d"})").arg(i).toUtf8();
  }
  body += "]}";
  const auto entries = change_log::parse(body);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 10000);
  EXPECT_EQ(entries->last().version, "9999");
}

TEST(ChangeLogAddress, OnlyHttpsOrLoopbackHttp) {
  const std::pair<const char*, bool> cases[] = {{"https://example.org/lu_version", true},
                                                {"http://127.0.0.1:8080/lu_version", true},
                                                {"http://localhost/lu_version", true},
                                                {"http://[::1]/lu_version", true},
                                                {"http://example.org/lu_version", false},
                                                {"http://10.0.0.1/lu_version", false},
                                                {"file:///etc/passwd", false},
                                                {"ftp://example.org/x", false},
                                                {"lu_version", false},
                                                {"", false}};
  for (const auto& [url, allowed] : cases) EXPECT_EQ(change_log::isAllowedAddress(QUrl(url)), allowed) << url;
}

class ChangeLogRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    Http::init();
  }
  void serve(HttpFixture::Response response) {
    server.route("/lu_version", [response](const HttpFixture::Request&) { return response; });
    sVersionInfoUrl().set(server.url("/lu_version"));
  }
  // Runs one request to its end; the entries it gave, if any.
  std::optional<QList<Entry>> fetch() {
    std::optional<QList<Entry>> got;
    QObject context;
    QObject::connect(&ChangeLog::instance(), &ChangeLog::loaded, &context, [&](const QList<Entry>& e) { got = e; });
    QSignalSpy done(&ChangeLog::instance(), &ChangeLog::finished);
    if (!ChangeLog::instance().request()) return got;
    EXPECT_TRUE(waitUntil([&] { return done.count() > 0; }, 30000));
    return got;
  }
  QTemporaryDir dir;
  HttpFixture server;
};

TEST_F(ChangeLogRequest, GoodFileIsAskedWithAMillisecondTimestamp) {
  serve(HttpFixture::Response::json(R"({"data": [{"version": "1.0", "title": "t", "content": "c", "date": "d"}]})"));
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  const auto entries = fetch();
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 1);
  ASSERT_EQ(server.requests().size(), 1);
  const qint64 stamp = server.requests()[0].query.queryItemValue(QStringLiteral("timestamp")).toLongLong();
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, QDateTime::currentMSecsSinceEpoch());
}

TEST_F(ChangeLogRequest, FailedAnswersGiveNothing) {
  QByteArray big = R"({"data": [)";
  while (big.size() <= change_log::kMaxBytes) big += R"({"version":"1","title":"t","content":"c","date":"d"},)";
  big += R"({"version":"1","title":"t","content":"c","date":"d"}]})";
  HttpFixture::Response truncated = HttpFixture::Response::json(R"({"data": [{"version": "1.0", "title": "t"}]})");
  truncated.truncateAt = 12;
  HttpFixture::Response slow = HttpFixture::Response::json(R"({"data": []})");
  slow.hang = true;
  const HttpFixture::Response cases[] = {HttpFixture::Response::text("<html>nope</html>", "text/html"),
                                         HttpFixture::Response::json("[1, 2]"),
                                         HttpFixture::Response::error(404),
                                         HttpFixture::Response::json(big),
                                         truncated,
                                         slow};
  for (const auto& response : cases) {
    serve(response);
    EXPECT_FALSE(fetch().has_value()) << response.body.left(40).toStdString();
  }
}

TEST_F(ChangeLogRequest, OneRequestAtATime) {
  HttpFixture::Response later = HttpFixture::Response::json(R"({"data": []})");
  later.delayMs = 300;
  serve(later);
  QSignalSpy done(&ChangeLog::instance(), &ChangeLog::finished);
  EXPECT_TRUE(ChangeLog::instance().request());
  EXPECT_FALSE(ChangeLog::instance().request());
  EXPECT_TRUE(ChangeLog::instance().isLoading());
  ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
  EXPECT_EQ(server.requests().size(), 1);
  EXPECT_TRUE(ChangeLog::instance().request()) << "a finished request lets the next one go";
  ASSERT_TRUE(waitUntil([&] { return done.count() == 2; }));
}

TEST_F(ChangeLogRequest, EmptyOrPlainRemoteAddressAsksNothing) {
  for (const char* url : {"", "http://example.org/lu_version", "file:///etc/hosts"}) {
    sVersionInfoUrl().set(QString::fromUtf8(url));
    EXPECT_FALSE(ChangeLog::instance().request()) << url;
    EXPECT_FALSE(ChangeLog::instance().isLoading());
  }
}

}  // namespace
