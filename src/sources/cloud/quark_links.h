#pragma once

// How a Quark drive track plays: its stored text is the file's fid; every
// play asks the download request for a fresh link, fetched with the
// client's headers, its Cookie and Referer only where `quarkHeadersFor`
// lets them go. UI thread only.

#include "sources/link_resolver.h"

#include <QByteArray>

namespace source {

// What the resolution needs of the logged-in account.
class QuarkDrive {
 public:
  virtual ~QuarkDrive() = default;
  // POST the JSON `body` to `pathAndQuery` on the drive's web host; the answer's body.
  virtual QCoro::Task<QByteArray> post(QString pathAndQuery, QByteArray body) = 0;
  // The client's base headers (the drive's fixed headers and the account cookie).
  virtual QMap<QString, QString> headers() const = 0;
};

class QuarkLinks final : public LinkResolver {
 public:
  explicit QuarkLinks(std::shared_ptr<QuarkDrive> drive) : drive_(std::move(drive)) {}
  QCoro::Task<MediaSource> resolve(StoredTrack track) override;

 private:
  std::shared_ptr<QuarkDrive> drive_;
};

// The headers a download link is fetched with: the drive client's, but its
// Cookie and Referer only for an https link on a host of the configured
// Quark domains (sQuarkDomains; a host matches a domain or lies below it).
// The download answer names the host; the account stays on the drive's own
// hosts.
QMap<QString, QString> quarkHeadersFor(const QString& link, QMap<QString, QString> headers);

}  // namespace source
