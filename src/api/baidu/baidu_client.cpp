/*
 * Sends the GET requests of the Baidu netdisk client and hands the JSON answers to the readers of
 * baidu_answers.h, so a caller gets a token, an object or an array, or else an exception. The two
 * token functions share tokenRequest; userInfo and list go through call, which appends the access
 * token, while get returns raw bytes. A host passes checkedHost before a request uses it: in the
 * constructor for the client, in tokenRequest for the tokens.
 */
#include "api/baidu/baidu_client.h"

#include "foundation/address.h"
#include "foundation/http.h"

#include <QJsonDocument>
#include <QUrl>

namespace baidu {
namespace {

// Tokens and secrets travel only encrypted (foundation/address.h).
QString checkedHost(const QString& host) {
  std::optional<QString> https = httpsHost(host);
  // The cause badAddress replaces BaiduError's default badAnswer, so a wrong setting can be told
  // from a bad answer.
  if (!https)
    throw BaiduError(QStringLiteral("Baidu netdisk host is no https address: %1").arg(host), failure::Cause::badAddress);
  return *std::move(https);
}

// Host and parameters are taken by value: they live in the coroutine's frame and outlast the
// caller's temporaries while the request waits. A BaiduError from checkedHost is thrown inside the
// coroutine and reaches the caller when the task is awaited.
QCoro::Task<Token> tokenRequest(QString oauthHost, Http::Params params) {
  Http::Options options;
  options.logPathOnly = true;
  auto request =
      Http::get<QJsonObject>(checkedHost(oauthHost) + QStringLiteral("/oauth/2.0/token"), options, params);
  const QJsonObject answer = co_await std::move(request);
  co_return tokenOf(answer);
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
    : apiHost_(checkedHost(apiHost)), accessToken_(std::move(accessToken)) {}

QMap<QString, QString> BaiduClient::downloadHeaders() {
  return {{QStringLiteral("User-Agent"), QString::fromLatin1(kUserAgent)}};
}

// The access token goes after the caller's pairs, which keep their order. Both members are read
// before the co_await, so nothing after the wait touches the client.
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
  co_return userInfoOf(answer);
}

QCoro::Task<QJsonArray> BaiduClient::list(QString dir, std::optional<int> start) const {
  QList<std::pair<QString, QString>> query{{QStringLiteral("method"), QStringLiteral("list")},
                                           {QStringLiteral("dir"), dir},
                                           {QStringLiteral("order"), QStringLiteral("name")}};
  // `start` counts entries, not pages: with kPageSize 1000 the third page is start=2000 and
  // limit=1000. Without `start` neither parameter is sent.
  if (start) {
    query.append({QStringLiteral("start"), QString::number(*start)});
    query.append({QStringLiteral("limit"), QString::number(kPageSize)});
  }
  auto asking = call(QStringLiteral("/rest/2.0/xpan/file"), std::move(query));
  const QJsonObject answer = co_await std::move(asking);
  co_return listOf(answer, dir);
}

// Unlike call, this adds no access token: a request that needs one must have it in `query`.
QCoro::Task<QByteArray> BaiduClient::get(QString path, QUrlQuery query) const {
  Http::Params params;
  // Decoded pairs go in, as in call; a value still holding "%2F" would have its percent sign
  // encoded again.
  for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) params.add(name, value);
  Http::Options options;
  options.headers = {{"User-Agent", kUserAgent}};
  auto request = Http::get<QByteArray>(apiHost_ + path, options, params);
  co_return co_await std::move(request);
}

}  // namespace baidu
