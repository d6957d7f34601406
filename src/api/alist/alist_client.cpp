/*
 * Sends the login and listing requests as JSON and hands the decoded answers to loginAnswerOf and
 * listingOf, which decide between a value and an AlistError. The token from a login is given to
 * AlistClient, which sends it with each listing. Download links are built locally, without a
 * request.
 */
#include "api/alist/alist_client.h"

#include "foundation/address.h"
#include "foundation/http.h"

#include <QStringList>
#include <QUrl>

namespace alist {
namespace {

// Encodes "/" as well, so a path has to be split into segments before it comes here.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// A listing can be large and the server may take its time to read a remote
// storage: far more than the default silence of the shared client.
Http::Options listOptions(const QString& token) {
  Http::Options options;
  options.headers = {{"Authorization", token.toUtf8()}, {"Content-Type", "application/json"}};
  options.connectTimeoutMs = 15000;
  options.receiveTimeoutMs = 60000;
  return options;
}

}  // namespace

QCoro::Task<LoginAnswer> login(QString serverUrl, QString username, QString password) {
  QJsonObject body{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
  const QString url = withoutTrailingSlash(serverUrl) + QStringLiteral("/api/auth/login");
  auto request = Http::post<QJsonObject>(url, Http::Body(body));
  const QJsonObject answer = co_await std::move(request);
  // A refused login does not throw here: it comes back with its code and message and no token.
  co_return loginAnswerOf(answer);
}

QString downloadUrl(const QString& serverUrl, const QString& folder, const QString& name, const QString& sign) {
  // The folder needs its leading slash: "/A B" splits into "" and "A B", and joins again as
  // "/A%20B". The empty first segment is what separates "/d" from the path.
  QStringList segments = folder.split(QLatin1Char('/'));
  for (QString& s : segments) s = encoded(s);
  return withoutTrailingSlash(serverUrl) + QStringLiteral("/d") + segments.join(QLatin1Char('/')) + QLatin1Char('/') +
         encoded(name) + QStringLiteral("?sign=") + encoded(sign);
}

AlistClient::AlistClient(QString serverUrl, QString token)
    : serverUrl_(withoutTrailingSlash(std::move(serverUrl))), token_(std::move(token)) {}

QCoro::Task<std::optional<QList<Item>>> AlistClient::list(QString path, ListFor purpose) const {
  QJsonObject body{{QStringLiteral("path"), path},
                   {QStringLiteral("page"), 1},
                   {QStringLiteral("per_page"), 0},
                   {QStringLiteral("refresh"), false}};
  // Added only for the browser, so a scan's body has no "password" key at all.
  if (purpose == ListFor::browser) body.insert(QStringLiteral("password"), QString());
  auto request = Http::post<QJsonObject>(serverUrl_ + QStringLiteral("/api/fs/list"), Http::Body(body),
                                         listOptions(token_));
  const QJsonObject answer = co_await std::move(request);
  co_return listingOf(answer, path);
}

}  // namespace alist
