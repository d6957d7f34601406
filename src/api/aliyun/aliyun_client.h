#pragma once

// The client of the Aliyun drive open API: sends the commands of
// aliyun_models.h with the OAuth bearer token and reads their answers.
//
//   aliyun::AliyunpanClient client(host, onTokenChanged, onRefreshToken);
//   client.setToken(token);
//   const aliyun::Drive drive = co_await client.send(aliyun::GetDrive{});
//
// Failures: no token held → AuthorizeException("unauthorized") and no
// request; an error answer with a JSON "code" → FileAlreadyExistsException
// ("AlreadyExist.File") or ApiException, each with the answer's "message";
// any other failure (transport, time-out, a plain-text error) → the
// Http::HttpError unchanged; a bad answer → aliyun::ModelError.
//
// A 401 with a refresh token held asks `onRefreshToken` once, takes the new
// token (telling `onTokenChanged` once) and sends the request once more; a
// second 401 is not retried. The owner decides how refreshes are shared.
//
// Nothing is logged here beyond the shared client's method and address
// lines (bodies go as bytes, never shown). UI thread only.

#include "api/aliyun/aliyun_models.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

namespace aliyun {

class AliyunpanClient {
 public:
  using TokenChanged = std::function<void(const Token&)>;
  using RefreshToken = std::function<QCoro::Task<Token>(QString refreshToken)>;

  // `baseUrl`: the open-API origin ("https://openapi.alipan.com").
  AliyunpanClient(QString baseUrl, TokenChanged onTokenChanged, RefreshToken onRefreshToken);

  const std::optional<Token>& token() const { return token_; }
  // Replaces the token; tells nobody.
  void setToken(Token token) { token_ = std::move(token); }
  // Replaces the token and tells `onTokenChanged`.
  void updateToken(Token token);

  template <typename Command>
  QCoro::Task<typename Command::Result> send(Command command) {
    auto posting = post(Command::path(), command.body());
    const QJsonObject answer = co_await std::move(posting);
    co_return Command::Result::fromJson(answer);
  }

  // The answer of one command as a JSON object.
  QCoro::Task<QJsonObject> post(QString path, std::optional<QByteArray> body);

 private:
  QString baseUrl_;
  TokenChanged onTokenChanged_;
  RefreshToken onRefreshToken_;
  std::optional<Token> token_;
};

}  // namespace aliyun
