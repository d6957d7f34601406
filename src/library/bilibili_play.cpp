#include "library/bilibili_play.h"

#include "foundation/failure.h"
#include "foundation/log.h"
#include "library/library_state.h"
#include "library/view_streams.h"

#include <QTimer>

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

namespace {

// The search, failing with what the video section says: "无法连接 Bilibili：连接超时".
QCoro::Task<QList<bilibili_service::BilibiliItem>> searchTold(QString keyword) {
  QString told, detail;
  try {
    auto asking = bilibili_service::search(keyword);
    co_return co_await std::move(asking);
  } catch (const std::exception& e) {
    told = failure::cannotReach(QStringLiteral("Bilibili"), e);
    detail = QString::fromUtf8(e.what());
  }
  throw failure::Error::told(told, detail);
}

using Items = QList<bilibili_service::BilibiliItem>;

ViewFamily<QString, Items>& searches() {
  static ViewFamily<QString, Items> family([](const QString& key, lumo::StreamController<Items> out) {
    // Asked on the next turn, and only if someone still listens then: a
    // page that follows a keyword and at once another asks for the last only.
    auto search = std::make_shared<std::shared_ptr<void>>();
    QTimer::singleShot(0, [weak = std::weak_ptr<std::shared_ptr<void>>(search), out = out.weak(), key] {
      auto held = weak.lock();
      auto controller = lumo::StreamController<Items>::lock(out);
      if (!held || !controller || !controller->hasListener()) return;
      *held = oneShotView<Items>(*controller, [key]() { return searchTold(key); }, QStringLiteral("watchBilibiliItems"));
    });
    return search;
  });
  return family;
}

}  // namespace

lumo::Stream<Items> watchBilibiliItems(const QString& keyword) { return searches()(keyword); }

lumo::Stream<Items> refreshBilibiliItems(const QString& keyword) {
  searches().refresh(keyword);
  return searches()(keyword);
}

}  // namespace library
