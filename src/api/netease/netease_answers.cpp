/*
 * Turns a raw reply into an Answer and picks lyric texts, songs and song fields out of an Answer's
 * data. neteaseAnswerOf comes first and guarantees that the data is a JSON object with a readable
 * "code"; the other readers then look up paths in that data. A bad reply is reported through a
 * reason text, a bad field of a song by an exception.
 */
#include "api/netease/netease_answers.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariantMap>

namespace music_api {

Answer neteaseTemplateAnswer() {
  return {200, MusicSite::Netease, QVariantMap{{"code", 500}, {"msg", "server error"}}, QCoreApplication::translate("Online", "操作成功"), {}};
}

Answer neteaseFailureAnswer(const QString& why) {
  return {502, MusicSite::Netease, QVariantMap{{"code", 502}, {"msg", why}}, QCoreApplication::translate("Online", "操作成功"), {}};
}

std::optional<Answer> neteaseAnswerOf(const Reply& reply, QString* why) {
  const std::optional<QList<QNetworkCookie>> cookies = cookiesOf(reply);
  if (!cookies) {
    *why = QCoreApplication::translate("Online", "无法读取的 Set-Cookie");
    return std::nullopt;
  }
  QVariant payload = reply.data;
  // A body that arrives as text is parsed here; one that is already a variant map goes straight to
  // the object check.
  if (payload.typeId() == QMetaType::QString) {
    QJsonParseError error{};
    payload = QJsonDocument::fromJson(payload.toString().toUtf8(), &error).toVariant();
    if (error.error != QJsonParseError::NoError) {
      *why = QCoreApplication::translate("Online", "回复不是 JSON");
      return std::nullopt;
    }
  }
  if (payload.typeId() != QMetaType::QVariantMap) {
    *why = QCoreApplication::translate("Online", "回复不是 JSON 对象");
    return std::nullopt;
  }
  const QVariant codeValue = payload.toMap().value(QStringLiteral("code"));
  bool ok = false;
  // Going through text accepts both 200 and "200", while 200.5 or "ok" leaves ok false.
  const qint64 code = codeValue.toString().toLongLong(&ok, 10);
  if (!codeValue.isValid() || codeValue.isNull() || !ok) {
    *why = QCoreApplication::translate("Online", "回复没有可读的 code");
    return std::nullopt;
  }
  // Clamped before the cast, so a huge code cannot wrap into the valid range: 599 stays 599, 600
  // and 100 become 400. The payload keeps the code the service sent.
  const int answerCode = code < 101 || code > 599 ? 400 : static_cast<int>(code);
  return neteaseTemplateAnswer().copy({.code = answerCode, .cookie = *cookies, .data = payload});
}

NeteaseLyricTexts neteaseLyricOf(const Answer& answer) {
  const QVariant lyric = at(answer.data, {"lrc", "lyric"});
  const QVariant trans = at(answer.data, {"tlyric", "lyric"});
  // Without a lyric text the translation is dropped too, even if the answer has one.
  if (!hasText(lyric)) return {};
  return {lyric.toString(),
          trans.typeId() == QMetaType::QString ? std::optional<QString>(trans.toString()) : std::nullopt};
}

QVariantList neteaseSongsOf(const Answer& answer) { return songsOf(answer, {"result", "songs"}); }

std::optional<qint64> neteaseSongIdOf(const QVariant& song) { return integerOf(at(song, {"id"})); }

NeteaseSongInfo neteaseSongInfoOf(const QVariant& song) {
  NeteaseSongInfo info;
  info.title = optionalText(at(song, {"name"}), "name");
  info.artist = joined(at(song, {"artists"}), "name", "artists");
  info.album = optionalText(at(song, {"album", "name"}), "album.name");
  // The one field whose absence throws. The milliseconds since the epoch become a date in local
  // time.
  info.year = QDateTime::fromMSecsSinceEpoch(requiredInteger(at(song, {"album", "publishTime"}), "publishTime"));
  // Whole seconds, rounded down: 215999 ms gives 215.
  if (auto ms = optionalInteger(at(song, {"duration"}), "duration")) info.durationSeconds = *ms / 1000;
  return info;
}

}  // namespace music_api
