#pragma once

// The replies of Kugou as the client (kugou_client.h) and the lyric
// searches read them: a reply of status 200 as the client's answer, the
// lyric search's first candidate and the lyric download's content, a song
// search's songs and what a scrape takes from a song and its album. Pure
// functions, any thread: whatever the service sent, the outcome is a
// value, none, a ShapeError (answer_reading.h) or a KugouLyricError, never
// a crash.

#include "api/online/answer.h"
#include "api/online/answer_reading.h"
#include "api/online/reply.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace music_api {

class KugouLyricError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Logs why a lyric cannot be had and throws KugouLyricError with it.
[[noreturn]] void failKugouLyric(const QString& why);

// The answer every Kugou answer is copied from; the code-500 answer of an
// accepted status other than 200, {"code": status, "msg": body}; the one of
// a 200 body that cannot be read ("酷狗对象转换异常").
Answer kugouTemplateAnswer();
Answer kugouBadStatusAnswer(int status, const QVariant& body);
Answer kugouUnreadableAnswer();

// The answer of a reply of status 200: the service's JSON as data (an empty
// body reads as {}), the cookies of its Set-Cookie headers. None when a
// cookie does not parse or the body is no JSON.
std::optional<Answer> kugouAnswerOf200(const Reply& reply);

// The lyric search answer's first candidate: its "id" and "accesskey"
// texts. KugouLyricError (logged) without a candidate list, with an empty
// one, or for fields that are not texts.
struct KugouCandidate {
  QString id;
  QString accessKey;
};
KugouCandidate kugouFirstCandidate(const Answer& found);
// The lyric download answer's "content" text (KugouLyricError, logged, when
// it is not a text).
QString kugouLyricContent(const Answer& downloaded);

// A song search answer's songs ("data"."info"; ShapeError without them).
QVariantList kugouSongsOf(const Answer& answer);
// A song's "hash", none when it is not a text.
std::optional<QString> kugouHashOf(const QVariant& song);
// The scrape's reading of a song: its "hash" (ShapeError when missing or
// not a text) and its "album_id" ("" when absent, ShapeError when not a text).
QString kugouRequiredHashOf(const QVariant& song);
QString kugouAlbumIdOf(const QVariant& song);

// What a scrape takes from a found song and its album answer's "data"
// (ShapeError for a field of the wrong kind, or without the album's
// "publish_date").
struct KugouSongInfo {
  std::optional<QString> title;
  std::optional<QString> artist;
  std::optional<QString> album;
  QDateTime year;
  std::optional<QString> language;
  std::optional<QString> cover;
  std::optional<qint64> duration;
};
KugouSongInfo kugouSongInfoOf(const QVariant& song, const QVariant& album);

}  // namespace music_api
