#pragma once

// How an Aliyun drive track plays: its stored row names the drive and the
// file ({"drive_id", "file_id"}); every play checks the token and asks for a
// download link valid for 900 seconds, played without headers. UI thread only.

#include "sources/link_resolver.h"

namespace source {

// What the resolution needs of the logged-in account.
class AliyunDrive {
 public:
  virtual ~AliyunDrive() = default;
  virtual QCoro::Task<> checkToken() = 0;
  // The `url` of the answered download link.
  virtual QCoro::Task<QString> getDownloadUrl(QString driveId, QString fileId, int expireSec) = 0;
};

class AliyunLinks final : public LinkResolver {
 public:
  explicit AliyunLinks(std::shared_ptr<AliyunDrive> drive) : drive_(std::move(drive)) {}
  QCoro::Task<MediaSource> resolve(StoredTrack track) override;

 private:
  std::shared_ptr<AliyunDrive> drive_;
};

}  // namespace source
