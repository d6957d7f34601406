/*
 * Builds a Message from plain text, then logs it and emits it synchronously through one
 * process-wide hub.
 */
#include "foundation/toast.h"

#include "foundation/log.h"

#include <QMetaMethod>

namespace Toast {

Hub& hub() {
  static Hub instance;
  return instance;
}

void show(const QString& text, int durationMs) {
  Message m;
  m.text = text;
  m.durationMs = durationMs;
  show(m);
}

void showFailure(const QString& text, int durationMs) {
  Message m;
  m.text = text;
  m.durationMs = durationMs;
  m.kind = Kind::failure;
  show(m);
}

void show(const Message& message) {
  // A message without text, such as an indicator, is logged by its icon path instead.
  Log::d(QStringLiteral("toast: %1").arg(message.text.isEmpty() ? message.icon : message.text));
  Q_EMIT hub().message(message);
}

}  // namespace Toast
