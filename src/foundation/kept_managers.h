#pragma once

// A network manager of its own for a client that comes and goes with each
// sign-in, restore or "test connection" (a media server's, a WebDAV
// drive's): its own cookies and its own remembered HTTP logins, as if the
// client owned it, but not deleted with the client.
//
//   network_ = net::keptManager();
//
// Why: a QNetworkAccessManager cannot be deleted safely right after a
// request. Its destructor stops the manager's HTTP thread, and work still
// queued for that thread (the clean-up of the reply deleted a moment
// before) is dropped with it, so the connection and its TLS state are
// never freed. The last `kKeptManagers` managers made are therefore kept;
// an older one goes with the last client that still holds it, long after
// its last request.
//
// UI thread only.

#include <QNetworkAccessManager>

#include <cstddef>
#include <memory>

namespace net {

inline constexpr std::size_t kKeptManagers = 64;

std::shared_ptr<QNetworkAccessManager> keptManager();

// Whether any manager is kept; `releaseKeptManagers` lets go of them all
// (those no client holds are deleted at once). Http::release calls both at
// the end of main.
bool keepsManagers();
void releaseKeptManagers();

}  // namespace net
