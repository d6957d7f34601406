/*
 * Turns a stored WebDAV row into an address with credentials. It picks the logged-in account or
 * the row's own older credentials, requires the chosen server to share the track's origin, and
 * then puts the credentials into the address for Digest or into a header for Basic.
 */
#include "sources/cloud/webdav_links.h"

#include "foundation/origin.h"
#include "sources/source_service.h"

#include <QUrl>

namespace source {

QCoro::Task<MediaSource> WebDavLinks::resolve(StoredTrack track) {
  const QJsonObject o = jsonObjectOf(track.url.toUtf8(), "WebDAV track");
  const QString address = requireText(o, "url", "WebDAV track");
  std::optional<Account> account = accounts_->webdavAccount();
  const bool loggedIn = account && origin::sameOrigin(QUrl(account->server), QUrl(address));
  if (!loggedIn) {
    const QJsonValue legacy = o.value(QLatin1String("headers"));
    if (legacy.isObject() && legacy.toObject().value(QLatin1String("password")).isString()) {
      const QJsonObject h = legacy.toObject();
      // A row without its own "url" takes the track's address as server, so the origin check below
      // holds for it.
      account = Account{h.value(QLatin1String("url")).toString(address), requireText(h, "username", "WebDAV track"),
                        requireText(h, "password", "WebDAV track")};
    }
  }
  if (!account) throw SourceError(QStringLiteral("WebDAV is not logged in"));
  // Also catches a logged-in account of another origin when the row brought no credentials to
  // replace it.
  if (!origin::sameOrigin(QUrl(account->server), QUrl(address)))
    throw SourceError(QStringLiteral("WebDAV track lies outside the account's server"));
  // asksForDigest speaks for the logged-in account's server, so credentials from a row skip it and
  // go out as Basic.
  if (loggedIn) {
    auto asking = accounts_->asksForDigest();
    if (co_await std::move(asking)) co_return MediaSource{digestAddress(address, *account), std::nullopt, std::nullopt};
  }
  co_return MediaSource{
      address, std::nullopt,
      QMap<QString, QString>{{QStringLiteral("Authorization"), basicAuthorization(account->username, account->password)}}};
}

QString digestAddress(const QString& address, const Account& account) {
  // Written out by hand: QUrl leaves a ":" of the password as it is, and
  // the engine splits the user info at its first ":" only.
  const QString bare = QUrl(address).adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
  // Skips the three characters of "://": with https it is found at 5, so the user info goes in at
  // 8, right before the host.
  const qsizetype host = bare.indexOf(QLatin1String("://")) + 3;
  return bare.left(host) + QString::fromLatin1(QUrl::toPercentEncoding(account.username)) + QLatin1Char(':') +
         QString::fromLatin1(QUrl::toPercentEncoding(account.password)) + QLatin1Char('@') + bare.mid(host);
}

QString basicAuthorization(const QString& username, const QString& password) {
  return QStringLiteral("Basic ") + QString::fromLatin1((username + QLatin1Char(':') + password).toUtf8().toBase64());
}

}  // namespace source
