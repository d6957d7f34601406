/*
 * Drives the Http client's get, post and download against servers on the loopback interface, and
 * checks both what the server received and what the caller got back or caught. A test sets routes
 * on an HttpFixture, runs the request's coroutine to its end with runTask, then compares the
 * result, the recorded requests or the log lines held by a LogCapture. Expected failures go
 * through errorOf, which turns the thrown HttpError into a value. The client is shared by the
 * whole process, so the first test, which asserts that none exists yet, has to run before any
 * other request.
 */
#include "foundation/content_encoding.h"
#include "foundation/http.h"
#include "foundation/log.h"

#include "support/compress.h"
#include "support/http_fixture.h"
#include "support/loopback_only.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <vector>

using lumo::test::HttpFixture;
using lumo::test::runTask;

namespace {

using Response = HttpFixture::Response;

// Collects what the log receives while it lives.
class LogCapture {
 public:
  // The sink holds a bare pointer to this object, so a capture must stay where it was built; a
  // copy would not receive the lines.
  LogCapture() {
    previous_ = Log::setSink([this](Log::Level, const QString& m) { lines_ << m; });
  }
  // Putting the earlier sink back keeps the log from calling into a destroyed object. Captures
  // that overlap must end in the reverse order of their start, or a dead one would be put back.
  ~LogCapture() { Log::setSink(previous_); }
  QString all() const { return lines_.join(QLatin1Char('\n')); }

 private:
  Log::Sink previous_;
  QStringList lines_;
};

// Runs a task and returns the HttpError it threw (fails the test when none).
template <typename T>
Http::HttpError errorOf(QCoro::Task<T>&& task) {
  // Exceptions of other types pass through to the test. When nothing is thrown, the failure is
  // recorded without leaving the function, which must return a value; the message "none" then
  // matches no expected text either.
  try {
    runTask(std::move(task));
  } catch (const Http::HttpError& e) {
    return e;
  }
  ADD_FAILURE() << "the request did not fail";
  return Http::HttpError(Http::HttpError::Kind::unknown, QStringLiteral("none"));
}

TEST(Http, RequestBeforeInitCreatesTheClientAndLaterInitKeepsIt) {
  // Holds only while no earlier test in the process has made a request, so this test depends on
  // its place in the order.
  ASSERT_FALSE(Http::isInitialised());
  HttpFixture server;
  server.route("/a", [](const auto&) { return Response::text("hi"); });
  EXPECT_EQ(runTask(Http::get<QString>(server.url("/a"))), QStringLiteral("hi"));
  QNetworkAccessManager* first = &Http::client();
  // Starts after the first request, so the line looked for below can only come from the init call.
  LogCapture log;
  Http::init();
  EXPECT_EQ(&Http::client(), first);
  EXPECT_TRUE(log.all().contains(QStringLiteral("already initialised")));
}

TEST(Http, StatusesOutside2xxFailWithUnknownException) {
  HttpFixture server;
  // The path names the status to answer with: "/404" becomes 404. For 301 the answer also carries
  // a Location of "/200", which the client follows to a text answer; that is why the 301 row
  // counts as a success.
  server.fallback([](const HttpFixture::Request& r) {
    const int status = r.path.mid(1).toInt();
    Response resp = status < 300 ? Response::text("ok", "text/plain", status) : Response::error(status, "nope");
    if (status == 301) resp.headers.append(qMakePair(QByteArray("Location"), QByteArray("/200")));
    return resp;
  });
  struct Row {
    int status;
    bool ok;
  };
  for (const Row row : {Row{200, true}, Row{201, true}, Row{301, true}, Row{400, false}, Row{401, false},
                        Row{404, false}, Row{500, false}, Row{503, false}}) {
    const QString url = server.url(QStringLiteral("/%1").arg(row.status));
    if (row.ok) {
      EXPECT_NO_THROW(runTask(Http::get<QString>(url))) << row.status;
    } else {
      const auto err = errorOf(Http::get<QString>(url));
      EXPECT_EQ(err.kind(), Http::HttpError::Kind::unknown) << row.status;
      EXPECT_EQ(err.message(), QStringLiteral("unknown exception")) << row.status;
      // The answer stays readable for clients that judge error bodies.
      EXPECT_EQ(err.status(), row.status);
      EXPECT_EQ(err.body(), "nope") << row.status;
    }
  }
}

TEST(Http, RefusedConnectionFailsWithUnknownException) {
  quint16 port = 0;
  {
    // The port number is kept after the fixture is gone, so the request meets an address where
    // nothing listens any more.
    HttpFixture closed;  // take a free port, then close it
    port = closed.port();
  }
  const auto err = errorOf(Http::get<QString>(QStringLiteral("http://127.0.0.1:%1/x").arg(port)));
  EXPECT_EQ(err.message(), QStringLiteral("unknown exception"));
  EXPECT_FALSE(err.status()) << "no answer came";
}

// Tests never leave this machine: a request to an outside host (here a made-up
// name and a public address) fails at once, is never looked up or sent, and
// is named for the test main, which fails the run with it. A loopback host
// passes as before.
TEST(Http, UnderTestsAnOutsideHostIsRefusedAndNamed) {
  // Empties the record first, so that the comparison at the end sees just this test's two hosts.
  // Taking them there also keeps the test main from failing the run over them.
  lumo::test::LoopbackOnly::takeOutsideHosts();
  for (const QString& url : {QStringLiteral("http://outside.example/x"), QStringLiteral("https://192.0.2.7/y")}) {
    const auto err = errorOf(Http::get<QString>(url));
    EXPECT_EQ(err.message(), QStringLiteral("unknown exception")) << qPrintable(url);
    EXPECT_FALSE(err.status()) << qPrintable(url);
  }
  HttpFixture server;
  server.route("/ok", [](const auto&) { return Response::text("fine"); });
  EXPECT_EQ(runTask(Http::get<QString>(server.url("/ok"))), QStringLiteral("fine"));
  EXPECT_EQ(lumo::test::LoopbackOnly::takeOutsideHosts(),
            (QStringList{QStringLiteral("outside.example"), QStringLiteral("192.0.2.7")}));
}

// The TLS backend's loading is the first https request's longest part; it
// happens on a worker, and the request, made after it, still fails cleanly.
TEST(Http, TheFirstHttpsRequestHasItsTlsLoadedOnAWorker) {
  // Nothing listens on this port, so the request ends at the connection and needs no certificate
  // or handshake. What counts is that TLS was loaded before that.
  quint16 port = 0;
  {
    HttpFixture closed;
    port = closed.port();
  }
  const auto err = errorOf(Http::get<QString>(QStringLiteral("https://127.0.0.1:%1/x").arg(port)));
  EXPECT_EQ(err.message(), QStringLiteral("unknown exception"));
  QFuture<QThread*> tls = Http::tlsLoaded();
  // Has to be checked before result(), which would wait for an unfinished future and so hide a
  // request made too early.
  ASSERT_TRUE(tls.isFinished()) << "the request was made before TLS was loaded";
  EXPECT_NE(tls.result(), QThread::currentThread());
  EXPECT_NE(tls.result(), nullptr);
}

TEST(Http, SilentServerFailsAfterTheReceiveTimeout) {
  HttpFixture server;
  server.route("/hang", [](const auto&) {
    Response r;
    r.hang = true;
    return r;
  });
  LogCapture log;
  const auto err = errorOf(Http::get<QString>(server.url("/hang")));
  EXPECT_EQ(err.message(), QStringLiteral("unknown exception"));
  // The error message is the same for many causes; the log line is what shows that the receive
  // limit ended the request.
  EXPECT_TRUE(log.all().contains(QStringLiteral("receive time-out"))) << log.all().toStdString();
}

TEST(Http, AnswerSlowerThanAPerRequestReceiveTimeoutFailsButDefaultWaits) {
  HttpFixture server;
  server.route("/slow", [](const auto&) {
    Response r = Response::text("late");
    r.delayMs = 1200;
    return r;
  });
  // 1.2 s of silence is within the default 3 s...
  EXPECT_EQ(runTask(Http::get<QString>(server.url("/slow"))), QStringLiteral("late"));
  // ...and beyond a 200 ms limit given for one request.
  Http::Options quick;
  quick.receiveTimeoutMs = 200;
  EXPECT_EQ(errorOf(Http::get<QString>(server.url("/slow"), quick)).message(), QStringLiteral("unknown exception"));
}

// A listening socket whose accept queue is full: the kernel drops further
// connection attempts, so a client hangs in the connect phase.
class FullBacklog {
 public:
  FullBacklog() {
    // The port stays zero from the initialisation, so the kernel chooses one. getsockname then
    // writes it back into addr, which the fillers below use as their target.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Linux still queues a connection with a backlog of 0, so several clients are needed to fill
    // the queue. They are non-blocking because a blocking connect would hang here as soon as the
    // queue is full.
    for (int i = 0; i < 4; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers_.push_back(c);
    }
  }
  ~FullBacklog() {
    for (int c : fillers_) ::close(c);
    ::close(listener_);
  }
  quint16 port() const { return port_; }

 private:
  int listener_ = -1;
  quint16 port_ = 0;
  std::vector<int> fillers_;
};

TEST(Http, HostThatCannotBeReachedFailsAfterTheConnectTimeout) {
  FullBacklog backlog;
  QCoreApplication::processEvents();
  LogCapture log;
  Http::Options options;
  options.receiveTimeoutMs = 60000;  // only the connect limit may end this request
  const auto err = errorOf(Http::get<QString>(QStringLiteral("http://127.0.0.1:%1/x").arg(backlog.port()), options));
  EXPECT_EQ(err.message(), QStringLiteral("unknown exception"));
  // Tells the connect limit from the receive limit, since both end with the same message.
  EXPECT_TRUE(log.all().contains(QStringLiteral("connect time-out"))) << log.all().toStdString();
}

TEST(Http, JsonShapeMismatchIsATypeErrorNotAnUnknownException) {
  HttpFixture server;
  server.route("/list", [](const auto&) { return Response::json("[1,2,3]"); });
  server.route("/map", [](const auto&) { return Response::json(R"({"a":1})"); });
  server.route("/text", [](const auto&) { return Response::text("plain words"); });
  server.route("/broken", [](const auto&) { return Response::json("{\"a\":"); });

  using Kind = Http::HttpError::Kind;
  EXPECT_EQ(errorOf(Http::get<QVariantMap>(server.url("/list"))).kind(), Kind::type);
  EXPECT_EQ(errorOf(Http::get<QJsonObject>(server.url("/list"))).kind(), Kind::type);
  EXPECT_EQ(errorOf(Http::get<QVariantList>(server.url("/map"))).kind(), Kind::type);
  // The body is not JSON, but it was announced as plain text, so asking for a map is a mismatch of
  // type. The same kind of body under a JSON content type is judged differently, as the next check
  // shows.
  EXPECT_EQ(errorOf(Http::get<QVariantMap>(server.url("/text"))).kind(), Kind::type);
  // The server claimed JSON and sent a broken body: that is the network's fault.
  EXPECT_EQ(errorOf(Http::get<QVariantMap>(server.url("/broken"))).message(), QStringLiteral("unknown exception"));

  EXPECT_EQ(runTask(Http::get<QVariantMap>(server.url("/map"))), (QVariantMap{{"a", 1}}));
  EXPECT_EQ(runTask(Http::get<QVariantList>(server.url("/list"))), (QVariantList{1, 2, 3}));
}

TEST(Http, DynamicResultIsDecodedJsonOrText) {
  HttpFixture server;
  server.route("/map", [](const auto&) { return Response::json(R"({"name":"周杰伦"})"); });
  server.route("/list", [](const auto&) { return Response::json(R"([{"a":1}])"); });
  // The body would parse as JSON, yet a get without a result type gives a string: the announced
  // content type decides, not the look of the text.
  server.route("/text", [](const auto&) { return Response::text(R"({"looks":"like json"})"); });
  const QVariant map = runTask(Http::get(server.url("/map")));
  EXPECT_EQ(map.typeId(), QMetaType::QVariantMap);
  EXPECT_EQ(map.toMap().value("name").toString(), QStringLiteral("周杰伦"));
  EXPECT_EQ(runTask(Http::get(server.url("/list"))).typeId(), QMetaType::QVariantList);
  const QVariant text = runTask(Http::get(server.url("/text")));
  EXPECT_EQ(text.typeId(), QMetaType::QString);
  // Text that is JSON can still be asked for as a map.
  EXPECT_EQ(runTask(Http::get<QVariantMap>(server.url("/text"))).value("looks").toString(), QStringLiteral("like json"));
}

TEST(Http, WithoutParamsTheUrlIsSentUnchanged) {
  HttpFixture server;
  server.fallback([](const auto&) { return Response::text("ok"); });
  runTask(Http::get<QString>(server.url("/rest/x.view?id=a%2Fb&n=1")));
  ASSERT_EQ(server.requests().size(), 1);
  // The raw target is compared because a parsed one could hide a change: if the address were
  // decoded and built again, %2F might come out as a slash and alter the id.
  EXPECT_EQ(server.requests()[0].rawTarget, QByteArray("/rest/x.view?id=a%2Fb&n=1"));
}

TEST(Http, ParamsAreAppendedEncodedInTheirOrder) {
  HttpFixture server;
  server.fallback([](const auto&) { return Response::text("ok"); });
  // The first value holds characters with a meaning in a query. The space becomes %20, "&" %26,
  // "=" %3D, "/" %2F, and "é" its two UTF-8 bytes %C3%A9. The plus becomes %2B, since a bare one
  // is often read as a space. A list repeats its key for each element, as in ids=1&ids=2.
  Http::Params params{{"q", QStringLiteral("a b&c=d/é+")}, {"n", 5}, {"flag", true}, {"ids", QStringList{"1", "2"}}};
  runTask(Http::get<QString>(server.url("/search"), {}, params));
  // The address already has a query, so the parameter joins it with "&" and the fixed part stays
  // in front.
  runTask(Http::get<QString>(server.url("/search?fixed=1"), {}, {{"x", "y"}}));
  ASSERT_EQ(server.requests().size(), 2);
  const auto& first = server.requests()[0];
  EXPECT_EQ(first.rawTarget, QByteArray("/search?q=a%20b%26c%3Dd%2F%C3%A9%2B&n=5&flag=true&ids=1&ids=2"));
  EXPECT_EQ(first.query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("a b&c=d/é+"));
  EXPECT_EQ(server.requests()[1].rawTarget, QByteArray("/search?fixed=1&x=y"));
}

TEST(Http, PostSendsMapsAndListsAsJsonAndFormsUrlEncoded) {
  HttpFixture server;
  // Echoes the content type and the body back as JSON, so the checks below read from the answer
  // what was sent.
  server.fallback([](const HttpFixture::Request& r) {
    return Response::json(QJsonDocument::fromVariant(QVariantMap{{"type", QString::fromLatin1(r.header("content-type"))},
                                                                 {"body", QString::fromUtf8(r.body)}})
                              .toJson());
  });
  const QVariantMap map = runTask(Http::post<QVariantMap>(server.url("/m"), QVariantMap{{"name", "露默"}, {"n", 2}}));
  EXPECT_TRUE(map["type"].toString().startsWith("application/json"));
  // Parsed values are compared, not text, so key order and spacing in the sent JSON do not matter.
  EXPECT_EQ(QJsonDocument::fromJson(map["body"].toString().toUtf8()).toVariant(),
            QVariant(QVariantMap{{"name", "露默"}, {"n", 2}}));

  const QVariantMap list = runTask(Http::post<QVariantMap>(server.url("/l"), QVariantList{1, "two"}));
  EXPECT_EQ(QJsonDocument::fromJson(list["body"].toString().toUtf8()).toVariant(), QVariant(QVariantList{1, "two"}));

  // The "&" inside a value must become %26, giving x=1%262; left bare, it would begin another
  // field named 2.
  const QVariantMap form = runTask(Http::post<QVariantMap>(server.url("/f"), Http::Form{{"user", "a b"}, {"x", "1&2"}}));
  EXPECT_EQ(form["type"].toString(), QStringLiteral("application/x-www-form-urlencoded"));
  EXPECT_EQ(form["body"].toString(), QStringLiteral("user=a%20b&x=1%262"));
  ASSERT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(server.requests()[0].method, QByteArray("POST"));
}

TEST(Http, OptionHeadersReachTheServer) {
  HttpFixture server;
  server.fallback([](const auto&) { return Response::text("ok"); });
  Http::Options options;
  options.headers = {{"User-Agent", "Mozilla/5.0 test"}, {"Referer", "https://www.example.com/"}};
  runTask(Http::get<QString>(server.url("/h"), options));
  // Header names are case-insensitive, so the lower-case lookup finds what was sent as
  // "User-Agent".
  EXPECT_EQ(server.requests()[0].header("user-agent"), QByteArray("Mozilla/5.0 test"));
  EXPECT_EQ(server.requests()[0].header("referer"), QByteArray("https://www.example.com/"));
}

TEST(Http, LoggedRequestsCarryNoSecrets) {
  HttpFixture server;
  server.fallback([](const auto&) { return Response::json("{}"); });
  LogCapture log;
  Http::Options options;
  // All secrets share the beginning "sekret", so one search of the log covers headers, the
  // address's own query, parameters, JSON bodies with a nested map, and forms. A new place for a
  // secret needs only a value with the same beginning.
  options.headers = {{"Authorization", "Bearer sekret-bearer"}, {"Cookie", "SESSDATA=sekret-cookie"}};
  runTask(Http::get<QVariantMap>(server.url("/rest/ping.view?apiKey=sekret-key"), options,
                                 {{"u", "bob"}, {"t", "sekret-t"}, {"s", "sekret-s"}, {"p", "sekret-p"}}));
  runTask(Http::post<QVariantMap>(server.url("/login"),
                                  QVariantMap{{"username", "bob"}, {"Pw", "sekret-pw"}, {"password", "sekret-json"},
                                              {"nested", QVariantMap{{"refresh_token", "sekret-refresh"}}}}));
  runTask(Http::post<QVariantMap>(server.url("/form"), Http::Form{{"user", "bob"}, {"access_token", "sekret-form"}}));
  const QString text = log.all();
  EXPECT_FALSE(text.contains(QStringLiteral("sekret"))) << text.toStdString();
  // The harmless name must still be there: an empty log would pass the check above without showing
  // anything.
  EXPECT_TRUE(text.contains(QStringLiteral("bob")));
  EXPECT_TRUE(text.contains(QStringLiteral("get: url:")));
  // The secrets did reach the server.
  EXPECT_EQ(server.requests()[0].query.queryItemValue("t"), QStringLiteral("sekret-t"));
}

TEST(Http, BodyCutShortByTheServerFailsWithUnknownException) {
  HttpFixture server;
  server.route("/cut", [](const auto&) {
    // Spaces between the brackets are valid JSON, so the full body would be accepted. The server
    // stops after 5000 of its more than 200000 bytes, which makes the cut the only thing wrong
    // with it.
    Response r = Response::json(QByteArray(R"({"items":[)") + QByteArray(200000, ' ') + "]}");
    r.truncateAt = 5000;
    return r;
  });
  // Repeated because the close may reach the client at a different moment relative to the data;
  // each round has to fail.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(errorOf(Http::get<QByteArray>(server.url("/cut"))).message(), QStringLiteral("unknown exception"));
}

TEST(Http, NonWebAddressFailsWithUnknownException) {
  // Qt's network manager can read file addresses itself, so the client has to turn them down or
  // the file's content would come back as an answer. The second address has no scheme at all.
  EXPECT_EQ(errorOf(Http::get<QString>(QStringLiteral("file:///etc/passwd"))).message(),
            QStringLiteral("unknown exception"));
  EXPECT_EQ(errorOf(Http::get<QString>(QStringLiteral("not a url"))).message(), QStringLiteral("unknown exception"));
}

TEST(Http, DownloadWritesTheWholeFileOrLeavesTheOldOne) {
  HttpFixture server;
  const QByteArray payload(300 * 1024, 'x');
  server.route("/ok", [&](const auto&) { return Response::bytes(payload, "video/mp4"); });
  server.route("/missing", [](const auto&) { return Response::error(404, "no"); });
  server.route("/cut", [&](const auto&) {
    Response r = Response::bytes(payload, "video/mp4");
    r.truncateAt = 1000;
    return r;
  });
  QTemporaryDir dir;
  // The "videos" directory does not exist yet in the fresh temporary directory, so the download
  // has to create it.
  const QString target = dir.path() + QStringLiteral("/videos/BV1.mp4");

  runTask(Http::download(server.url("/ok"), target));
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), payload);
  f.close();

  // The target holds the payload of the successful download by now. Neither a refused status nor a
  // body cut after 1000 bytes may replace or shorten it.
  for (const char* path : {"/missing", "/cut", "/cut", "/cut"}) {
    EXPECT_EQ(errorOf(Http::download(server.url(QString::fromLatin1(path)), target)).message(),
              QStringLiteral("unknown exception"))
        << path;
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), payload) << path;
    f.close();
  }
  // A count of one shows that the failed attempts left no further visible file beside the target.
  EXPECT_EQ(QDir(dir.path() + QStringLiteral("/videos")).entryList(QDir::Files).size(), 1);
}

// A request that names its own encodings gets the raw body from Qt: it is
// decoded here, whichever of the named encodings the server chose.
TEST(Http, AnswersInTheEncodingsARequestNamesAreDecoded) {
  using lumo::test::Packing;
  const QByteArray json = R"({"data":{"title":"哔哩 <em>x</em>"},"pad":")" + QByteArray(5000, 'a') + "\"}";
  struct Case {
    QByteArray encoding;
    Packing packing;
  };
  // "deflate" appears twice because servers send two formats under that name: a zlib stream with
  // header and checksum, and a bare deflate stream. The decoder has to tell them apart from the
  // data.
  const Case cases[] = {{"gzip", Packing::gzip},
                        {"deflate", Packing::zlibDeflate},
                        {"deflate", Packing::rawDeflate},
                        {"br", Packing::brotli}};
  HttpFixture server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding.toStdString() + " " + std::to_string(int(c.packing)));
    // The route is set again for each case. The handler refers to the current case, and the
    // request finishes within the same round.
    server.route("/packed", [&](const auto&) {
      Response r = Response::json(lumo::test::pack(json, c.packing));
      r.headers.append(qMakePair(QByteArray("Content-Encoding"), c.encoding));
      return r;
    });
    Http::Options options;
    options.headers = {{"accept-encoding", "gzip, deflate, br"}};
    const auto map = runTask(Http::get<QVariantMap>(server.url("/packed"), options));
    EXPECT_EQ(map.value("data").toMap().value("title").toString(), QStringLiteral("哔哩 <em>x</em>"));
  }
  // A plain answer to the same request passes as it is.
  server.route("/plain", [&](const auto&) { return Response::json(json); });
  Http::Options options;
  options.headers = {{"Accept-Encoding", "gzip"}};
  EXPECT_TRUE(runTask(Http::get<QVariantMap>(server.url("/plain"), options)).contains("data"));
}

// A small compressed answer must not grow into gigabytes in memory, and a
// body that is not what its encoding says fails instead of being read as JSON.
TEST(Http, ACompressedAnswerPastTheCapOrMalformedFails) {
  using lumo::test::Packing;
  HttpFixture server;
  // One byte past the cap, so the limit is met at its edge. A run of equal bytes packs very small,
  // which means that the size received gives no hint of the size decoded.
  const QByteArray huge(Http::kMaxDecodedBytes + 1, ' ');
  server.route("/bomb", [&](const auto&) {
    Response r = Response::json(lumo::test::pack(huge, Packing::gzip));
    r.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    return r;
  });
  server.route("/garbage", [&](const auto&) {
    // The text is valid JSON on its own, so a client that ignored the encoding or fell back to the
    // raw bytes would wrongly succeed.
    Response r = Response::json("{\"not\": \"brotli\"}");
    r.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("br")));
    return r;
  });
  server.route("/cut", [&](const auto&) {
    QByteArray noise;
    // Gives the same bytes in every run. For i = 1 the value is 7919 % 251 = 138. The largest
    // product, 99999 * 7919, is about 792 million and fits an int.
    for (int i = 0; i < 100000; ++i) noise.append(char((i * 7919 + i / 7) % 251));
    const QByteArray packed = lumo::test::pack(noise, Packing::gzip);
    // Half of the packed stream has no end marker or checksum, so the decoder must notice that it
    // stopped early and not hand out the part it has.
    Response r = Response::json(packed.left(packed.size() / 2));
    r.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    return r;
  });
  Http::Options options;
  options.headers = {{"accept-encoding", "gzip, deflate, br"}};
  for (const char* path : {"/bomb", "/garbage", "/cut"}) {
    // Asking for bytes demands no map or list, so a failure here is not one of shape.
    EXPECT_EQ(errorOf(Http::get<QByteArray>(server.url(QString::fromLatin1(path)), options)).message(),
              QStringLiteral("unknown exception"))
        << path;
  }
}

// A download larger than the cap the caller sets leaves no file.
TEST(Http, ADownloadPastItsSizeCapFailsAndLeavesNoFile) {
  HttpFixture server;
  const QByteArray payload(200 * 1024, 'v');
  server.route("/video", [&](const auto&) { return Response::bytes(payload, "video/mp4"); });
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("7.mp4"));
  Http::Options capped;
  // The cap is 102400 bytes against a payload of 204800, so the transfer is ended partway.
  capped.maxBodyBytes = 100 * 1024;
  EXPECT_EQ(errorOf(Http::download(server.url("/video"), target, capped)).message(),
            QStringLiteral("unknown exception"));
  EXPECT_FALSE(QFile::exists(target));
  // Looks at the whole directory, so a partial file under another name would show too.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
  // The same request with room for the payload succeeds, which shows that the cap caused the
  // failure above.
  capped.maxBodyBytes = 300 * 1024;
  runTask(Http::download(server.url("/video"), target, capped));
  EXPECT_EQ(QFileInfo(target).size(), payload.size());
}

}  // namespace
