#pragma once

// The rules every request of the program's own clients runs under, written
// once: the shared client (foundation/http.h), the online-service client,
// the WebDAV, Subsonic-family and Emby/Jellyfin clients each prepare their
// request with `prepare` and watch its reply with a `ReplyGuard`.
//
//   QNetworkRequest request(url);
//   net::prepare(request);
//   QNetworkReply* reply = manager.get(request);
//   net::ReplyGuard guard(reply, limits, net::Carries::credentials);
//   co_await lumo::finished(reply);
//   if (!guard.failure().isEmpty()) ... // cut off: the reason, for the user and the log
//
// - Redirects are judged hop by hop. A hop that keeps the origin (or moves
//   the same host from http to https, origin::keepsCredentials) is followed.
//   A request that carries a credential (a header, a cookie, a body, a
//   signed query) never follows a hop to another origin: the reply is cut
//   off and `failure()` names the server the redirect pointed at. A request
//   that carries nothing may go to another origin, never from https to
//   http. At most `kMaxRedirects` hops: a loop fails.
// - Time: `connectMs` until the request has gone out and the answer begun;
//   `totalMs` for the whole exchange from the start, not restarted by the
//   bytes that arrive (a server dripping a byte a second still ends there);
//   `idleMs`, when given, the longest silence once the answer has begun.
// - Size: a body longer than `maxBodyBytes` (announced or received) is cut
//   off as soon as it shows, so no client holds more than that.
//
// `testCaps()` lowers every limit of every request for a test's scope, so
// that hostile-server cases end in a fraction of a second.
//
// UI thread: the thread of the reply.

#include "foundation/failure.h"
#include "foundation/seam.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

class QNetworkReply;
class QNetworkRequest;

namespace net {

inline constexpr int kMaxRedirects = 10;

struct Limits {
  int connectMs = 15'000;
  int totalMs = 60'000;
  std::optional<int> idleMs;
  qint64 maxBodyBytes = 16 * 1024 * 1024;
};

// Whether a request carries something that belongs to its server alone.
enum class Carries { credentials, nothing };

struct Caps {
  std::optional<int> connectMs;
  std::optional<int> totalMs;
  std::optional<qint64> maxBodyBytes;
};
// Empty: each request's own limits. Tests only.
lumo::Seam<Caps>& testCaps();

// `limits` lowered to the caps in force.
Limits capped(Limits limits);

// Hop-by-hop redirects and no transfer time-out of Qt's own (the guard's
// timers decide).
void prepare(QNetworkRequest& request);

class ReplyGuard : public QObject {
 public:
  enum class Cut { none, connectTimeOut, timeOut, idleTimeOut, tooLarge, redirectRefused };

  ReplyGuard(QNetworkReply* reply, Limits limits, Carries carries);

  // Empty unless the guard cut the reply off; else why, in plain words
  // ("no answer within 60 s", "redirect to another server
  // (http://host:81) refused").
  const QString& failure() const { return failure_; }
  Cut cut() const { return cut_; }
  // What the user is told of the failed `reply` (failure.h): the guard's
  // cut when it made one, else the network's own error or the status.
  failure::Cause cause(const QNetworkReply& reply) const;

 private:
  void onRedirected(const QUrl& next);
  void started();
  void checkSize(qint64 received, qint64 total);
  void stop(Cut cut, const QString& why);

  QPointer<QNetworkReply> reply_;
  Limits limits_;
  Carries carries_;
  QUrl here_;
  QTimer connect_;
  QTimer total_;
  QTimer idle_;
  Cut cut_ = Cut::none;
  QString failure_;
};

}  // namespace net
