#include "api/online/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace music_api {

namespace {

QString valueText(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<OrderedObject>()) return orderedJsonText(value.value<OrderedObject>());
  // Qt writes a lone value only inside a container: write it in a one-item
  // array and take the brackets off.
  const QByteArray array = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

QString orderedJsonText(const OrderedObject& object) {
  QString text = QStringLiteral("{");
  for (qsizetype i = 0; i < object.size(); ++i) {
    if (i > 0) text += QLatin1Char(',');
    text += valueText(object[i].first) + QLatin1Char(':') + valueText(object[i].second);
  }
  return text + QLatin1Char('}');
}

}  // namespace music_api
