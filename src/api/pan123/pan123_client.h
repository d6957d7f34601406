#pragma once

// The client of 123pan's web interface: sign-in with the account's name
// and password for a token, folder lists by parent file id, and the
// download-info request behind a track's link. JSON throughout.
//
//   auto signedIn = co_await pan123::signIn(host, passport, password);
//   pan123::Pan123Client client(host, signedIn.token);
//   auto entries = co_await client.list(0, 1);   // the root's first page of 100
//
// The host is "https://host" (setting); another scheme throws Pan123Error
// before anything is sent. The token
// goes as "Authorization: Bearer <token>". The sign-in request carries the
// password: the log shows its method and path only.
//
// Failures: a transport failure or an HTTP error status throws
// Http::HttpError; an answer without the fields read throws
// pan123::Pan123Error with the answer's "message". UI thread only.

#include "api/pan123/pan123_answers.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace pan123 {

// POST host + "/b/api/user/sign_in" {"remember":true,"passport":…,"password":…}
// (these bytes, in this order). An answer without "data" "token" fails.
QCoro::Task<SignIn> signIn(QString host, QString passport, QString password);

class Pan123Client {
 public:
  // The most entries one folder-list call returns.
  static constexpr int kPageSize = 100;

  Pan123Client(QString host, QString token);

  const QString& host() const { return host_; }

  // GET /b/api/file/list/new with [page,] driveId=0, limit=100,
  // orderBy=file_id, orderDirection=desc, parentFileId, trashed=false (in
  // that order): the "data" "InfoList" entries. `page` counts from 1; the
  // browser sends none.
  QCoro::Task<QJsonArray> list(qint64 parentFileId, std::optional<int> page = std::nullopt) const;
  // POST the JSON `body` to `path` on the host; the raw answer.
  QCoro::Task<QByteArray> post(QString path, QByteArray body) const;

 private:
  QString host_;
  QString token_;
};

}  // namespace pan123
