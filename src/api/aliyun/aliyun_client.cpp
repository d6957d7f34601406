/*
 * Posts to the drive API with a bearer token and renews that token once when the server answers
 * 401. Both attempts pass their HTTP errors through rethrowMapped, which turns an error body the
 * API wrote into an exception of its own. A token has to be set through updateToken before the
 * first post.
 */
#include "api/aliyun/aliyun_client.h"

#include "foundation/address.h"
#include "foundation/http.h"

#include <exception>

namespace aliyun {
namespace {

Http::Options bearer(const QString& accessToken, bool withBody) {
  Http::Options options;
  options.headers = {{"Authorization", "Bearer " + accessToken.toUtf8()}};
  if (withBody) options.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  return options;
}

// The API's own error, when the answer carries one; else the HTTP error as it came.
[[noreturn]] void rethrowMapped(const Http::HttpError& error) {
  // Without a status there was no HTTP answer, so there is no body to read an API error from.
  if (!error.status()) throw error;
  const std::optional<ErrorAnswer> answer = errorAnswerOf(error.body());
  if (!answer) throw error;
  if (answer->code == QLatin1String("AlreadyExist.File")) throw FileAlreadyExistsException(answer->message);
  throw ApiException(answer->message);
}

}  // namespace

AliyunpanClient::AliyunpanClient(QString baseUrl, TokenChanged onTokenChanged, RefreshToken onRefreshToken)
    : baseUrl_(withoutTrailingSlash(std::move(baseUrl))),
      onTokenChanged_(std::move(onTokenChanged)),
      onRefreshToken_(std::move(onRefreshToken)) {}

// Also runs after a renewal, so the callback hears of each new token; it may be unset.
void AliyunpanClient::updateToken(Token token) {
  token_ = std::move(token);
  if (onTokenChanged_) onTokenChanged_(*token_);
}

QCoro::Task<QJsonObject> AliyunpanClient::post(QString path, std::optional<QByteArray> body) {
  if (!token_) throw AuthorizeException(QStringLiteral("unauthorized"));
  const QString url = baseUrl_ + path;
  const Http::Body sent = body ? Http::Body(*body) : Http::Body();
  // The error is kept for after the handler because C++ does not allow co_await inside a catch
  // block.
  std::optional<Http::HttpError> first;
  try {
    auto request = Http::post<QJsonObject>(url, sent, bearer(token_->accessToken, body.has_value()));
    co_return co_await std::move(request);
  } catch (const Http::HttpError& error) {
    first = error;
  }
  // A renewal needs all three: a 401, a refresh token and a callback to use it. Otherwise the
  // first error is reported.
  const bool mayRefresh = first->status() == 401 && token_->refreshToken && onRefreshToken_;
  if (!mayRefresh) rethrowMapped(*first);

  Token renewed;
  try {
    auto refreshing = onRefreshToken_(*token_->refreshToken);
    renewed = co_await std::move(refreshing);
  } catch (const Http::HttpError&) {
    throw;
  } catch (...) {
    // Anything but a transport failure: the 401 is the answer to report.
    rethrowMapped(*first);
  }
  // Stored before the retry, so the new token is kept even if the second request fails.
  updateToken(renewed);
  try {
    auto again = Http::post<QJsonObject>(url, sent, bearer(renewed.accessToken, body.has_value()));
    co_return co_await std::move(again);
  } catch (const Http::HttpError& error) {
    // A second 401 ends here too, so a rejected new token cannot cause a loop.
    rethrowMapped(error);
  }
}

}  // namespace aliyun
