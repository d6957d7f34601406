#include "api/pan123/pan123_answers.h"

#include <QJsonValue>

namespace pan123 {
namespace {

QString messageOf(const QJsonObject& answer) {
  const QString message = answer.value(QLatin1String("message")).toString();
  return message.isEmpty() ? QStringLiteral("code %1").arg(answer.value(QLatin1String("code")).toInteger())
                           : message;
}

}  // namespace

SignIn signInOf(const QJsonObject& answer) {
  const QJsonObject data = answer.value(QLatin1String("data")).toObject();
  const QJsonValue token = data.value(QLatin1String("token"));
  if (!token.isString() || token.toString().isEmpty())
    throw Pan123Error(QStringLiteral("123pan sign-in refused: %1").arg(messageOf(answer)), failure::Cause::wrongCredentials);
  SignIn out;
  out.token = token.toString();
  const QJsonValue expires = data.value(QLatin1String("refresh_token_expire_time"));
  if (expires.isDouble()) out.expires = QDateTime::fromSecsSinceEpoch(expires.toInteger()).toLocalTime();
  const QJsonValue refresh = answer.value(QLatin1String("refresh_token"));
  if (refresh.isString() && !refresh.toString().isEmpty()) out.refreshToken = refresh.toString();
  return out;
}

QJsonArray listOf(const QJsonObject& answer, qint64 parentFileId) {
  const QJsonValue entries = answer.value(QLatin1String("data")).toObject().value(QLatin1String("InfoList"));
  if (!entries.isArray())
    throw Pan123Error(QStringLiteral("123pan list of %1 failed: %2").arg(parentFileId).arg(messageOf(answer)));
  return entries.toArray();
}

}  // namespace pan123
