// Every client of the program against servers that cannot be trusted, on
// loopback: the six drives, both media-server families and the online
// services, each through its real client and its real transport.
//
// - Redirects: an origin that answers with a 302 or a 307 to a second server
//   (after the WebDAV challenge, once the credentials are out) never gets a
//   secret there: no credential header, no password, token or cookie in the
//   address, the headers or the body.
// - Hostile answers: an endless body, a huge one, one that drips a byte a
//   second, one cut short, the wrong content type, JSON or XML of the wrong
//   shape, a redirect loop: each call ends, soon, with an error.

#include "api/alist/alist_client.h"
#include "api/aliyun/aliyun_client.h"
#include "api/baidu/baidu_client.h"
#include "api/bilibili/bilibili_api.h"
#include "api/emby/media_browser.h"
#include "api/kugou/kugou_client.h"
#include "api/navidrome/navidrome_client.h"
#include "api/netease/netease_client.h"
#include "api/pan123/pan123_client.h"
#include "api/qq/qq_client.h"
#include "api/quark/quark_client.h"
#include "api/subsonic/subsonic_client.h"
#include "api/webdav/webdav_client.h"
#include "foundation/origin.h"
#include "foundation/reply_guard.h"
#include "support/http_fixture.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using lumo::test::HttpFixture;
using lumo::test::runTask;
using Response = HttpFixture::Response;

namespace {

// The secrets of the accounts the rows sign in with.
const QString kPassword = QStringLiteral("pw-Secret-7");
const QString kToken = QStringLiteral("tok-Secret-7");
const QString kCookie = QStringLiteral("__puus=cookie-Secret-7");

struct Client {
  const char* name;
  // A request of the client against `base`: empty when it succeeded, else
  // the error it ended with.
  std::function<QCoro::Task<QString>(QString base)> call;
  // The secrets it sends, besides those above (a Subsonic token, a Basic line).
  std::function<QStringList(QString base)> extraSecrets = [](const QString&) { return QStringList(); };
  // The server asks for credentials first (WebDAV): a 401 with a challenge.
  bool challenge = false;
  // The client hands the payload on unread (the online searches: the lyric
  // search reads it), so a well-formed answer of the wrong shape is no
  // failure of the client.
  bool readsShape = true;
  // A body of the right type and the wrong shape.
  QByteArray wrongShape = R"({"data":7,"code":"x","Items":"x","subsonic-response":[1],"list":{},"errno":"x"})";
  QByteArray contentType = "application/json";
};

template <typename F>
QCoro::Task<QString> failureOf(F run) {
  try {
    co_await run();
  } catch (const std::exception& e) {
    const QString why = QString::fromUtf8(e.what());
    co_return why.isEmpty() ? QStringLiteral("(an error without words)") : why;
  }
  co_return QString();
}

// An answer of the online clients: a code other than 200 is their error.
QString answerFailure(const music_api::Answer& a) {
  return a.code == 200 ? QString() : QStringLiteral("answer code %1: %2").arg(a.code).arg(a.msg);
}

// What an online client's search for "晴天" fails with ("" when it does
// not): `search` starts it; an answer with an error code fails it too.
template <typename Search>
QCoro::Task<QString> searchFailure(Search search) {
  auto run = [&]() -> QCoro::Task<> {
    auto searching = search(QStringLiteral("晴天"));
    const QString refused = answerFailure(co_await std::move(searching));
    if (!refused.isEmpty()) throw std::runtime_error(refused.toStdString());
  };
  auto failing = failureOf(run);
  co_return co_await std::move(failing);
}

mediabrowser::Connection* mediaServer(const QString& base, const QByteArray& tokenHeader) {
  return new mediabrowser::Connection(base, mediabrowser::clientHeader(QStringLiteral("dev-1"), QStringLiteral("1.0")),
                                      tokenHeader);
}

QList<Client> clients() {
  QList<Client> rows;
  rows.append({"Alist sign-in", [](QString base) -> QCoro::Task<QString> {
                 auto run = [&]() -> QCoro::Task<> {
                   auto login = alist::login(base, QStringLiteral("alice"), kPassword);
                   // A code other than 200 is the refusal the drive shows.
                   const alist::LoginAnswer answer = co_await std::move(login);
                   if (answer.code != 200) throw std::runtime_error("refused");
                 };
                 auto failing = failureOf(run);
                 co_return co_await std::move(failing);
               }});
  rows.append({"Alist listing", [](QString base) -> QCoro::Task<QString> {
                 auto run = [&]() -> QCoro::Task<> {
                   const alist::AlistClient client(base, kToken);
                   auto listing = client.list(QStringLiteral("/"), alist::ListFor::scan);
                   co_await std::move(listing);
                 };
                 auto failing = failureOf(run);
                 co_return co_await std::move(failing);
               }});
  Client webdav{"WebDAV", [](QString base) -> QCoro::Task<QString> {
                  auto run = [&]() -> QCoro::Task<> {
                    webdav::WebDavClient client(base, QStringLiteral("alice"), kPassword);
                    auto reading = client.readDir(QStringLiteral("/"));
                    co_await std::move(reading);
                  };
                  auto failing = failureOf(run);
                  co_return co_await std::move(failing);
                }};
  webdav.extraSecrets = [](const QString&) {
    return QStringList{QString::fromLatin1(QStringLiteral("alice:%1").arg(kPassword).toUtf8().toBase64())};
  };
  webdav.challenge = true;
  webdav.wrongShape = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response><d:href><d:href/></d:href>"
                      "<d:getcontentlength>1e999</d:getcontentlength></d:response>";
  webdav.contentType = "application/xml";
  rows.append(webdav);
  rows.append({"Quark", [](QString base) -> QCoro::Task<QString> {
                 auto run = [&]() -> QCoro::Task<> {
                   const quark::QuarkClient client(base, base, kCookie);
                   auto listing = client.list(QStringLiteral("0"), 1);
                   co_await std::move(listing);
                 };
                 auto failing = failureOf(run);
                 co_return co_await std::move(failing);
               }});
  rows.append({"123pan sign-in", [](QString base) -> QCoro::Task<QString> {
                 auto run = [&]() -> QCoro::Task<> {
                   auto signing = pan123::signIn(base, QStringLiteral("13800000000"), kPassword);
                   co_await std::move(signing);
                 };
                 auto failing = failureOf(run);
                 co_return co_await std::move(failing);
               }});
  rows.append({"123pan listing", [](QString base) -> QCoro::Task<QString> {
                 auto run = [&]() -> QCoro::Task<> {
                   const pan123::Pan123Client client(base, kToken);
                   auto listing = client.list(0, 1);
                   co_await std::move(listing);
                 };
                 auto failing = failureOf(run);
                 co_return co_await std::move(failing);
               }});
  rows.append({"Baidu token", [](QString base) -> QCoro::Task<QString> {
                 auto run = [&]() -> QCoro::Task<> {
                   auto asking = baidu::refreshToken(base, kToken, QStringLiteral("app-id"), kPassword);
                   co_await std::move(asking);
                 };
                 auto failing = failureOf(run);
                 co_return co_await std::move(failing);
               }});
  rows.append({"Baidu listing", [](QString base) -> QCoro::Task<QString> {
                 auto run = [&]() -> QCoro::Task<> {
                   const baidu::BaiduClient client(base, kToken);
                   auto listing = client.list(QStringLiteral("/"), 0);
                   co_await std::move(listing);
                 };
                 auto failing = failureOf(run);
                 co_return co_await std::move(failing);
               }});
  rows.append({"Aliyun drive", [](QString base) -> QCoro::Task<QString> {
                 auto run = [&]() -> QCoro::Task<> {
                   aliyun::AliyunpanClient client(base, [](const aliyun::Token&) {}, [](QString) -> QCoro::Task<aliyun::Token> {
                     throw std::runtime_error("no refresh here");
                     co_return aliyun::Token{};
                   });
                   aliyun::Token token;
                   token.tokenType = QStringLiteral("Bearer");
                   token.accessToken = kToken;
                   token.expiresInSeconds = 3600;
                   token.expiresAt = QDateTime::currentDateTime().addSecs(3600);
                   client.setToken(token);
                   aliyun::GetFiles command;
                   command.driveId = QStringLiteral("d1");
                   command.parentFileId = QStringLiteral("root");
                   auto listing = client.send(command);
                   co_await std::move(listing);
                 };
                 auto failing = failureOf(run);
                 co_return co_await std::move(failing);
               }});
  Client subsonic{"Subsonic", [](QString base) -> QCoro::Task<QString> {
                    auto run = [&]() -> QCoro::Task<> {
                      subsonic::SubSonicClient client(subsonic::makeCredentials(base, QStringLiteral("alice"), kPassword));
                      auto pinging = client.ping();
                      co_await std::move(pinging);
                    };
                    auto failing = failureOf(run);
                    co_return co_await std::move(failing);
                  }};
  // The token and salt go in the query: a fresh pair for each request, so
  // the check is that no "t=" and "s=" reached the second server.
  subsonic.extraSecrets = [](const QString&) { return QStringList{QStringLiteral("t="), QStringLiteral("s=")}; };
  rows.append(subsonic);
  Client navidrome = subsonic;
  navidrome.name = "Navidrome";
  navidrome.call = [](QString base) -> QCoro::Task<QString> {
    auto run = [&]() -> QCoro::Task<> {
      navidrome::NavidromeClient client(subsonic::makeCredentials(base, QStringLiteral("alice"), kPassword));
      auto listing = client.getSongs();
      co_await std::move(listing);
    };
    auto failing = failureOf(run);
    co_return co_await std::move(failing);
  };
  rows.append(navidrome);
  for (const auto& [name, header] : {std::pair{"Emby", QByteArray("X-Emby-Token")},
                                     std::pair{"Jellyfin", QByteArray("x-mediabrowser-token")}}) {
    const QByteArray tokenHeader = header;
    rows.append({name == std::string("Emby") ? "Emby sign-in" : "Jellyfin sign-in",
                 [tokenHeader](QString base) -> QCoro::Task<QString> {
                   std::shared_ptr<mediabrowser::Connection> server(mediaServer(base, tokenHeader));
                   auto run = [&]() -> QCoro::Task<> {
                     auto signing = server->authenticate(QStringLiteral("alice"), kPassword);
                     co_await std::move(signing);
                   };
                   auto failing = failureOf(run);
                   co_return co_await std::move(failing);
                 }});
    rows.append({name == std::string("Emby") ? "Emby listing" : "Jellyfin listing",
                 [tokenHeader](QString base) -> QCoro::Task<QString> {
                   std::shared_ptr<mediabrowser::Connection> server(mediaServer(base, tokenHeader));
                   server->setToken(kToken);
                   auto run = [&]() -> QCoro::Task<> {
                     auto listing = server->libraries(QStringLiteral("u1"));
                     co_await std::move(listing);
                   };
                   auto failing = failureOf(run);
                   co_return co_await std::move(failing);
                 }});
  }
  rows.append({"Netease", [](QString base) -> QCoro::Task<QString> {
                 music_api::NeteaseConfig config;
                 config.webHost = base;
                 music_api::Netease client(config);
                 auto failing = searchFailure([&](const QString& words) { return client.search(words); });
                 co_return co_await std::move(failing);
               }});
  Client kugou{"Kugou", [](QString base) -> QCoro::Task<QString> {
                 music_api::KugouConfig config;
                 config.searchHost = config.lyricHost = config.albumHost = base;
                 config.mid = QByteArray(32, 'a');
                 config.dfid = QByteArray(24, 'b');
                 // A search decodes no lyric.
                 music_api::KuGou client(config, [](const QByteArray&, const QByteArray&, QString*) {
                   return std::optional<QString>();
                 });
                 auto failing = searchFailure([&](const QString& words) { return client.searchSong(words); });
                 co_return co_await std::move(failing);
               }};
  kugou.readsShape = false;
  rows.append(kugou);
  Client qq{"QQ music", [](QString base) -> QCoro::Task<QString> {
                 music_api::QqConfig config;
                 config.unifiedHost = config.lyricHost = base;
                 music_api::QQ client(config, [](const QString&) { return QString(); });
                 auto failing = searchFailure([&](const QString& words) { return client.search(words); });
                 co_return co_await std::move(failing);
               }};
  qq.readsShape = false;
  rows.append(qq);
  rows.append({"Bilibili", [](QString base) -> QCoro::Task<QString> {
                 auto run = [&]() -> QCoro::Task<> {
                   auto searching = bilibili_api::search({base, base, base}, QStringLiteral("晴天"), kCookie);
                   co_await std::move(searching);
                 };
                 auto failing = failureOf(run);
                 co_return co_await std::move(failing);
               }});
  return rows;
}

// The origin the rows talk to: it challenges first where the row wants it
// (answering only a request that carries credentials), then answers
// everything with `answer`.
void serve(HttpFixture& origin, const Client& row, std::function<Response(const HttpFixture::Request&)> answer) {
  origin.fallback([challenge = row.challenge, answer](const HttpFixture::Request& r) {
    if (challenge && r.header("authorization").isEmpty()) {
      Response asked = Response::error(401);
      asked.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"dav\"")));
      return asked;
    }
    return answer(r);
  });
}

// Where a secret may show in a request.
QString everything(const HttpFixture::Request& r) {
  QString all = QString::fromLatin1(r.rawTarget) + QLatin1Char('\n') + QString::fromUtf8(r.body);
  for (auto it = r.headers.cbegin(); it != r.headers.cend(); ++it)
    all += QLatin1Char('\n') + QString::fromLatin1(it.key()) + QStringLiteral(": ") + QString::fromLatin1(it.value());
  return all;
}

class UntrustedServers : public ::testing::TestWithParam<Client> {};

TEST_P(UntrustedServers, ARedirectToAnotherServerCarriesNoSecretThere) {
  const Client& row = GetParam();
  for (const int status : {302, 307}) {
    SCOPED_TRACE(status);
    HttpFixture origin(nullptr, HttpFixture::Scheme::https);
    HttpFixture other(nullptr, HttpFixture::Scheme::https);
    other.fallback([](const HttpFixture::Request&) { return Response::json("{}"); });
    serve(origin, row, [&other, status](const HttpFixture::Request& r) {
      return Response::redirect(other.url(QString::fromLatin1(r.rawTarget)), status);
    });
    const QString base = origin.url();
    const QString failure = runTask(row.call(base));
    ASSERT_FALSE(origin.requests().isEmpty()) << "the client asked nothing";
    QStringList secrets{kPassword, kToken, QStringLiteral("cookie-Secret-7")};
    secrets += row.extraSecrets(base);
    for (const auto& r : other.requests()) {
      for (auto it = r.headers.cbegin(); it != r.headers.cend(); ++it)
        EXPECT_FALSE(origin::isCredentialHeader(QString::fromLatin1(it.key())))
            << row.name << " sent " << it.key().constData() << " to " << r.rawTarget.constData();
      const QString seen = everything(r);
      for (const QString& secret : secrets)
        EXPECT_FALSE(seen.contains(secret)) << row.name << " sent " << secret.toStdString() << " in\n"
                                            << seen.toStdString();
    }
    // What the client made of the refusal names the other server.
    if (!failure.isEmpty() && other.requests().isEmpty()) {
      EXPECT_TRUE(failure.contains(QStringLiteral("redirect")) || failure.contains(QStringLiteral("unknown exception")) ||
                  failure.contains(QStringLiteral("code")))
          << row.name << ": " << failure.toStdString();
    }
  }
}

// The hostile answers, with the limits of every request lowered for the
// test (net::testCaps) so that none takes more than about a second.
struct Hostile {
  const char* name;
  std::function<Response(const Client&, const HttpFixture::Request&)> answer;
};

QList<Hostile> hostileAnswers() {
  return {
      {"endless", [](const Client& c, const auto&) { return Response::endlessBody(c.contentType); }},
      {"huge", [](const Client& c, const auto&) { return Response::text(QByteArray(3 * 1024 * 1024, '['), c.contentType); }},
      {"dripping", [](const Client& c, const auto&) { return Response::dripping(c.wrongShape, c.contentType); }},
      {"cut short",
       [](const Client& c, const auto&) {
         Response r = Response::text(c.wrongShape + QByteArray(4096, ' '), c.contentType);
         r.truncateAt = 10;
         return r;
       }},
      {"wrong content type",
       [](const Client&, const auto&) { return Response::text("<html><body>gateway</body></html>", "text/html"); }},
      {"wrong shape", [](const Client& c, const auto&) { return Response::text(c.wrongShape, c.contentType); }},
      {"redirect loop",
       [](const Client&, const HttpFixture::Request& r) {
         return Response::redirect(QString::fromLatin1(r.rawTarget), 302);
       }},
  };
}

TEST_P(UntrustedServers, AHostileAnswerEndsSoonWithAnError) {
  const Client& row = GetParam();
  const auto caps = net::testCaps().scoped({.connectMs = 1000, .totalMs = 1000, .maxBodyBytes = 1024 * 1024});
  for (const Hostile& hostile : hostileAnswers()) {
    SCOPED_TRACE(hostile.name);
    if (!row.readsShape && hostile.name == std::string("wrong shape")) continue;
    HttpFixture origin(nullptr, HttpFixture::Scheme::https);
    serve(origin, row, [&row, &hostile](const HttpFixture::Request& r) { return hostile.answer(row, r); });
    QElapsedTimer clock;
    clock.start();
    const QString failure = runTask(row.call(origin.url()));
    EXPECT_FALSE(failure.isEmpty()) << row.name << " took a " << hostile.name << " answer as a success";
    // The limits are 1 s for the whole answer; a challenge and a retry may double it.
    EXPECT_LT(clock.elapsed(), 6000) << row.name;
    origin.dropConnections();
  }
}

// Playback asks a WebDAV server which scheme it challenges with before a
// track plays: that question has the limits of a read, so a server that
// never answers, drips or sends without end cannot hold the track back.
TEST(UntrustedWebDav, TheSchemeQuestionEndsSoonWithAnError) {
  const auto caps = net::testCaps().scoped({.connectMs = 1000, .totalMs = 1000, .maxBodyBytes = 1024 * 1024});
  const std::pair<const char*, std::function<Response(const HttpFixture::Request&)>> answers[] = {
      {"no answer",
       [](const auto&) {
         Response r;
         r.hang = true;
         return r;
       }},
      {"endless", [](const auto&) { return Response::endlessBody("application/xml"); }},
      {"dripping", [](const auto&) { return Response::dripping(QByteArray(64, ' '), "application/xml"); }},
      {"redirect loop",
       [](const HttpFixture::Request& r) { return Response::redirect(QString::fromLatin1(r.rawTarget), 302); }},
  };
  for (const auto& [name, answer] : answers) {
    SCOPED_TRACE(name);
    HttpFixture origin(nullptr, HttpFixture::Scheme::https);
    origin.fallback(answer);
    webdav::WebDavClient client(origin.url(), QStringLiteral("alice"), kPassword);
    QElapsedTimer clock;
    clock.start();
    const QString failure = runTask(failureOf([&]() -> QCoro::Task<> {
      auto asking = client.asksForDigest();
      co_await std::move(asking);
    }));
    EXPECT_FALSE(failure.isEmpty()) << name << " answered the question";
    EXPECT_LT(clock.elapsed(), 6000) << name;
    origin.dropConnections();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryClient, UntrustedServers, ::testing::ValuesIn(clients()),
                         [](const ::testing::TestParamInfo<Client>& info) {
                           QString name = QString::fromLatin1(info.param.name);
                           name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
                           return name.toStdString();
                         });

}  // namespace
