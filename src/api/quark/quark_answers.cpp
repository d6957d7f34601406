#include "api/quark/quark_answers.h"

#include <QJsonValue>

namespace quark {

QJsonObject accountInfoOf(const QJsonObject& answer) {
  const QJsonValue data = answer.value(QLatin1String("data"));
  if (data.isNull() || data.isUndefined()) return QJsonObject();
  if (!data.isObject()) throw QuarkError(QStringLiteral("Quark account info has no \"data\" object"));
  return data.toObject();
}

QJsonArray listOf(const QJsonObject& answer, const QString& fid) {
  const QJsonValue list = answer.value(QLatin1String("data")).toObject().value(QLatin1String("list"));
  if (!list.isArray()) throw QuarkError(QStringLiteral("Quark listing of %1 has no \"data\" \"list\"").arg(fid));
  return list.toArray();
}

}  // namespace quark
