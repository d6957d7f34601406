#pragma once

// The answers of an Alist server as the client reads them (alist_client.h):
// the login's code, message and token, and a folder listing's entries.
// Pure functions, any thread: whatever the server sent, the outcome is a
// value or an AlistError, never a crash.

#include "foundation/failure.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace alist {

// An answer the client cannot use (cause `badAnswer` unless told).
class AlistError : public failure::Error {
 public:
  explicit AlistError(const QString& message, failure::Cause cause = failure::Cause::badAnswer)
      : failure::Error(cause, message) {}
};

// The server's answer to a login: its code, its message, the token when the
// code is 200.
struct LoginAnswer {
  int code = 0;
  QString message;
  std::optional<QString> token;
};

// One entry of a listing, with the fields the drive reads.
struct Item {
  QJsonObject raw;  // the whole entry, for the track converter
  QString name;
  bool isDir = false;
  QString modified;
  QString sign;
};

// The login answer: "code" and "message", and with code 200 the "data"
// "token", which must then be a non-empty text (else AlistError).
LoginAnswer loginAnswerOf(const QJsonObject& answer);

// The entries of the listing of `path`, in the server's order; none for a
// null "content" (an empty folder). A "data" that is no object (the token
// was refused, the path does not exist) or a "content" that is no list
// throws AlistError with the server's message.
std::optional<QList<Item>> listingOf(const QJsonObject& answer, const QString& path);

}  // namespace alist
