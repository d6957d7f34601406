/*
 * Checks the JSON answers of Baidu and hands on the part the caller needs, or throws BaiduError.
 * userInfoOf and listOf call requireSuccess first, so that the service's own message comes before
 * any complaint about a missing key; tokenOf and downloadLinkOf go straight to their keys.
 */
#include "api/baidu/baidu_answers.h"

#include <QJsonArray>
#include <QJsonValue>

namespace baidu {
namespace {

// Missing, null, non-text and empty values fail alike; the message names the key, never the value.
QString textOf(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString() || v.toString().isEmpty())
    throw BaiduError(QStringLiteral("Baidu token answer has no \"%1\"").arg(QLatin1String(key)));
  return v.toString();
}

}  // namespace

Token tokenOf(const QJsonObject& answer) {
  Token token;
  token.accessToken = textOf(answer, "access_token");
  token.refreshToken = textOf(answer, "refresh_token");
  // toInteger is checked: a number with a fraction or out of range reads as 0.
  const QJsonValue expires = answer.value(QLatin1String("expires_in"));
  // Zero, a negative number or text leaves expiresIn at Token's default.
  if (expires.isDouble() && expires.toDouble() > 0) token.expiresIn = expires.toInteger();
  return token;
}

// An "errno" other than 0 is the service's refusal, told in "errmsg".
void requireSuccess(const QJsonObject& answer, const QString& what) {
  const QJsonValue no = answer.value(QLatin1String("errno"));
  // No errno counts as success. The default of -1 makes a null or textual errno a refusal.
  if (!no.isUndefined() && no.toInteger(-1) != 0) {
    const QString message = answer.value(QLatin1String("errmsg")).toString();
    throw BaiduError(QStringLiteral("Baidu %1 failed: %2 (errno %3)")
                         .arg(what, message.isEmpty() ? QStringLiteral("no message") : message)
                         .arg(no.toInteger()));
  }
}

QJsonObject userInfoOf(const QJsonObject& answer) {
  requireSuccess(answer, QStringLiteral("user info"));
  // Only the type is checked; an empty name passes.
  if (!answer.value(QLatin1String("baidu_name")).isString())
    throw BaiduError(QStringLiteral("Baidu user info has no \"baidu_name\""));
  return answer;
}

// `dir` serves only the error texts. An empty list is a valid result.
QJsonArray listOf(const QJsonObject& answer, const QString& dir) {
  requireSuccess(answer, QStringLiteral("list of %1").arg(dir));
  const QJsonValue entries = answer.value(QLatin1String("list"));
  if (!entries.isArray()) throw BaiduError(QStringLiteral("Baidu list of %1 has no \"list\"").arg(dir));
  return entries.toArray();
}

QString downloadLinkOf(const QJsonObject& answer) {
  const QJsonArray list = answer.value(QLatin1String("list")).toArray();
  // Only the first entry is used. A missing list reads as an empty array and fails the same way.
  if (list.isEmpty() || !list.first().toObject().value(QLatin1String("dlink")).isString())
    throw BaiduError(QStringLiteral("Baidu answer has no \"dlink\""));
  return list.first().toObject().value(QLatin1String("dlink")).toString();
}

}  // namespace baidu
