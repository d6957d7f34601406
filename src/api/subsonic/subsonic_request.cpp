/*
 * Forms Subsonic REST addresses and runs the GET behind each request. Credentials reach a URL only
 * through `requestUrl`, which serves both `Transport::fetch` and `signLink`; links from
 * `streamLink` and `coverLink` carry none until they are signed. `fetch` awaits the network reply,
 * then passes the body to a worker that decodes it and runs the caller's `read`; `get` is a thin
 * layer over it that copies the envelope out. The time-out and the page limit are process-wide
 * values shared by all clients.
 */
#include "api/subsonic/subsonic_request.h"

#include "foundation/kept_managers.h"
#include "foundation/log.h"
#include "foundation/origin.h"
#include "foundation/reply_finished.h"
#include "foundation/reply_guard.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <atomic>

#ifndef LUMO_VERSION
#define LUMO_VERSION "0.0.0"
#endif

namespace subsonic {
namespace {

// `fetch` reads this when it fills the limits of a request, so a new value counts from the next
// request on, not for one already waiting.
int& timeoutMs() {
  static int ms = 15000;
  return ms;
}

// The longest a whole reply may take, however it trickles in, and the
// largest: a page of 500 songs is well under a MiB.
constexpr int kWholeAnswerMs = 120'000;
// The product is computed as int, where 67,108,864 still fits; a cap of 2 GiB or more needs a
// qint64 operand.
constexpr qint64 kMaxReplyBytes = 64 * 1024 * 1024;

// The address without its query, for log lines: the query holds u/t/s.
QString withoutQuery(const QString& url) {
  const qsizetype q = url.indexOf(QLatin1Char('?'));
  return q < 0 ? url : url.left(q);
}

}  // namespace

QString createSalt() { return QString::number(QDateTime::currentMSecsSinceEpoch()); }

QString createToken(const QString& password, const QString& salt) {
  // The server hashes the same bytes in the same order, password first; swapping the two gives a
  // token it refuses.
  const QByteArray input = password.toUtf8() + salt.toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Md5).toHex());
}

QString appVersion() {
  const QString v = QCoreApplication::applicationVersion();
  return v.isEmpty() ? QStringLiteral(LUMO_VERSION) : v;
}

Credentials makeCredentials(const QString& serverUrl, const QString& username, const QString& password) {
  Credentials c;
  c.serverUrl = serverUrl;
  c.username = username;
  c.salt = createSalt();
  // The token must come from the salt stored above, since the server recomputes it from `s`. A
  // second `createSalt` call could return a later millisecond and break the pair.
  c.token = createToken(password, c.salt);
  c.clientName = kClientName;
  c.version = appVersion();
  c.format = QStringLiteral("json");
  return c;
}

QString albumListTypeName(AlbumListType type) {
  switch (type) {
    case AlbumListType::alphabeticalByName: return QStringLiteral("alphabeticalByName");
    case AlbumListType::starred: return QStringLiteral("starred");
  }
  return {};
}

// Percent-encoded output is plain ASCII, so the Latin-1 conversion loses nothing. "a&b" becomes
// "a%26b" and cannot start a new parameter.
QString encode(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString param(const QString& key, const QString& value) {
  return QLatin1Char('&') + key + QLatin1Char('=') + encode(value);
}

QString AlbumParams::toString() const {
  // Has no leading "&", so the caller puts one in front when this follows other parameters. An
  // unset year or genre is still sent, as an empty value such as "&genre=".
  return QStringLiteral("type=") + encode(albumListTypeName(type)) + QStringLiteral("&size=") +
         QString::number(size) + QStringLiteral("&offset=") + QString::number(offset) + param(QStringLiteral("fromYear"), fromYear.value_or(QString())) +
         param(QStringLiteral("toYear"), toYear.value_or(QString())) + param(QStringLiteral("genre"), genre.value_or(QString()));
}

QString SearchParams::toString() const {
  // Each `arg` fills the lowest marker left, so the chain must keep the order of the names. The
  // defaults end in "songCount=500&songOffset=0".
  return QStringLiteral("artistCount=%1&artistOffset=%2&albumCount=%3&albumOffset=%4&songCount=%5&songOffset=%6")
      .arg(artistCount)
      .arg(artistOffset)
      .arg(albumCount)
      .arg(albumOffset)
      .arg(songCount)
      .arg(songOffset);
}

QString requestUrl(const Credentials& c, const QString& method, const QString& extra, const QString& trailer) {
  // `extra` and `trailer` go in untouched: they must be encoded already and, unless empty, begin
  // with "&".
  return c.serverUrl + QStringLiteral("/rest/") + method + QStringLiteral(".view?u=") + encode(c.username) +
         param(QStringLiteral("t"), c.token) + param(QStringLiteral("s"), c.salt) +
         param(QStringLiteral("c"), c.clientName) + param(QStringLiteral("v"), c.version) + extra +
         param(QStringLiteral("f"), c.format) + trailer;
}

QString streamLink(const Credentials& c, const QString& id) {
  return c.serverUrl + QStringLiteral("/rest/stream.view?id=") + encode(id);
}

std::optional<QString> coverLink(const Credentials& c, const QString& id) {
  if (id.isEmpty()) return std::nullopt;
  return c.serverUrl + QStringLiteral("/rest/getCoverArt.view?id=") + encode(id) + QStringLiteral("&size=600");
}

// Takes the clock or the last salt plus one, whichever is larger: with 1000 handed out last, a
// clock at 1000 or set back to 990 gives 1001. When another thread stores a value first, the
// exchange fails, reloads `previous` and the loop tries again, so two threads cannot get the same
// salt.
QString freshSalt() {
  static std::atomic<qint64> last{0};
  qint64 previous = last.load();
  qint64 next = 0;
  do {
    next = std::max(QDateTime::currentMSecsSinceEpoch(), previous + 1);
  } while (!last.compare_exchange_weak(previous, next));
  return QString::number(next);
}

std::optional<QString> signLink(const Credentials& c, const QString& link) {
  const QString prefix = c.serverUrl + QStringLiteral("/rest/");
  if (c.serverUrl.isEmpty() || !link.startsWith(prefix)) return std::nullopt;
  const QString rest = link.mid(prefix.size());
  const qsizetype dot = rest.indexOf(QStringLiteral(".view?"));
  // Covers both a missing ".view?" (-1) and an empty method name (0).
  if (dot <= 0) return std::nullopt;
  const QString method = rest.left(dot);
  // A method is a plain name; anything else is not a link we made.
  for (QChar ch : method)
    if (!ch.isLetterOrNumber()) return std::nullopt;
  // Skips the six characters of ".view?". The query is encoded already and must not be encoded
  // again.
  const QString query = rest.mid(dot + 6);
  return requestUrl(c, method, query.isEmpty() ? QString() : QLatin1Char('&') + query);
}

bool isRestLink(const QString& link) {
  const QUrl url(link);
  if (!url.isValid() || url.host().isEmpty()) return false;
  static const QRegularExpression restPath(QStringLiteral("/rest/[A-Za-z0-9]+\\.view$"));
  return restPath.match(url.path()).hasMatch();
}

void setRequestTimeout(int ms) { timeoutMs() = ms; }

namespace {
// `searchAllSongs` compares against this before each page, so a change also affects a listing
// already running.
int& songPages() {
  static int pages = 2000;
  return pages;
}
}  // namespace
void setMaxSongPages(int pages) { songPages() = pages; }
int maxSongPages() { return songPages(); }
int requestTimeout() { return timeoutMs(); }

Transport::Transport(Credentials credentials)
    : credentials_(std::move(credentials)),
      network_(net::keptManager()) {}

Transport::~Transport() = default;

QCoro::Task<QJsonObject> Transport::get(QString method, QString extra, QString trailer) {
  // Shared with the callback, which fills it on a worker thread. The await below ends only after
  // that, and a failed fetch throws there, so an unfilled envelope is not returned.
  auto envelope = std::make_shared<QJsonObject>();
  auto fetching = fetch(std::move(method), std::move(extra), std::move(trailer),
                        [envelope](const QJsonObject& e) { *envelope = e; });
  co_await std::move(fetching);
  co_return *envelope;
}

QCoro::Task<> Transport::fetch(QString method, QString extra, QString trailer,
                               std::function<void(const QJsonObject&)> read) {
  // Tested once, before sending: `close` does not stop a request already on its way.
  if (closed_) throw ApiError(QStringLiteral("%1 not sent: the account was signed out").arg(method));
  const QString url = requestUrl(credentials_, method, extra, trailer);
  const QString where = withoutQuery(url);
  QNetworkRequest request{QUrl(url, QUrl::StrictMode)};
  // The query carries the token: a redirect may only keep it on its server.
  net::prepare(request);
  Log::d(QStringLiteral("GET %1").arg(where));

  // The coroutine resumes inside the reply's finished signal: delete it later,
  // never while Qt is still delivering that signal.
  const auto later = [](QNetworkReply* r) { r->deleteLater(); };
  std::unique_ptr<QNetworkReply, decltype(later)> reply(network_->get(request), later);
  QNetworkReply* raw = reply.get();
  net::Limits limits;
  limits.connectMs = timeoutMs();
  limits.idleMs = timeoutMs();
  limits.totalMs = kWholeAnswerMs;
  limits.maxBodyBytes = kMaxReplyBytes;
  // Declared after `reply`, so it is destroyed first, while the reply still exists.
  const net::ReplyGuard guard(raw, limits, net::Carries::credentials);
  co_await lumo::finished(raw);
  if (!guard.failure().isEmpty()) {
    // Cut off: a time-out, a body past the cap, a redirect elsewhere.
    Log::e(QStringLiteral("%1 failed: %2").arg(where, guard.failure()));
    throw ApiError(QStringLiteral("%1 failed: %2").arg(method, guard.failure()), guard.cause(*reply));
  }

  // A missing status converts to 0, meaning no HTTP answer came. A 404 also sets the reply's
  // error, but its status lets it pass the next test so that its body can still be decoded.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError && status == 0) {
    const QString why = reply->error() == QNetworkReply::OperationCanceledError
                            ? QStringLiteral("timed out")
                            : reply->errorString();
    Log::e(QStringLiteral("%1 failed: %2").arg(where, Log::redact(why)));
    throw ApiError(QStringLiteral("%1 failed: %2").arg(method, why), failure::causeOf(reply->error()));
  }
  const QByteArray body = reply->readAll();
  const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  const bool httpOk = status >= 200 && status < 300;
  if (reply->error() != QNetworkReply::NoError && httpOk) {
    // A body cut short or a connection broken mid-answer.
    Log::e(QStringLiteral("%1 failed: %2").arg(where, Log::redact(reply->errorString())));
    throw ApiError(QStringLiteral("%1 failed: %2").arg(method, reply->errorString()));
  }
  // Decoding and reading a big reply would hold the UI thread up: both run
  // on a worker, and only their outcome comes back.
  struct Outcome {
    std::optional<QString> decodeError;  // the reply is not a readable envelope
    std::exception_ptr failure;          // what `read` threw
  };
  // Captures by value and uses nothing of the transport, because it runs on another thread.
  auto work = [body, contentType, read = std::move(read)] {
    Outcome outcome;
    QJsonObject envelope;
    try {
      envelope = decodeReply(body, contentType);
    } catch (const ApiError& e) {
      outcome.decodeError = e.message();
      return outcome;
    }
    try {
      read(envelope);
    } catch (...) {
      // Kept as an exception pointer so that any type `read` throws reaches the caller unchanged
      // through the rethrow at the end.
      outcome.failure = std::current_exception();
    }
    return outcome;
  };
  auto decoding = QtConcurrent::run(std::move(work));
  const Outcome outcome = co_await std::move(decoding);
  if (outcome.decodeError) {
    // An error status is read like a success when it carries an envelope;
    // anything else (an HTML error page, an empty 500) fails here.
    const QString why =
        httpOk ? *outcome.decodeError : QStringLiteral("HTTP %1 (%2)").arg(status).arg(*outcome.decodeError);
    Log::e(QStringLiteral("%1 failed: %2").arg(where, why));
    if (httpOk) throw ApiError(QStringLiteral("%1 failed: %2").arg(method, why));
    // Only this failure carries the HTTP status as a number; a 2xx reply that does not decode has
    // none to blame.
    throw ApiError(QStringLiteral("%1 failed: %2").arg(method, why), failure::Cause::status, status);
  }
  if (outcome.failure) std::rethrow_exception(outcome.failure);
}

std::optional<QString> ServerClient::signLink(const QString& link) const {
  if (!password_) return subsonic::signLink(credentials(), link);
  // Works on a copy, so the transport's own salt and token stay as they are for its requests.
  // Without a password no new token can be made, and the stored pair signs the link.
  Credentials fresh = credentials();
  fresh.salt = freshSalt();
  fresh.token = createToken(*password_, fresh.salt);
  return subsonic::signLink(fresh, link);
}

QString ServerClient::toString() const {
  const Credentials& c = credentials();
  return QStringList{c.serverUrl, c.username, c.clientName, c.version}.join(QLatin1Char('~'));
}

}  // namespace subsonic
