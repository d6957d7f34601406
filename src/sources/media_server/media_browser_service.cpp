/*
 * Packs a login's user and library ids into one text for the account row, reads that text back on
 * restore, and checks the JSON items the servers list. The two kinds of input fail differently: an
 * unreadable ids text gives none, while a malformed item field throws, which ends the whole
 * listing it belongs to. The two service instances also live here.
 */
#include "sources/media_server/media_browser_service.h"

namespace media_browser_detail {

QString idsText(const QString& userId, const QString& musicId, const std::optional<QString>& playlistId) {
  AudioEx::OrderedJsonObject ids{{QStringLiteral("userId"), userId}, {QStringLiteral("musicId"), musicId}};
  // An empty playlist id is still written: Jellyfin passes "" for an account without a playlists
  // library, while Emby passes none and the key is left out.
  if (playlistId) ids.append({QStringLiteral("playlistId"), *playlistId});
  return AudioEx::toOrderedJsonText(ids);
}

std::optional<std::pair<QString, QString>> readIds(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return std::nullopt;
  const QJsonValue user = doc.object().value(QLatin1String("userId"));
  const QJsonValue music = doc.object().value(QLatin1String("musicId"));
  // An empty musicId is still text, so an Emby account stored without a music library can be
  // restored.
  if (!user.isString() || !music.isString()) return std::nullopt;
  return std::pair{user.toString(), music.toString()};
}

QString idOf(const QJsonObject& item, const QString& what) {
  const QJsonValue id = item.value(QLatin1String("Id"));
  if (!id.isString()) throw SourceError(QStringLiteral("a %1 item has no \"Id\" text").arg(what));
  return id.toString();
}

std::optional<QString> nameOf(const QJsonObject& item, const QString& what) {
  const QJsonValue name = item.value(QLatin1String("Name"));
  if (name.isUndefined() || name.isNull()) return std::nullopt;
  if (!name.isString())
    throw SourceError(QStringLiteral("%1 item %2 has a \"Name\" that is not text")
                          .arg(what, item.value(QLatin1String("Id")).toString()));
  return name.toString();
}

QString requiredNameOf(const QJsonObject& item, const QString& what) {
  const std::optional<QString> name = nameOf(item, what);
  if (!name)
    throw SourceError(QStringLiteral("%1 item %2 has no \"Name\"").arg(what, item.value(QLatin1String("Id")).toString()));
  return *name;
}

std::pair<QString, QString> firstArtistOf(const QJsonObject& item) {
  const QJsonValue artists = item.value(QLatin1String("ArtistItems"));
  if (artists.isUndefined() || artists.isNull()) return {};
  if (!artists.isArray())
    throw SourceError(QStringLiteral("album item %1 has \"ArtistItems\" that is not a list")
                          .arg(item.value(QLatin1String("Id")).toString()));
  const QJsonArray list = artists.toArray();
  if (list.isEmpty()) return {};
  // A first entry of the wrong shape does not throw: toObject() and toString() fall back to empty
  // values, so {"Name":"A"} gives ("A", "").
  const QJsonObject first = list.first().toObject();
  return {first.value(QLatin1String("Name")).toString(), first.value(QLatin1String("Id")).toString()};
}

bool nameMatches(const std::optional<QString>& name, const QString& keyword) {
  // Keyword "abba" does not find "ABBA" here, unlike the track search, which lower-cases both
  // sides.
  return name && name->contains(keyword, Qt::CaseSensitive);
}

}  // namespace media_browser_detail

EmbyService& embyService() {
  // Built on the first call and kept until the program exits, so the client set by a login is
  // still there on later calls.
  static EmbyService service;
  return service;
}

JellyfinService& jellyfinService() {
  static JellyfinService service;
  return service;
}
