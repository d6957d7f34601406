/*
 * Turns the drives' JSON answers into links and throws SourceError when the expected string is
 * missing. The answer readers start from jsonObjectOf and walk down with Qt's getters, which yield
 * an empty or undefined value for an absent or wrongly typed step, so the last check covers the
 * whole path. pan123Address takes a link instead and decodes the address in its query.
 */
#include "playback/drive_links.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrl>
#include <QUrlQuery>

namespace play_sources {

QJsonObject jsonObjectOf(const QByteArray& text, const char* what) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  // A top-level array such as [1] parses without error, hence the second test.
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    throw SourceError(QStringLiteral("%1 is not a JSON object").arg(QLatin1String(what)));
  return doc.object();
}

QString baiduDownloadLink(const QByteArray& answer) {
  const QJsonArray list = jsonObjectOf(answer, "Baidu answer").value(QLatin1String("list")).toArray();
  // Tested for emptiness first, since first() requires an element.
  if (list.isEmpty() || !list.first().toObject().value(QLatin1String("dlink")).isString())
    throw SourceError(QStringLiteral("Baidu answer has no \"dlink\""));
  return list.first().toObject().value(QLatin1String("dlink")).toString();
}

QString pan123DownloadUrl(const QByteArray& answer) {
  const QJsonValue link = jsonObjectOf(answer, "123pan answer").value(QLatin1String("data")).toObject().value(
      QLatin1String("DownloadUrl"));
  if (!link.isString()) throw SourceError(QStringLiteral("123pan answer has no \"DownloadUrl\""));
  return link.toString();
}

QString pan123Address(const QString& link) {
  const QUrlQuery query(QUrl(link, QUrl::StrictMode));
  if (!query.hasQueryItem(QStringLiteral("params")))
    throw SourceError(QStringLiteral("123pan download link has no \"params\""));
  // Full decoding turns %2B, %2F and %3D back into the Base64 characters +, / and =.
  const QByteArray encoded = query.queryItemValue(QStringLiteral("params"), QUrl::FullyDecoded).toLatin1();
  // Either alphabet: the two differ in "+/" against "-_" only.
  for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
    // Without the abort flag Qt skips characters foreign to the alphabet, so the wrong alphabet
    // would return garbage instead of failing over to the next.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, alphabet | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) continue;
    const QUrl address(QString::fromUtf8(*decoded), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !address.host().isEmpty())
      return QString::fromUtf8(*decoded);
  }
  throw SourceError(QStringLiteral("123pan download link's \"params\" is no web address"));
}

QString quarkDownloadUrl(const QByteArray& answer) {
  const QJsonArray data = jsonObjectOf(answer, "Quark answer").value(QLatin1String("data")).toArray();
  if (data.isEmpty() || !data.first().toObject().value(QLatin1String("download_url")).isString())
    throw SourceError(QStringLiteral("Quark answer has no \"download_url\""));
  return data.first().toObject().value(QLatin1String("download_url")).toString();
}

}  // namespace play_sources
