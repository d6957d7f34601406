/*
 * Trades a stored 123pan entry for a playable address: after the token check, the entry is posted
 * and the answered link is unpacked.
 */
#include "sources/cloud/pan123_links.h"

#include "api/pan123/pan123_answers.h"

namespace source {

QCoro::Task<MediaSource> Pan123Links::resolve(StoredTrack track) {
  jsonObjectOf(track.url.toUtf8(), "123pan track");  // the stored entry must be JSON before it is sent
  // The local copy keeps the drive object alive across both awaits.
  const std::shared_ptr<Pan123Drive> drive = drive_;
  auto checking = drive->checkToken();
  co_await std::move(checking);
  auto asking = drive->post(QStringLiteral("/a/api/file/download_info"), track.url.toUtf8());
  const QByteArray body = co_await std::move(asking);
  const QString link = pan123::downloadUrlOf(jsonObjectOf(body, "123pan answer"));
  co_return MediaSource{pan123::realAddressOf(link), std::nullopt, std::nullopt};
}

}  // namespace source
