#include "library/bilibili_play.h"

#include "foundation/log.h"
#include "library/library_state.h"
#include "library/view_streams.h"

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

lumo::Stream<QList<bilibili_service::BilibiliItem>> watchBilibiliItems(const QString& keyword) {
  using Items = QList<bilibili_service::BilibiliItem>;
  static ViewFamily<QString, Items> family([](const QString& key, lumo::StreamController<Items> out) {
    return oneShotView<Items>(
        out, [key]() { return bilibili_service::search(key); }, QStringLiteral("watchBilibiliItems"));
  });
  return family(keyword);
}

}  // namespace library
