/*
 * Passes every request through send(), which applies the host's saved token, waits for the guarded
 * reply, picks up a new token from it and returns only replies with an acceptable status. post()
 * calls it once; get() calls it once per redirect hop, so tokens, limits and status rules apply
 * afresh to each hop. The token store and the network manager last as long as the process and are
 * shared by all calls, while headers belong to one call.
 */
#include "api/online/api_http_client.h"

#include "foundation/log.h"
#include "foundation/origin.h"
#include "foundation/reply_finished.h"
#include "foundation/reply_guard.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace music_api {

namespace {

constexpr int kConnectTimeoutMs = 30'000;
constexpr int kReplyTimeoutMs = 60'000;

void removeHeader(Headers& headers, const QByteArray& name) {
  headers.removeIf([&](const auto& h) { return sameHeaderName(h.first, name); });
}

// 302 counts for every method, which is how post() gets one back; the other redirect statuses pass
// only for GET, by the later check in send().
bool isValidStatus(int status) { return (status >= 200 && status <= 299) || status == 302; }

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Drops a user name and password in the address as well as the query, so neither is logged.
QString withoutQuery(const QUrl& url) { return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString(); }

}  // namespace

void TokenInterceptor::onRequest(const QString& host, Headers& headers) const {
  // With no token saved yet, an Authorization header set by the caller goes out unchanged.
  if (tokens_.isEmpty()) return;
  removeHeader(headers, kHeader);
  if (const auto it = tokens_.constFind(host); it != tokens_.cend()) headers.append({kHeader, *it});
}

void TokenInterceptor::saveToken(const QString& host, const Headers& replyHeaders) {
  for (const auto& [name, value] : replyHeaders) {
    if (sameHeaderName(name, kHeader)) {
      // Qt joins repeated headers with ", "; the first value wins.
      tokens_.insert(host, value.split(',').first().trimmed());
      return;
    }
  }
}

ApiHttpClient& ApiHttpClient::instance() {
  static ApiHttpClient client;
  return client;
}

QCoro::Task<Reply> ApiHttpClient::get(QString url, Headers headers, Http::Params params) {
  QUrl target(url);
  if (!params.isEmpty()) {
    const QByteArray existing = target.query(QUrl::FullyEncoded).toUtf8();
    // New parameters follow the query already in the URL: "a=1" and "b=2" give "a=1&b=2". Strict
    // mode takes the text as already percent-encoded.
    target.setQuery(QString::fromLatin1((existing.isEmpty() ? QByteArray() : existing + '&') + params.encoded()),
                    QUrl::StrictMode);
  }
  for (int hop = 0;; ++hop) {
    auto sending = send("GET", target, headers, {}, {});
    Reply reply = co_await std::move(sending);
    if (!isRedirect(reply.status)) co_return reply;
    // hop counts the redirects already followed, so up to six requests are sent, and a redirect in
    // answer to the sixth fails.
    if (hop == kMaxRedirects) {
      Log::e(QStringLiteral("在线服务请求重定向过多：%1").arg(withoutQuery(target)));
      throw Http::HttpError::unknown();
    }
    const QUrl next = target.resolved(QUrl::fromEncoded(reply.headerValues("location").first()));
    // The check compares neighbouring hops and changes the list kept for the rest of the loop, so
    // returning to the first origin does not bring the dropped headers back. send() still adds a
    // token saved for the new host.
    if (!origin::keepsCredentials(target, next)) {
      // Credentials meant for one origin never follow a redirect to another.
      headers.removeIf([](const auto& h) { return origin::isCredentialHeader(QString::fromLatin1(h.first)); });
    }
    target = next;
  }
}

QCoro::Task<Reply> ApiHttpClient::post(QString url, Http::Body body, Headers headers) {
  // The body's own type is only the default: a Content-Type among the headers overrides it, and
  // the last one wins when repeated.
  QByteArray contentType = body.contentType();
  for (const auto& [name, value] : headers)
    if (sameHeaderName(name, "Content-Type")) contentType = value;
  auto sending = send("POST", QUrl(url), std::move(headers), body.bytes(), contentType);
  co_return co_await std::move(sending);
}

QCoro::Task<Reply> ApiHttpClient::send(QByteArray method, QUrl url, Headers headers, QByteArray body,
                                       QByteArray contentType) {
  static QNetworkAccessManager* manager = [] {
    auto* m = new QNetworkAccessManager();  // lives as long as the process, like this client
    // The manager must not follow redirects itself, or the credential check between hops in get()
    // would be bypassed.
    m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return m;
  }();
  tokens_.onRequest(url.host(), headers);
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  // setRawHeader replaces an earlier value, so a name given twice is sent with its last value
  // only.
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  if (!contentType.isEmpty()) request.setRawHeader("Content-Type", contentType);

  std::unique_ptr<QNetworkReply> reply(manager->sendCustomRequest(request, method, body));
  // Redirects come back as answers (the manager follows none), so only the
  // time and size limits of the guard act here.
  net::Limits limits;
  limits.connectMs = kConnectTimeoutMs;
  limits.totalMs = kReplyTimeoutMs;
  limits.maxBodyBytes = kMaxBodyBytes;
  // Created before the wait so its limits act while the reply arrives, and kept until afterwards
  // because failure() and cause() are read from it.
  const net::ReplyGuard guard(reply.get(), limits, net::Carries::credentials);
  co_await lumo::finished(reply.get());

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (!guard.failure().isEmpty() || status == 0 || reply->error() != QNetworkReply::NoError) {
    // Qt reports an error for a 404 even when its body arrived whole, so that case goes on to the
    // status check; a 200 with an error broke off and fails here.
    const bool cut = !guard.failure().isEmpty();
    // An error status with its body whole is judged by its status below.
    if (cut || status == 0 || isValidStatus(status)) {
      Log::e(QStringLiteral("在线服务请求失败：%1 %2（%3）")
                 .arg(QString::fromLatin1(method), withoutQuery(url), cut ? guard.failure() : reply->errorString()));
      throw Http::HttpError::failed(guard.cause(*reply));
    }
  }
  Reply result;
  result.status = status;
  for (const auto& [name, value] : reply->rawHeaderPairs()) {
    // Qt joins repeated Set-Cookie headers with line breaks.
    if (sameHeaderName(name, "set-cookie")) {
      for (const auto& one : value.split('\n')) result.headers.append({name, one});
    } else {
      result.headers.append({name, value});
    }
  }
  // Done before the status check, so a reply that is then rejected still updates its host's token.
  tokens_.saveToken(url.host(), result.headers);
  // A redirect is an answer only with a target: one to nowhere is an error.
  const bool target = !result.headerValues("location").isEmpty();
  // A 204 passes and a 302 needs a Location; a 307 with a Location passes for GET but fails for
  // POST.
  const bool valid = (isValidStatus(status) && (status != 302 || target)) ||
                     (method == "GET" && isRedirect(status) && target);
  if (!valid) {
    Log::e(QStringLiteral("在线服务回复状态 %1：%2 %3").arg(status).arg(QString::fromLatin1(method), withoutQuery(url)));
    throw Http::HttpError::answered(status, {});
  }
  result.data = replyData(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
  co_return result;
}

}  // namespace music_api
