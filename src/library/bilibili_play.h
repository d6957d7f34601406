#pragma once

// Playing a video of the video site: its parts become the play queue and
// the first part plays (the video card and page call it). And the video
// search as the screens watch it: one search per keyword however many
// screens watch it, dropped once none does (the next watch searches again).

#include "sources/online/bilibili_service.h"

#include "foundation/state.h"

#include <QCoroTask>

namespace library {

// Fails as getBilibiliItems fails; the queue is then left as it was. A
// video without parts leaves it too.
QCoro::Task<> playBilibili(bilibili_service::BilibiliItem item);

// The first page of videos for `keyword`, once, then the end (or the
// search's error). Watchers of one keyword share one search while any of
// them listens; a late watcher gets the answer already given. The search
// starts on the next turn of the event loop, and not at all when nobody
// listens by then.
lumo::Stream<QList<bilibili_service::BilibiliItem>> watchBilibiliItems(const QString& keyword);
// The same search asked again (a retry): pages that watch the keyword's
// earlier result keep it until they leave.
lumo::Stream<QList<bilibili_service::BilibiliItem>> refreshBilibiliItems(const QString& keyword);

}  // namespace library
