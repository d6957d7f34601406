#pragma once

// The answers of an Emby or Jellyfin server as the clients read them
// (media_browser.h): the body as a JSON object, the sign-in's token and
// user, the "Items" list of a listing, the libraries, and the image links
// an item names. Pure functions, any thread: whatever the server sent,
// the outcome is a value or an ApiError, never a crash.

#include "foundation/failure.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace mediabrowser {

class ApiError : public failure::MessageError {
 public:
  using MessageError::MessageError;
};

// The answer of the authenticate request.
struct Session {
  QString accessToken;
  QString userId;
};

// A library of the user ("CollectionType" may be absent).
struct Library {
  QString id;
  QString collectionType;
};

// A body parsed: its JSON object, or why it is none ("the answer is not JSON
// (…)", "the answer is not a JSON object").
struct ParsedAnswer {
  QJsonObject object;
  QString error;  // empty: parsed
};
ParsedAnswer parseAnswer(const QByteArray& body);

// The sign-in answer's "AccessToken" and "User" → "Id", both non-empty
// texts; throws ApiError naming the one that is missing.
Session sessionOf(const QJsonObject& answer);

// The answer's "Items" list; none when it has none or it is no list, with
// `why` ("has no \"Items\"", "has \"Items\" that is not a list").
std::optional<QJsonArray> itemsOf(const QJsonObject& answer, QString* why);

// The libraries of a listing of the user's items: each entry's "Id" (a text
// or a number) and "CollectionType" ("" when absent).
QList<Library> librariesOf(const QJsonArray& items);

// The three image forms of an item (`getCoverLink`'s order); none without an image.
std::optional<QString> coverLink(const QString& base, const QJsonObject& item);
// The same forms tried PrimaryImageItemId, ParentBackdropItemId, ImageTags.Primary.
std::optional<QString> albumCoverLink(const QString& base, const QJsonObject& item);

}  // namespace mediabrowser
