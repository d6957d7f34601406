#pragma once

// How a 123pan track plays: its stored row is the file entry the listing
// gave, posted back as it is to the download-info request; the answered
// "DownloadUrl" carries the real address in its "params" (api/pan123/
// pan123_answers.h), which plays without headers. UI thread only.

#include "sources/link_resolver.h"

#include <QByteArray>

namespace source {

// What the resolution needs of the logged-in account.
class Pan123Drive {
 public:
  virtual ~Pan123Drive() = default;
  virtual QCoro::Task<> checkToken() = 0;
  // POST the JSON `body` to `path` on the drive's web host; the answer's body.
  virtual QCoro::Task<QByteArray> post(QString path, QByteArray body) = 0;
};

class Pan123Links final : public LinkResolver {
 public:
  explicit Pan123Links(std::shared_ptr<Pan123Drive> drive) : drive_(std::move(drive)) {}
  QCoro::Task<MediaSource> resolve(StoredTrack track) override;

 private:
  std::shared_ptr<Pan123Drive> drive_;
};

}  // namespace source
