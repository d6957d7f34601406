#pragma once

// Starts a task that nobody awaits (database stores, lyric checks) and logs
// its failure instead of losing it: an unawaited QCoro task swallows what it
// throws. The task runs on; the returned handle may be dropped.

#include "foundation/log.h"

#include <QCoroTask>

#include <exception>

namespace lumo {

inline QCoro::Task<> unattended(QCoro::Task<> task, QString what) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("%1 failed: %2").arg(what, QString::fromUtf8(e.what())));
  }
}

}  // namespace lumo
