#pragma once

// What the Emby and Jellyfin clients share: both servers grew from the same
// MediaBrowser code and speak one REST dialect.
//
// A `Connection` is one server as the user typed its address (scheme, host,
// port and any path prefix; every request path is appended unchanged). It
// sends the client header "X-Emby-Authorization" on every request and, once
// a token is set, the server kind's token header. Requests:
//  - `authenticate`: POST /Users/AuthenticateByName with a JSON body;
//  - `items`: one GET whose 200 answer must hold an "Items" list.
//
// Query text is built here, not by QUrlQuery: a value holding "%2C" (the
// servers' own encoded comma) must reach the server as "%252C", every value
// percent-encoded as a query component.
//
// Transport contract: UI thread (QNetworkAccessManager + QCoro); requests
// may overlap. 15 s to connect, no receive time-out. A redirect keeps the
// token only on its origin (or the same host moved to https); any other
// redirect fails the request. The body is parsed on a worker thread. Every
// failure throws `ApiError`: a transport failure or time-out, an error
// status (the HTTP error), a success other than 200 (the method's own
// message), a body that is not a JSON object, "Items" missing or not a
// list. Nothing is paged or retried. Log lines carry no token.

#include "api/emby/media_browser_answers.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace mediabrowser {

// Name and value, in the order the server is to read them.
using Query = QList<std::pair<QString, QString>>;

// "a=1&b=x%20y": every value percent-encoded as a query component, so "%"
// itself goes out as "%25".
QString queryText(const Query& query);

// The value of "X-Emby-Authorization" (the same for both servers).
QString clientHeader(const QString& deviceId, const QString& version);
// The host's device identifier, white space trimmed.
QString hostDeviceId();

inline constexpr char kClientHeaderName[] = "X-Emby-Authorization";

// Connect time-out of every request (default 15 s); tests shorten it.
void setConnectTimeout(int ms);
int connectTimeout();

class Connection {
 public:
  // `tokenHeader`: "X-Emby-Token" or "x-mediabrowser-token".
  Connection(QString baseUrl, QString clientHeader, QByteArray tokenHeader);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const QString& baseUrl() const { return baseUrl_; }
  const QByteArray& tokenHeader() const { return tokenHeader_; }
  const QString& token() const { return token_; }
  // From now on every request carries the token header.
  void setToken(const QString& token) { token_ = token; }

  // The headers that go with a request to this server, token included.
  QMap<QString, QString> headers() const;
  // Whether `link` names this server (its base URL followed by "/").
  bool owns(const QString& link) const;

  // POST /Users/AuthenticateByName {"username","pw"}: "AccessToken" and
  // "User" → "Id", both texts.
  QCoro::Task<Session> authenticate(QString username, QString password);
  // GET /Users/{user}/Items: the user's libraries.
  QCoro::Task<QList<Library>> libraries(QString userId);
  // GET base + path + "?" + query: the answer's "Items" list. A success
  // other than 200 fails with `failure`.
  QCoro::Task<QJsonArray> items(QString path, Query query, QString failure);

 private:
  // The answer of one request, parsed: a JSON object.
  QCoro::Task<QJsonObject> send(QByteArray method, QString path, Query query, QByteArray body, QString failure);

  QString baseUrl_;
  QString clientHeader_;
  QByteArray tokenHeader_;
  QString token_;
  // Its own, kept after it (foundation/kept_managers.h).
  std::shared_ptr<QNetworkAccessManager> network_;
};

// Kept alive until the answer is in, whatever happens to the client that
// asked: GET base + path + "?" + query through `connection`, as `items`.
QCoro::Task<QJsonArray> items(std::shared_ptr<Connection> connection, QString path, Query query, QString failure);

// An id as one path segment, percent-encoded.
QString pathPart(const QString& id);

// Query values both clients send as the servers' web clients do.
inline const QString kTrue = QStringLiteral("true");
inline const QString kFalse = QStringLiteral("false");
// The four field names twice, as the servers' own web clients ask.
inline const QString kAlbumFields = QStringLiteral(
    "AudioInfo%2CParentId%2CPrimaryImageAspectRatio%2CBasicSyncInfo%2CAudioInfo%2CParentId%2CPrimaryImageAspectRatio%2CBasicSyncInfo");

// Whether `link` has the shape of the image and stream links these clients
// hand out, whichever server it names.
bool isMediaBrowserLink(const QString& link);

}  // namespace mediabrowser
