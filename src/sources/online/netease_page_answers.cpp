/*
 * Turns answer bodies of the Netease web host into JSON objects, lists and cards. A body goes
 * through answerObjectOf first, and its object then goes to one of the readers. The album,
 * playlist and album-feed readers throw on a wrong shape, while the card readers for top lists and
 * popular tracks turn a missing text into an empty one. Nothing is kept between calls:
 * addPopularCards works on the caller's set and list.
 */
#include "sources/online/netease_page_answers.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace netease_service {
namespace {

// A missing key, a null and a value of another type all fail the check. An empty list passes, so
// callers must cope with zero entries.
QJsonArray requireArray(const QJsonObject& object, const char* name, const QString& where) {
  const QJsonValue value = object.value(QLatin1String(name));
  if (!value.isArray()) throw NeteaseError(QStringLiteral("The Netease answer of %1 has no \"%2\" list").arg(where, QLatin1String(name)));
  return value.toArray();
}

QJsonObject requireObject(const QJsonObject& object, const char* name, const QString& where) {
  const QJsonValue value = object.value(QLatin1String(name));
  if (!value.isObject()) throw NeteaseError(QStringLiteral("The Netease answer of %1 has no \"%2\"").arg(where, QLatin1String(name)));
  return value.toObject();
}

// Two people "A" and "B" give "A/B"; an entry without a name still adds its empty piece, and an
// empty list gives an empty text.
QString joinedNames(const QJsonArray& people) {
  QStringList names;
  for (const QJsonValue& p : people) names.append(p.toObject().value(QLatin1String("name")).toString());
  return names.join(QLatin1Char('/'));
}

}  // namespace

QJsonObject answerObjectOf(const QByteArray& body, const QString& path) {
  // Bytes that do not parse give a null document, so broken JSON ends in the same error as a
  // top-level list.
  const QJsonDocument document = QJsonDocument::fromJson(body);
  if (!document.isObject())
    throw NeteaseError(QStringLiteral("The Netease answer of %1 is not a JSON object").arg(path));
  return document.object();
}

// getNeteAlbums reads the code before it looks for songs, so an answer with another code may lack
// "album" without throwing.
qint64 albumCodeOf(const QJsonObject& answer, const QString& path) {
  const QJsonValue code = answer.value(QLatin1String("code"));
  if (!code.isDouble()) throw NeteaseError(QStringLiteral("The Netease answer of %1 has no numeric \"code\"").arg(path));
  return code.toInteger();
}

QJsonArray albumSongsOf(const QJsonObject& answer, const QString& path) {
  return requireArray(requireObject(answer, "album", path), "songs", path);
}

QJsonArray playlistTracksOf(const QJsonObject& answer, const QString& path) {
  return requireArray(requireObject(answer, "playlist", path), "tracks", path);
}

QList<NeteAlbum> albumCardsOf(const QJsonObject& answer, const QString& path, Feed feed) {
  const QJsonArray albums = requireArray(answer, "albums", path);
  QList<NeteAlbum> cards;
  for (qsizetype i = 0; i < albums.size(); ++i) {
    // An entry that is no object reads as an empty one and fails the check below. One bad entry
    // rejects the whole answer, never leaving a partial list.
    const QJsonObject a = albums.at(i).toObject();
    const QJsonValue id = a.value(QLatin1String("id"));
    const QJsonValue name = a.value(QLatin1String("name"));
    const QJsonValue artists = a.value(QLatin1String("artists"));
    const QJsonValue picUrl = a.value(QLatin1String("picUrl"));
    const QJsonValue company = a.value(QLatin1String("company"));
    if (!id.isDouble() || !name.isString() || !artists.isArray() || !picUrl.isString() || !company.isString())
      throw NeteaseError(QStringLiteral("Album %1 of the Netease answer of %2 lacks a required field").arg(i).arg(path));
    cards.append(NeteAlbum{id.toInteger(), int(feed), int(i), joinedNames(artists.toArray()), name.toString(),
                           picUrl.toString(), company.toString()});
  }
  return cards;
}

QList<NeteAlbum> toplistCardsOf(const QJsonObject& answer, const QString& path) {
  const QJsonArray list = requireArray(answer, "list", path);
  QList<NeteAlbum> fetched;
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (!list.at(i).isObject()) throw NeteaseError(QStringLiteral("Entry %1 of the Netease top lists is not an object").arg(i));
    const QJsonObject e = list.at(i).toObject();
    auto text = [&e](const char* name) { return e.value(QLatin1String(name)).toString(); };
    // The slots are filled by position: the update frequency goes where an album card has its
    // artists, the description where it has its company.
    fetched.append(NeteAlbum{e.value(QLatin1String("id")).toInteger(0), int(Feed::toplist), int(i),
                             text("updateFrequency"), text("name"), text("coverImgUrl"), text("description")});
  }
  return fetched;
}

void addPopularCards(const QJsonArray& rawTracks, QSet<qint64>& taken, QList<NeteAlbum>& cards) {
  for (qsizetype j = 0; j < rawTracks.size(); ++j) {
    const QJsonObject track = rawTracks.at(j).toObject();
    const QJsonObject al = track.value(QLatin1String("al")).toObject();
    const qint64 albumId = al.value(QLatin1String("id")).toInteger();
    // Tracks 0, 1 and 2 of albums 7, 7 and 9 give two cards, at positions 0 and 2: the first track
    // of an album wins and positions keep their gaps.
    if (taken.contains(albumId)) continue;
    taken.insert(albumId);
    cards.append(NeteAlbum{albumId, int(Feed::popular), int(j), joinedNames(track.value(QLatin1String("ar")).toArray()),
                           al.value(QLatin1String("name")).toString(), al.value(QLatin1String("picUrl")).toString(),
                           track.value(QLatin1String("name")).toString()});
  }
}

}  // namespace netease_service
