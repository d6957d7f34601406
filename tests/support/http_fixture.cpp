/*
 * Serves scripted HTTP/1.1 answers from a loopback listener, plain or TLS, on the event loop of
 * the thread that owns the fixture. Accepted sockets become children of the fixture, and each
 * keeps its unparsed bytes in its "buffer" property between reads. A readyRead cuts complete
 * requests out of that buffer, records them, picks a handler by decoded path and turns the
 * returned Response into bytes. The Response factories only fill in fields; delays, hangs,
 * truncation and slow or endless bodies take effect when the answer is written.
 */
#include "support/http_fixture.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace lumo::test {

HttpFixture::Response HttpFixture::Response::json(const QByteArray& body, int status) {
  Response r;
  r.status = status;
  r.reason = status == 200 ? "OK" : "Status";
  r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  r.body = body;
  return r;
}

HttpFixture::Response HttpFixture::Response::text(const QByteArray& body, const QByteArray& contentType, int status) {
  Response r;
  r.status = status;
  r.reason = status == 200 ? "OK" : "Status";
  r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentType)));
  r.body = body;
  return r;
}

HttpFixture::Response HttpFixture::Response::bytes(const QByteArray& body, const QByteArray& contentType) {
  return text(body, contentType);
}

// The reason is overwritten afterwards because text() would leave "OK" or "Status" there.
HttpFixture::Response HttpFixture::Response::error(int status, const QByteArray& body) {
  Response r = text(body, "text/html; charset=utf-8", status);
  r.reason = "Error";
  return r;
}

namespace {

// A key and a self-signed certificate for 127.0.0.1, made once per process
// and trusted by the process's default TLS configuration from then on.
QSslConfiguration serverTls() {
  // The static's initializer runs once, so every https fixture in the process shares one key and
  // certificate.
  static const QSslConfiguration config = [] {
    static QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // A missing openssl tool also ends here, since waitForFinished() returns false when the
    // process never started.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) qFatal("HttpFixture: openssl cannot make a certificate");
    QFile keyFile(key), certFile(cert);
    keyFile.open(QIODevice::ReadOnly);
    certFile.open(QIODevice::ReadOnly);
    const QSslCertificate certificate(certFile.readAll(), QSsl::Pem);
    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(certificate);
    server.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
    // Only TLS sockets created after this change trust the certificate, so build the https fixture
    // before the client opens its connections.
    QSslConfiguration clients = QSslConfiguration::defaultConfiguration();
    clients.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(clients);
    return server;
  }();
  return config;
}

}  // namespace

// The body is "[" plus 65536 spaces, and each repeat opens another JSON array, so a JSON reader
// never reaches an end.
HttpFixture::Response HttpFixture::Response::endlessBody(const QByteArray& contentType) {
  Response r = text(QByteArray(64 * 1024, ' '), contentType);
  r.body.prepend("[");
  r.endless = true;
  return r;
}

// The first byte also waits one interval: a 10-byte body at 1000 ms takes about 10 seconds.
HttpFixture::Response HttpFixture::Response::dripping(const QByteArray& body, const QByteArray& contentType,
                                                      int everyMs) {
  Response r = text(body, contentType);
  r.dripMs = everyMs;
  return r;
}

HttpFixture::Response HttpFixture::Response::redirect(const QString& location, int status) {
  Response r;
  r.status = status;
  r.reason = "Found";
  r.headers.append(qMakePair(QByteArray("Location"), location.toUtf8()));
  return r;
}

HttpFixture::HttpFixture(QObject* parent, Scheme scheme) : QObject(parent), scheme_(scheme) {
  // Set before listening, so a path without a route has an answer from the start.
  fallback_ = [](const Request&) { return Response::error(404, "not found"); };
  if (scheme == Scheme::https) {
    auto tls = std::make_unique<QSslServer>();
    tls->setSslConfiguration(serverTls());
    // Connections are handed over once their handshake is done.
    connect(tls.get(), &QTcpServer::pendingConnectionAvailable, this, &HttpFixture::onConnection);
    server_ = std::move(tls);
  } else {
    server_ = std::make_unique<QTcpServer>();
    connect(server_.get(), &QTcpServer::newConnection, this, &HttpFixture::onConnection);
  }
  // Port 0 lets the system choose a free port, so fixtures can run side by side; port() and url()
  // report the choice.
  if (!server_->listen(QHostAddress::LocalHost, 0)) qFatal("HttpFixture: cannot listen on 127.0.0.1");
}

HttpFixture::~HttpFixture() = default;

quint16 HttpFixture::port() const { return server_->serverPort(); }

QString HttpFixture::url(const QString& path) const {
  return QStringLiteral("%1://127.0.0.1:%2%3")
      .arg(scheme_ == Scheme::https ? QStringLiteral("https") : QStringLiteral("http"))
      .arg(port())
      .arg(path);
}

// The path is compared with the percent-decoded request path, so register it decoded; a second
// call for the same path replaces the handler.
void HttpFixture::route(const QString& path, Handler handler) { routes_.insert(path, std::move(handler)); }
void HttpFixture::fallback(Handler handler) { fallback_ = std::move(handler); }

QList<HttpFixture::Request> HttpFixture::requestsTo(const QString& path) const {
  QList<Request> out;
  for (const auto& r : requests_)
    if (r.path == path) out.append(r);
  return out;
}

// abort() discards unsent data and closes at once. The sockets are deleted later through their
// disconnected signal, not inside this loop.
void HttpFixture::dropConnections() {
  for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) socket->abort();
}

void HttpFixture::onConnection() {
  // One signal may stand for several waiting connections, hence the loop.
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    // The server owns the socket until here; as a direct child of the fixture it can be found by
    // dropConnections().
    socket->setParent(this);
    socket->setProperty("buffer", QByteArray());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handle(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void HttpFixture::handle(QTcpSocket* socket) {
  // TCP keeps no message borders: one read may hold half a request or several, so leftovers are
  // joined with the new bytes.
  QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
  for (;;) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) break;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request req;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.rawTarget = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      // Names are stored in lower case to match Request::header(); a repeated header keeps its
      // last value.
      if (colon > 0) req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qsizetype length = req.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line's "\r\n\r\n": with headerEnd 100 and length 20, the request is
    // complete at 124 bytes.
    if (buffer.size() < headerEnd + 4 + length) break;  // wait for the rest of the body
    req.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);

    const QUrl url(QString::fromLatin1(req.rawTarget));
    req.path = url.path(QUrl::FullyDecoded);
    // The query stays encoded until it is split, so an escaped "&" inside a value does not start a
    // new item.
    req.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    // Recorded before the handler runs, so hanging requests are listed too and a handler finds its
    // own request in requests().
    requests_.append(req);
    Q_EMIT requestReceived();

    const Handler& handler = routes_.contains(req.path) ? routes_[req.path] : fallback_;
    const Response resp = handler(req);
    if (resp.hang) continue;
    // Emitted before any delay and with the full body, even when truncateAt will shorten what is
    // sent.
    Q_EMIT answered(resp.body);

    QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + resp.reason + "\r\n";
    // This branch sends its headers at once and does not read delayMs or truncateAt; endless wins
    // if dripMs is set as well.
    if (resp.endless || resp.dripMs) {
      for (const auto& [name, value] : resp.headers) out += name + ": " + value + "\r\n";
      if (resp.endless) out += "Transfer-Encoding: chunked\r\n";
      else out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
      out += "Connection: close\r\n\r\n";
      socket->write(out);
      QPointer<QTcpSocket> guard(socket);
      // As a child of the socket, the timer is deleted with it.
      auto* pump = new QTimer(socket);
      // Chunk sizes are hexadecimal: the 65537 bytes of endlessBody() are announced as "10001".
      const QByteArray chunk = QByteArray::number(resp.body.size(), 16) + "\r\n" + resp.body + "\r\n";
      const QByteArray body = resp.body;
      // The counter is shared because the lambda is not mutable and could not advance a plain
      // captured number.
      auto sent = std::make_shared<qsizetype>(0);
      const bool endless = resp.endless;
      connect(pump, &QTimer::timeout, socket, [guard, pump, chunk, body, sent, endless] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState) return pump->stop();
        if (endless) {
          // Keep a little ahead of the client, never a flood in memory here.
          if (guard->bytesToWrite() < 4 * chunk.size()) guard->write(chunk);
          return;
        }
        if (*sent >= body.size()) return pump->stop();
        guard->write(body.mid((*sent)++, 1));
        guard->flush();
      });
      // An interval of 0 fires on each pass of the event loop, and the bytesToWrite() check then
      // sets the pace.
      pump->start(resp.endless ? 0 : *resp.dripMs);
      continue;
    }
    bool hasLength = false;
    for (const auto& [name, value] : resp.headers) {
      out += name + ": " + value + "\r\n";
      if (name.toLower() == "content-length") hasLength = true;
    }
    // Counts the whole body even when truncating: with 100 bytes and truncateAt 40, the client is
    // promised 100, gets 40 and sees the connection close.
    if (!hasLength) out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    const bool truncate = resp.truncateAt.has_value();
    out += truncate ? resp.body.left(*resp.truncateAt) : resp.body;

    QPointer<QTcpSocket> guard(socket);
    // Captures copies and a guarded pointer, because the socket may be gone when a delayed send
    // runs.
    auto send = [guard, out, truncate] {
      if (!guard) return;
      guard->write(out);
      guard->flush();
      // Unlike abort(), this lets the bytes already written go out before closing.
      if (truncate) guard->disconnectFromHost();
    };
    if (resp.delayMs > 0) {
      QTimer::singleShot(resp.delayMs, this, send);
    } else {
      send();
    }
  }
  // Answered requests have been cut off, so only an incomplete one waits here for the next read.
  socket->setProperty("buffer", buffer);
}

}  // namespace lumo::test
