#include "api/pan123/pan123_client.h"

#include "api/online/ordered_json.h"
#include "foundation/http.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace pan123 {
namespace {

QString withoutTrailingSlash(QString url) {
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

// The password and the token travel only encrypted: a host setting of
// another scheme is refused before anything is sent.
QString httpsHost(const QString& host) {
  const QUrl url(host);
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
    throw Pan123Error(QStringLiteral("123pan host is no https address: %1").arg(host), failure::Cause::badAddress);
  return withoutTrailingSlash(host);
}

QString messageOf(const QJsonObject& answer) {
  const QString message = answer.value(QLatin1String("message")).toString();
  return message.isEmpty() ? QStringLiteral("code %1").arg(answer.value(QLatin1String("code")).toInteger())
                           : message;
}

}  // namespace

QCoro::Task<SignIn> signIn(QString host, QString passport, QString password) {
  const music_api::OrderedObject body{
      {QStringLiteral("remember"), true}, {QStringLiteral("passport"), passport}, {QStringLiteral("password"), password}};
  Http::Options options;
  options.logPathOnly = true;
  options.headers = {{"Content-Type", "application/json"}};
  auto request = Http::post<QJsonObject>(httpsHost(host) + QStringLiteral("/b/api/user/sign_in"),
                                         Http::Body(music_api::orderedJsonText(body).toUtf8()), options);
  const QJsonObject answer = co_await std::move(request);
  const QJsonObject data = answer.value(QLatin1String("data")).toObject();
  const QJsonValue token = data.value(QLatin1String("token"));
  if (!token.isString() || token.toString().isEmpty())
    throw Pan123Error(QStringLiteral("123pan sign-in refused: %1").arg(messageOf(answer)), failure::Cause::wrongCredentials);
  SignIn out;
  out.token = token.toString();
  const QJsonValue expires = data.value(QLatin1String("refresh_token_expire_time"));
  if (expires.isDouble()) out.expires = QDateTime::fromSecsSinceEpoch(expires.toInteger()).toLocalTime();
  const QJsonValue refresh = answer.value(QLatin1String("refresh_token"));
  if (refresh.isString() && !refresh.toString().isEmpty()) out.refreshToken = refresh.toString();
  co_return out;
}

Pan123Client::Pan123Client(QString host, QString token)
    : host_(httpsHost(host)), token_(std::move(token)) {}

QCoro::Task<QJsonArray> Pan123Client::list(qint64 parentFileId, std::optional<int> page) const {
  Http::Params params;
  if (page) params.add(QStringLiteral("page"), *page);
  params.add(QStringLiteral("driveId"), 0);
  params.add(QStringLiteral("limit"), kPageSize);
  params.add(QStringLiteral("orderBy"), QStringLiteral("file_id"));
  params.add(QStringLiteral("orderDirection"), QStringLiteral("desc"));
  params.add(QStringLiteral("parentFileId"), parentFileId);
  params.add(QStringLiteral("trashed"), QStringLiteral("false"));
  Http::Options options;
  options.headers = {{"Authorization", "Bearer " + token_.toUtf8()}};
  options.receiveTimeoutMs = 30000;
  auto request = Http::get<QJsonObject>(host_ + QStringLiteral("/b/api/file/list/new"), options, params);
  const QJsonObject answer = co_await std::move(request);
  const QJsonValue entries = answer.value(QLatin1String("data")).toObject().value(QLatin1String("InfoList"));
  if (!entries.isArray())
    throw Pan123Error(QStringLiteral("123pan list of %1 failed: %2").arg(parentFileId).arg(messageOf(answer)));
  co_return entries.toArray();
}

QCoro::Task<QByteArray> Pan123Client::post(QString path, QByteArray body) const {
  Http::Options options;
  options.headers = {{"Authorization", "Bearer " + token_.toUtf8()}, {"Content-Type", "application/json"}};
  auto request = Http::post<QByteArray>(host_ + path, Http::Body(body), options);
  co_return co_await std::move(request);
}

}  // namespace pan123
