#pragma once

// The endless-paging table every paging drive test runs: a listing server
// that repeats its first page (it ignores the paging), one that makes fresh
// full pages for ever (the page cap ends it, lowered here), and a logout in
// the middle of a listing (it ends within one request). The drive's test
// supplies its listing route's shape through `page(index, fresh)`: the
// answer to the listing request for page `index` (from 1), full, with new
// entries when `fresh` and the first page's entries again otherwise.
//
//   runEndlessPagingTable(fixture.server, "/1/clouddrive/file", page,
//                         [&] { return service().scanItems("root"); },
//                         [&] { return service().logout(); });

#include "sources/cloud/cloud_drive.h"
#include "support/http_fixture.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumo::test {

using PageAnswer = std::function<HttpFixture::Response(int index, bool fresh)>;

// The page a listing request asks for, counted by the requests that came.
inline void runEndlessPagingTable(HttpFixture& server, const QString& listPath, const PageAnswer& page,
                                  const std::function<QCoro::Task<>()>& scan,
                                  const std::function<QCoro::Task<>()>& logout,
                                  const std::function<void()>& signIn) {
  const auto cap = CloudDrive::pageCap().scoped(6);
  struct Case {
    const char* name;
    bool fresh;
    const char* reason;  // in the error
  } cases[] = {{"repeats its first page", false, "repeats an earlier page"},
               {"makes fresh pages for ever", true, "more than 6 pages"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signIn();
    server.clearRequests();
    auto asked = std::make_shared<int>(0);
    server.route(listPath, [&page, asked, fresh = c.fresh](const HttpFixture::Request&) { return page(++*asked, fresh); });
    QString failure;
    try {
      runTask(scan());
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(failure.contains(QLatin1String(c.reason))) << failure.toStdString();
    EXPECT_LE(server.requestsTo(listPath).size(), 6);
  }

  // A logout while the server keeps answering: the listing ends within one
  // more request, quietly.
  signIn();
  server.clearRequests();
  auto asked = std::make_shared<int>(0);
  server.route(listPath, [&page, asked](const HttpFixture::Request&) {
    HttpFixture::Response r = page(++*asked, true);
    r.delayMs = 30;
    return r;
  });
  const auto unlimited = CloudDrive::pageCap().scoped(100000);
  bool done = false;
  [](std::function<QCoro::Task<>()> run, bool* finished) -> QCoro::Task<> {
    try {
      co_await run();
    } catch (...) {
    }
    *finished = true;
  }(scan, &done);
  QElapsedTimer clock;
  clock.start();
  while (server.requestsTo(listPath).size() < 3 && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  runTask(logout());
  const qsizetype atLogout = server.requestsTo(listPath).size();
  while (!done && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_TRUE(done) << "the listing went on after the logout";
  EXPECT_LE(server.requestsTo(listPath).size() - atLogout, 1);
}

}  // namespace lumo::test
