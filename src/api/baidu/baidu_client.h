#pragma once

// The client of the Baidu netdisk open API (xpan): the OAuth token requests
// and, with an access token, the account's user info, folder lists by name
// and the file-metas request behind a download link.
//
//   auto token = co_await baidu::requestToken(oauthHost, code, id, secret);
//   baidu::BaiduClient client(apiHost, token.accessToken);
//   auto me = co_await client.userInfo();                 // me["baidu_name"]
//   auto page = co_await client.list("/Music", 0, 1000);  // the entries 0..999 by name
//
// Hosts are "https://host" (settings); another scheme throws BaiduError
// before anything is sent. The token
// requests carry the code, the refresh token and the client secret: the log
// shows their method and path only. The access token of the other requests
// is masked by the shared client's log.
//
// Failures: a transport failure or an HTTP error status throws
// Http::HttpError; an answer whose "errno" is not 0, or without the fields
// read, throws baidu::BaiduError with the answer's "errmsg". UI thread only.

#include "api/baidu/baidu_answers.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrlQuery>

#include <QCoroTask>

#include <optional>

namespace baidu {

// GET oauthHost + "/oauth/2.0/token" with grant_type=authorization_code,
// code, client_id, client_secret, redirect_uri=oob, in that order.
QCoro::Task<Token> requestToken(QString oauthHost, QString code, QString clientId, QString clientSecret);
// The same with grant_type=refresh_token, refresh_token, client_id, client_secret.
QCoro::Task<Token> refreshToken(QString oauthHost, QString refreshToken, QString clientId, QString clientSecret);

// The User-Agent the download links need (the service refuses others).
inline constexpr char kUserAgent[] = "pan.baidu.com";

class BaiduClient {
 public:
  // The most entries one folder-list call returns.
  static constexpr int kPageSize = 1000;

  BaiduClient(QString apiHost, QString accessToken);

  const QString& apiHost() const { return apiHost_; }
  const QString& accessToken() const { return accessToken_; }

  // GET /rest/2.0/xpan/nas?method=uinfo: "baidu_name", "netdisk_name", ...
  QCoro::Task<QJsonObject> userInfo() const;
  // GET /rest/2.0/xpan/file?method=list&dir=…&order=name[&start=…&limit=…]:
  // the folder's entries by name ("isdir", "server_filename", "path",
  // "fs_id", "size"); without `start` the service's first page.
  QCoro::Task<QJsonArray> list(QString dir, std::optional<int> start = std::nullopt) const;
  // GET `path` with `query` (sent as given, in its order) on the API host,
  // with the download User-Agent; the raw answer.
  QCoro::Task<QByteArray> get(QString path, QUrlQuery query) const;
  // The headers a download link is fetched with.
  static QMap<QString, QString> downloadHeaders();

 private:
  QCoro::Task<QJsonObject> call(QString path, QList<std::pair<QString, QString>> query) const;

  QString apiHost_;
  QString accessToken_;
};

}  // namespace baidu
