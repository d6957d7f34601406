#pragma once

// The client of the Quark drive's web interface, authenticated by the
// Cookie header a logged-in browser sends (pasted by the user).
//
//   quark::QuarkClient client(webHost, apiHost, cookie);
//   const QJsonObject info = co_await client.accountInfo();     // "data"
//   const QJsonArray page = co_await client.list("0", 1);       // "data" "list"
//
// Every request carries the three browser headers and the cookie
// (`headers()`, in that order). The cookie never reaches the log (Http
// masks it). Failures throw Http::HttpError or quark::QuarkError.
// UI thread only.

#include "api/quark/quark_answers.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoroTask>

namespace quark {

// A folder listing asks for this many entries a page.
inline constexpr int kPageSize = 100;

class QuarkClient {
 public:
  // `webHost`: the drive's web home ("https://pan.quark.cn"); `apiHost`: its
  // API origin ("https://drive-pc.quark.cn").
  QuarkClient(QString webHost, QString apiHost, QString cookie);

  const QString& webHost() const { return webHost_; }
  const QString& cookie() const { return cookie_; }
  // User-Agent, Accept, Referer (the web home and "/"), Cookie.
  QList<QPair<QString, QString>> headers() const;

  // The account-info answer's "data": empty when the cookie was not
  // accepted; an answer whose "data" is not an object throws.
  QCoro::Task<QJsonObject> accountInfo() const;
  // One page (from 1) of the folder `fid`; the answer must hold "data" "list".
  QCoro::Task<QJsonArray> list(QString fid, int page) const;
  // POST the JSON `body` to `pathAndQuery` on the API host; the answer's body.
  QCoro::Task<QByteArray> post(QString pathAndQuery, QByteArray body) const;

 private:
  QString webHost_;
  QString apiHost_;
  QString cookie_;
};

}  // namespace quark
