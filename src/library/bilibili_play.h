#pragma once

// Playing a video of the video site: its parts become the play queue and
// the first part plays (the video card and page call it).

#include "sources/online/bilibili_service.h"

#include <QCoroTask>

namespace library {

// Fails as getBilibiliItems fails; the queue is then left as it was. A
// video without parts leaves it too.
QCoro::Task<> playBilibili(bilibili_service::BilibiliItem item);

}  // namespace library
