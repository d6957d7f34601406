#pragma once

// The replies of QQ music as the client (qq_client.h) and the lyric
// searches and album matching read them: a reply as the client's answer
// (a JSON one, a text one, a lyric one), a search answer's songs, what a
// scrape takes from a song's detail, and what the album matching takes
// from an album answer. Pure functions, any thread: whatever the service
// sent, the outcome is a value, an AnswerError (the client's failed
// answer) or a ShapeError (answer_reading.h), never a crash.

#include "api/online/answer.h"
#include "api/online/answer_reading.h"
#include "api/online/reply.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace music_api {

// The answer every QQ answer is copied from; the failed answers of an
// accepted status other than 200 ("服务异常") and of a body that cannot be
// read ("QQ对象转换异常").
Answer qqTemplateAnswer();
Answer qqBadStatusAnswer();
Answer qqUnreadableAnswer();

// A reply of the unified endpoint: its JSON (an empty body reads as {}) as
// data, its cookies. Throws AnswerError for a status other than 200, a
// cookie that does not parse, a body that is no JSON.
Answer qqJsonAnswerOf(const Reply& reply);
// A reply read as text: data {"data": the text, or null for an empty body}.
// Throws AnswerError as above, the body aside.
Answer qqTextAnswerOf(const Reply& reply);
// The lyric download's text answer read (qq_lyric_reader.h): data {"lyric",
// "trans"}. Throws AnswerError (logged) when the reply cannot be read.
Answer qqLyricAnswerOf(const Answer& text, const std::function<QString(const QString&)>& decode);

// A search answer's songs ("req"."data"."body"."item_song"; ShapeError
// without them).
QVariantList qqSongsOf(const Answer& answer);

// A song's numeric id and mid.
struct QqSongKey {
  qint64 id = 0;
  QString mid;
};
// The lyric search's reading: ShapeError ("QQ 歌曲缺少 id 或 mid") unless
// the id is a whole number and the mid a text.
QqSongKey qqLyricKeyOf(const QVariant& song);
// The scrape's reading: ShapeError naming the field that is missing or of
// the wrong kind.
QqSongKey qqRequiredKeyOf(const QVariant& song);
// The id the scrape asks the detail of: 0 when absent; ShapeError when it
// is there and no whole number.
qint64 qqDetailIdOf(const QVariant& song);

// What a scrape takes from a song's detail answer ("songInfo"."data").
// ShapeError for a field of the wrong kind, a missing "time_public" or a
// missing singer, language or genre list.
struct QqSongDetail {
  std::optional<QString> title;
  QString artist;
  std::optional<QString> album;
  QDateTime year;
  QString language;
  QString genre;
  std::optional<qint64> albumId;
  std::optional<qint64> duration;
  std::optional<qint64> trackNumber;
};
QqSongDetail qqSongDetailOf(const Answer& detail);

// A found song's album name as the album matching compares it ("" when none).
QString qqSongAlbumNameOf(const QVariant& song);
// A found song's album mid (ShapeError without one).
QString qqAlbumMidOf(const QVariant& song);

// What the album matching takes from an album answer, and from the song
// that led to it (its "album"."id"). ShapeError without the album's name,
// the song's album id or the album's "publishDate".
struct QqAlbum {
  QString name;
  qint64 id = 0;
  std::optional<QString> genre;
  std::optional<QString> language;
  std::optional<QDateTime> year;  // none when "publishDate" is no date
  QVariantList songs;             // "albumSong"."data"."songList", read one by one below
};
QqAlbum qqAlbumOf(const Answer& answer, const QVariant& song);
// An album song's name (ShapeError without one) and its singers joined.
QString qqAlbumSongNameOf(const QVariant& albumSong);
QString qqAlbumSongArtistOf(const QVariant& albumSong);

}  // namespace music_api
