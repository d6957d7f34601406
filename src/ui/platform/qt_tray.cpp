/*
 * Creates the tray icon lazily: setters go through icon(), which builds it and connects clicks
 * once, while click listeners are kept here and need no icon.
 */
#include "ui/platform/qt_tray.h"

#include <QIcon>

namespace platform {

QtTray::QtTray() = default;

QtTray::~QtTray() {
  if (icon_) icon_->hide();
}

QSystemTrayIcon* QtTray::icon() {
  if (!icon_) {
    icon_ = std::make_unique<QSystemTrayIcon>();
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason != QSystemTrayIcon::Trigger) return;
      // Runs over a copy, so a listener that adds another does not invalidate the loop; the new
      // one first hears the next click.
      auto listeners = iconListeners_;
      for (auto& l : listeners) l();
    });
  }
  return icon_.get();
}

bool QtTray::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtTray::setIcon(const QString& path) {
  icon()->setIcon(QIcon(path));
  showWhenReady();
}

void QtTray::setToolTip(const QString& text) { icon()->setToolTip(text); }

void QtTray::setMenu(const QList<Entry>& entries) {
  auto menu = std::make_unique<QMenu>();
  for (const Entry& e : entries) {
    QAction* action = menu->addAction(e.label);
    action->setObjectName(e.key);
    action->setEnabled(true);
    if (e.action) QObject::connect(action, &QAction::triggered, action, e.action);
  }
  // The icon does not own its menu. It gets the new one while menu_ still holds the old, which the
  // next line destroys.
  icon()->setContextMenu(menu.get());
  menu_ = std::move(menu);
}

void QtTray::addIconClickListener(std::function<void()> listener) { iconListeners_.push_back(std::move(listener)); }

void QtTray::showWhenReady() {
  if (isAvailable() && !icon()->icon().isNull()) icon()->show();
}

}  // namespace platform
