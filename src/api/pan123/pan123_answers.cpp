/*
 * Picks the part a caller needs out of the service's JSON answers and throws Pan123Error when it
 * is missing. Success is judged by that value being present with the right type; the answer's code
 * and message serve only as error text. realAddressOf() works on a link's text alone and sends no
 * request.
 */
#include "api/pan123/pan123_answers.h"

#include <QJsonValue>
#include <QUrl>
#include <QUrlQuery>

namespace pan123 {
namespace {

QString messageOf(const QJsonObject& answer) {
  // An absent or non-text message reads as empty and the code stands in: 401 gives "code 401", and
  // an answer with neither gives "code 0".
  const QString message = answer.value(QLatin1String("message")).toString();
  return message.isEmpty() ? QStringLiteral("code %1").arg(answer.value(QLatin1String("code")).toInteger())
                           : message;
}

}  // namespace

SignIn signInOf(const QJsonObject& answer) {
  // Missing or non-object data reads as an empty object, so such an answer ends in the token check
  // below.
  const QJsonObject data = answer.value(QLatin1String("data")).toObject();
  const QJsonValue token = data.value(QLatin1String("token"));
  if (!token.isString() || token.toString().isEmpty())
    throw Pan123Error(QStringLiteral("123pan sign-in refused: %1").arg(messageOf(answer)), failure::Cause::wrongCredentials);
  SignIn out;
  out.token = token.toString();
  const QJsonValue expires = data.value(QLatin1String("refresh_token_expire_time"));
  if (expires.isDouble()) out.expires = QDateTime::fromSecsSinceEpoch(expires.toInteger()).toLocalTime();
  // Read from the top level of the answer, unlike the token and its expiry, which sit inside data.
  const QJsonValue refresh = answer.value(QLatin1String("refresh_token"));
  if (refresh.isString() && !refresh.toString().isEmpty()) out.refreshToken = refresh.toString();
  return out;
}

QJsonArray listOf(const QJsonObject& answer, qint64 parentFileId) {
  const QJsonValue entries = answer.value(QLatin1String("data")).toObject().value(QLatin1String("InfoList"));
  // An empty array passes, so an empty folder is told apart from a failed request.
  if (!entries.isArray())
    throw Pan123Error(QStringLiteral("123pan list of %1 failed: %2").arg(parentFileId).arg(messageOf(answer)));
  return entries.toArray();
}

QString downloadUrlOf(const QJsonObject& answer) {
  const QJsonValue link = answer.value(QLatin1String("data")).toObject().value(QLatin1String("DownloadUrl"));
  if (!link.isString()) throw Pan123Error(QStringLiteral("123pan answer has no \"DownloadUrl\""));
  return link.toString();
}

QString realAddressOf(const QString& link) {
  const QUrlQuery query(QUrl(link, QUrl::StrictMode));
  if (!query.hasQueryItem(QStringLiteral("params")))
    throw Pan123Error(QStringLiteral("123pan download link has no \"params\""));
  // Full decoding turns %2B and %3D back into the "+" and "=" of base64.
  const QByteArray encoded = query.queryItemValue(QStringLiteral("params"), QUrl::FullyDecoded).toLatin1();
  // Either alphabet: the two differ in "+/" against "-_" only.
  for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
    // Aborting on errors makes the wrong alphabet fail instead of skipping characters, so the loop
    // can try the other.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, alphabet | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) continue;
    const QUrl address(QString::fromUtf8(*decoded), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // The URL is parsed only for this check; the decoded text is returned as it stands.
    if (address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !address.host().isEmpty())
      return QString::fromUtf8(*decoded);
  }
  throw Pan123Error(QStringLiteral("123pan download link's \"params\" is no web address"));
}

}  // namespace pan123
