/*
 * Sends the HTTP requests of one media server and turns each outcome into a JSON object or an
 * `ApiError`. `send` is the single route to the network: sign-in posts a body through it, while
 * listings go through `Connection::items`, which also checks for the "Items" list. Signing in does
 * not store the token, so the caller has to pass it to `setToken` before later requests can carry
 * it. The free `items` wraps the member of the same name to hold the connection while a request
 * runs.
 */
#include "api/emby/media_browser.h"

#include "foundation/kept_managers.h"
#include "foundation/log.h"
#include "foundation/origin.h"
#include "foundation/reply_finished.h"
#include "foundation/reply_guard.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace mediabrowser {
namespace {

// Handed out by reference so that `setConnectTimeout` can write to it. The value is shared by all
// connections and read when a request is sent, so a change leaves running requests alone.
int& connectMs() {
  static int ms = 15000;
  return ms;
}

// The whole answer of a sign-in, and of any other request; the largest answer.
constexpr int kSignInMs = 30'000;
constexpr int kWholeAnswerMs = 120'000;
// 67,108,864 bytes. The product is computed as `int` before it is widened, so a cap of 2048 MiB or
// more needs a `qint64` operand.
constexpr qint64 kMaxAnswerBytes = 64 * 1024 * 1024;

QString encode(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

}  // namespace

// The member coroutine holds only a bare `this`. The `connection` parameter lives in this
// coroutine's frame until the await ends, which is what keeps that pointer valid.
QCoro::Task<QJsonArray> items(std::shared_ptr<Connection> connection, QString path, Query query, QString failure) {
  auto asking = connection->items(std::move(path), std::move(query), std::move(failure));
  co_return co_await std::move(asking);
}

QString pathPart(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

// Order and repeated names are kept, and an empty query gives an empty text. A "&" or "=" inside a
// value goes out as "%26" or "%3D", so it cannot split the pair.
QString queryText(const Query& query) {
  QStringList parts;
  parts.reserve(query.size());
  for (const auto& [name, value] : query) parts << encode(name) + QLatin1Char('=') + encode(value);
  return parts.join(QLatin1Char('&'));
}

QString clientHeader(const QString& deviceId, const QString& version) {
  return QStringLiteral("MediaBrowser Client=\"Lumo Music\", Device=\"") + QStringLiteral("macOS") +
         QStringLiteral("\", DeviceId=\"") + deviceId.trimmed() + QStringLiteral("\", Version=\"") + version +
         QLatin1Char('"');
}

// Empty when Qt cannot determine a machine id.
QString hostDeviceId() { return QString::fromUtf8(QSysInfo::machineUniqueId()).trimmed(); }

void setConnectTimeout(int ms) { connectMs() = ms; }
int connectTimeout() { return connectMs(); }

Connection::Connection(QString baseUrl, QString clientHeader, QByteArray tokenHeader)
    : baseUrl_(std::move(baseUrl)),
      clientHeader_(std::move(clientHeader)),
      tokenHeader_(std::move(tokenHeader)),
      network_(net::keptManager()) {}

Connection::~Connection() = default;

// `send` puts these same headers on its requests. While the token is empty its header is left out
// entirely, which is how the sign-in request goes out on a fresh connection.
QMap<QString, QString> Connection::headers() const {
  QMap<QString, QString> out{{QString::fromLatin1(kClientHeaderName), clientHeader_}};
  if (!token_.isEmpty()) out.insert(QString::fromLatin1(tokenHeader_), token_);
  return out;
}

// A plain, case-sensitive text comparison. The empty base is refused first because each link
// starts with an empty text. A link equal to the base is owned only if the base itself ends in
// "/".
bool Connection::owns(const QString& link) const {
  if (baseUrl_.isEmpty() || !link.startsWith(baseUrl_)) return false;
  const QStringView rest = QStringView(link).mid(baseUrl_.size());
  // "http://host:80" must not own "http://host:8096/..."
  return rest.startsWith(QLatin1Char('/')) || baseUrl_.endsWith(QLatin1Char('/'));
}

QCoro::Task<Session> Connection::authenticate(QString username, QString password) {
  const QJsonObject body{{QStringLiteral("username"), username}, {QStringLiteral("pw"), password}};
  const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
  auto sending = send("POST", QStringLiteral("/Users/AuthenticateByName"), {}, bytes, QStringLiteral("Failed to log in"));
  const QJsonObject answer = co_await std::move(sending);
  co_return sessionOf(answer);
}

QCoro::Task<QList<Library>> Connection::libraries(QString userId) {
  auto asking = items(QStringLiteral("/Users/") + encode(userId) + QStringLiteral("/Items"), {},
                      QStringLiteral("Failed to load libraries"));
  const QJsonArray found = co_await std::move(asking);
  co_return librariesOf(found);
}

QCoro::Task<QJsonArray> Connection::items(QString path, Query query, QString failure) {
  // `path` and `failure` are copied into `send` because the error branch below still needs them;
  // only the query is moved.
  auto sending = send("GET", path, std::move(query), {}, failure);
  const QJsonObject answer = co_await std::move(sending);
  QString why;
  std::optional<QJsonArray> list = itemsOf(answer, &why);
  // The thrown text joins both parts, for example "Failed to load albums: the answer has no
  // "Items"".
  if (!list) {
    Log::e(QStringLiteral("GET %1%2: the answer %3").arg(baseUrl_, path, why));
    throw ApiError(QStringLiteral("%1: the answer %2").arg(failure, why));
  }
  co_return std::move(*list);
}

QCoro::Task<QJsonObject> Connection::send(QByteArray method, QString path, Query query, QByteArray body,
                                          QString failure) {
  // The log lines use `where`, which leaves the query out.
  const QString where = baseUrl_ + path;
  const QString address = query.isEmpty() ? where : where + QLatin1Char('?') + queryText(query);
  QNetworkRequest request{QUrl(address)};
  for (auto [name, value] : headers().asKeyValueRange()) request.setRawHeader(name.toUtf8(), value.toUtf8());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setRawHeader("Accept", "application/json");
  // The token header may only stay on its server.
  net::prepare(request);
  Log::d(QStringLiteral("%1 %2").arg(QString::fromLatin1(method), where));

  // Resumed inside the reply's finished signal: delete the reply later.
  const auto later = [](QNetworkReply* r) { r->deleteLater(); };
  // Any method other than "POST" is sent as a GET and its body is ignored, so a new verb needs its
  // own branch here and a look at the total time chosen below.
  std::unique_ptr<QNetworkReply, decltype(later)> reply(
      method == "POST" ? network_->post(request, body) : network_->get(request), later);
  QNetworkReply* raw = reply.get();
  // A big library may take the server a while to list; a sign-in may not.
  net::Limits limits;
  limits.connectMs = connectMs();
  limits.totalMs = method == "POST" ? kSignInMs : kWholeAnswerMs;
  limits.maxBodyBytes = kMaxAnswerBytes;
  // Has to stay in scope across the await, since its verdict is read afterwards.
  const net::ReplyGuard guard(raw, limits, net::Carries::credentials);
  co_await lumo::finished(raw);

  // Logs the reason and returns the exception instead of throwing it, so the `throw` stays visible
  // at each check.
  const auto fail = [&](const QString& why, ::failure::Cause cause, std::optional<int> code = std::nullopt) {
    Log::e(QStringLiteral("%1 %2 failed: %3").arg(QString::fromLatin1(method), where, Log::redact(why)));
    return ApiError(QStringLiteral("%1: %2").arg(failure, why), cause, code);
  };
  // Asked before the status and the reply's own error, so a limit reported by the guard is the
  // reason the user sees.
  if (!guard.failure().isEmpty()) throw fail(guard.failure(), guard.cause(*reply));
  // A missing attribute converts to 0, meaning that no HTTP status arrived and the network error
  // is the cause.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 0) throw fail(reply->errorString(), ::failure::causeOf(reply->error()));
  // Must come before the check of `reply->error()`, which Qt also sets for HTTP errors: a 404
  // would otherwise lose its status cause and code. `trimmed` drops the trailing space when the
  // server sent no reason phrase.
  if (status < 200 || status >= 300) {
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    throw fail(QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed(), ::failure::Cause::status, status);
  }
  // Here the status was a success but the reply still ended in an error, so the answer counts as
  // bad.
  if (reply->error() != QNetworkReply::NoError) throw fail(reply->errorString(), ::failure::Cause::badAnswer);
  // A 204, for example, throws the bare `failure` text without a reason or code.
  if (status != 200) {
    Log::e(QStringLiteral("%1 %2: status %3").arg(QString::fromLatin1(method), where).arg(status));
    throw ApiError(failure);
  }
  // A list of 500 tracks takes a while to parse: off the UI thread.
  auto parsing = QtConcurrent::run(parseAnswer, reply->readAll());
  // The bytes were read from the reply before the worker started, so the worker never touches the
  // reply object.
  const ParsedAnswer parsed = co_await std::move(parsing);
  if (!parsed.error.isEmpty()) throw fail(parsed.error, ::failure::Cause::badAnswer);
  co_return parsed.object;
}

// Only the path is tested, so the query does not matter. The pattern is anchored at the end but
// not at the start, which lets a server's path prefix through: "/media/Audio/7/stream" matches,
// "/Audio/7/universal" without "/emby" does not.
bool isMediaBrowserLink(const QString& link) {
  const QUrl url(link);
  if (!url.isValid() || url.host().isEmpty()) return false;
  static const QRegularExpression shape(
      QStringLiteral("(/emby/Items/[^/]+/Images/(Primary|Backdrop)|/emby/Audio/[^/]+/universal|/Audio/[^/]+/stream)$"));
  return shape.match(url.path()).hasMatch();
}

}  // namespace mediabrowser
