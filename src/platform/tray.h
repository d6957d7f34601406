#pragma once

// The system tray icon with its context menu.
//
// UI thread only. Where the desktop has no tray (headless, some Linux
// desktops) `isAvailable()` is false and the other calls do nothing; the
// program runs on without a tray. Entry actions run on the UI thread.

#include <QList>
#include <QString>

#include <functional>

namespace platform {

class Tray {
 public:
  struct Entry {
    QString key;
    QString label;
    std::function<void()> action;
  };

  virtual ~Tray() = default;

  virtual bool isAvailable() const = 0;
  // `path`: an image file or Qt resource (":/...").
  virtual void setIcon(const QString& path) = 0;
  virtual void setToolTip(const QString& text) = 0;
  virtual void setMenu(const QList<Entry>& entries) = 0;
  // Called on a (left) click on the icon; several listeners may be added.
  virtual void addIconClickListener(std::function<void()> listener) = 0;
};

}  // namespace platform
