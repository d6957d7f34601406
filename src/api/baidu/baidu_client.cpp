#include "api/baidu/baidu_client.h"

#include "foundation/http.h"

#include <QJsonDocument>
#include <QUrl>

namespace baidu {
namespace {

QString withoutTrailingSlash(QString url) {
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

// Tokens and secrets travel only encrypted: a host setting of another
// scheme is refused before anything is sent.
QString httpsHost(const QString& host) {
  const QUrl url(host);
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
    throw BaiduError(QStringLiteral("Baidu netdisk host is no https address: %1").arg(host), failure::Cause::badAddress);
  return withoutTrailingSlash(host);
}

QString textOf(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString() || v.toString().isEmpty())
    throw BaiduError(QStringLiteral("Baidu token answer has no \"%1\"").arg(QLatin1String(key)));
  return v.toString();
}

QCoro::Task<Token> tokenRequest(QString oauthHost, Http::Params params) {
  Http::Options options;
  options.logPathOnly = true;
  auto request =
      Http::get<QJsonObject>(httpsHost(oauthHost) + QStringLiteral("/oauth/2.0/token"), options, params);
  const QJsonObject answer = co_await std::move(request);
  Token token;
  token.accessToken = textOf(answer, "access_token");
  token.refreshToken = textOf(answer, "refresh_token");
  const QJsonValue expires = answer.value(QLatin1String("expires_in"));
  if (expires.isDouble() && expires.toDouble() > 0) token.expiresIn = expires.toInteger();
  co_return token;
}

// An "errno" other than 0 is the service's refusal, told in "errmsg".
void requireSuccess(const QJsonObject& answer, const QString& what) {
  const QJsonValue no = answer.value(QLatin1String("errno"));
  if (!no.isUndefined() && no.toInteger(-1) != 0) {
    const QString message = answer.value(QLatin1String("errmsg")).toString();
    throw BaiduError(QStringLiteral("Baidu %1 failed: %2 (errno %3)")
                         .arg(what, message.isEmpty() ? QStringLiteral("no message") : message)
                         .arg(no.toInteger()));
  }
}

}  // namespace

QCoro::Task<Token> requestToken(QString oauthHost, QString code, QString clientId, QString clientSecret) {
  return tokenRequest(std::move(oauthHost), Http::Params{{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                                         {QStringLiteral("code"), code},
                                                         {QStringLiteral("client_id"), clientId},
                                                         {QStringLiteral("client_secret"), clientSecret},
                                                         {QStringLiteral("redirect_uri"), QStringLiteral("oob")}});
}

QCoro::Task<Token> refreshToken(QString oauthHost, QString refreshToken, QString clientId, QString clientSecret) {
  return tokenRequest(std::move(oauthHost), Http::Params{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                                         {QStringLiteral("refresh_token"), refreshToken},
                                                         {QStringLiteral("client_id"), clientId},
                                                         {QStringLiteral("client_secret"), clientSecret}});
}

BaiduClient::BaiduClient(QString apiHost, QString accessToken)
    : apiHost_(httpsHost(apiHost)), accessToken_(std::move(accessToken)) {}

QMap<QString, QString> BaiduClient::downloadHeaders() {
  return {{QStringLiteral("User-Agent"), QString::fromLatin1(kUserAgent)}};
}

QCoro::Task<QJsonObject> BaiduClient::call(QString path, QList<std::pair<QString, QString>> query) const {
  Http::Params params;
  for (const auto& [name, value] : query) params.add(name, value);
  params.add(QStringLiteral("access_token"), accessToken_);
  Http::Options options;
  options.headers = {{"User-Agent", kUserAgent}};
  // A large folder may take the service a while to list.
  options.receiveTimeoutMs = 30000;
  auto request = Http::get<QJsonObject>(apiHost_ + path, options, params);
  co_return co_await std::move(request);
}

QCoro::Task<QJsonObject> BaiduClient::userInfo() const {
  auto asking = call(QStringLiteral("/rest/2.0/xpan/nas"), {{QStringLiteral("method"), QStringLiteral("uinfo")}});
  const QJsonObject answer = co_await std::move(asking);
  requireSuccess(answer, QStringLiteral("user info"));
  if (!answer.value(QLatin1String("baidu_name")).isString())
    throw BaiduError(QStringLiteral("Baidu user info has no \"baidu_name\""));
  co_return answer;
}

QCoro::Task<QJsonArray> BaiduClient::list(QString dir, std::optional<int> start) const {
  QList<std::pair<QString, QString>> query{{QStringLiteral("method"), QStringLiteral("list")},
                                           {QStringLiteral("dir"), dir},
                                           {QStringLiteral("order"), QStringLiteral("name")}};
  if (start) {
    query.append({QStringLiteral("start"), QString::number(*start)});
    query.append({QStringLiteral("limit"), QString::number(kPageSize)});
  }
  auto asking = call(QStringLiteral("/rest/2.0/xpan/file"), std::move(query));
  const QJsonObject answer = co_await std::move(asking);
  requireSuccess(answer, QStringLiteral("list of %1").arg(dir));
  const QJsonValue entries = answer.value(QLatin1String("list"));
  if (!entries.isArray()) throw BaiduError(QStringLiteral("Baidu list of %1 has no \"list\"").arg(dir));
  co_return entries.toArray();
}

QCoro::Task<QByteArray> BaiduClient::get(QString path, QUrlQuery query) const {
  Http::Params params;
  for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) params.add(name, value);
  Http::Options options;
  options.headers = {{"User-Agent", kUserAgent}};
  auto request = Http::get<QByteArray>(apiHost_ + path, options, params);
  co_return co_await std::move(request);
}

}  // namespace baidu
