#include "sources/source_toast.h"

#include "foundation/log.h"
#include "foundation/toast.h"

#include <QRegularExpression>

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

QString redactedReason(const QString& reason) {
  // A "?" or "#" right after a non-space starts a query or fragment: drop it
  // with the rest of that word.
  static const QRegularExpression query(QStringLiteral("(\\S)[?#]\\S*"));
  QString text = Log::redact(reason);
  text.replace(query, QStringLiteral("\\1"));
  return text;
}

void showLoginFailure(const QString& reason) { show(QStringLiteral("登录失败: ") + redactedReason(reason)); }

Handler setHandler(Handler handler) { return std::exchange(current(), std::move(handler)); }

}  // namespace source_toast
