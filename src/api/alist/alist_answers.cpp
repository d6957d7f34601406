/*
 * Turns the JSON of a login or a folder listing into plain values, with no state between calls.
 * Fields of the wrong type fall back to Qt's defaults, while the parts a caller cannot do without,
 * the token and the list of entries, are checked and throw AlistError.
 */
#include "api/alist/alist_answers.h"

#include <QJsonArray>
#include <QJsonValue>

namespace alist {

LoginAnswer loginAnswerOf(const QJsonObject& answer) {
  LoginAnswer out;
  out.code = answer.value(QLatin1String("code")).toInt();
  out.message = answer.value(QLatin1String("message")).toString();
  const QJsonValue token = answer.value(QLatin1String("data")).toObject().value(QLatin1String("token"));
  // Another code is returned rather than thrown, with the token unset, so the caller has to look
  // at it.
  if (out.code == 200) {
    if (!token.isString() || token.toString().isEmpty()) throw AlistError(QStringLiteral("Alist login answered no token"));
    out.token = token.toString();
  }
  return out;
}

std::optional<QList<Item>> listingOf(const QJsonObject& answer, const QString& path) {
  const QJsonValue data = answer.value(QLatin1String("data"));
  if (!data.isObject()) {
    const QString message = answer.value(QLatin1String("message")).toString();
    throw AlistError(QStringLiteral("Alist cannot list %1: %2 %3")
                         .arg(path)
                         .arg(answer.value(QLatin1String("code")).toInt())
                         .arg(message.isEmpty() ? QStringLiteral("no data") : message));
  }
  const QJsonValue content = data.toObject().value(QLatin1String("content"));
  // A missing "content" counts as null here. An empty array instead gives a list with no items.
  if (content.isNull() || content.isUndefined()) return std::nullopt;
  if (!content.isArray()) throw AlistError(QStringLiteral("Alist listing of %1 has no list of entries").arg(path));
  QList<Item> items;
  for (const QJsonValue& v : content.toArray()) {
    // An entry that is no object becomes an empty one and still adds an item, with an empty name.
    const QJsonObject o = v.toObject();
    Item item;
    item.raw = o;
    item.name = o.value(QLatin1String("name")).toString();
    item.isDir = o.value(QLatin1String("is_dir")).toBool();
    item.modified = o.value(QLatin1String("modified")).toString();
    item.sign = o.value(QLatin1String("sign")).toString();
    items.append(std::move(item));
  }
  return items;
}

}  // namespace alist
