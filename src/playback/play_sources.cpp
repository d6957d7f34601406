#include "playback/play_sources.h"

#include "foundation/log.h"
#include "foundation/origin.h"
#include "foundation/storage.h"
#include "database/enums.h"
#include "foundation/unattended.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QUrl>

namespace play_sources {
namespace {

QString requireString(const QJsonObject& o, const char* key, const char* what) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) throw SourceError(QStringLiteral("%1 has no text \"%2\"").arg(QLatin1String(what), QLatin1String(key)));
  return v.toString();
}

// A copy of the client: a logout while a request runs must not pull it away.
template <typename T>
std::shared_ptr<T> require(const std::shared_ptr<T>& client, const char* name) {
  if (!client) throw SourceError(QStringLiteral("%1 is not logged in").arg(QLatin1String(name)));
  return client;
}

QCoro::Task<source::MediaSource> webdavSource(QString url) {
  const QJsonObject o = jsonObjectOf(url.toUtf8(), "WebDAV track");
  const QString address = requireString(o, "url", "WebDAV track");
  // The account holds the credentials; rows written before they moved there
  // may still carry them and are played with those.
  std::optional<source::Account> account;
  const std::shared_ptr<source::WebDavAccounts> accounts = *source::playbackClients().webdav;
  if (accounts) account = accounts->webdavAccount();
  const bool loggedIn = account && origin::sameOrigin(QUrl(account->server), QUrl(address));
  if (!loggedIn) {
    const QJsonValue legacy = o.value(QLatin1String("headers"));
    if (legacy.isObject() && legacy.toObject().value(QLatin1String("password")).isString()) {
      const QJsonObject h = legacy.toObject();
      account = source::Account{h.value(QLatin1String("url")).toString(address),
                                requireString(h, "username", "WebDAV track"),
                                requireString(h, "password", "WebDAV track")};
    }
  }
  if (!account) throw SourceError(QStringLiteral("WebDAV is not logged in"));
  if (!origin::sameOrigin(QUrl(account->server), QUrl(address)))
    throw SourceError(QStringLiteral("WebDAV track lies outside the account's server"));
  if (loggedIn) {
    auto asking = accounts->asksForDigest();
    if (co_await std::move(asking)) co_return source::MediaSource{digestAddress(address, *account), std::nullopt, std::nullopt};
  }
  co_return source::MediaSource{
      address, std::nullopt,
      QMap<QString, QString>{{QStringLiteral("Authorization"), basicAuthorization(account->username, account->password)}}};
}

QCoro::Task<source::MediaSource> baiduSource(QString url) {
  auto baidu = require(*source::playbackClients().baidu, "Baidu netdisk");
  const QJsonObject o = jsonObjectOf(url.toUtf8(), "Baidu track");
  const QJsonValue fileId = o.value(QLatin1String("file_id"));
  if (!fileId.isDouble()) throw SourceError(QStringLiteral("Baidu track has no number \"file_id\""));
  const QString token = co_await baidu->checkToken();
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("method"), QStringLiteral("filemetas"));
  query.addQueryItem(QStringLiteral("fsids"), QStringLiteral("[%1]").arg(fileId.toInteger()));
  query.addQueryItem(QStringLiteral("access_token"), token);
  query.addQueryItem(QStringLiteral("dlink"), QStringLiteral("1"));
  const QByteArray body = co_await baidu->get(QStringLiteral("/rest/2.0/xpan/multimedia"), query);
  co_return source::MediaSource{baiduDownloadLink(body) + QStringLiteral("&access_token=") + token, std::nullopt,
                                baidu->headers()};
}

QCoro::Task<source::MediaSource> aliyunSource(QString url) {
  auto aliyun = require(*source::playbackClients().aliyun, "Aliyun drive");
  const QJsonObject o = jsonObjectOf(url.toUtf8(), "Aliyun track");
  const QString driveId = requireString(o, "drive_id", "Aliyun track");
  const QString fileId = requireString(o, "file_id", "Aliyun track");
  co_await aliyun->checkToken();
  const QString link = co_await aliyun->getDownloadUrl(driveId, fileId, 900);
  co_return source::MediaSource{link, std::nullopt, std::nullopt};
}

QCoro::Task<source::MediaSource> pan123Source(QString url) {
  auto pan123 = require(*source::playbackClients().pan123, "123pan");
  jsonObjectOf(url.toUtf8(), "123pan track");  // the stored entry must be JSON before it is sent
  co_await pan123->checkToken();
  const QByteArray body = co_await pan123->post(QStringLiteral("/a/api/file/download_info"), url.toUtf8());
  co_return source::MediaSource{pan123Address(pan123DownloadUrl(body)), std::nullopt, std::nullopt};
}

}  // namespace

QMap<QString, QString> quarkHeadersFor(const QString& link, QMap<QString, QString> headers) {
  const QUrl url(link);
  const QString host = url.host().toLower();
  bool trusted = false;
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !host.isEmpty()) {
    for (QString domain : sQuarkDomains().get().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      domain = domain.trimmed().toLower();
      if (!domain.isEmpty() && (host == domain || host.endsWith(QLatin1Char('.') + domain))) trusted = true;
    }
  }
  if (!trusted) {
    headers.remove(QStringLiteral("Cookie"));
    headers.remove(QStringLiteral("Referer"));
  }
  return headers;
}

namespace {

QCoro::Task<source::MediaSource> quarkSource(QString fid) {
  auto quark = require(*source::playbackClients().quark, "Quark drive");
  const QByteArray request = QJsonDocument(QJsonObject{{QStringLiteral("fids"), QJsonArray{fid}}}).toJson(QJsonDocument::Compact);
  const QByteArray body = co_await quark->post(QStringLiteral("/1/clouddrive/file/download?fr=pc&pr=ucpro"), request);
  const QString link = quarkDownloadUrl(body);
  co_return source::MediaSource{link, std::nullopt, quarkHeadersFor(link, quark->headers())};
}

QCoro::Task<source::MediaSource> neteaseSource(QString url, qint64 hash) {
  const QJsonObject o = jsonObjectOf(url.toUtf8(), "Netease track");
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
    case SourceType::alist:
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
    case SourceType::webdav:
      co_return co_await webdavSource(url);
    case SourceType::baidu:
      co_return co_await baiduSource(url);
    case SourceType::aliyun:
      co_return co_await aliyunSource(url);
    case SourceType::pan123:
      co_return co_await pan123Source(url);
    case SourceType::quark:
      co_return co_await quarkSource(url);
  }
  throw SourceError(QStringLiteral("unknown source type %1").arg(sourceType));
}

}  // namespace

QString digestAddress(const QString& address, const source::Account& account) {
  // Written out by hand: QUrl leaves a ":" of the password as it is, and
  // the engine splits the user info at its first ":" only.
  const QString bare = QUrl(address).adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
  const qsizetype host = bare.indexOf(QLatin1String("://")) + 3;
  return bare.left(host) + QString::fromLatin1(QUrl::toPercentEncoding(account.username)) + QLatin1Char(':') +
         QString::fromLatin1(QUrl::toPercentEncoding(account.password)) + QLatin1Char('@') + bare.mid(host);
}

QString basicAuthorization(const QString& username, const QString& password) {
  return QStringLiteral("Basic ") + QString::fromLatin1((username + QLatin1Char(':') + password).toUtf8().toBase64());
}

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
