#pragma once

// Turning a stored remote track into a playable address, by its source type.
//
// No address is cached: every call asks a cloud drive for a fresh link.
// Failures (a token check, a request, an answer without the expected fields,
// a stored text that is not the expected JSON, a service that is not logged
// in) throw `SourceError` or let the client's own exception through.

#include "playback/drive_links.h"
#include "sources/playback_clients.h"

#include <QCoroTask>
#include <QString>

namespace play_sources {

// "Basic " + Base64 of the UTF-8 bytes of "user:password".
QString basicAuthorization(const QString& username, const QString& password);

// A WebDAV track of a server that asks for Digest authentication: its
// address with the account's name and password as user info, percent-encoded
// (UTF-8). The engine answers the server's challenge itself (a Digest answer
// is made for one request, so no header given in advance would do) and
// takes the user info to no other host: a redirect to an address of its own
// carries none. The log masks user info.
QString digestAddress(const QString& address, const source::Account& account);

// The headers a Quark download link is fetched with: the drive client's,
// but its Cookie and Referer only for an https link on a host of the
// configured Quark domains (sQuarkDomains; a host matches a domain or lies
// below it). The download answer names the host; the account stays on the
// drive's own hosts.
QMap<QString, QString> quarkHeadersFor(const QString& link, QMap<QString, QString> headers);

// `sourceType`: the index of the track's SourceType; `url` its stored text;
// `hash` its hash (the Netease lyric cache key). A source whose headers carry
// credentials has its redirects walked first (foundation/origin.h): the
// address is where they end, with only the headers that may go there.
QCoro::Task<source::MediaSource> resolve(int sourceType, QString url, qint64 hash);

}  // namespace play_sources
