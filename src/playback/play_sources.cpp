#include "playback/play_sources.h"

#include "database/enums.h"
#include "foundation/origin.h"
#include "foundation/unattended.h"
#include "sources/source_service.h"

#include <QJsonObject>

namespace play_sources {
namespace {

// A copy of the client: a logout while a request runs must not pull it away.
template <typename T>
std::shared_ptr<T> require(const std::shared_ptr<T>& client, const char* name) {
  if (!client) throw SourceError(QStringLiteral("%1 is not logged in").arg(QLatin1String(name)));
  return client;
}

QCoro::Task<source::MediaSource> neteaseSource(QString url, qint64 hash) {
  const QJsonObject o = source::jsonObjectOf(url.toUtf8(), "Netease track");
  const QJsonValue id = o.value(QLatin1String("id"));
  if (!id.isDouble()) throw SourceError(QStringLiteral("Netease track has no number \"id\""));
  const QString address = o.value(QLatin1String("url")).toString();
  // The lyric is fetched into the cache while the track loads; nobody waits.
  if (const auto& netease = *source::playbackClients().netease)
    lumo::unattended(netease->checkNeteItem(id.toInteger(), QString::number(hash)), QStringLiteral("Netease lyric check"));
  co_return source::MediaSource{address, std::nullopt, std::nullopt};
}

QCoro::Task<source::MediaSource> resolveByType(int sourceType, QString url, qint64 hash) {
  const auto type = sourceTypeFromIndex(sourceType);
  if (!type) throw SourceError(QStringLiteral("unknown source type %1").arg(sourceType));
  switch (*type) {
    case SourceType::local:
      co_return source::MediaSource{url, std::nullopt, std::nullopt};
    case SourceType::jellyfin:
    case SourceType::navidrome:
    case SourceType::emby:
    case SourceType::subsonic: {
      // Never played unsigned: the server would refuse it, and only the live
      // client of the track's own server may add credentials.
      auto servers = require(*source::playbackClients().mediaServers, "media-server signing");
      co_return co_await servers->stream(sourceType, url);
    }
    case SourceType::bilibili: {
      auto bilibili = require(*source::playbackClients().bilibili, "Bilibili");
      co_return co_await bilibili->getMediaSource(url);
    }
    case SourceType::netease:
      co_return co_await neteaseSource(url, hash);
    default: {
      // The cloud drives: each resolves its own tracks (sources/link_resolver.h).
      const std::shared_ptr<source::LinkResolver> resolver = source::requireLinkResolver(sourceType);
      auto resolving = resolver->resolve(source::StoredTrack{*type, std::move(url), hash});
      co_return co_await std::move(resolving);
    }
  }
}

}  // namespace

QCoro::Task<source::MediaSource> resolve(int sourceType, QString url, qint64 hash) {
  source::MediaSource found = co_await resolveByType(sourceType, std::move(url), hash);
  // The engine would send the headers on every redirect hop, to any host:
  // walk the redirects here and give it only what may go where they end.
  if (found.headers && origin::carriesCredentials(*found.headers)) {
    const origin::Landing landing = co_await origin::settleRedirects(found.address, *found.headers);
    found.address = landing.address;
    found.headers = landing.headers;
  }
  co_return found;
}

}  // namespace play_sources
