#include "sources/source_toast.h"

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

QString nameOf(PluginType kind) {
  const QList<PluginItem>& catalogue = officialItems();
  const qsizetype row = toIndex(kind);
  return row >= 0 && row < catalogue.size() ? plugin_item::shown(catalogue.at(row).name) : toString(kind);
}

QString shownReason(const QString& reason) {
  // A query may carry the user name, the token and the salt; the address
  // before it is what tells the user which server it was.
  static const QRegularExpression query(QStringLiteral("(\\b[a-z][a-z0-9+.-]*://[^\\s?#]*)[?#]\\S*"),
                                        QRegularExpression::CaseInsensitiveOption);
  QString text = reason;
  text.replace(query, QStringLiteral("\\1"));
  return Log::redact(text).trimmed();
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

void showLoginFailure(const QString& reason) {
  show(QCoreApplication::translate("Sources", "登录失败: ") + redactedReason(reason));
}

Handler setHandler(Handler handler) { return std::exchange(current(), std::move(handler)); }

void serverFailed(PluginType kind, const QString& reason) {
  if (failing().contains(toIndex(kind))) return;
  failing().insert(toIndex(kind));
  show(QCoreApplication::translate("Sources", "无法连接 %1：%2").arg(nameOf(kind), shownReason(reason)));
}

void serverAnswered(PluginType kind) { failing().remove(toIndex(kind)); }

}  // namespace source_toast
