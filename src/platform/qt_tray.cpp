/*
 * Drives a system tray icon, passing plain activations to listeners and menu choices to their
 * entries' actions.
 */
#include "platform/qt_tray.h"

#include <QIcon>

namespace platform {

QtTray::QtTray() {
  QObject::connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger) return;
    // Iterates over a copy, since a listener may add another and reallocate the vector.
    auto listeners = iconListeners_;
    for (auto& l : listeners) l();
  });
}

QtTray::~QtTray() { icon_.hide(); }

bool QtTray::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtTray::setIcon(const QString& path) {
  icon_.setIcon(QIcon(path));
  showWhenReady();
}

void QtTray::setToolTip(const QString& text) { icon_.setToolTip(text); }

void QtTray::setMenu(const QList<Entry>& entries) {
  auto menu = std::make_unique<QMenu>();
  for (const Entry& e : entries) {
    QAction* action = menu->addAction(e.label);
    action->setObjectName(e.key);
    action->setEnabled(true);
    // With the action as context, the connection ends when its menu is destroyed.
    if (e.action) QObject::connect(action, &QAction::triggered, action, e.action);
  }
  // The icon does not own its menu, so it gets the new one before the old is destroyed.
  icon_.setContextMenu(menu.get());
  menu_ = std::move(menu);
}

void QtTray::addIconClickListener(std::function<void()> listener) { iconListeners_.push_back(std::move(listener)); }

void QtTray::showWhenReady() {
  if (isAvailable() && !icon_.icon().isNull()) icon_.show();
}

}  // namespace platform
