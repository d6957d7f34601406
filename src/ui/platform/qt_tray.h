#pragma once

// The tray over QSystemTrayIcon. When the desktop offers no tray the icon
// is never shown and every call only stores its value. The QSystemTrayIcon
// is made at the first call that needs it, not with this object (making it
// asks the desktop for its tray: a few ms start-up spends on the window).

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

  QSystemTrayIcon* icon();

 private:
  void showWhenReady();

  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<QMenu> menu_;
  std::vector<std::function<void()>> iconListeners_;
};

}  // namespace platform
