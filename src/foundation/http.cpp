/*
 * Sends HTTP requests through one shared QNetworkAccessManager and turns the replies into typed
 * values, files or an HttpError. request() and download() follow the same order: check the
 * address, wait for TLS, build the request, put a ReplyGuard on the reply, suspend until it
 * finishes, then look for closing, failure and truncation before the result counts. request()
 * holds the body in memory for the convert specialisations; download() writes chunks as they
 * arrive and commits at the end. The manager and the count of requests waiting for TLS are shared
 * without locks, so callers stay on one thread, and release() comes last.
 */
#include "foundation/http.h"

#include "foundation/cache_file.h"
#include "foundation/closing.h"
#include "foundation/content_encoding.h"
#include "foundation/kept_managers.h"
#include "foundation/log.h"
#include "foundation/origin.h"
#include "foundation/reply_guard.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QThreadPool>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include "foundation/reply_finished.h"

#include <QCoroFuture>

#include <algorithm>
#include <memory>

namespace Http {
namespace {

constexpr int kConnectTimeoutMs = 4000;
constexpr int kReceiveTimeoutMs = 3000;
constexpr int kTotalTimeoutMs = 60'000;
constexpr int kDownloadTotalMs = 30 * 60'000;
// The qint64 on the first factor makes the whole product 64-bit; in int, 2 * 1024 * 1024 * 1024 =
// 2147483648 would overflow by one.
constexpr qint64 kMaxDownloadBytes = qint64(2) * 1024 * 1024 * 1024;
constexpr qsizetype kLoggedBodyChars = 2000;
// What the connection threads get to finish their queued work before their
// managers go at the end of main: a starved thread of a loaded machine
// catches up well within it.
constexpr int kSettleBeforeReleaseMs = 100;

// Returns the owning pointer by reference, so init() can fill it and release() can empty it. It is
// null before the first and after the second.
std::unique_ptr<QNetworkAccessManager>& shared() {
  static std::unique_ptr<QNetworkAccessManager> manager;
  return manager;
}

// A null or invalid value becomes empty text, so in a query the name stays with nothing after it:
// "a=".
QString valueText(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (!v.isValid() || v.isNull()) return {};
  return v.toString();
}

// A scalar becomes a list of one, so callers loop the same way over both. An empty list gives no
// values: encoded() then leaves the name out altogether, while describeParams() shows it as "[]".
QVariantList valuesOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList) return v.toList();
  return {v};
}

// Rebuilds the value recursively. A secret name replaces its whole value, nested maps and lists
// included, so nothing below it is visited. List elements have no name of their own and are masked
// only by the names inside them.
QJsonValue maskJson(const QJsonValue& value) {
  if (value.isObject()) {
    QJsonObject out;
    const QJsonObject in = value.toObject();
    for (auto it = in.begin(); it != in.end(); ++it)
      out.insert(it.key(), Log::isSecretName(it.key()) ? QJsonValue(QStringLiteral("***")) : maskJson(it.value()));
    return out;
  }
  if (value.isArray()) {
    QJsonArray out;
    for (const auto& v : value.toArray()) out.append(maskJson(v));
    return out;
  }
  return value;
}

QString shorten(QString text) {
  if (text.size() > kLoggedBodyChars) {
    // The length is taken before the cut so that the note tells the real size: 2500 characters
    // become the first 2000 followed by "... (2500 chars)".
    const qsizetype total = text.size();
    text.truncate(kLoggedBodyChars);
    text += QStringLiteral("... (%1 chars)").arg(total);
  }
  return text;
}

// The URL with its query values masked where their names are secret.
QString describeUrl(const QString& url) {
  const qsizetype q = url.indexOf(QLatin1Char('?'));
  if (q < 0) return Log::redact(url);
  QString head = url.left(q + 1);
  QString query = url.mid(q + 1);
  QString fragment;
  // The fragment is taken off before the split; otherwise it would count as part of the last value
  // and vanish with it when that value is masked. With "token" as a secret name,
  // "?x=1&token=abc#top" becomes "?x=1&token=***#top".
  if (const qsizetype hash = query.indexOf(QLatin1Char('#')); hash >= 0) {
    fragment = query.mid(hash);
    query.truncate(hash);
  }
  QStringList parts = query.split(QLatin1Char('&'));
  for (QString& part : parts) {
    const qsizetype eq = part.indexOf(QLatin1Char('='));
    // The name is decoded before the check, so a percent-encoded spelling of a secret name is
    // masked too. The part itself keeps its original encoding in the log.
    const QString name = QUrl::fromPercentEncoding((eq < 0 ? part : part.left(eq)).toUtf8());
    if (eq >= 0 && Log::isSecretName(name)) part = part.left(eq + 1) + QStringLiteral("***");
  }
  return Log::redact(head + parts.join(QLatin1Char('&')) + fragment);
}

// A substring test, so "application/problem+json" and "text/json; charset=utf-8" count as well as
// "application/json". An absent type is not JSON.
bool declaresJson(const QByteArray& contentType) { return contentType.toLower().contains("json"); }

// The limits of one request (foundation/reply_guard.h), from its options.
net::Limits limitsOf(const Options& options, int defaultTotalMs, qint64 defaultMaxBytes) {
  net::Limits limits;
  // value_or replaces only an option that was not set; an explicit 0 is passed on to the guard as
  // 0.
  limits.connectMs = options.connectTimeoutMs.value_or(kConnectTimeoutMs);
  limits.idleMs = options.receiveTimeoutMs.value_or(kReceiveTimeoutMs);
  limits.totalMs = options.totalTimeoutMs.value_or(defaultTotalMs);
  limits.maxBodyBytes = options.maxBodyBytes.value_or(defaultMaxBytes);
  return limits;
}

// Whether a request carries something of its server's alone: a credential
// header, a body, a query value under a secret name, or a caller's word that
// its address is secret. Such a request never follows a redirect elsewhere.
net::Carries carriesOf(const QUrl& target, const Options& options, const Body& body) {
  if (options.logPathOnly || !body.isEmpty()) return net::Carries::credentials;
  for (const auto& [name, value] : options.headers)
    if (origin::isCredentialHeader(QString::fromLatin1(name)) || Log::isSecretName(QString::fromLatin1(name)))
      return net::Carries::credentials;
  // The fully encoded query keeps an "&" inside a value as %26, so the split falls only between
  // real pairs: "q=a%26b" stays one part. The target already holds the caller's params, so their
  // names are judged here too.
  const QStringList parts = target.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts);
  for (const QString& part : parts)
    if (Log::isSecretName(QUrl::fromPercentEncoding(part.section(QLatin1Char('='), 0, 0).toUtf8())))
      return net::Carries::credentials;
  if (!target.userInfo().isEmpty()) return net::Carries::credentials;
  return net::Carries::nothing;
}

// The connection closed before the announced length arrived: Qt sometimes
// reports such a reply as a success. (A compressed body is counted after
// decoding, so only plain bodies are checked.)
bool cutShort(QNetworkReply* reply, qint64 bytes) {
  if (!reply->rawHeader("Content-Encoding").isEmpty()) return false;
  bool ok = false;
  // A missing or unreadable length leaves ok false, and the body then passes as complete. With
  // 1000 bytes announced, 600 received is cut short; receiving more than announced is not.
  const qint64 announced = reply->rawHeader("Content-Length").toLongLong(&ok);
  return ok && bytes < announced;
}

// Lets a unique_ptr own a reply without deleting it on the spot. The owner may go out of scope
// while the reply is still emitting a signal, and Qt asks for deleteLater() in that case.
struct ReplyDeleter {
  void operator()(QNetworkReply* r) const {
    if (r) r->deleteLater();
  }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QNetworkRequest makeRequest(const QUrl& url, const Options& options, const QByteArray& contentType) {
  QNetworkRequest req(url);
  bool hasType = false;
  for (const auto& [name, value] : options.headers) {
    req.setRawHeader(name, value);
    // A content type among the caller's headers wins over the one derived from the body, whatever
    // its letter case. An empty derived type, as for a GET without a body, sets no header.
    if (name.compare("content-type", Qt::CaseInsensitive) == 0) hasType = true;
  }
  if (!hasType && !contentType.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  // The guard's timers decide, and judges every redirect hop.
  net::prepare(req);
  return req;
}

// The failure text of a finished reply, or empty when it succeeded with a 2xx status.
QString failureOf(QNetworkReply* reply, const net::ReplyGuard& guard) {
  // The guard's verdict comes first: a reply it aborted carries just Qt's general "canceled"
  // error, which would hide the real reason.
  switch (guard.cut()) {
    case net::ReplyGuard::Cut::none: break;
    case net::ReplyGuard::Cut::connectTimeOut: return QStringLiteral("connect time-out");
    case net::ReplyGuard::Cut::idleTimeOut: return QStringLiteral("receive time-out");
    default: return guard.failure();
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // The status is read before error(), because Qt also reports statuses such as 404 as errors;
  // this way the log says "status 404 Not Found". A 3xx that ends up as the final answer is a
  // failure here too.
  if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
    return QStringLiteral("status %1 %2")
        .arg(status.toInt())
        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
  // A 2xx status can still come with an error, for instance when the connection broke after the
  // headers.
  if (reply->error() != QNetworkReply::NoError) return reply->errorString();
  if (!status.isValid()) return QStringLiteral("no HTTP status");
  return {};
}

QUrl targetUrl(const QString& url, const Params& params) {
  QString full = url;
  if (!params.isEmpty()) {
    const qsizetype hash = full.indexOf(QLatin1Char('#'));
    if (hash >= 0) full.truncate(hash);
    full += (full.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
            QString::fromLatin1(params.encoded());
  }
  return QUrl(full);
}

// Qt decodes a compressed answer by itself only while the request leaves
// "Accept-Encoding" alone; a request that names its own gets the raw body.
bool namesItsEncodings(const Headers& headers) {
  return std::any_of(headers.cbegin(), headers.cend(),
                     [](const auto& h) { return h.first.compare("accept-encoding", Qt::CaseInsensitive) == 0; });
}

// Only http and https go out; anything else (file:, a typo) fails like a bad host.
void requireWebAddress(const QUrl& target, const QString& url) {
  const QString scheme = target.scheme().toLower();
  if (target.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) return;
  Log::d(QStringLiteral("http: not a web address: %1").arg(describeUrl(url)));
  throw HttpError::failed(failure::Cause::badAddress);
}

// Gives texts such as "type error: the answer is a list, not a map"; `got` and `wanted` must be
// phrased to fit that sentence.
HttpError typeError(const QString& got, const QString& wanted) {
  return HttpError(HttpError::Kind::type,
                   QStringLiteral("type error: the answer is %1, not %2").arg(got, wanted));
}

// Decodes a JSON answer; `declaredOnly` leaves undeclared bodies as text.
std::optional<QJsonDocument> parseJson(const detail::Answer& a, bool required) {
  // An empty body is settled before parsing, whatever its content type: a type error when JSON is
  // required, otherwise no document. With `required` set the function either returns a document or
  // throws, which is why callers may dereference the result without checking it.
  if (a.body.trimmed().isEmpty()) {
    if (required) throw typeError(QStringLiteral("empty"), QStringLiteral("JSON"));
    return std::nullopt;
  }
  QJsonParseError err{};
  QJsonDocument doc = QJsonDocument::fromJson(a.body, &err);
  if (err.error == QJsonParseError::NoError) return doc;
  if (declaresJson(a.contentType)) {
    // The server said JSON and sent something else: a broken answer, not the caller's fault.
    Log::d(QStringLiteral("http: malformed JSON answer: %1 at %2").arg(err.errorString()).arg(err.offset));
    throw HttpError::failed(failure::Cause::badAnswer);
  }
  if (required) throw typeError(QStringLiteral("text"), QStringLiteral("JSON"));
  return std::nullopt;
}

QString shapeOf(const QJsonDocument& doc) {
  if (doc.isObject()) return QStringLiteral("a map");
  if (doc.isArray()) return QStringLiteral("a list");
  return QStringLiteral("a plain value");
}

}  // namespace

QByteArray Params::encoded() const {
  QByteArray out;
  for (const auto& [name, value] : items_) {
    for (const QVariant& v : valuesOf(value)) {
      // The separator depends on the output so far, not on the position in the list, so a first
      // item with an empty list leaves no leading "&". {a: [1, 2], b: "x y"} gives
      // "a=1&a=2&b=x%20y".
      if (!out.isEmpty()) out += '&';
      out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(valueText(v));
    }
  }
  return out;
}

QByteArray Body::bytes() const {
  // The constructors set at most one of the three members, so the order of the tests picks no
  // winner. It has to match contentType() and describe(), or the header and the log would speak of
  // another form than the one sent.
  if (json_) return json_->toJson(QJsonDocument::Compact);
  if (form_) return form_->encoded();
  if (bytes_) return *bytes_;
  return {};
}

QByteArray Body::contentType() const {
  if (json_) return "application/json; charset=utf-8";
  if (form_) return "application/x-www-form-urlencoded";
  // An empty text or byte array still counts as a body: it sends zero bytes with a content type,
  // and carriesOf() treats the request as carrying credentials.
  if (bytes_) return text_ ? "text/plain; charset=utf-8" : "application/octet-stream";
  return {};
}

QString Body::describe() const {
  if (json_) {
    // QJsonDocument has to be unwrapped into a value for maskJson() and wrapped again to be
    // printed. Masking keeps the outer shape, so a map stays a map and a list stays a list.
    const QJsonValue masked = maskJson(json_->isObject() ? QJsonValue(json_->object()) : QJsonValue(json_->array()));
    const QJsonDocument doc = masked.isObject() ? QJsonDocument(masked.toObject()) : QJsonDocument(masked.toArray());
    return shorten(Log::redact(QString::fromUtf8(doc.toJson(QJsonDocument::Compact))));
  }
  if (form_) return describeParams(*form_);
  if (bytes_) {
    if (text_) return shorten(Log::redact(QString::fromUtf8(*bytes_)));
    // Raw bytes have no names to mask by, so the log gets their count instead of their content.
    return QStringLiteral("<%1 bytes>").arg(bytes_->size());
  }
  return QStringLiteral("null");
}

QString describeParams(const Params& params) {
  if (params.isEmpty()) return QStringLiteral("null");
  QStringList parts;
  for (const auto& [name, value] : params.items()) {
    QStringList values;
    for (const QVariant& v : valuesOf(value)) values << valueText(v);
    // One secret name hides all its values behind a single "***", so not even their number shows.
    // Otherwise one value stands bare and several in brackets: "{id: 42, q: [a, b]}".
    const QString shown = Log::isSecretName(name) ? QStringLiteral("***")
                          : values.size() == 1     ? values.first()
                                                   : QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']');
    parts << name + QStringLiteral(": ") + shown;
  }
  return shorten(Log::redact(QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}')));
}

QString describeHeaders(const Headers& headers) {
  QStringList parts;
  for (const auto& [name, value] : headers) {
    const QString n = QString::fromLatin1(name);
    parts << n + QStringLiteral(": ") + (Log::isSecretName(n) ? QStringLiteral("***") : QString::fromLatin1(value));
  }
  return Log::redact(QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}'));
}

void init() {
  if (shared()) {
    Log::d("Http: already initialised, keeping the existing client");
    return;
  }
  shared() = std::make_unique<QNetworkAccessManager>();
}

QNetworkAccessManager& client() {
  // A call after release() would create a new manager that nothing releases in time, so no request
  // may start once the program is that far. The reference is valid until release().
  if (!shared()) init();
  return *shared();
}

bool isInitialised() { return shared() != nullptr; }

void release() {
  // With no manager alive there are no connection threads to wait for, and the program ends
  // without the delay.
  if (shared() || net::keepsManagers()) {
    QEventLoop settling;
    // The timer ends the nested event loop, so the wait lasts about kSettleBeforeReleaseMs while
    // events are still delivered.
    QTimer::singleShot(kSettleBeforeReleaseMs, &settling, &QEventLoop::quit);
    settling.exec();
  }
  net::releaseKeptManagers();
  shared().reset();
}

namespace {

// Requests waiting for the TLS backend to load.
int& waitingForTls() {
  // Raised and lowered by tlsReadyFor() around its wait and read by the closer in tlsLoaded(). It
  // is a plain int, so these must not run on different threads at once.
  static int waiting = 0;
  return waiting;
}

}  // namespace

QFuture<QThread*> tlsLoaded() {
  // The lambda runs once, on the first call; later calls return a copy of the same future, so the
  // backend loading is started a single time.
  static const QFuture<QThread*> loading = [] {
    // QPromise can only be moved, while the pool keeps its task in a copyable std::function; the
    // shared pointer bridges that and keeps the promise alive until the worker has finished it.
    auto promise = std::make_shared<QPromise<QThread*>>();
    promise->start();
    QThreadPool::globalInstance()->start([promise] {
      QSslSocket::supportsSsl();
      QSslConfiguration::defaultConfiguration();
      promise->addResult(QThread::currentThread());
      promise->finish();
    });
    // At the end the loading is waited for: its waiters resume once its
    // completion is delivered.
    lumo::addCloser("requests waiting for TLS", [future = promise->future()]() mutable {
      future.waitForFinished();
      // The loading being finished does not mean its waiters have resumed: each still needs its
      // continuation delivered. The result stays true until tlsReadyFor() has counted all of them
      // down.
      return waitingForTls() > 0;
    });
    return promise->future();
  }();
  return loading;
}

namespace {

QCoro::Task<> tlsReadyFor(const QUrl& target) {
  // The comparison can be exact because QUrl stores the scheme in lower case. Plain http never
  // waits for TLS.
  if (target.scheme() != QLatin1String("https")) co_return;
  QFuture<QThread*> tls = tlsLoaded();
  // Once the backend is loaded the task goes on without suspending and is not counted as waiting.
  if (tls.isFinished()) co_return;
  ++waitingForTls();
  co_await tls;
  --waitingForTls();
}

// A request the program's end aborted.
bool closedUnder(QNetworkReply* reply) {
  // Both conditions are needed: a reply that finished by itself during closing keeps its own
  // result, and an abort while the program runs on is an ordinary failure.
  return lumo::closing() && reply->error() == QNetworkReply::OperationCanceledError;
}

}  // namespace

namespace detail {

// The parameters are taken by value because the coroutine suspends: references to a caller's
// temporaries could dangle by the time it resumes.
QCoro::Task<Answer> request(QByteArray method, QString url, Options options, Params params, Body body) {
  const QString shownUrl = options.logPathOnly ? QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo |
                                                                      QUrl::RemoveFragment).toString()
                                               : describeUrl(url);
  QString line = QString::fromLatin1(method).toLower() + QStringLiteral(": url:") + shownUrl;
  if (!options.logPathOnly) {
    line += QStringLiteral("\n params:") + describeParams(params) + QStringLiteral(" data:") + body.describe();
    if (!options.headers.isEmpty()) line += QStringLiteral(" headers:") + describeHeaders(options.headers);
  }
  Log::d(line);

  const QUrl target = targetUrl(url, params);
  requireWebAddress(target, url);
  co_await tlsReadyFor(target);

  const QNetworkRequest req = makeRequest(target, options, body.contentType());
  // The body is sent only for methods other than GET. The reply is declared before the guard, so
  // the guard, which was given its raw pointer, is destroyed first.
  ReplyPtr reply(method == "GET" ? client().get(req) : client().sendCustomRequest(req, method, body.bytes()));
  const net::ReplyGuard guard(reply.get(), limitsOf(options, kTotalTimeoutMs, kMaxDecodedBytes),
                              carriesOf(target, options, body));
  co_await lumo::finished(reply.get());
  // Tested before failureOf(), which would report the abort at the program's end as a network
  // failure.
  if (closedUnder(reply.get())) {
    Log::d(QStringLiteral("http: %1 %2 closed: the program ends").arg(QString::fromLatin1(method), shownUrl));
    throw HttpError::closed();
  }

  if (const QString failure = failureOf(reply.get(), guard); !failure.isEmpty()) {
    Log::d(QStringLiteral("http: %1 %2 failed: %3").arg(QString::fromLatin1(method), shownUrl, failure));
    if (guard.cut() == net::ReplyGuard::Cut::redirectRefused) throw HttpError::redirectRefused(failure);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply the guard cut is reported by the guard's cause even if a status had already arrived:
    // a 500 whose body then stalls is a time-out, since its body is incomplete.
    if (guard.cut() == net::ReplyGuard::Cut::none && status.isValid())
      throw HttpError::answered(status.toInt(), reply->readAll());
    throw HttpError::failed(guard.cause(*reply));
  }
  QByteArray answer = reply->readAll();
  if (cutShort(reply.get(), answer.size())) {
    Log::d(QStringLiteral("http: %1 %2 failed: the body was cut short").arg(QString::fromLatin1(method), shownUrl));
    throw HttpError::failed(failure::Cause::badAnswer);
  }
  // Without a caller's own Accept-Encoding, Qt has already decoded the body, and a second decoding
  // would fail on it. The cap is applied again here because the guard saw the compressed size, and
  // a small body can expand far beyond it.
  if (namesItsEncodings(options.headers)) {
    auto decoded = decodeContent(answer, reply->rawHeader("Content-Encoding"),
                                 options.maxBodyBytes.value_or(kMaxDecodedBytes));
    if (!decoded) {
      Log::d(QStringLiteral("http: %1 %2 failed: the body cannot be decoded as \"%3\" within the size cap")
                 .arg(QString::fromLatin1(method), describeUrl(url), QString::fromLatin1(reply->rawHeader("Content-Encoding"))));
      throw HttpError::failed(failure::Cause::badAnswer);
    }
    answer = std::move(*decoded);
  }
  co_return Answer{answer, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
}

void logTypeError(const HttpError& error) { Log::d(QStringLiteral("http: %1").arg(error.message())); }

template <>
QVariant convert<QVariant>(const Answer& a) {
  // The declared type decides, not the look of the body: JSON sent as text/plain comes back as a
  // string. A body declared as JSON but empty gives an invalid QVariant, and a malformed one
  // throws from parseJson().
  if (!declaresJson(a.contentType)) return QString::fromUtf8(a.body);
  const auto doc = parseJson(a, false);
  if (!doc) return {};
  return doc->toVariant();
}

template <>
QJsonDocument convert<QJsonDocument>(const Answer& a) {
  return *parseJson(a, true);
}

template <>
QJsonObject convert<QJsonObject>(const Answer& a) {
  const QJsonDocument doc = *parseJson(a, true);
  if (!doc.isObject()) throw typeError(shapeOf(doc), QStringLiteral("a map"));
  return doc.object();
}

template <>
QJsonArray convert<QJsonArray>(const Answer& a) {
  const QJsonDocument doc = *parseJson(a, true);
  if (!doc.isArray()) throw typeError(shapeOf(doc), QStringLiteral("a list"));
  return doc.array();
}

template <>
QVariantMap convert<QVariantMap>(const Answer& a) {
  // Goes through the QJsonObject conversion, so a list or plain text fails with the same message
  // for both map types.
  return convert<QJsonObject>(a).toVariantMap();
}

template <>
QVariantList convert<QVariantList>(const Answer& a) {
  return convert<QJsonArray>(a).toVariantList();
}

template <>
QString convert<QString>(const Answer& a) {
  // Decoded as UTF-8 whatever charset the server names; bytes that are not valid UTF-8 become
  // replacement characters.
  return QString::fromUtf8(a.body);
}

template <>
QByteArray convert<QByteArray>(const Answer& a) {
  return a.body;
}

}  // namespace detail

QCoro::Task<> download(QString url, QString filePath, Options options) {
  Log::d(QStringLiteral("download: url:%1 to %2").arg(describeUrl(url), filePath));
  const QUrl target(url);
  requireWebAddress(target, url);
  // The result is not checked here: a folder that could not be made shows up as a failed open just
  // below, before any request is sent.
  QDir().mkpath(QFileInfo(filePath).absolutePath());
  // QSaveFile writes to a temporary file and discards it when destroyed without a commit, so an
  // exception on the way leaves the target untouched.
  auto file = std::make_unique<QSaveFile>(filePath);
  if (!file->open(QIODevice::WriteOnly)) {
    Log::d(QStringLiteral("download: cannot write %1: %2").arg(filePath, file->errorString()));
    throw HttpError::unknown();
  }

  co_await tlsReadyFor(target);
  ReplyPtr reply(client().get(makeRequest(target, options, {})));
  const net::ReplyGuard guard(reply.get(), limitsOf(options, kDownloadTotalMs, kMaxDownloadBytes),
                              carriesOf(target, options, Body{}));
  QString writeError;
  qint64 written = 0;
  QNetworkReply* raw = reply.get();
  QSaveFile* out = file.get();
  // Runs on every readyRead and once more after the end. It writes through references to locals of
  // this coroutine, so the connection must be gone before they are.
  auto drain = [raw, out, &writeError, &written] {
    // An error page is not written into the file.
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // After a write error nothing more is read. Without a status yet, toInt() gives 0 and the data
    // stays in the reply.
    if (!writeError.isEmpty() || status < 200 || status > 299) return;
    const QByteArray chunk = raw->readAll();
    // A partial write counts as a failure too. The abort finishes the reply, which ends the wait
    // below instead of downloading the rest for nothing.
    if (!chunk.isEmpty() && out->write(chunk) != chunk.size()) {
      writeError = out->errorString();
      raw->abort();
    }
    written += chunk.size();
  };
  QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);
  co_await lumo::finished(raw);
  // Picks up bytes that arrived with the end of the reply and had no readyRead handled for them;
  // without it the tail of the file could be missing.
  drain();
  QObject::disconnect(raw, &QNetworkReply::readyRead, nullptr, nullptr);

  if (closedUnder(raw)) {
    file->cancelWriting();
    Log::d(QStringLiteral("download: %1 closed: the program ends").arg(describeUrl(url)));
    throw HttpError::closed();
  }
  // The write error goes first because drain() answered it with abort(), and failureOf() would
  // then name the cancellation instead of the disk problem.
  QString failure = writeError.isEmpty() ? failureOf(raw, guard) : QStringLiteral("write failed: ") + writeError;
  if (failure.isEmpty() && cutShort(raw, written)) failure = QStringLiteral("the body was cut short");
  // The commit comes last, as it is the step that replaces the target: each check above must have
  // passed, or an incomplete file would take its place.
  if (failure.isEmpty() && !cache_file::commit(*file)) failure = QStringLiteral("commit failed: ") + file->errorString();
  if (!failure.isEmpty()) {
    file->cancelWriting();
    Log::d(QStringLiteral("download: %1 failed: %2").arg(describeUrl(url), failure));
    throw HttpError::unknown();
  }
}

}  // namespace Http
