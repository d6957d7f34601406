#pragma once

// Compact JSON text whose object keys keep the order they were written in.
// Encrypted and signed requests depend on it: QJsonObject sorts its keys,
// which would change the bytes the service checks. Non-ASCII characters
// are written as they are and "/" is not escaped.
//
//   OrderedObject comm{{"ct", 24}, {"cv", 0}};
//   OrderedObject doc{{"comm", QVariant::fromValue(comm)}, {"q", "周"}};
//   orderedJsonText(doc)  // {"comm":{"ct":24,"cv":0},"q":"周"}
//
// A value is any QVariant that QJsonValue::fromVariant takes (a QVariantMap
// inside is written sorted, as JSON maps are), or a nested OrderedObject.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <utility>

namespace music_api {

using OrderedObject = QList<std::pair<QString, QVariant>>;

QString orderedJsonText(const OrderedObject& object);

// A nested object as a value of an outer one.
inline QVariant nested(const OrderedObject& object) { return QVariant::fromValue(object); }

}  // namespace music_api

Q_DECLARE_METATYPE(music_api::OrderedObject)
