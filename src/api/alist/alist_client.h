#pragma once

// The client of an Alist server (https://alist.nn.ci): login and folder
// listings, all JSON over POST.
//
//   auto token = co_await alist::login(server, user, password);   // none: refused
//   alist::AlistClient client(server, *token);
//   auto listing = co_await client.list("/Music", alist::ListFor::scan);
//   client.downloadUrl("/Music", item.name, item.sign)
//
// The token goes bare (no scheme word) into "Authorization". Neither the
// password nor the token is written to the log (Http masks both).
//
// Failures: a transport failure, an HTTP error status or an answer without
// the expected fields throws (Http::HttpError or alist::AlistError).
// UI thread only.

#include "api/alist/alist_answers.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace alist {

// POSTs {"username", "password"} to server + "/api/auth/login" through the
// shared HTTP client.
QCoro::Task<LoginAnswer> login(QString serverUrl, QString username, QString password);

// The browser sends an empty folder password; the scans send none at all.
enum class ListFor { browser, scan };

// The download link of `name` in `folder`: server + "/d" + folder + "/" +
// name + "?sign=" + sign, each path segment, the name and the sign
// percent-encoded (a "#", "?", "%" or "&" in a name stays part of it).
QString downloadUrl(const QString& serverUrl, const QString& folder, const QString& name, const QString& sign);

class AlistClient {
 public:
  AlistClient(QString serverUrl, QString token);

  const QString& serverUrl() const { return serverUrl_; }

  // The entries of `path`, in the server's order; none when the server
  // answers a null "content" (an empty folder). A missing "data" (the token
  // was refused, the path does not exist) throws with the server's message.
  QCoro::Task<std::optional<QList<Item>>> list(QString path, ListFor purpose) const;

  QString downloadUrl(const QString& folder, const QString& name, const QString& sign) const {
    return alist::downloadUrl(serverUrl_, folder, name, sign);
  }

 private:
  QString serverUrl_;
  QString token_;
};

}  // namespace alist
