/*
 * Turns a media server track's stored link into a playable source by letting the logged-in service
 * of its type sign it.
 */
#include "sources/media_server/media_server_streams.h"

#include "sources/source_service.h"

QCoro::Task<source::MediaSource> MediaServerStreamSigner::stream(int sourceType, QString locator) {
  SourceService* service = source_service::currentService(sourceType);
  if (!service) throw SourceError(QStringLiteral("no media server for source type %1").arg(sourceType));
  if (!service->hasClient())
    throw SourceError(QStringLiteral("the server of this track is not logged in (source type %1)").arg(sourceType));
  std::optional<SignedRequest> request = service->signRequest(locator);
  // For Emby and Jellyfin this happens when the link is not on the current client's server.
  if (!request) throw SourceError(QStringLiteral("the track's link does not belong to the logged-in server"));
  std::optional<QMap<QString, QString>> headers;
  // An empty header map is passed on as none.
  if (!request->headers.isEmpty()) headers = request->headers;
  co_return source::MediaSource{request->address, std::nullopt, headers};
}
