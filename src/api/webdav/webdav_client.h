#pragma once

// A WebDAV client: reads one folder with a depth-1 PROPFIND, answering the
// server's Basic or Digest challenge with the account's name and password.
//
//   webdav::WebDavClient client("https://host/dav", "me", "secret");
//   client.url()                       // "https://host/dav/"
//   auto entries = co_await client.readDir("/Music");
//   client.fullUrl(entries[0].path)    // "https://host/dav/Music/a%20b.flac"
//
// Paths are plain text ("/Music/Live 2019/"): the client percent-encodes
// each segment when it forms an address, so a "#", "?", "%", "&" or "'" in a
// name stays part of the name.
//
// Authorisation: a Digest challenge is answered through QAuthenticator. A
// Basic one is answered by the client itself with the UTF-8 bytes of
// "name:password" (RFC 7617; what servers such as rclone compare and what
// the player sends), since QAuthenticator sends Latin-1 there; once a
// server asked for Basic, later reads send it at once.
//
// Failures: readDir throws WebDavError when the server cannot be reached,
// rejects the credentials (answered once, never again for the same read),
// answers anything but 207 Multi-Status, or sends no readable listing.
// UI thread only; the client owns its own network access (so one account's
// credentials never answer another server's challenge).

#include "api/webdav/webdav_listing.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>

class QNetworkAccessManager;
class QObject;

namespace webdav {

class WebDavClient {
 public:
  WebDavClient(QString url, QString username, QString password);
  ~WebDavClient();
  WebDavClient(const WebDavClient&) = delete;
  WebDavClient& operator=(const WebDavClient&) = delete;

  // The typed address with a "/" at its end.
  const QString& url() const { return url_; }
  const QString& username() const { return username_; }
  const QString& password() const { return password_; }

  // The entries of the folder `path` (relative to url(); a leading "/" is
  // dropped), the folder itself left out, in the server's order.
  QCoro::Task<QList<Entry>> readDir(QString path);

  // url() followed by `path` without its leading "/"s, each segment
  // percent-encoded.
  QString fullUrl(const QString& path) const;

  // Whether the server asks for Digest authentication: known from a read,
  // else asked once (a Depth-0 PROPFIND of url() without credentials, whose
  // 401 names the scheme). A server that asks for nothing, or for Basic,
  // gives false. Throws WebDavError when the server cannot be reached, or
  // when the answer breaks a read's limits (its time, its size, a redirect
  // to another server) or ends without a final answer (a redirect loop).
  QCoro::Task<bool> asksForDigest();

 private:
  QString url_;
  QString username_;
  QString password_;
  // Its own, kept after it (foundation/kept_managers.h); the challenges
  // are answered through a receiver that goes with the client.
  std::shared_ptr<QNetworkAccessManager> network_;
  std::unique_ptr<QObject> answering_;
  // The scheme the server asked for: Basic is sent with every read, a
  // Digest challenge is answered (once per read).
  bool basic_ = false;
  bool digest_ = false;
};

}  // namespace webdav
