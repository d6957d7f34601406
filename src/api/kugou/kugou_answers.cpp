/*
 * Turns Kugou replies into answers and picks single values out of them. Replies of status 200
 * become answers here, and the other functions read lyric, song and album fields from such data.
 * Lyric readers report bad data by logging and throwing through `failKugouLyric`; song and album
 * readers use the shared shape helpers instead.
 */
#include "api/kugou/kugou_answers.h"

#include "foundation/log.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariantMap>

namespace music_api {
namespace {

QString textOf(const QVariant& data) {
  if (data.typeId() == QMetaType::QVariantMap || data.typeId() == QMetaType::QVariantList)
    return QString::fromUtf8(QJsonDocument::fromVariant(data).toJson(QJsonDocument::Compact));
  return data.toString();
}

// A missing key gives an invalid variant, so it fails just like a value of another type. A number
// is not converted: an "id" of 5 is refused, "5" is accepted.
QString textField(const QVariantMap& map, const QString& name) {
  const QVariant value = map.value(name);
  if (value.typeId() != QMetaType::QString) failKugouLyric(QCoreApplication::translate("Online", "回复的 %1 不是文本").arg(name));
  return value.toString();
}

}  // namespace

void failKugouLyric(const QString& why) {
  Log::e(QStringLiteral("酷狗歌词无法取得：%1").arg(why));
  throw KugouLyricError(why.toStdString());
}

Answer kugouTemplateAnswer() {
  return {200, MusicSite::KuGou, QVariantMap{{"code", 500}, {"msg", "server error"}}, QCoreApplication::translate("Online", "操作成功"), {}};
}

// The outer code is fixed at 500 and the real status goes inside the data: a 404 gives an answer
// of 500 whose data holds "code" 404.
Answer kugouBadStatusAnswer(int status, const QVariant& body) {
  return {500, MusicSite::KuGou, QVariantMap{{"code", status}, {"msg", body}}, QCoreApplication::translate("Online", "操作成功"), {}};
}

Answer kugouUnreadableAnswer() {
  return {500, MusicSite::KuGou, QVariantMap{{"code", 500}, {"msg", QCoreApplication::translate("Online", "酷狗对象转换异常")}},
          QCoreApplication::translate("Online", "操作成功"), {}};
}

std::optional<Answer> kugouAnswerOf200(const Reply& reply) {
  const std::optional<QList<QNetworkCookie>> cookies = cookiesOf(reply);
  if (!cookies) return std::nullopt;
  // A body already parsed into a map is used as it is. A null body is read as {}, and a list is
  // written out as JSON and parsed again, so text and lists share one path below.
  if (reply.data.typeId() == QMetaType::QVariantMap)
    return kugouTemplateAnswer().copy({.code = 200, .cookie = *cookies, .data = reply.data});
  const QString text = reply.data.isNull() ? QStringLiteral("{}") : textOf(reply.data);
  QJsonParseError error{};
  const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return kugouTemplateAnswer().copy({.code = 200, .cookie = *cookies, .data = doc.toVariant()});
}

KugouCandidate kugouFirstCandidate(const Answer& found) {
  const QVariant candidates = found.data.toMap().value(QStringLiteral("candidates"));
  if (candidates.typeId() != QMetaType::QVariantList) failKugouLyric(QCoreApplication::translate("Online", "歌词搜索的回复没有候选列表"));
  // Must come before `first()`, which may not be called on an empty list. The checks need no
  // return because `failKugouLyric` always throws.
  if (candidates.toList().isEmpty()) failKugouLyric(QCoreApplication::translate("Online", "没有候选歌词"));
  // An entry that is not a map turns into an empty one here, and then fails at "id".
  const QVariantMap first = candidates.toList().first().toMap();
  return {textField(first, QStringLiteral("id")), textField(first, QStringLiteral("accesskey"))};
}

QString kugouLyricContent(const Answer& downloaded) {
  return textField(downloaded.data.toMap(), QStringLiteral("content"));
}

QVariantList kugouSongsOf(const Answer& answer) { return songsOf(answer, {"data", "info"}); }

// The lenient reading: a song without a usable hash gives none, where `kugouRequiredHashOf`
// throws.
std::optional<QString> kugouHashOf(const QVariant& song) {
  const QVariant hash = at(song, {"hash"});
  if (hash.typeId() != QMetaType::QString) return std::nullopt;
  return hash.toString();
}

QString kugouRequiredHashOf(const QVariant& song) { return requiredText(at(song, {"hash"}), "hash"); }

QString kugouAlbumIdOf(const QVariant& song) {
  return optionalText(at(song, {"album_id"}), "album_id").value_or(QString());
}

KugouSongInfo kugouSongInfoOf(const QVariant& song, const QVariant& album) {
  KugouSongInfo info;
  info.title = optionalText(at(song, {"songname"}), "songname");
  info.artist = optionalText(at(song, {"singername"}), "singername");
  info.album = optionalText(at(song, {"album_name"}), "album_name");
  // The only field here that must be present. A throw at any field discards the whole result, so
  // no half-filled info is returned.
  info.year = requiredDate(at(album, {"publish_date"}), "publish_date");
  info.language = optionalText(at(song, {"trans_param", "language"}), "language");
  info.cover = optionalText(at(album, {"img400"}), "img400");
  info.duration = optionalInteger(at(song, {"duration"}), "duration");
  return info;
}

}  // namespace music_api
