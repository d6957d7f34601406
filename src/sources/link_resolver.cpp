/*
 * Keeps one process-wide table of resolvers, one slot per source type, and holds the JSON checks
 * for reading stored rows. A lookup turns the plain number into the enum before touching the
 * table, so an unknown number and an empty slot fail with different messages.
 */
#include "sources/link_resolver.h"

#include "sources/source_service.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <array>

namespace source {

QJsonObject jsonObjectOf(const QByteArray& text, const char* what) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  // A text such as [1] parses without error, so the isObject() test is what turns it away.
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    throw SourceError(QStringLiteral("%1 is not a JSON object").arg(QLatin1String(what)));
  return doc.object();
}

QString requireText(const QJsonObject& o, const char* key, const char* what) {
  const QJsonValue v = o.value(QLatin1String(key));
  // A missing key reads as undefined and throws just as a number does; an empty string passes.
  if (!v.isString()) throw SourceError(QStringLiteral("%1 has no text \"%2\"").arg(QLatin1String(what), QLatin1String(key)));
  return v.toString();
}

QCoro::Task<MediaSource> StoredAddress::resolve(StoredTrack track) {
  co_return MediaSource{track.url, std::nullopt, std::nullopt};
}

lumo::Seam<std::shared_ptr<LinkResolver>>& linkResolverOf(SourceType type) {
  // One per SourceType, the last being subsonic.
  static std::array<lumo::Seam<std::shared_ptr<LinkResolver>>, toIndex(SourceType::subsonic) + 1> resolvers;
  // The array ends at subsonic's index, so a type numbered beyond it makes at() throw
  // std::out_of_range.
  return resolvers.at(std::size_t(toIndex(type)));
}

std::shared_ptr<LinkResolver> requireLinkResolver(int sourceType) {
  const auto type = sourceTypeFromIndex(sourceType);
  if (!type) throw SourceError(QStringLiteral("unknown source type %1").arg(sourceType));
  std::shared_ptr<LinkResolver> resolver = *linkResolverOf(*type);
  if (!resolver) throw SourceError(QStringLiteral("no link resolver is registered for %1").arg(toString(*type)));
  return resolver;
}

}  // namespace source
