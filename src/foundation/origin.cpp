#include "foundation/origin.h"

#include "foundation/log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "foundation/reply_finished.h"

#include <memory>

namespace origin {
namespace {

int portOf(const QUrl& u) {
  return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool isWeb(const QUrl& u) {
  const QString scheme = u.scheme().toLower();
  return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QNetworkAccessManager& network() {
  static QNetworkAccessManager* manager = [] {
    auto* m = new QNetworkAccessManager;  // for the process, on the UI thread
    m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m->setTransferTimeout(15000);
    return m;
  }();
  return *manager;
}

// One hop: the status and the Location of the answer to a GET of `url`. The
// reply is closed as soon as its headers are in, so no body is downloaded.
struct Hop {
  int status = 0;
  QString location;
};

QCoro::Task<Hop> ask(QUrl url, QMap<QString, QString> headers) {
  QNetworkRequest request(url);
  for (auto it = headers.cbegin(); it != headers.cend(); ++it) request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
  request.setRawHeader("Range", "bytes=0-0");
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // The coroutine resumes inside the reply's finished signal: delete it later.
  const auto later = [](QNetworkReply* r) { r->deleteLater(); };
  std::unique_ptr<QNetworkReply, decltype(later)> reply(network().get(request), later);
  QNetworkReply* raw = reply.get();
  auto hop = std::make_shared<Hop>();
  QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, hop] {
    hop->status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    hop->location = QString::fromUtf8(raw->rawHeader("Location"));
    // The answer's headers are all a hop needs: a server that ignores the
    // range must not send the whole file.
    if (hop->status < 300 || hop->status >= 400) raw->abort();
  });
  co_await lumo::finished(raw);
  co_return *hop;
}

}  // namespace

bool sameOrigin(const QUrl& a, const QUrl& b) {
  if (!isWeb(a) || !isWeb(b)) return false;
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

bool keepsCredentials(const QUrl& from, const QUrl& to) {
  if (sameOrigin(from, to)) return true;
  return isWeb(from) && isWeb(to) && from.host().compare(to.host(), Qt::CaseInsensitive) == 0 &&
         from.scheme().toLower() == QLatin1String("http") && to.scheme().toLower() == QLatin1String("https");
}

bool isCredentialHeader(const QString& name) {
  static const QStringList names = {QStringLiteral("authorization"),        QStringLiteral("proxy-authorization"),
                                    QStringLiteral("cookie"),               QStringLiteral("x-emby-authorization"),
                                    QStringLiteral("x-emby-token"),         QStringLiteral("x-mediabrowser-token")};
  return names.contains(name.trimmed().toLower());
}

QMap<QString, QString> withoutCredentials(const QMap<QString, QString>& headers) {
  QMap<QString, QString> out;
  for (auto it = headers.cbegin(); it != headers.cend(); ++it)
    if (!isCredentialHeader(it.key())) out.insert(it.key(), it.value());
  return out;
}

bool carriesCredentials(const QMap<QString, QString>& headers) {
  for (auto it = headers.cbegin(); it != headers.cend(); ++it)
    if (isCredentialHeader(it.key())) return true;
  return false;
}

QCoro::Task<Landing> settleRedirects(QString address, QMap<QString, QString> headers, int maxHops) {
  const QUrl home(address);
  QUrl here = home;
  QString landing = address;  // unchanged unless a redirect moves it
  bool withCredentials = true;
  for (int hop = 0; hop <= maxHops && isWeb(here); ++hop) {
    // Named first: GCC 12 mishandles temporaries inside a co_await expression.
    const QMap<QString, QString> sent = withCredentials ? headers : withoutCredentials(headers);
    const Hop answer = co_await ask(here, sent);
    if (answer.status < 300 || answer.status >= 400 || answer.location.isEmpty()) break;
    const QUrl next = here.resolved(QUrl(answer.location));
    if (!isWeb(next)) break;
    // Once the chain has left the origin the credentials stay behind, even
    // if a later hop comes back: the other server chose that address.
    if (withCredentials && !keepsCredentials(here, next)) {
      withCredentials = false;
      Log::d(QStringLiteral("redirect to %1 leaves the credentials of %2 behind")
                 .arg(next.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString(),
                      home.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString()));
    }
    here = next;
    landing = next.toString(QUrl::FullyEncoded);
  }
  co_return Landing{landing, withCredentials ? headers : withoutCredentials(headers)};
}

}  // namespace origin
