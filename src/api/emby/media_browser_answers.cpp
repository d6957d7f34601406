/*
 * Reads parsed server answers without any network access or shared state. A body first becomes a
 * JSON object in `parseAnswer`; the sign-in and list readers then pick their fields from such an
 * object. The image links come from three small builders that each give a link or nothing, and
 * `coverLink` and `albumCoverLink` differ only in the order in which they try them.
 */
#include "api/emby/media_browser_answers.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace mediabrowser {
namespace {

// A field counts when it is there and not null.
bool present(const QJsonObject& item, QLatin1String key) {
  // `value` gives undefined for a missing key and null for an explicit JSON null, so both have to
  // be tested.
  const QJsonValue v = item.value(key);
  return !v.isUndefined() && !v.isNull();
}

// Accepts ids sent as text or as a number: "42" and 42 both give "42". Other kinds, a missing
// value included, give an empty text.
QString textOf(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toInteger());
  return {};
}

// This form and the backdrop one begin their query with "?&", `primaryItemForm` with a plain "?".
// The same id therefore yields two different link texts, which matters wherever links are
// compared.
QString primaryForm(const QString& base, const QString& id) {
  return base + QStringLiteral("/emby/Items/") + id + QStringLiteral("/Images/Primary?&maxHeight=512&maxWidth=512&quality=80");
}
QString primaryItemForm(const QString& base, const QString& id) {
  return base + QStringLiteral("/emby/Items/") + id + QStringLiteral("/Images/Primary?maxHeight=512&maxWidth=512&quality=80");
}
QString backdropForm(const QString& base, const QString& id) {
  return base + QStringLiteral("/emby/Items/") + id + QStringLiteral("/Images/Backdrop?&maxHeight=512&maxWidth=512&quality=80");
}

// Only the presence of the "Primary" tag counts; its value is not used. The link is built from the
// item's own "Id", whereas the next two builders use the id of another item named in the field.
std::optional<QString> primaryTagged(const QString& base, const QJsonObject& item) {
  const QJsonValue tags = item.value(QLatin1String("ImageTags"));
  if (!tags.isObject() || !present(tags.toObject(), QLatin1String("Primary"))) return std::nullopt;
  return primaryForm(base, textOf(item.value(QLatin1String("Id"))));
}
std::optional<QString> primaryItem(const QString& base, const QJsonObject& item) {
  if (!present(item, QLatin1String("PrimaryImageItemId"))) return std::nullopt;
  return primaryItemForm(base, textOf(item.value(QLatin1String("PrimaryImageItemId"))));
}
std::optional<QString> parentBackdrop(const QString& base, const QJsonObject& item) {
  if (!present(item, QLatin1String("ParentBackdropItemId"))) return std::nullopt;
  return backdropForm(base, textOf(item.value(QLatin1String("ParentBackdropItemId"))));
}

}  // namespace

// The body "[]" is valid JSON but gives the second error, while "{}" succeeds with an empty
// object; callers must therefore test `error`, not whether the object is empty.
ParsedAnswer parseAnswer(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError)
    return {{}, QStringLiteral("the answer is not JSON (%1)").arg(error.errorString())};
  if (!doc.isObject()) return {{}, QStringLiteral("the answer is not a JSON object")};
  return {doc.object(), {}};
}

Session sessionOf(const QJsonObject& answer) {
  const QJsonValue token = answer.value(QLatin1String("AccessToken"));
  // A missing "User" turns into an empty object, so the lookup of "Id" is then undefined and ends
  // in the second throw below.
  const QJsonValue userId = answer.value(QLatin1String("User")).toObject().value(QLatin1String("Id"));
  if (!token.isString() || token.toString().isEmpty())
    throw ApiError(QStringLiteral("the login answer has no \"AccessToken\""));
  if (!userId.isString() || userId.toString().isEmpty())
    throw ApiError(QStringLiteral("the login answer has no \"User\" → \"Id\""));
  return Session{token.toString(), userId.toString()};
}

// `why` must point to a string; it is written only when the result is empty. An "Items" of null
// counts as present but not a list.
std::optional<QJsonArray> itemsOf(const QJsonObject& answer, QString* why) {
  const QJsonValue list = answer.value(QLatin1String("Items"));
  if (list.isArray()) return list.toArray();
  *why = list.isUndefined() ? QStringLiteral("has no \"Items\"") : QStringLiteral("has \"Items\" that is not a list");
  return std::nullopt;
}

// An entry that is not an object still adds a `Library` with two empty texts, so the result is as
// long as the input.
QList<Library> librariesOf(const QJsonArray& items) {
  QList<Library> out;
  for (const QJsonValue& entry : items) {
    const QJsonObject o = entry.toObject();
    out.append(Library{textOf(o.value(QLatin1String("Id"))), o.value(QLatin1String("CollectionType")).toString()});
  }
  return out;
}

std::optional<QString> coverLink(const QString& base, const QJsonObject& item) {
  if (auto link = primaryTagged(base, item)) return link;
  if (auto link = primaryItem(base, item)) return link;
  return parentBackdrop(base, item);
}

// For an item with "Id" 5, a primary tag and "PrimaryImageItemId" 7, this links to the image of 7,
// while `coverLink` links to that of 5.
std::optional<QString> albumCoverLink(const QString& base, const QJsonObject& item) {
  if (auto link = primaryItem(base, item)) return link;
  if (auto link = parentBackdrop(base, item)) return link;
  return primaryTagged(base, item);
}

}  // namespace mediabrowser
