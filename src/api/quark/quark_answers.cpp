/*
 * Picks the useful part out of Quark's JSON answers. Qt's conversions quietly turn a wrong kind
 * into an empty value, so each function tests the kind and throws where that would hide a bad
 * answer.
 */
#include "api/quark/quark_answers.h"

#include <QJsonArray>
#include <QJsonValue>

namespace quark {

QJsonObject accountInfoOf(const QJsonObject& answer) {
  const QJsonValue data = answer.value(QLatin1String("data"));
  if (data.isNull() || data.isUndefined()) return QJsonObject();
  if (!data.isObject()) throw QuarkError(QStringLiteral("Quark account info has no \"data\" object"));
  return data.toObject();
}

QJsonArray listOf(const QJsonObject& answer, const QString& fid) {
  // A missing "data" converts to an empty object, so the one array test below covers both levels.
  // An empty array passes as an empty folder.
  const QJsonValue list = answer.value(QLatin1String("data")).toObject().value(QLatin1String("list"));
  if (!list.isArray()) throw QuarkError(QStringLiteral("Quark listing of %1 has no \"data\" \"list\"").arg(fid));
  return list.toArray();
}

QString downloadUrlOf(const QJsonObject& answer) {
  const QJsonArray data = answer.value(QLatin1String("data")).toArray();
  // The empty test must come first, because first() may not be called on an empty array.
  if (data.isEmpty() || !data.first().toObject().value(QLatin1String("download_url")).isString())
    throw QuarkError(QStringLiteral("Quark answer has no \"download_url\""));
  return data.first().toObject().value(QLatin1String("download_url")).toString();
}

}  // namespace quark
