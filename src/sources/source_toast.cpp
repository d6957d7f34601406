#include "sources/source_toast.h"

#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/toast.h"
#include "sources/plugin_item.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <QRegularExpression>

namespace source_toast {
namespace {
Handler& current() {
  static Handler handler;
  return handler;
}

// The kinds whose failure run has been shown and has not ended.
QSet<int>& failing() {
  static QSet<int> kinds;
  return kinds;
}

}  // namespace

QString nameOf(PluginType kind) {
  const QList<PluginItem>& catalogue = officialItems();
  const qsizetype row = toIndex(kind);
  return row >= 0 && row < catalogue.size() ? plugin_item::shown(catalogue.at(row).name) : toString(kind);
}

void show(const QString& text) {
  if (current()) {
    current()(text);
  } else {
    Toast::showFailure(text, 3000);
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

QString loginFailureText(const std::exception& e) {
  return QCoreApplication::translate("Sources", "登录失败：%1").arg(failure::reason(e));
}

Handler setHandler(Handler handler) { return std::exchange(current(), std::move(handler)); }

void serverFailed(PluginType kind, const std::exception_ptr& error) {
  if (failing().contains(toIndex(kind))) return;
  failing().insert(toIndex(kind));
  show(failure::cannotReach(nameOf(kind), error));
}

void serverAnswered(PluginType kind) { failing().remove(toIndex(kind)); }

}  // namespace source_toast
