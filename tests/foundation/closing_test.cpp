// The end of the program's open work: requests that never answer, a
// download under way and a pause between tries all end inside closeAll,
// and the coroutines waiting for them resume there, with "closed" where
// they waited for an answer; a request made after that fails at once. No
// event loop runs after closeAll, as none runs after the program's. A test
// that closes runs in a child process: the close is for good.

#include "foundation/closing.h"
#include "foundation/http.h"
#include "foundation/reply_finished.h"

#include "support/child_run.h"
#include "support/http_fixture.h"
#include "support/wait_until.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using namespace lumo::test;

// What a coroutine left running on its own ended with.
struct Outcome {
  bool ended = false;
  QString error;
};

QCoro::Task<> get(QString url, std::shared_ptr<Outcome> out) {
  try {
    auto request = Http::get<QByteArray>(url);
    co_await std::move(request);
  } catch (const Http::HttpError& e) {
    out->error = e.message();
  }
  out->ended = true;
}

QCoro::Task<> download(QString url, QString path, std::shared_ptr<Outcome> out) {
  try {
    auto transfer = Http::download(url, path);
    co_await std::move(transfer);
  } catch (const Http::HttpError& e) {
    out->error = e.message();
  }
  out->ended = true;
}

// A client of its own manager, as the media-server clients are.
QCoro::Task<> ownClient(QNetworkAccessManager* manager, QString url, std::shared_ptr<Outcome> out) {
  QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(url)));
  co_await lumo::finished(reply);
  out->error = reply->errorString();
  reply->deleteLater();
  out->ended = true;
}

QCoro::Task<> pauseOf(int ms, std::shared_ptr<Outcome> out) {
  auto waiting = lumo::pause(ms);
  co_await std::move(waiting);
  out->ended = true;
}

TEST(Closing, OpenRequestsAndPausesEndAndTheirWaitersResume) {
  if (!inChildRun()) return rerunInChild();
  HttpFixture server;
  server.route(QStringLiteral("/silent"), [](const HttpFixture::Request&) {
    HttpFixture::Response r = HttpFixture::Response::text("never");
    r.hang = true;
    return r;
  });
  server.route(QStringLiteral("/video.mp4"), [](const HttpFixture::Request&) {
    HttpFixture::Response r = HttpFixture::Response::bytes("video", "video/mp4");
    r.hang = true;
    return r;
  });
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("video.mp4"));
  QNetworkAccessManager manager;

  auto silent = std::make_shared<Outcome>();
  auto video = std::make_shared<Outcome>();
  auto own = std::make_shared<Outcome>();
  auto paused = std::make_shared<Outcome>();
  get(server.url(QStringLiteral("/silent")), silent);
  download(server.url(QStringLiteral("/video.mp4")), file, video);
  ownClient(&manager, server.url(QStringLiteral("/silent")), own);
  pauseOf(600000, paused);
  ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 3; }));
  ASSERT_FALSE(silent->ended || video->ended || own->ended || paused->ended);

  lumo::closeAll();
  EXPECT_TRUE(lumo::closing());
  EXPECT_TRUE(silent->ended);
  EXPECT_EQ(silent->error, QStringLiteral("closed"));
  EXPECT_TRUE(video->ended);
  EXPECT_EQ(video->error, QStringLiteral("closed"));
  EXPECT_FALSE(QFile::exists(file)) << "a download cut short became the file";
  EXPECT_TRUE(own->ended);
  EXPECT_FALSE(own->error.isEmpty());
  EXPECT_TRUE(paused->ended);

  // Asked after the end: failed before anything is sent.
  auto late = std::make_shared<Outcome>();
  get(server.url(QStringLiteral("/silent")), late);
  EXPECT_TRUE(late->ended);
  EXPECT_EQ(late->error, QStringLiteral("closed"));
  auto latePause = std::make_shared<Outcome>();
  pauseOf(600000, latePause);
  EXPECT_TRUE(latePause->ended);
  Http::release();
}

// A port on this machine that takes connections and never answers (the
// kernel accepts them into the backlog; nothing reads them). Open for the
// rest of the process.
int silentPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 0;
  return ntohs(address.sin_port);
}

// A request a test leaves open when it ends (a page whose feed was still
// loading): nothing of it may outlive the test binary. The test main ends
// it; the sanitizer build's leak checker would find its frames otherwise.
TEST(Closing, ARequestLeftOpenWhenTheTestsEndIsEndedByTheTestMain) {
  static const int port = silentPort();
  ASSERT_NE(port, 0);
  auto left = std::make_shared<Outcome>();
  get(QStringLiteral("http://127.0.0.1:%1/feed").arg(port), left);  // not awaited, on purpose
  QTest::qWait(50);  // under way
  EXPECT_FALSE(left->ended);
}

}  // namespace
