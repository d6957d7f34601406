#include "sources/source_toast.h"

#include "foundation/toast.h"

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
    Toast::show(Toast::Message{text, {}, 3000, Toast::Position::top});
  }
}

Handler setHandler(Handler handler) { return std::exchange(current(), std::move(handler)); }

}  // namespace source_toast
