#pragma once

// Opening addresses with the desktop's own handlers: a local folder in the
// file browser, a web page in the browser.
//
// `UrlOpener` is the host service: whether an address can be opened, and
// opening it. The program's one opener is `urlOpener()` (Qt's desktop
// services unless a test installs a fake). Nothing here ever goes through a
// shell: the address is handed to the desktop as an address.
//
// `openFolder` and `openLink` are what screens call. They accept only an
// existing directory, and only http and https addresses; anything else, or
// an opener that fails, opens nothing and logs the failure.
//
// UI thread only.

#include <QString>
#include <QUrl>

namespace platform {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool canOpen(const QUrl& url) const = 0;
  virtual bool open(const QUrl& url) = 0;
};

UrlOpener& urlOpener();
// Installs `opener` (not owned) as the program's opener; null restores Qt's.
void setUrlOpener(UrlOpener* opener);

// True when the folder was handed to the file browser.
bool openFolder(const QString& path);
// True when the page was handed to the browser.
bool openLink(const QString& link);

// An http or https address with a host.
bool isWebLink(const QUrl& url);

}  // namespace platform
