#include "api/webdav/webdav_client.h"

#include "foundation/kept_managers.h"
#include "foundation/origin.h"
#include "foundation/reply_finished.h"
#include "foundation/reply_guard.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

namespace webdav {
namespace {

constexpr char kPropfind[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop>"
    "<d:resourcetype/><d:getcontentlength/><d:getetag/><d:getlastmodified/>"
    "</d:prop></d:propfind>";

// A big folder of a slow server may take a while, but not for ever; a
// listing of tens of thousands of entries stays far below the cap.
net::Limits readLimits() {
  net::Limits limits;
  limits.connectMs = 15'000;
  limits.idleMs = 60'000;
  limits.totalMs = 120'000;
  limits.maxBodyBytes = 64 * 1024 * 1024;
  return limits;
}

// Marks a read whose challenge was answered once: a second challenge means
// the credentials were refused.
constexpr char kAnswered[] = "lumoWebDavAnswered";

QString withoutLeadingSlashes(QString path) {
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  return path;
}

QString encodedSegments(const QString& path) {
  QStringList segments = path.split(QLatin1Char('/'));
  for (QString& s : segments) s = QString::fromLatin1(QUrl::toPercentEncoding(s));
  return segments.join(QLatin1Char('/'));
}

}  // namespace

WebDavClient::WebDavClient(QString url, QString username, QString password)
    : url_(std::move(url)),
      username_(std::move(username)),
      password_(std::move(password)),
      network_(net::keptManager()),
      answering_(std::make_unique<QObject>()) {
  if (!url_.endsWith(QLatin1Char('/'))) url_.append(QLatin1Char('/'));
  QObject::connect(network_.get(), &QNetworkAccessManager::authenticationRequired, answering_.get(),
                   [this](QNetworkReply* reply, QAuthenticator* auth) {
                     // Left unanswered, the read ends with the server's 401:
                     // readDir then sees which scheme the server asks for.
                     if (!digest_ || reply->property(kAnswered).toBool()) return;
                     // Only the account's own server is answered.
                     if (!origin::keepsCredentials(QUrl(url_), reply->url())) return;
                     reply->setProperty(kAnswered, true);
                     auth->setUser(username_);
                     auth->setPassword(password_);
                   });
}

WebDavClient::~WebDavClient() = default;

QString WebDavClient::fullUrl(const QString& path) const { return url_ + encodedSegments(withoutLeadingSlashes(path)); }

QCoro::Task<bool> WebDavClient::asksForDigest() {
  if (basic_ || digest_) co_return digest_;
  const QUrl target(url_, QUrl::TolerantMode);
  if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https")))
    throw WebDavError(QStringLiteral("WebDAV address is not a web address: %1").arg(target.toDisplayString(QUrl::RemoveUserInfo)),
                      0, failure::Cause::badAddress);
  QNetworkRequest request(target);
  request.setRawHeader("Depth", "0");
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
  net::prepare(request);
  const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
      network_->sendCustomRequest(request, "PROPFIND", QByteArray(kPropfind)), [](QNetworkReply* r) { r->deleteLater(); });
  // The limits of a read. The question carries nothing of the account, but
  // it goes through the manager that answers this account's challenges:
  // a redirect to another server is refused all the same.
  const net::ReplyGuard guard(reply.get(), readLimits(), net::Carries::credentials);
  co_await lumo::finished(reply.get());
  if (!guard.failure().isEmpty())
    throw WebDavError(QStringLiteral("WebDAV cannot reach %1: %2").arg(target.toDisplayString(QUrl::RemoveUserInfo), guard.failure()),
                      0, guard.cause(*reply));
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 0)
    throw WebDavError(QStringLiteral("WebDAV cannot reach %1: %2").arg(target.toDisplayString(QUrl::RemoveUserInfo), reply->errorString()),
                      0, failure::causeOf(reply->error()));
  // No final answer: still a redirect at the end (a loop, or one without a
  // target), or only an interim status.
  if (status < 200 || (status >= 300 && status < 400))
    throw WebDavError(QStringLiteral("WebDAV cannot reach %1: no final answer (HTTP %2)")
                          .arg(target.toDisplayString(QUrl::RemoveUserInfo))
                          .arg(status),
                      0, failure::Cause::badAnswer);
  if (status == 401) {
    const QByteArray scheme = reply->rawHeader("WWW-Authenticate").trimmed().toLower();
    basic_ = scheme.startsWith("basic");
    digest_ = scheme.startsWith("digest");
  }
  co_return digest_;
}

QCoro::Task<QList<Entry>> WebDavClient::readDir(QString path) {
  QString relative = withoutLeadingSlashes(path);
  if (!relative.isEmpty() && !relative.endsWith(QLatin1Char('/'))) relative.append(QLatin1Char('/'));
  const QUrl target(url_ + encodedSegments(relative), QUrl::TolerantMode);
  if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https")))
    throw WebDavError(QStringLiteral("WebDAV address is not a web address: %1").arg(target.toDisplayString(QUrl::RemoveUserInfo)),
                      0, failure::Cause::badAddress);
  using Reply = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)>;
  const auto send = [&](bool basic) {
    QNetworkRequest request(target);
    request.setRawHeader("Depth", "1");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
    if (basic) request.setRawHeader("Authorization", "Basic " + (username_ + u':' + password_).toUtf8().toBase64());
    net::prepare(request);
    return Reply(network_->sendCustomRequest(request, "PROPFIND", QByteArray(kPropfind)),
                 [](QNetworkReply* r) { r->deleteLater(); });
  };
  // Every read may carry the account's name and password (Basic, or a
  // Digest answer): a redirect to another server is refused.
  struct Finished {
    QString cut;  // why the guard cut the reply off, or empty
    failure::Cause cause = failure::Cause::unknown;
  };
  const auto finish = [](QNetworkReply* reply) -> QCoro::Task<Finished> {
    const net::ReplyGuard guard(reply, readLimits(), net::Carries::credentials);
    co_await lumo::finished(reply);
    co_return Finished{guard.failure(), guard.cause(*reply)};
  };
  const bool knew = basic_ || digest_;
  Reply reply = send(basic_);
  Finished done = co_await finish(reply.get());
  int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (done.cut.isEmpty() && status == 401 && !knew) {
    // The first challenge of this server: answer it by its scheme, once.
    const QByteArray scheme = reply->rawHeader("WWW-Authenticate").trimmed().toLower();
    basic_ = scheme.startsWith("basic");
    digest_ = scheme.startsWith("digest");
    if (basic_ || digest_) {
      reply = send(basic_);
      done = co_await finish(reply.get());
      status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
  }
  const QString reading = QStringLiteral("WebDAV cannot read %1: %2");
  if (!done.cut.isEmpty()) throw WebDavError(reading.arg(folderPrefix(path), done.cut), 0, done.cause);
  if (status != 207 || reply->error() != QNetworkReply::NoError) {
    // A 207 cut short is a broken answer, not a status.
    const QString why = status && status != 207 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString();
    throw WebDavError(reading.arg(folderPrefix(path), why), status, done.cause);
  }
  co_return parseMultiStatus(reply->readAll(), target.path(QUrl::FullyDecoded), path);
}

}  // namespace webdav
