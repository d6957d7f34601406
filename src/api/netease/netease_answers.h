#pragma once

// The replies of Netease cloud music as the client (netease_client.h) and
// the lyric searches read them: a reply as the client's answer, a lyric
// answer's texts, a search answer's songs. Pure functions, any thread:
// whatever the service sent, the outcome is a value, none with a reason,
// or a ShapeError (answer_reading.h), never a crash.

#include "api/online/answer.h"
#include "api/online/answer_reading.h"
#include "api/online/reply.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace music_api {

// The answer every Netease answer is copied from, and the code-502 answer
// of a failure, {"code": 502, "msg": why}.
Answer neteaseTemplateAnswer();
Answer neteaseFailureAnswer(const QString& why);

// The answer a reply makes: the code its JSON object's "code" (400 when
// outside 101..599), the data the object, the cookies its Set-Cookie
// headers. None, with the reason in `why`, when a cookie does not parse, the
// body is no JSON object, or it has no readable "code".
std::optional<Answer> neteaseAnswerOf(const Reply& reply, QString* why);

// A lyric answer's texts: the lyric at "lrc"."lyric" ("" when it has no
// text), its translation at "tlyric"."lyric" when that is a text.
struct NeteaseLyricTexts {
  QString lyric;
  std::optional<QString> translation;
};
NeteaseLyricTexts neteaseLyricOf(const Answer& answer);

// A search answer's songs ("result"."songs"; ShapeError without them).
QVariantList neteaseSongsOf(const Answer& answer);
// A song's id, none when it is no whole number.
std::optional<qint64> neteaseSongIdOf(const QVariant& song);

// What a scrape takes from a found song (ShapeError for a field of the
// wrong kind, or without an album's "publishTime"). The duration in seconds.
struct NeteaseSongInfo {
  std::optional<QString> title;
  QString artist;
  std::optional<QString> album;
  QDateTime year;
  std::optional<qint64> durationSeconds;
};
NeteaseSongInfo neteaseSongInfoOf(const QVariant& song);

}  // namespace music_api
