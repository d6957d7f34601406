#pragma once

// The answers of the Quark drive's web interface as the client reads them
// (quark_client.h): the account info and a folder page. Pure functions,
// any thread: whatever the service sent, the outcome is a value or a
// QuarkError, never a crash.

#include "foundation/failure.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace quark {

// An answer the client cannot use (cause `badAnswer` unless told).
class QuarkError : public failure::Error {
 public:
  explicit QuarkError(const QString& message, failure::Cause cause = failure::Cause::badAnswer)
      : failure::Error(cause, message) {}
};

// The account-info answer's "data": empty when it is null or absent (the
// cookie was not accepted); a "data" of another kind throws.
QJsonObject accountInfoOf(const QJsonObject& answer);

// The page's "data" "list" of the folder `fid`; without one a QuarkError.
QJsonArray listOf(const QJsonObject& answer, const QString& fid);

// The "download_url" of the first entry of a download answer's "data";
// without one a QuarkError.
QString downloadUrlOf(const QJsonObject& answer);

}  // namespace quark
