/*
 * Turns the raw replies of QQ music into answers, and those answers into the few values that
 * searches, scrapes and album matching need. A reply first has its status and cookies checked,
 * then its body is read as JSON or as text and placed in a copy of the template answer. A lyric
 * takes one step more: the text answer is the input of qqLyricAnswerOf. The remaining functions
 * follow key paths into an answer's data or into one song, and the helper chosen for a field
 * decides whether its absence is an error.
 */
#include "api/qq/qq_answers.h"

#include "api/qq/qq_lyric_reader.h"
#include "foundation/log.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariantMap>

namespace music_api {
namespace {

// The base of success and failure alike: a 500 answer with a generic body. The template overrides
// the code with 200, and the readers below put their own data in place of the body.
Answer withMsg(const QString& msg) {
  return {500, MusicSite::QQ, QVariantMap{{"code", 500}, {"msg", "server error"}}, msg, {}};
}

// A reply's data may already be parsed JSON. It is written back as compact JSON here, because
// toString on a map or list would give an empty text.
QString textOf(const QVariant& data) {
  if (data.typeId() == QMetaType::QVariantMap || data.typeId() == QMetaType::QVariantList)
    return QString::fromUtf8(QJsonDocument::fromVariant(data).toJson(QJsonDocument::Compact));
  return data.toString();
}

// The cookies of an accepted reply of status 200.
QList<QNetworkCookie> acceptedCookies(const Reply& reply) {
  // The status is tested before the cookies, so a reply that fails both is reported as a bad
  // status.
  if (reply.status != 200) throw AnswerError(qqBadStatusAnswer());
  const auto cookies = cookiesOf(reply);
  if (!cookies) throw AnswerError(qqUnreadableAnswer());
  return *cookies;
}

}  // namespace

Answer qqTemplateAnswer() { return withMsg(QCoreApplication::translate("Online", "操作成功")).copy({.code = 200}); }
Answer qqBadStatusAnswer() { return withMsg(QCoreApplication::translate("Online", "服务异常")); }
Answer qqUnreadableAnswer() { return withMsg(QCoreApplication::translate("Online", "QQ对象转换异常")); }

Answer qqJsonAnswerOf(const Reply& reply) {
  const QList<QNetworkCookie> cookies = acceptedCookies(reply);
  QVariant payload = reply.data;
  // Data that is already a map or list is taken as it is; anything else is parsed as text. Null
  // becomes "{}" and so an empty map, where parsing an empty text would fail.
  if (payload.typeId() != QMetaType::QVariantMap && payload.typeId() != QMetaType::QVariantList) {
    const QString text = payload.isNull() ? QStringLiteral("{}") : payload.toString();
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) throw AnswerError(qqUnreadableAnswer());
    payload = doc.toVariant();
  }
  return qqTemplateAnswer().copy({.code = 200, .cookie = cookies, .data = payload});
}

Answer qqTextAnswerOf(const Reply& reply) {
  const QList<QNetworkCookie> cookies = acceptedCookies(reply);
  // Null is kept apart because textOf would turn it into an empty text, and the caller could no
  // longer tell the two cases apart.
  const QVariant data = reply.data.isNull() ? QVariant() : QVariant(textOf(reply.data));
  return qqTemplateAnswer().copy({.code = 200, .cookie = cookies, .data = QVariantMap{{"data", data}}});
}

// Expects an answer made by qqTextAnswerOf, with the text under "data". A null text reaches the
// reader as an empty document, which has no root and therefore ends as unreadable.
Answer qqLyricAnswerOf(const Answer& text, const std::function<QString(const QString&)>& decode) {
  const QqLyricReading reading = readQqLyric(text.data.toMap().value("data").toString(), decode);
  if (!reading.ok()) {
    Log::e(QStringLiteral("QQ 歌词无法读取：%1").arg(reading.error));
    throw AnswerError(qqUnreadableAnswer());
  }
  return text.copy({.data = QVariantMap{{"lyric", reading.lyric}, {"trans", reading.trans}}});
}

QVariantList qqSongsOf(const Answer& answer) { return songsOf(answer, {"req", "data", "body", "item_song"}); }

// One message covers both fields. The mid's type is tested before toString, which would otherwise
// accept a number; an empty text passes.
QqSongKey qqLyricKeyOf(const QVariant& song) {
  const auto id = integerOf(at(song, {"id"}));
  const QVariant mid = at(song, {"mid"});
  if (!id || mid.typeId() != QMetaType::QString) throw ShapeError(QCoreApplication::translate("Lyrics", "QQ 歌曲缺少 id 或 mid"));
  return {*id, mid.toString()};
}

// The id is read first, so a song lacking both fields is reported for its id.
QqSongKey qqRequiredKeyOf(const QVariant& song) {
  const qint64 id = requiredInteger(at(song, {"id"}), "id");
  return {id, requiredText(at(song, {"mid"}), "mid")};
}

qint64 qqDetailIdOf(const QVariant& song) { return optionalInteger(at(song, {"id"}), "id").value_or(0); }

// Names, numbers and the date come from "track_info", language and genre from the lists under
// "info". The first field that fails throws, so a half-filled detail is never returned.
QqSongDetail qqSongDetailOf(const Answer& detailAnswer) {
  const QVariant detail = at(detailAnswer.data, {"songInfo", "data"});
  const QVariant track = at(detail, {"track_info"});
  const QVariant info = at(detail, {"info"});
  QqSongDetail out;
  out.title = optionalText(at(track, {"name"}), "name");
  out.artist = joined(at(track, {"singer"}), "name", "singer");
  out.album = optionalText(at(track, {"album", "name"}), "album.name");
  out.year = requiredDate(at(track, {"time_public"}), "time_public");
  out.language = joined(at(info, {"lan", "content"}), "value", "lan");
  out.genre = joined(at(info, {"genre", "content"}), "value", "genre");
  out.albumId = optionalInteger(at(track, {"album", "id"}), "album.id");
  out.duration = optionalInteger(at(track, {"interval"}), "interval");
  out.trackNumber = optionalInteger(at(track, {"index_album"}), "index_album");
  return out;
}

QString qqSongAlbumNameOf(const QVariant& song) { return at(song, {"album", "name"}).toString(); }

QString qqAlbumMidOf(const QVariant& song) { return requiredText(at(song, {"album", "mid"}), "album.mid"); }

QqAlbum qqAlbumOf(const Answer& answer, const QVariant& song) {
  const QVariant detail = at(answer.data, {"albumInfo", "data"});
  const QVariant basic = at(detail, {"basicInfo"});
  QqAlbum album;
  album.name = requiredText(at(basic, {"albumName"}), "albumName");
  // Unlike the name and the date, a missing song list is no error here: toList makes it an empty
  // list.
  album.songs = at(answer.data, {"albumSong", "data", "songList"}).toList();
  album.id = requiredInteger(at(song, {"album", "id"}), "album.id");
  album.genre = optionalText(at(basic, {"genre"}), "genre");
  album.language = optionalText(at(basic, {"language"}), "language");
  album.year = dateOf(requiredText(at(basic, {"publishDate"}), "publishDate"));
  return album;
}

// Album songs wrap their fields in "songInfo", whereas the songs read above carry id, mid and
// album at their top level.
QString qqAlbumSongNameOf(const QVariant& albumSong) {
  return requiredText(at(albumSong, {"songInfo", "name"}), "songInfo.name");
}

QString qqAlbumSongArtistOf(const QVariant& albumSong) {
  return joined(at(albumSong, {"songInfo", "singer"}), "name", "singer");
}

}  // namespace music_api
