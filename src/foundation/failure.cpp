/*
 * Turns exceptions, Qt network errors and HTTP statuses into short translated texts for the user.
 * causeOf sorts an error or a finished reply into a Cause, and reason turns the Cause into words,
 * taking them from statusWords when a status is known. The exception overloads of reason end in
 * the Cause overload unless the error brings its own text, and cannotReach puts the service's name
 * before the result.
 */
#include "foundation/failure.h"

#include <QCoreApplication>

namespace failure {
namespace {

// A status the user can act on, as words; none for the rest.
QString statusWords(int status) {
  // Statuses listed together share one text. The range tests after the switch take the rest: 500
  // reads as a server error, 302 as a redirect, 418 as a plain refusal.
  switch (status) {
    case 400: return QCoreApplication::translate("Failure", "请求无效");
    case 401: return QCoreApplication::translate("Failure", "用户名或密码错误");
    case 403: return QCoreApplication::translate("Failure", "没有访问权限");
    case 404:
    case 410: return QCoreApplication::translate("Failure", "找不到该地址");
    case 405:
    case 501: return QCoreApplication::translate("Failure", "服务器不支持此请求");
    case 407: return QCoreApplication::translate("Failure", "代理需要登录");
    case 408:
    case 504: return QCoreApplication::translate("Failure", "服务器响应超时");
    case 413: return QCoreApplication::translate("Failure", "请求过大");
    case 429: return QCoreApplication::translate("Failure", "请求过于频繁，请稍后再试");
    case 502:
    case 503: return QCoreApplication::translate("Failure", "服务器暂时不可用");
    default: break;
  }
  if (status >= 500) return QCoreApplication::translate("Failure", "服务器出错");
  if (status >= 300 && status < 400) return QCoreApplication::translate("Failure", "服务器转到了别处");
  return QCoreApplication::translate("Failure", "服务器拒绝了请求");
}

}  // namespace

Cause causeOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError: return Cause::refused;
    case QNetworkReply::HostNotFoundError: return Cause::hostNotFound;
    case QNetworkReply::TimeoutError:
    // Qt reports a request's transfer timeout as a cancelled operation, so both codes mean timeout
    // here; a reply aborted by the program gives the same cause.
    case QNetworkReply::OperationCanceledError: return Cause::timeout;
    case QNetworkReply::SslHandshakeFailedError: return Cause::secureConnection;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return Cause::offline;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError: return Cause::badAddress;
    case QNetworkReply::ProtocolFailure: return Cause::badAnswer;
    // Errors Qt derives from an HTTP status, such as ContentNotFoundError, land here, and so does
    // NoError. The reply overload looks at the status first and so tells more.
    default: return Cause::unknown;
  }
}

Cause causeOf(const QNetworkReply& reply) {
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A reply can have status 200 and still fail, for example when the connection breaks in the
  // body; its network error then gives the cause.
  if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) return Cause::status;
  return causeOf(reply.error());
}

QString reason(Cause cause, std::optional<int> status) {
  switch (cause) {
    case Cause::status:
      if (status) return QStringLiteral("%1 (HTTP %2)").arg(statusWords(*status)).arg(*status);
      return QCoreApplication::translate("Failure", "服务器拒绝了请求");
    case Cause::offline: return QCoreApplication::translate("Failure", "网络不可用");
    case Cause::hostNotFound: return QCoreApplication::translate("Failure", "找不到服务器");
    case Cause::refused: return QCoreApplication::translate("Failure", "服务器拒绝连接");
    case Cause::timeout: return QCoreApplication::translate("Failure", "连接超时");
    case Cause::secureConnection: return QCoreApplication::translate("Failure", "安全连接失败");
    case Cause::wrongCredentials: return QCoreApplication::translate("Failure", "用户名或密码错误");
    case Cause::rejected: return QCoreApplication::translate("Failure", "服务器拒绝了请求");
    case Cause::badAnswer: return QCoreApplication::translate("Failure", "服务器的回答无法读取");
    case Cause::badAddress: return QCoreApplication::translate("Failure", "地址无效");
    case Cause::notLoggedIn: return QCoreApplication::translate("Failure", "未登录");
    case Cause::redirectRefused: return QCoreApplication::translate("Failure", "服务器把请求转给了另一个服务器，已拒绝");
    // With no default label, the compiler can warn when a new Cause has no text here.
    case Cause::unknown: break;
  }
  return QCoreApplication::translate("Failure", "意外错误");
}

QString reason(const std::exception& e) {
  if (const auto* known = dynamic_cast<const Error*>(&e)) {
    // The told text must come first: Error::told sets the cause to unknown, which would read as an
    // unexpected error.
    if (!known->toldReason().isEmpty()) return known->toldReason();
    return reason(known->cause(), known->status());
  }
  return reason(Cause::unknown);
}

QString reason(const std::exception_ptr& e) {
  try {
    // An exception_ptr can only be inspected by rethrowing it. Rethrowing a null one is undefined,
    // so it is skipped; null and types outside std::exception both get the unknown text.
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& error) {
    return reason(error);
  } catch (...) {
  }
  return reason(Cause::unknown);
}

QString cannotReach(const QString& service, const std::exception& e) {
  // Both values go into one arg call, so a "%2" inside the service name stays as it is instead of
  // being replaced by the reason.
  return QCoreApplication::translate("Failure", "无法连接 %1：%2").arg(service, reason(e));
}

QString cannotReach(const QString& service, const std::exception_ptr& e) {
  return QCoreApplication::translate("Failure", "无法连接 %1：%2").arg(service, reason(e));
}

}  // namespace failure
