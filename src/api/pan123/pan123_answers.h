#pragma once

// The answers of 123pan's web interface as the client reads them
// (pan123_client.h): the sign-in's token and expiry, and a folder list's
// entries. Pure functions, any thread: whatever the service sent, the
// outcome is a value or a Pan123Error, never a crash.

#include "foundation/failure.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace pan123 {

// An answer the client cannot use (cause `badAnswer` unless told).
class Pan123Error : public failure::Error {
 public:
  explicit Pan123Error(const QString& message, failure::Cause cause = failure::Cause::badAnswer)
      : failure::Error(cause, message) {}
};

// What a sign-in answers: "data" "token", the instant "data"
// "refresh_token_expire_time" names (none when absent), and the top-level
// "refresh_token" (none when absent).
struct SignIn {
  QString token;
  std::optional<QDateTime> expires;
  std::optional<QString> refreshToken;
};

// The sign-in answer; without a non-empty "data" "token" a Pan123Error
// with the answer's message.
SignIn signInOf(const QJsonObject& answer);

// The list answer's "data" "InfoList" entries; without them a Pan123Error
// naming `parentFileId` and the answer's message.
QJsonArray listOf(const QJsonObject& answer, qint64 parentFileId);

// The "data" "DownloadUrl" of a download-info answer; without one a
// Pan123Error.
QString downloadUrlOf(const QJsonObject& answer);

// The real address inside a download link: its query value "params"
// decoded as Base64 (standard or URL-safe) and read as UTF-8. A link without
// "params", or one that does not decode to an http or https address, throws
// Pan123Error: no empty address is ever played.
QString realAddressOf(const QString& link);

}  // namespace pan123
