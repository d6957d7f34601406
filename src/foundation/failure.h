#pragma once

// One way to tell a failure.
//
// A failure the user reads names what failed and why, in the interface's
// language: "无法连接 WebDAV：用户名或密码错误 (HTTP 401)", "Cannot reach
// WebDAV: wrong user name or password (HTTP 401)". The technical detail (the
// address, the server's own words, Qt's error text) goes to the log only.
//
// Errors that know their cause derive from `failure::Error` (the HTTP
// client's `HttpError`, the drive clients' errors); `reason` reads the cause
// of any exception, and says only "意外错误" of one that knows none.
//
//   catch (const std::exception& e) {
//     Log::e(QStringLiteral("WebDAV browse failed: %1").arg(e.what()));
//     show(failure::cannotReach(QStringLiteral("WebDAV"), e));
//   }
//
// The texts are read in the interface's language at the time of the call.

#include <QNetworkReply>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace failure {

enum class Cause {
  unknown,           // nothing more is known
  offline,           // no network, or none that reaches the host
  hostNotFound,      // the name does not resolve
  refused,           // nothing listens there (connection refused, closed)
  timeout,           // no answer within the time limit
  secureConnection,  // TLS failed
  status,            // the server answered with a status outside 200..299
  wrongCredentials,  // the service refused the account (its own code, not a status)
  rejected,          // the service refused the request (its own code, not a status)
  badAnswer,         // the answer cannot be read: broken, too long, not the expected shape
  badAddress,        // not an http or https address
  notLoggedIn,       // no account is logged in
  redirectRefused,   // sent on to another server with the account's credentials: not followed
};

class Error : public std::runtime_error {
 public:
  // `detail`: the technical text (what() gives it, for the log).
  Error(Cause cause, const QString& detail, std::optional<int> status = std::nullopt)
      : std::runtime_error(detail.toStdString()), cause_(cause), status_(status) {}
  Cause cause() const { return cause_; }
  // The HTTP status of the answer; none when no answer came.
  std::optional<int> status() const { return status_; }
  // A reason already in the interface's language, told instead of the
  // cause's ("Cookie 无效…"): for what only the caller can put in words.
  static Error told(const QString& reason, const QString& detail) {
    Error e(Cause::unknown, detail);
    e.told_ = reason;
    return e;
  }
  const QString& toldReason() const { return told_; }

 protected:
  void setFailure(Cause cause, std::optional<int> status) {
    cause_ = cause;
    status_ = status;
  }

 private:
  Cause cause_;
  std::optional<int> status_;
  QString told_;
};

// An Error that also keeps its detail as text (message()): the base of the
// clients' own errors, which callers tell apart by type.
class MessageError : public Error {
 public:
  explicit MessageError(const QString& message, Cause cause = Cause::badAnswer,
                        std::optional<int> status = std::nullopt)
      : Error(cause, message, status), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The cause of a network reply's error; `unknown` for errors not listed.
Cause causeOf(QNetworkReply::NetworkError error);
// The cause of a finished reply: its status when it has one outside
// 200..299, else its network error.
Cause causeOf(const QNetworkReply& reply);

// Why, in the interface's language: "用户名或密码错误 (HTTP 401)", "连接超时".
QString reason(Cause cause, std::optional<int> status = std::nullopt);
QString reason(const std::exception& e);
QString reason(const std::exception_ptr& e);

// "无法连接 <service>：<reason>".
QString cannotReach(const QString& service, const std::exception& e);
QString cannotReach(const QString& service, const std::exception_ptr& e);

}  // namespace failure
