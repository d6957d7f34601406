#pragma once

// The answers of the Netease web host as the Netease pages read them
// (netease_service.h): an album's songs, a playlist's tracks, the album
// feeds' and the top lists' cards, the popular feed's cards from playlist
// tracks. Pure functions, any thread: whatever the host sent, the outcome
// is a value or a NeteaseError naming the request's path, never a crash.

#include "database/records.h"
#include "foundation/failure.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

namespace netease_service {

// An answer the service cannot use.
class NeteaseError : public failure::Error {
 public:
  explicit NeteaseError(const QString& message) : failure::Error(failure::Cause::badAnswer, message) {}
};

// The feed numbers of the cards (`NeteAlbum::type`): the index of the
// page's tab among the main window's tabs.
enum class Feed { popular = 1, toplist = 2, lightSide = 3, darkSide = 4 };

// The body of the answer to `path` as a JSON object.
QJsonObject answerObjectOf(const QByteArray& body, const QString& path);

// An album answer's "code" (a number, else NeteaseError).
qint64 albumCodeOf(const QJsonObject& answer, const QString& path);
// An album answer's "album" "songs", a playlist answer's "playlist" "tracks".
QJsonArray albumSongsOf(const QJsonObject& answer, const QString& path);
QJsonArray playlistTracksOf(const QJsonObject& answer, const QString& path);

// The cards of an album feed's "albums" (each needs a numeric "id", a
// "name", an "artists" list, a "picUrl" and a "company") and of the top
// lists' "list" (each an object), in the answer's order.
QList<NeteAlbum> albumCardsOf(const QJsonObject& answer, const QString& path, Feed feed);
QList<NeteAlbum> toplistCardsOf(const QJsonObject& answer, const QString& path);

// The popular feed's cards from a playlist's raw tracks: one per album not
// `taken` yet, which it then is.
void addPopularCards(const QJsonArray& rawTracks, QSet<qint64>& taken, QList<NeteAlbum>& cards);

}  // namespace netease_service
