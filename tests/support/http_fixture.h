#pragma once

// A loopback HTTP/1.1 server for tests: it records every request and answers
// from scripted routes. Bound to 127.0.0.1 on a free port; runs on the test's
// event loop (no threads), so waits in tests must spin the loop
// (QCoro::waitFor, QTRY_*, QSignalSpy::wait).
//
//   HttpFixture server;
//   server.route("/rest/ping.view", [](const HttpFixture::Request&) {
//     return HttpFixture::Response::json(R"({"subsonic-response":{"status":"ok"}})");
//   });
//   ... server.url("/rest/ping.view") ...
//   server.requests()  // what arrived, in order
//
// A response may be delayed (`delayMs`), may hang forever (`hang`), or may
// close the connection after sending part of its body (`truncateAt`). A
// hostile one may send its body one byte every `dripMs` (headers at once),
// or be `endless`: a chunked body of `body` repeated until the client goes.
//
// `HttpFixture(parent, Scheme::https)` serves TLS with a certificate for
// 127.0.0.1 made (with the openssl tool) once per process; making one adds
// that certificate to the process's default trusted authorities.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

namespace lumo::test {

class HttpFixture : public QObject {
  Q_OBJECT
 public:
  struct Request {
    QByteArray method;
    QString path;              // decoded path without the query
    QUrlQuery query;           // decoded query items
    QByteArray rawTarget;      // the request target exactly as sent
    QMap<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
  };

  struct Response {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;
    bool hang = false;                    // never answer
    std::optional<qsizetype> truncateAt;  // send this many body bytes, then close
    std::optional<int> dripMs;            // one body byte every this many ms
    bool endless = false;                 // chunked, `body` over and over, never ending

    // Hostile answers: an endless chunked body, a body dripping one byte a
    // second, a redirect to itself (a loop).
    static Response endlessBody(const QByteArray& contentType = "application/json");
    static Response dripping(const QByteArray& body, const QByteArray& contentType = "application/json",
                             int everyMs = 1000);

    static Response json(const QByteArray& body, int status = 200);
    static Response text(const QByteArray& body, const QByteArray& contentType = "text/plain; charset=utf-8",
                         int status = 200);
    static Response bytes(const QByteArray& body, const QByteArray& contentType);
    static Response error(int status, const QByteArray& body = {});
    // A redirect to `location` (302 Found unless told).
    static Response redirect(const QString& location, int status = 302);
  };

  using Handler = std::function<Response(const Request&)>;

  enum class Scheme { http, https };
  explicit HttpFixture(QObject* parent = nullptr, Scheme scheme = Scheme::http);
  ~HttpFixture() override;

  quint16 port() const;
  // "http://127.0.0.1:<port>" (or https) + path.
  QString url(const QString& path = {}) const;

  // Exact path match; the fallback answers 404 for unknown paths.
  void route(const QString& path, Handler handler);
  void fallback(Handler handler);

  const QList<Request>& requests() const { return requests_; }
  QList<Request> requestsTo(const QString& path) const;
  void clearRequests() { requests_.clear(); }
  // Cuts every open connection: a request left hanging fails at the client,
  // so the task that waits for it can end before the test does.
  void dropConnections();

 Q_SIGNALS:
  void requestReceived();
  // The body of each answer, as it is sent (the tour reads the Chinese of
  // its stand-ins' answers as user data).
  void answered(const QByteArray& body);

 private:
  void onConnection();
  void handle(class QTcpSocket* socket);

  std::unique_ptr<QTcpServer> server_;
  Scheme scheme_;
  QHash<QString, Handler> routes_;
  Handler fallback_;
  QList<Request> requests_;
};

}  // namespace lumo::test
