/*
 * Keeps one shared matching object for the process and hands album lookups to it; without one the
 * lookup is only logged, and a std::exception from it ends in the log too.
 */
#include "services/album_match.h"

#include "common/utils/log.h"

namespace lyric_service {
namespace {
std::shared_ptr<AlbumMatch>& installed() {
  static std::shared_ptr<AlbumMatch> match;
  return match;
}
}  // namespace

void setAlbumMatch(std::shared_ptr<AlbumMatch> match) { installed() = std::move(match); }
std::shared_ptr<AlbumMatch> albumMatch() { return installed(); }

QCoro::Task<> searchQAlbum(QString name, QList<Audio> audios) {
  // Held for the whole run: an uninstall meanwhile must not free it.
  const std::shared_ptr<AlbumMatch> match = installed();
  if (!match) {
    Log::d(QStringLiteral("No online album matching is available for %1").arg(name));
    co_return;
  }
  try {
    // name is copied, not moved, because the catch block still needs it.
    auto matching = match->searchQAlbum(name, std::move(audios));
    co_await std::move(matching);
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("Album matching of %1 failed: %2").arg(name, QString::fromUtf8(e.what())));
  }
}

}  // namespace lyric_service
