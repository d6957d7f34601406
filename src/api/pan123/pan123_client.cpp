/*
 * Signs in to 123pan and then sends requests authorised by the token that sign-in gave. signIn
 * comes first and needs no client; its token goes into the Pan123Client constructor, after which
 * list and post may be called in any order. The JSON answers of signIn and list go through
 * pan123_answers, which picks out the fields or throws, while post hands its bytes back unread.
 */
#include "api/pan123/pan123_client.h"

#include "api/online/ordered_json.h"
#include "foundation/address.h"
#include "foundation/http.h"

#include <QJsonObject>

namespace pan123 {
namespace {

// The password and the token travel only encrypted (foundation/address.h).
QString checkedHost(const QString& host) {
  std::optional<QString> https = httpsHost(host);
  if (!https)
    throw Pan123Error(QStringLiteral("123pan host is no https address: %1").arg(host), failure::Cause::badAddress);
  return *std::move(https);
}

}  // namespace

QCoro::Task<SignIn> signIn(QString host, QString passport, QString password) {
  // An ordered object keeps the keys as listed here; QJsonObject would sort them by name and so
  // change the bytes sent.
  const music_api::OrderedObject body{
      {QStringLiteral("remember"), true}, {QStringLiteral("passport"), passport}, {QStringLiteral("password"), password}};
  Http::Options options;
  options.logPathOnly = true;
  options.headers = {{"Content-Type", "application/json"}};
  auto request = Http::post<QJsonObject>(checkedHost(host) + QStringLiteral("/b/api/user/sign_in"),
                                         Http::Body(music_api::orderedJsonText(body).toUtf8()), options);
  const QJsonObject answer = co_await std::move(request);
  co_return signInOf(answer);
}

// A bad host throws here, so no client exists with one, and list and post join host_ to a path
// without checking it again.
Pan123Client::Pan123Client(QString host, QString token)
    : host_(checkedHost(host)), token_(std::move(token)) {}

QCoro::Task<QJsonArray> Pan123Client::list(qint64 parentFileId, std::optional<int> page) const {
  Http::Params params;
  // Without a page the parameter is left out altogether; no default number is sent in its place.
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
  co_return listOf(answer, parentFileId);
}

// An error the service reports inside a successful reply passes through here unnoticed, so the
// caller has to look for it in the bytes.
QCoro::Task<QByteArray> Pan123Client::post(QString path, QByteArray body) const {
  Http::Options options;
  options.headers = {{"Authorization", "Bearer " + token_.toUtf8()}, {"Content-Type", "application/json"}};
  auto request = Http::post<QByteArray>(host_ + path, Http::Body(body), options);
  co_return co_await std::move(request);
}

}  // namespace pan123
