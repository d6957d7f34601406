#pragma once

// A loopback WebDAV server that takes Digest authentication only (RFC 7616
// with MD5 and qop "auth", as lighttpd or Apache with mod_auth_digest ask
// for it): every request without a valid answer to its challenge gets 401
// and "WWW-Authenticate: Digest ...", a Basic header included. It lists one
// flat folder (PROPFIND, depth 1) and serves its files (GET, with Range).
//
//   DigestDav dav;
//   dav.files["/晴天 #1.wav"] = bytes;
//   ... dav.url() ... dav.username ... dav.password ...
//   dav.authorised    // requests that passed, in order ("PROPFIND /", "GET /晴天 #1.wav")

#include "support/http_fixture.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>

namespace lumo::test {

class DigestDav {
 public:
  DigestDav();

  QString url() const { return server.url(QStringLiteral("/")); }

  QString username = QStringLiteral("digest user");
  QString password = QStringLiteral("pa:ss@wo rd%");
  QString realm = QStringLiteral("lumo dav");
  // Decoded path ("/a b.wav") → bytes.
  QMap<QString, QByteArray> files;
  QStringList authorised;
  int refused = 0;

  HttpFixture server;

 private:
  bool authorisedFor(const HttpFixture::Request& r) const;
  HttpFixture::Response answer(const HttpFixture::Request& r);
};

}  // namespace lumo::test
