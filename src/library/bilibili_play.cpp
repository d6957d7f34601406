#include "library/bilibili_play.h"

#include "foundation/log.h"
#include "library/library_state.h"

namespace library {

QCoro::Task<> playBilibili(bilibili_service::BilibiliItem item) {
  auto request = bilibili_service::getBilibiliItems(item);
  const QList<Audio> parts = co_await std::move(request);
  if (parts.isEmpty()) {
    Log::e(QStringLiteral("playBilibili: the video %1 has no parts").arg(item.bvid));
    co_return;
  }
  playback().setQueue(parts, true);
  playback().setCurrent(parts.first(), true);
}

}  // namespace library
