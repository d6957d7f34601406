#pragma once

// The one HTTP client of the online music service clients (Netease, Kugou,
// QQ). It differs from the program's `Http` in what the services need:
//
// - the reply comes back whole: status, headers and body (decoded JSON when
//   the content type says JSON, else text), because the clients judge
//   statuses and read Set-Cookie themselves;
// - valid statuses are 200..299 and 302 with a Location; any other final
//   status (a 301, 303, 307 or 308 without a Location too), a transport
//   failure, a body cut short or a time-out throws `Http::HttpError` (unknown);
// - 30 s to connect, 60 s for the whole reply (foundation/reply_guard.h);
//   bodies above 16 MiB fail;
// - GET follows at most 5 redirects; a hop to another origin drops every
//   credential header (origin::isCredentialHeader). POST follows none: a
//   302 comes back;
// - headers are per request: nothing one call sets rides on another, and
//   no cookie jar keeps what a reply sets;
// - `TokenInterceptor`: a reply's "Authorization" header is saved for its
//   host; once any token is saved, each request carries its host's token
//   or no "Authorization" at all.
//
// Bodies, keys and encrypted forms never reach the log: a failure logs the
// method, the URL without its query and the status only.
//
// UI thread only; one instance per process (`instance()`).

#include "api/online/reply.h"
#include "foundation/http.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <QCoroTask>

namespace music_api {

class TokenInterceptor {
 public:
  static constexpr const char* kHeader = "Authorization";
  void onRequest(const QString& host, Headers& headers) const;
  void saveToken(const QString& host, const Headers& replyHeaders);
  bool hasTokens() const { return !tokens_.isEmpty(); }

 private:
  QHash<QString, QByteArray> tokens_;
};

class ApiHttpClient {
 public:
  static ApiHttpClient& instance();

  QCoro::Task<Reply> get(QString url, Headers headers, Http::Params params = {});
  // A map or list body goes as JSON unless the headers ask for a form.
  QCoro::Task<Reply> post(QString url, Http::Body body, Headers headers);

  static constexpr int kMaxRedirects = 5;
  static constexpr qint64 kMaxBodyBytes = 16 * 1024 * 1024;

 private:
  ApiHttpClient() = default;
  QCoro::Task<Reply> send(QByteArray method, QUrl url, Headers headers, QByteArray body, QByteArray contentType);

  TokenInterceptor tokens_;
};

}  // namespace music_api
