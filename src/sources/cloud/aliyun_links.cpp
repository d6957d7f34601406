/*
 * Turns a stored Aliyun track into a playable link, reading both ids before the first request goes
 * out.
 */
#include "sources/cloud/aliyun_links.h"

namespace source {

QCoro::Task<MediaSource> AliyunLinks::resolve(StoredTrack track) {
  const QJsonObject o = jsonObjectOf(track.url.toUtf8(), "Aliyun track");
  const QString driveId = requireText(o, "drive_id", "Aliyun track");
  const QString fileId = requireText(o, "file_id", "Aliyun track");
  // A copy in the coroutine frame keeps the drive alive if this object goes during a wait.
  const std::shared_ptr<AliyunDrive> drive = drive_;
  auto checking = drive->checkToken();
  co_await std::move(checking);
  auto asking = drive->getDownloadUrl(driveId, fileId, 900);
  const QString link = co_await std::move(asking);
  co_return MediaSource{link, std::nullopt, std::nullopt};
}

}  // namespace source
