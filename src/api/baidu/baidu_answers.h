#pragma once

// The answers of the Baidu netdisk open API as the client reads them
// (baidu_client.h): the OAuth token answer, the service's refusal
// ("errno"), the user info and a folder list. Pure functions, any thread:
// whatever the service sent, the outcome is a value or a BaiduError,
// never a crash.

#include "foundation/failure.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace baidu {

// An answer the client cannot use, or the service's refusal ("errmsg").
class BaiduError : public failure::Error {
 public:
  explicit BaiduError(const QString& message, failure::Cause cause = failure::Cause::badAnswer)
      : failure::Error(cause, message) {}
};

// The token answer's fields; `expiresIn` in seconds, none when absent.
struct Token {
  QString accessToken;
  QString refreshToken;
  std::optional<qint64> expiresIn;
};

// The token answer's "access_token" and "refresh_token" (non-empty texts,
// else BaiduError) and "expires_in" when it is a positive number.
Token tokenOf(const QJsonObject& answer);

// Throws BaiduError with the answer's "errmsg" when its "errno" is there
// and not 0; `what` names the request ("user info", "list of /Music").
void requireSuccess(const QJsonObject& answer, const QString& what);

// The user-info answer, once it succeeded and names a "baidu_name".
QJsonObject userInfoOf(const QJsonObject& answer);

// The entries of the list answer for `dir`, once it succeeded and holds a "list".
QJsonArray listOf(const QJsonObject& answer, const QString& dir);

// The "dlink" of the first entry of a file-metas answer's "list" (asked
// with dlink=1); without one a BaiduError.
QString downloadLinkOf(const QJsonObject& answer);

}  // namespace baidu
