/*
 * Keeps the handler in a function-local static, built at first use; show tests it on each call
 * before choosing toast or log.
 */
#include "services/source/source_toast.h"

#include "common/utils/log.h"

namespace source_toast {
namespace {
Handler& current() {
  static Handler handler;
  return handler;
}
}  // namespace

void show(const QString& text) {
  if (current()) {
    current()(text);
  } else {
    Log::d(QStringLiteral("toast: %1").arg(text));
  }
}

Handler setHandler(Handler handler) { return std::exchange(current(), std::move(handler)); }

}  // namespace source_toast
