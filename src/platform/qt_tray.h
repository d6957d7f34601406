#pragma once

// The tray over QSystemTrayIcon. When the desktop offers no tray the icon
// is never shown and every call only stores its value.

#include "platform/tray.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>
#include <vector>

namespace platform {

class QtTray final : public QObject, public Tray {
 public:
  QtTray();
  ~QtTray() override;

  bool isAvailable() const override;
  void setIcon(const QString& path) override;
  void setToolTip(const QString& text) override;
  void setMenu(const QList<Entry>& entries) override;
  void addIconClickListener(std::function<void()> listener) override;

  QSystemTrayIcon* icon() { return &icon_; }

 private:
  void showWhenReady();

  QSystemTrayIcon icon_;
  std::unique_ptr<QMenu> menu_;
  std::vector<std::function<void()>> iconListeners_;
};

}  // namespace platform
