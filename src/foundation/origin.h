#pragma once

// Keeping credentials with the server they belong to.
//
// An Authorization header, a cookie or a token belongs to one origin: the
// scheme, host and port of the address it was made for. It may go to that
// origin, and on a redirect to the same host moved from http to https (the
// one change of origin that is never less safe); never elsewhere, never from
// https back to http. Once a chain of redirects has left the origin, the
// credentials stay behind for the rest of the chain.
//
// libmpv (FFmpeg's HTTP protocol) sends the headers it is given on every
// redirect hop, to any host. `settleRedirects` therefore walks the chain
// itself before the engine opens an address that carries credential headers:
// each hop is asked with the headers it may have (a GET for the first byte,
// closed as soon as the answer's headers arrive), and the engine gets the
// last address with only the headers that may go there.
//
// UI thread; `settleRedirects` is a QCoro task that never throws: a hop that
// cannot be reached ends the walk at that hop.

#include <QMap>
#include <QString>
#include <QUrl>

#include <QCoroTask>

namespace origin {

// The same scheme, host and port (default ports filled in).
bool sameOrigin(const QUrl& a, const QUrl& b);
// Whether credentials for `from` may be sent to `to`: the same origin, or
// the same host moved from http to https.
bool keepsCredentials(const QUrl& from, const QUrl& to);
// Authorization, Proxy-Authorization, Cookie and the media-server token
// headers (case-insensitive).
bool isCredentialHeader(const QString& name);

// `headers` without the credential headers.
QMap<QString, QString> withoutCredentials(const QMap<QString, QString>& headers);
// Whether any of `headers` is a credential header.
bool carriesCredentials(const QMap<QString, QString>& headers);

struct Landing {
  QString address;
  QMap<QString, QString> headers;
};

// Follows at most `maxHops` redirects from `address` (http/https only) and
// returns where they end with the headers that may go there.
QCoro::Task<Landing> settleRedirects(QString address, QMap<QString, QString> headers, int maxHops = 10);

}  // namespace origin
