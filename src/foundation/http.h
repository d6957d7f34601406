#pragma once

// The shared HTTP client of the program.
//
//   Http::init();                                        // once, at start-up
//   Http::release();                                     // once, at the end of main
//   auto map  = co_await Http::get<QVariantMap>(url, {}, {{"id", 42}, {"q", "周 杰伦"}});
//   auto text = co_await Http::get<QString>(url, Http::Options{.headers = {{"Referer", ref}}});
//   auto echo = co_await Http::post<QVariantMap>(url, QVariantMap{{"name", "a"}});   // JSON body
//   co_await Http::post<QString>(url, Http::Form{{"user", "a"}, {"password", "b"}}); // form body
//   co_await Http::download(url, "/path/file.mp4");                                  // streamed, atomic
//
// Contract:
// - UI thread only. Requests are asynchronous (QCoro tasks) and may overlap.
// - Time-outs: 4 s to connect (until the request has gone out), then 3 s of
//   silence while waiting for or receiving the answer, and 60 s for the
//   whole answer (30 min for a download), however it trickles in; each can
//   be changed per request through `Options`. A body past `maxBodyBytes`
//   (16 MiB, 2 GiB for a download, unless told) is cut off as it arrives.
// - Redirects (foundation/reply_guard.h): a request that carries a
//   credential (a credential header, a body, a query value under a secret
//   name, or `logPathOnly`) follows a redirect only on its own origin; one to
//   another server fails with `HttpError` whose text says so. Other requests
//   follow redirects, never from https to http.
// - A status outside 200..299, a connection failure, a time-out, a body that
//   claims to be JSON but is not: the task throws `HttpError` with the text
//   "unknown exception" (`kind() == unknown`) and its cause (failure.h:
//   the status, a time-out, a host not found...) for the user; the details
//   go to the debug log only. Asking for a JSON map when the answer is a list (or text, or
//   the other way round) throws `HttpError` of kind `type` whose text names
//   the mismatch: that is the caller's mistake, not the network's.
// - A request still open when the program closes (foundation/closing.h) is
//   aborted and throws `HttpError::closed()` (kind `unknown`, text
//   "closed"); one made after that throws it at once.
// - What a request logs (URL, params, body, headers) has its secrets masked.
// - Setting `Accept-Encoding` by hand turns off Qt's own gzip decoding; the
//   body is then decoded here by its Content-Encoding (gzip, deflate, br),
//   and one that does not decode, or decodes past `maxBodyBytes` (16 MiB
//   unless told), fails like a bad answer.

#include "foundation/failure.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QVariant>

#include <QCoroTask>
#include <QFuture>

class QThread;

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Http {

class HttpError : public failure::Error {
 public:
  enum class Kind { unknown, type };
  HttpError(Kind kind, const QString& message)
      : failure::Error(kind == Kind::type ? failure::Cause::badAnswer : failure::Cause::unknown, message),
        kind_(kind) {}
  static HttpError unknown() { return HttpError(Kind::unknown, QStringLiteral("unknown exception")); }
  // The same text, with the cause the user is told (failure.h).
  static HttpError failed(failure::Cause cause) {
    HttpError e = unknown();
    e.setFailure(cause, std::nullopt);
    return e;
  }
  // A redirect the request's credentials may not follow, refused; `why`
  // names the server it pointed at.
  static HttpError redirectRefused(const QString& why) {
    HttpError e(Kind::unknown, why);
    e.setFailure(failure::Cause::redirectRefused, std::nullopt);
    return e;
  }
  // The request was still open when the program closed (foundation/closing.h).
  static HttpError closed() { return HttpError(Kind::unknown, QStringLiteral("closed")); }
  // The same failure for a server that answered with a status outside
  // 200..299: clients that read error bodies (an API's error code) find
  // the status and the body here.
  static HttpError answered(int status, QByteArray body) {
    HttpError e = unknown();
    e.setFailure(failure::Cause::status, status);
    e.body_ = std::move(body);
    return e;
  }
  Kind kind() const { return kind_; }
  QString message() const { return QString::fromStdString(what()); }
  const QByteArray& body() const { return body_; }

 private:
  Kind kind_;
  QByteArray body_;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Ordered name/value pairs: query parameters and form bodies keep the
// order they are written in. A list value repeats its name (a=1&a=2).
class Params {
 public:
  Params() = default;
  Params(std::initializer_list<std::pair<QString, QVariant>> items) {
    for (const auto& [k, v] : items) items_.append({k, v});
  }
  Params(const QVariantMap& map) {  // NOLINT: a map converts on purpose
    for (auto it = map.cbegin(); it != map.cend(); ++it) items_.append({it.key(), it.value()});
  }
  void add(const QString& name, const QVariant& value) { items_.append({name, value}); }
  bool isEmpty() const { return items_.isEmpty(); }
  const QList<QPair<QString, QVariant>>& items() const { return items_; }

  // "a=1&b=x%20y": every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded (UTF-8).
  QByteArray encoded() const;

 private:
  QList<QPair<QString, QVariant>> items_;
};

// A body sent as application/x-www-form-urlencoded.
class Form : public Params {
 public:
  using Params::Params;
};

struct Options {
  Headers headers;
  std::optional<int> connectTimeoutMs;  // default 4000
  std::optional<int> receiveTimeoutMs;  // default 3000; the longest silence allowed
  std::optional<int> totalTimeoutMs;    // default 60000 (a download: 30 min); the whole answer
  // A longer answer (announced or received) is cut off and fails like a
  // time-out. Default 16 MiB (a download: 2 GiB).
  std::optional<qint64> maxBodyBytes;
  // The log shows the method and the path only: for requests whose query or
  // body carries codes, tokens or secrets under names the masking does not
  // know ("code"), or which are all secret.
  bool logPathOnly = false;
};

// The request body of `post`: nothing, JSON (a map, a list or a JSON
// document), a form, text (sent as UTF-8) or raw bytes.
class Body {
 public:
  Body() = default;
  Body(const QVariantMap& json) : json_(QJsonDocument(QJsonObject::fromVariantMap(json))) {}  // NOLINT
  Body(const QVariantList& json) : json_(QJsonDocument(QJsonArray::fromVariantList(json))) {}  // NOLINT
  Body(const QJsonObject& json) : json_(QJsonDocument(json)) {}                                // NOLINT
  Body(const QJsonArray& json) : json_(QJsonDocument(json)) {}                                 // NOLINT
  Body(const Form& form) : form_(form) {}                                                      // NOLINT
  Body(const QString& text) : bytes_(text.toUtf8()), text_(true) {}                            // NOLINT
  Body(const char* text) : Body(QString::fromUtf8(text)) {}                                   // NOLINT
  Body(const QByteArray& bytes) : bytes_(bytes) {}                                             // NOLINT

  bool isEmpty() const { return !json_ && !form_ && !bytes_; }
  // The bytes sent and the content type they go with (empty: none).
  QByteArray bytes() const;
  QByteArray contentType() const;
  // What the debug log shows, secrets masked.
  QString describe() const;

 private:
  std::optional<QJsonDocument> json_;
  std::optional<Form> form_;
  std::optional<QByteArray> bytes_;
  bool text_ = false;
};

// Creates the shared client; a second call keeps the existing one.
void init();
// The shared client, created on first use.
QNetworkAccessManager& client();
bool isInitialised();
// Deletes the shared client and the kept managers no client holds
// (kept_managers.h), with their connection threads; the end of main calls it
// while the application object still stands. A thread of Qt delivers no
// events once the application object is gone, so a client left to the static
// destructors never deleted the connection objects of that thread. Deleting a
// manager stops its thread and drops the work still queued there (the
// clean-up of the last replies, the close of a kept-alive connection), so
// the threads first get a moment of the event loop to catch up.
void release();
// Qt loads its TLS backend (a plugin, OpenSSL and its defaults) inside the
// making of the first https request: 10 to 30 ms, a dropped frame or two on
// the UI thread. The first call starts that loading on a worker; https
// requests wait for it before they are made. Gives the thread that loaded it.
QFuture<QThread*> tlsLoaded();

namespace detail {
// The one request path of get and post: the raw answer, or HttpError(unknown).
struct Answer {
  QByteArray body;
  QByteArray contentType;
};
QCoro::Task<Answer> request(QByteArray method, QString url, Options options, Params params, Body body);

// Converts an answer to the type asked for; throws HttpError(type) on a mismatch.
template <typename T>
T convert(const Answer& answer);
template <> QVariant convert<QVariant>(const Answer& answer);
template <> QVariantMap convert<QVariantMap>(const Answer& answer);
template <> QVariantList convert<QVariantList>(const Answer& answer);
template <> QJsonDocument convert<QJsonDocument>(const Answer& answer);
template <> QJsonObject convert<QJsonObject>(const Answer& answer);
template <> QJsonArray convert<QJsonArray>(const Answer& answer);
template <> QString convert<QString>(const Answer& answer);
template <> QByteArray convert<QByteArray>(const Answer& answer);

void logTypeError(const HttpError& error);
}  // namespace detail

// The answer's body as T: QVariant (a JSON answer decoded as map or list,
// anything else as text), QVariantMap / QVariantList / QJsonDocument /
// QJsonObject / QJsonArray (JSON required), QString (the text, whatever it
// is), QByteArray (the raw bytes).
template <typename T = QVariant>
QCoro::Task<T> get(QString url, Options options = {}, Params params = {}) {
  auto request = detail::request("GET", std::move(url), std::move(options), std::move(params), Body{});
  const auto answer = co_await std::move(request);
  try {
    co_return detail::convert<T>(answer);
  } catch (const HttpError& e) {
    detail::logTypeError(e);
    throw;
  }
}

template <typename T = QVariant>
QCoro::Task<T> post(QString url, Body data = {}, Options options = {}) {
  auto request = detail::request("POST", std::move(url), std::move(options), Params{}, std::move(data));
  const auto answer = co_await std::move(request);
  try {
    co_return detail::convert<T>(answer);
  } catch (const HttpError& e) {
    detail::logTypeError(e);
    throw;
  }
}

// Streams the answer into `filePath` (through a temporary file that replaces
// the target only once everything arrived); on any failure the target is left
// as it was and HttpError(unknown) is thrown. Parent folders are created.
// `maxBodyBytes` caps the file; the receive time-out is the longest silence.
QCoro::Task<> download(QString url, QString filePath, Options options = {});

// What the debug log shows of request headers, secrets masked.
QString describeHeaders(const Headers& headers);
QString describeParams(const Params& params);

}  // namespace Http
