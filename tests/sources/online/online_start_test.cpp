// The remote switches of the online sources against a loopback switch file:
// what each answer leaves in the four permission settings.

#include "sources/online/online_start.h"

#include "foundation/storage.h"
#include "support/http_fixture.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using lumo::test::HttpFixture;
using lumo::test::runTask;

namespace {

// Runs the switch update against answers of many shapes and compares the four permission settings
// before and after. An empty text means the source is on, any other text means it is off. Each
// test has its own settings file and server, and the route returns whatever the answer member
// holds when the request comes in. fetchSwitches is awaited to its end, while checkPermission
// returns at once and stores later, so its effects have to be waited for.
struct Switches {
  QString bilibili, qq, kugou, netease;
  friend bool operator==(const Switches&, const Switches&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Switches& s) {
    return os << '[' << s.bilibili.toStdString() << '|' << s.qq.toStdString() << '|' << s.kugou.toStdString() << '|'
              << s.netease.toStdString() << ']';
  }
};

// The order of the four settings must match the members of Switches, since the values are filled
// in by position.
Switches stored() {
  return {sBilibiliPermission().get(), sQQPermission().get(), sKugouPermission().get(), sNetePermission().get()};
}

// Writes all four, so nothing a previous case stored can leak into the next.
void store(const Switches& s) {
  sBilibiliPermission().set(s.bilibili);
  sQQPermission().set(s.qq);
  sKugouPermission().set(s.kugou);
  sNetePermission().set(s.netease);
}

class SourceSwitches : public ::testing::Test {
 protected:
  void SetUp() override {
    Shared::init(settings.filePath("settings.ini"));
    // Returns a copy of the member at request time, which lets a test set its answer after SetUp.
    server.route("/lu_source", [this](const HttpFixture::Request&) { return answer; });
    sSourceSwitchUrl().set(server.url("/lu_source"));
  }

  QTemporaryDir settings;
  HttpFixture server;
  HttpFixture::Response answer = HttpFixture::Response::json("{}");
};

struct SwitchCase {
  const char* name;
  Switches before;
  std::optional<HttpFixture::Response> answer;  // none: the server is gone
  Switches after;
};

TEST_F(SourceSwitches, EachAnswerLeavesTheSettingsAsTheTableSays) {
  // The spaces at both ends and the markup must reach the setting unchanged, neither trimmed nor
  // escaped.
  const QString off = QStringLiteral("  网易云音乐暂不可用 <b>维护中</b>  ");
  // Members are taken in the order bilibili, qq, kugou, netease, each stored as it is read, and
  // the first one missing or not a text ends the update. With kugou missing, "b1" and "" are
  // stored while K and N stay, although the answer has "n1" for netease. A failed request or a
  // body that is no JSON object changes nothing.
  const std::vector<SwitchCase> cases{
      {"first start without network keeps every source on", {}, std::nullopt, {}},
      {"a failing server keeps the last switches", {"b", "q", "k", "n"}, HttpFixture::Response::error(503),
       {"b", "q", "k", "n"}},
      {"only netease set switches only Netease off", {},
       HttpFixture::Response::json(QStringLiteral(R"({"bilibili":"","qq":"","kugou":"","netease":"%1"})")
                                       .arg(off)
                                       .toUtf8()),
       {"", "", "", off}},
      {"kugou missing stores bilibili and qq and keeps the others", {"B", "Q", "K", "N"},
       HttpFixture::Response::json(R"({"bilibili":"b1","qq":"","netease":"n1"})"), {"b1", "", "K", "N"}},
      {"a member that is not a text ends the update there", {"B", "Q", "K", "N"},
       HttpFixture::Response::json(R"({"bilibili":"","qq":5,"kugou":"","netease":""})"), {"", "Q", "K", "N"}},
      {"a later empty text switches a source on again", {"", "", "", "off"},
       HttpFixture::Response::json(R"({"bilibili":"","qq":"","kugou":"","netease":""})"), {"", "", "", ""}},
      {"a body that is not JSON stores nothing", {"B", "Q", "K", "N"},
       HttpFixture::Response::text("<html>502</html>"), {"B", "Q", "K", "N"}},
      {"a JSON list stores nothing", {"B", "Q", "K", "N"}, HttpFixture::Response::json(R"(["","","",""])"),
       {"B", "Q", "K", "N"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.before);
    std::unique_ptr<HttpFixture> gone;
    if (c.answer) {
      answer = *c.answer;
      // Set again for each answered case, because a case without a server leaves the setting at a
      // dead address.
      sSourceSwitchUrl().set(server.url("/lu_source"));
    } else {
      // A server is started just to obtain an address that was valid a moment ago, so the
      // connection fails on the local machine without outside network.
      gone = std::make_unique<HttpFixture>();
      const QString address = gone->url("/lu_source");
      gone.reset();  // nothing listens there any more
      sSourceSwitchUrl().set(address);
    }
    // Must return normally even when the request fails; an exception here would end the test.
    runTask(netease_service::fetchSwitches());
    EXPECT_EQ(stored(), c.after);
  }
}

TEST_F(SourceSwitches, TheRequestCarriesTheTimeAndNothingElse) {
  answer = HttpFixture::Response::json(R"({"bilibili":"","qq":"","kugou":"","netease":""})");
  // This time comes from the system clock, so the sent value is checked to lie between two
  // readings taken around the call.
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  runTask(netease_service::fetchSwitches());
  const qint64 after = QDateTime::currentMSecsSinceEpoch();
  const auto requests = server.requestsTo("/lu_source");
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].query.queryItems().size(), 1);
  const qint64 sent = requests[0].query.queryItemValue("timestamp").toLongLong();
  EXPECT_GE(sent, before);
  EXPECT_LE(sent, after);
}

TEST_F(SourceSwitches, AnEmptyLocationSendsNoRequest) {
  store({"B", "Q", "K", "N"});
  sSourceSwitchUrl().set(QString());
  runTask(netease_service::fetchSwitches());
  netease_service::checkPermission();
  // checkPermission does not wait for its work, so a request sent by mistake needs this time to
  // arrive and be recorded.
  QTest::qWait(50);
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_EQ(stored(), (Switches{"B", "Q", "K", "N"}));
}

TEST_F(SourceSwitches, StartUpsUnawaitedCallStoresTheSwitchesWhenTheAnswerArrives) {
  answer = HttpFixture::Response::json(R"({"bilibili":"关","qq":"","kugou":"","netease":""})");
  // The delay keeps the answer away until the check right after the call has seen the setting
  // still empty.
  answer.delayMs = 100;
  store({});
  netease_service::checkPermission();  // returns before the answer
  EXPECT_EQ(sBilibiliPermission().get(), QString());
  EXPECT_TRUE(lumo::test::waitUntil([] { return sBilibiliPermission().get() == QStringLiteral("关"); }));
}

}  // namespace
