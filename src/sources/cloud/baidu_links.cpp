/*
 * Turns a stored Baidu track into a playable address in two awaited steps: the token comes first,
 * because it both authorises the file metas query and is appended to the link that the query
 * returns.
 */
#include "sources/cloud/baidu_links.h"

#include "api/baidu/baidu_answers.h"
#include "sources/source_service.h"

namespace source {

QCoro::Task<MediaSource> BaiduLinks::resolve(StoredTrack track) {
  const QJsonObject o = jsonObjectOf(track.url.toUtf8(), "Baidu track");
  const QJsonValue fileId = o.value(QLatin1String("file_id"));
  if (!fileId.isDouble()) throw SourceError(QStringLiteral("Baidu track has no number \"file_id\""));
  // A copy: a logout while the request runs must not pull it away.
  const std::shared_ptr<BaiduNetdisk> netdisk = netdisk_;
  auto checking = netdisk->checkToken();
  const QString token = co_await std::move(checking);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("method"), QStringLiteral("filemetas"));
  // The id is sent as a one-element array, so 42 becomes "[42]".
  query.addQueryItem(QStringLiteral("fsids"), QStringLiteral("[%1]").arg(fileId.toInteger()));
  query.addQueryItem(QStringLiteral("access_token"), token);
  query.addQueryItem(QStringLiteral("dlink"), QStringLiteral("1"));
  auto asking = netdisk->get(QStringLiteral("/rest/2.0/xpan/multimedia"), query);
  const QByteArray body = co_await std::move(asking);
  const QString link = baidu::downloadLinkOf(jsonObjectOf(body, "Baidu answer"));
  // Joining the token with "&" relies on the link already having a query string.
  co_return MediaSource{link + QStringLiteral("&access_token=") + token, std::nullopt, netdisk->headers()};
}

}  // namespace source
