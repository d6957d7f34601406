#pragma once

// How a WebDAV track plays. Its stored row is {"url": address}; the
// logged-in account's credentials go with it, to that account's server only
// (a row of another origin fails). Rows written before the credentials moved
// into the account may still carry them ("headers": url, username,
// password) and play with those while no account of that server is logged
// in. A server that asks for Digest authentication gets the account as the
// address's user info and lets the engine answer its challenge; any other
// gets one Basic header. UI thread only.

#include "sources/link_resolver.h"

namespace source {

// The logged-in WebDAV account.
struct Account {
  QString server;  // the server's address
  QString username;
  QString password;
};

class WebDavAccounts {
 public:
  virtual ~WebDavAccounts() = default;
  // None while logged out.
  virtual std::optional<Account> webdavAccount() const = 0;
  // Whether the account's server asks for Digest authentication; false
  // unless known.
  virtual QCoro::Task<bool> asksForDigest() const { co_return false; }
};

class WebDavLinks final : public LinkResolver {
 public:
  explicit WebDavLinks(std::shared_ptr<const WebDavAccounts> accounts) : accounts_(std::move(accounts)) {}
  QCoro::Task<MediaSource> resolve(StoredTrack track) override;

 private:
  std::shared_ptr<const WebDavAccounts> accounts_;
};

// "Basic " + Base64 of the UTF-8 bytes of "user:password".
QString basicAuthorization(const QString& username, const QString& password);

// The address with the account's name and password as user info,
// percent-encoded (UTF-8). The engine answers the server's challenge itself
// (a Digest answer is made for one request, so no header given in advance
// would do) and takes the user info to no other host: a redirect to an
// address of its own carries none. The log masks user info.
QString digestAddress(const QString& address, const Account& account);

}  // namespace source
